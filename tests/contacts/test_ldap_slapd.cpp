// The LDAP directory against a real slapd on loopback: keypad searches,
// number lookups with their international form, anonymous and password
// binds on slapd's defaults, StartTLS where the server setting asks for
// TLS, a server named by DNS (dnsmasq), and recovery from a wrong password.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Common/dns/dns_resolver.h"
#include "contacts/contact_manager_ldap.h"
#include "contacts/contact_manager_registry.h"
#include "slapd_fixture.h"
#include "settings/settings.h"
#include "support/logged.h"
#include "support/loopback_port.h"
#include "support/peer_process.h"
#include "support/spin.h"
#include "tls/tls_socket.h"

namespace {

struct results {
  static inline std::vector<std::string> names;  // DisplayName of each contact
  static inline std::vector<std::string> numbers;
  static inline int calls = 0;
  // Ranks the details of what was found (the search's callback has no
  // context of its own).
  static inline const ContactManagerRegistry* ranking = nullptr;
  static void reset() {
    names.clear();
    numbers.clear();
    calls = 0;
  }
  static void on_done(ListContact& found, unsigned started) {
    EXPECT_EQ(started, 1u);
    ++calls;
    for (const Contact& c : found) {
      ContactDetail d(0, 0, 0);
      c.SelectDetail(*ranking, DetailCategory::Name, NameSubCategory::DisplayName, d);
      names.push_back(std::string(d.GetValue().view()));
      for (const ContactDetail& n : c.GetDetails(DetailCategory::PhoneNumber))
        numbers.push_back(std::string(n.GetLabel().view()) + "=" + std::string(n.GetValue().view()));
    }
  }
};

class LdapDirectory : public ::testing::Test {
 protected:
  explicit LdapDirectory(bool tls = false) : ldap(tls) {}
  void SetUp() override {
    ASSERT_TRUE(ldap.up) << "slapd did not start";
    tls::InstallUnlinkedSocketFactory();
    results::reset();
    results::ranking = &ranking;
    const std::pair<int, const char*> values[] = {
        {sid::ldap_server, "127.0.0.1"},
        {sid::ldap_base, "dc=example,dc=com"},
        {sid::ldap_search_filter, "(|(givenName=%)(sn=%))"},
        {sid::ldap_number_filter, "(|(telephoneNumber=%)(mobile=%))"},
        {sid::ldap_name_attributes, "givenName sn"},
        {sid::ldap_number_attributes, "telephoneNumber mobile"},
        {sid::ldap_display_name, "%givenName %sn"},
        {sid::ldap_predict_text, "on"},
        {sid::country_code, "+49"},
        {sid::area_code, "30"},
        {sid::enable_e164_substitution, "on"},
    };
    for (auto& v : values) set.set_value(v.first, v.second, true);
    set.set_value(sid::ldap_port, std::to_string(ldap.port).c_str(), true);
  }
  void TearDown() override {
    client.close();
    spin([] { return false; }, 100);
  }
  bool search(int type, const char* text) {
    results::reset();
    unsigned started = 0;
    if (manager.Search(type, text, &results::on_done, started) != ContactAccessResult::AllGood) return false;
    return spin([] { return results::calls > 0; }, 8000);
  }

  slapd_fixture ldap;
  settings set;
  ContactManagerRegistry ranking{set};
  LdapTpl client{set};
  ContactManagerLdap manager{1, client};
};

TEST_F(LdapDirectory, KeypadSearchFindsEveryNameTheKeysSpell) {
  // "jd" stands for the keys 5 and 3: "le" (Lee) and "ke" (Kent) among others.
  ASSERT_TRUE(search(ContactSearchType::T9, "jd"));
  EXPECT_EQ(results::calls, 1);
  ASSERT_EQ(results::names.size(), 2u);
  std::sort(results::names.begin(), results::names.end());
  EXPECT_EQ(results::names[0], "Ann Lee");
  EXPECT_EQ(results::names[1], "Bob Kent");
  EXPECT_EQ(manager.GetContactCount(), 2);
  // Numbers come cleaned, labelled with their attribute.
  EXPECT_NE(std::find(results::numbers.begin(), results::numbers.end(), "telephoneNumber=+49301234"),
            results::numbers.end());
  EXPECT_NE(std::find(results::numbers.begin(), results::numbers.end(), "mobile=+49170555"), results::numbers.end());
}

TEST_F(LdapDirectory, NumberLookupUsesTheInternationalFormThenTheTextAsGiven) {
  ASSERT_TRUE(search(ContactSearchType::Match, "0049301234"));
  ASSERT_EQ(results::names.size(), 1u);
  EXPECT_EQ(results::names[0], "Ann Lee");

  // +4930999 is in no entry; the retry with 030999 as typed finds Bob.
  ASSERT_TRUE(search(ContactSearchType::Match, "030999"));
  EXPECT_EQ(results::calls, 1);
  ASSERT_EQ(results::names.size(), 1u);
  EXPECT_EQ(results::names[0], "Bob Kent");

  ASSERT_TRUE(search(ContactSearchType::Match, "0999999"));
  EXPECT_TRUE(results::names.empty());
}

TEST_F(LdapDirectory, AnonymousBindWorksWithoutTls) {
  ASSERT_TRUE(search(ContactSearchType::Like, "Cle"));
  ASSERT_EQ(results::names.size(), 1u);
  EXPECT_EQ(results::names[0], "Cleo Stone");
}

TEST_F(LdapDirectory, PasswordBindWithoutStartTlsOnTheServersDefaults) {
  set.set_value(sid::ldap_username, "cn=admin,dc=example,dc=com", true);
  set.set_value(sid::ldap_password, "secret", true);
  ASSERT_TRUE(search(ContactSearchType::Like, "Ann"));
  ASSERT_EQ(results::names.size(), 1u);
  EXPECT_EQ(results::names[0], "Ann Lee");
  // A second search reuses the bound connection.
  ASSERT_TRUE(search(ContactSearchType::Like, "Sto"));
  ASSERT_EQ(results::names.size(), 1u);
  EXPECT_EQ(results::names[0], "Cleo Stone");
}

TEST_F(LdapDirectory, WrongPasswordThenTheRightOneRecoversWithoutDisconnect) {
  set.set_value(sid::ldap_username, "cn=admin,dc=example,dc=com", true);
  set.set_value(sid::ldap_password, "wrong", true);
  log_clear();
  // The failed bind ends the search: an empty result, not a wait.
  ASSERT_TRUE(search(ContactSearchType::Like, "Ann"));
  EXPECT_TRUE(results::names.empty());
  EXPECT_TRUE(logged("LDAP bind failed (49)"));
  set.set_value(sid::ldap_password, "secret", true);
  ASSERT_TRUE(search(ContactSearchType::Like, "Ann"));
  ASSERT_EQ(results::names.size(), 1u);
  EXPECT_EQ(results::names[0], "Ann Lee");
}

TEST_F(LdapDirectory, TlsAskedOfAServerWithoutItEndsWithAMessage) {
  set.set_value(sid::ldap_server, "ldaps://127.0.0.1", true);
  set.set_value(sid::ldap_username, "cn=admin,dc=example,dc=com", true);
  set.set_value(sid::ldap_password, "secret", true);
  log_clear();
  ASSERT_TRUE(search(ContactSearchType::Like, "Ann"));
  EXPECT_TRUE(results::names.empty());
  EXPECT_TRUE(logged("LDAP server refused StartTLS"));
}

// dnsmasq answering directory.test with 127.0.0.1 on a spare port.
TEST_F(LdapDirectory, ServerNamedByDnsFindsEntries) {
  const int dns_port = spare_udp_port();
  peer_process dnsmasq;
  dnsmasq.start({"dnsmasq", "-k", "--conf-file=/dev/null", "--no-resolv", "--no-hosts",
                 "--port=" + std::to_string(dns_port), "--listen-address=127.0.0.1", "--bind-interfaces",
                 "--pid-file=", "--user=root", "--host-record=directory.test,127.0.0.1"});
  ASSERT_TRUE(spin([dns_port] { return udp_port_taken(dns_port); }, 10000)) << "dnsmasq did not start";
  dns_resolver dns;
  dns.set_servers({str(("127.0.0.1:" + std::to_string(dns_port)).c_str())});
  dns.set_sender();
  ContactManagerLdap named(2, client, &dns);
  set.set_value(sid::ldap_server, "directory.test", true);
  results::reset();
  unsigned started = 0;
  // The search is asked for before the name has an address.
  ASSERT_EQ(named.Search(ContactSearchType::Like, "Cle", &results::on_done, started), ContactAccessResult::AllGood);
  ASSERT_TRUE(spin([] { return results::calls > 0; }, 8000));
  ASSERT_EQ(results::names.size(), 1u);
  EXPECT_EQ(results::names[0], "Cleo Stone");
  client.close();
  dns.close_sockets();
}

// A server that takes simple binds only over TLS, asked for it by the
// server setting.
class LdapDirectoryTls : public LdapDirectory {
 protected:
  LdapDirectoryTls() : LdapDirectory(true) {}
};

TEST_F(LdapDirectoryTls, PasswordBindGoesOverStartTls) {
  set.set_value(sid::ldap_server, "ldaps://127.0.0.1", true);
  set.set_value(sid::ldap_username, "cn=admin,dc=example,dc=com", true);
  set.set_value(sid::ldap_password, "secret", true);
  ASSERT_TRUE(search(ContactSearchType::Like, "Ann"));
  ASSERT_EQ(results::names.size(), 1u);
  EXPECT_EQ(results::names[0], "Ann Lee");
}

TEST_F(LdapDirectoryTls, PasswordInClearIsRefusedByTheServer) {
  set.set_value(sid::ldap_username, "cn=admin,dc=example,dc=com", true);
  set.set_value(sid::ldap_password, "secret", true);
  log_clear();
  ASSERT_TRUE(search(ContactSearchType::Like, "Ann"));
  EXPECT_TRUE(results::names.empty());
  EXPECT_TRUE(logged("LDAP bind failed (13)"));  // confidentialityRequired
}

}  // namespace
