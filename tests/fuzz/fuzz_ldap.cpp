// LDAP responses as a directory server sends them (the client's reader,
// split at a point the input chooses), and filter templates as the
// settings give them.

#include "contacts/ldap_ber.h"
#include "contacts/ldap_client.h"
#include "fuzz_common.h"

namespace {

class scripted_ldap : public ldap {
 public:
  explicit scripted_ldap(settings& store) : ldap(store) {}

 protected:
  int connect(const str&) override { return 1; }
  void send(const str&) override {}
  void disconnect(bool) override {}
  bool start_tls() override { return true; }
  bool is_tls() const override { return false; }
};

void on_entry(const LdapEntry& e, void*) {
  for (const str& n : e.names) (void)n.length();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool configured = [] {
    settings& set = fuzz_settings();
    set.set_value(sid::ldap_search_filter, "(|(cn=%)(sn=%))", true);
    set.set_value(sid::ldap_number_filter, "(telephoneNumber=%)", true);
    set.set_value(sid::ldap_name_attributes, "cn sn", true);
    set.set_value(sid::ldap_number_attributes, "telephoneNumber mobile", true);
    return true;
  }();
  (void)configured;
  const str input = fuzz_input(data, size);
  const int split = size > 0 ? data[0] % (input.length() + 1) : 0;

  scripted_ldap client{fuzz_settings()};
  client.set_callback(&on_entry, nullptr);
  client.open("tcp:127.0.0.1:389");
  // The bind answer, then whatever the server sends for the search.
  client.on_data(str("\x30\x0c\x02\x01\x01\x61\x07\x0a\x01\x00\x04\x00\x04\x00", 14));
  client.search("ab", false, true, 2);
  client.on_data(input.left(split));
  client.on_data(input.substr(split));

  (void)ldap_encode_filter(input.left(64), str("ab"), 1 + split % 2);
  (void)t9_expand(input.left(8));
  return 0;
}
