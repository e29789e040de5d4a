// The LDAP client's protocol state over a scripted transport: binds,
// message ids, split and merged reads, and what it refuses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contacts/contact_manager_ldap.h"
#include "contacts/ldap_ber.h"
#include "contacts/ldap_client.h"
#include "core/clock.h"
#include "settings/settings.h"
#include "support/logged.h"

namespace {

// Stands in for the transport under the real client logic. Each message the client sends is kept
// as one string in sent, and a test plays the server by handing bytes to on_data().
class scripted_ldap : public ldap {
 public:
  explicit scripted_ldap(settings& store) : ldap(store) {}
  std::vector<std::string> sent;
  bool tls = false;
  bool tls_started = false;

 protected:
  // Reports success at once, so open() has already sent its first message when it returns.
  int connect(const str&) override { return 1; }
  void send(const str& data) override { sent.emplace_back(data.view()); }
  void disconnect(bool) override {}
  // Succeeds at once and makes is_tls() true, so the client can go on to its bind within the same
  // on_data() call.
  bool start_tls() override {
    tls_started = true;
    tls = true;
    return true;
  }
  bool is_tls() const override { return tls; }
};

// Wraps content as one LDAP message. msg(1, 0x61, ok_result()) gives 30 0c, the id 02 01 01, then
// 61 07 and the 7 result bytes: 14 bytes in all.
str msg(unsigned id, unsigned char tag, const str& content) { return ber_element(0x30, ber_message_id(id) + ber_element(tag, content)); }
// Result code 0, then an empty matched DN and an empty diagnostic text. The length is passed
// because the zero bytes would end a C string early.
str ok_result() { return str("\x0a\x01\x00\x04\x00\x04\x00", 7); }
str entry(const char* type, const char* value) {
  str attr = ber_element(0x30, ber_element(0x04, type) + ber_element(0x31, ber_element(0x04, value)));
  return ber_element(0x04, "cn=x") + ber_element(0x30, attr);
}

std::vector<std::string> got;
// Turns each callback into one line: "end" for the closing entry, otherwise the names and then the
// numbers, each followed by ";". An entry cn=new is recorded as "cn=new;".
void on_entry(const LdapEntry& e, void*) {
  std::string line = e.is_end() ? "end" : "";
  for (const str& n : e.names) line += std::string(n.view()) + ";";
  for (const str& n : e.numbers) line += std::string(n.view()) + ";";
  got.push_back(line);
}

class LdapClient : public ::testing::Test {
 protected:
  void SetUp() override {
    got.clear();
    set.set_value(sid::ldap_search_filter, "(cn=%)", true);
    set.set_value(sid::ldap_number_filter, "(telephoneNumber=%)", true);
    set.set_value(sid::ldap_name_attributes, "cn", true);
    set.set_value(sid::ldap_number_attributes, "telephoneNumber", true);
    client.set_callback(&on_entry, nullptr);
  }
  settings set;
  scripted_ldap client{set};
};

TEST_F(LdapClient, SearchWaitsForTheBindAndOnlyTheLatestIdCounts) {
  // Searching before open() leaves the request waiting in the client, as no bind has been answered
  // yet.
  client.search("ab", false, false, 2);
  ASSERT_TRUE(client.open("tcp:127.0.0.1:389"));
  ASSERT_EQ(client.sent.size(), 1u);
  EXPECT_EQ(client.sent[0], std::string(ldap_bind_request(1, str(), str()).view()));
  client.on_data(msg(1, 0x61, ok_result()) + str("trailing"));  // bytes after it are dropped
  ASSERT_EQ(client.sent.size(), 2u);                             // the waiting search went out as id 2
  client.search("cd", false, false, 2);                          // id 3
  // Answers to id 2 are dropped; id 3's arrive split and merged.
  str late = msg(2, 0x64, entry("cn", "old")) + msg(2, 0x65, ok_result());
  str fresh = msg(3, 0x64, entry("cn", "new")) + msg(3, 0x65, ok_result());
  str all = late + fresh;
  // Each entry message here is 28 bytes and each result 14. The first cut at 5 falls inside the
  // first entry; the second at 35 is 7 bytes into the result for id 2. The last part then holds
  // the rest of that result and both messages of id 3.
  client.on_data(all.left(5));
  client.on_data(all.substr(5, 30));
  client.on_data(all.substr(35));
  EXPECT_EQ(got, (std::vector<std::string>{"cn=new;", "end"}));
}

TEST_F(LdapClient, EmptyMessagesAreDroppedAndBadStreamsUnbind) {
  client.open("tcp:127.0.0.1:389");
  client.on_data(msg(1, 0x61, ok_result()));
  client.search("ab", false, false, 2);
  // An empty sequence is a complete message without an id. It must be skipped without ending the
  // search or losing the message behind it.
  client.on_data(str("\x30\x00", 2) + msg(2, 0x64, entry("cn", "x")) + str("\x30\x00", 2) + msg(2, 0x65, ok_result()));
  EXPECT_EQ(got, (std::vector<std::string>{"cn=x;", "end"}));
  const size_t before = client.sent.size();
  client.on_data(str("\x30\x85\x01\x02\x03\x04\x05", 7));  // a length form no server sends
  ASSERT_EQ(client.sent.size(), before + 1);
  // 42 00 is the unbind request, which has no content. Comparing the last two bytes leaves the
  // message id in front of it out of the check.
  EXPECT_EQ(client.sent.back().substr(client.sent.back().size() - 2), std::string("\x42\x00", 2));
  EXPECT_FALSE(client.is_bound());
}

TEST_F(LdapClient, PasswordBindGoesOutAtOnceUnlessTlsIsAskedFor) {
  set.set_value(sid::ldap_username, "cn=admin", true);
  set.set_value(sid::ldap_password, "s3cret", true);
  client.open("tcp:127.0.0.1:389");
  ASSERT_EQ(client.sent.size(), 1u);
  EXPECT_EQ(client.sent[0], std::string(ldap_bind_request(1, "cn=admin", "s3cret").view()));
  EXPECT_FALSE(client.tls_started);
  client.close();

  // Asked for TLS: StartTLS first, the password only inside it.
  client.sent.clear();
  // Ids start again at 1 on a new connection, so StartTLS takes 1 and the bind after it takes 2.
  client.open("tcp:127.0.0.1:389", true);
  ASSERT_EQ(client.sent.size(), 1u);
  EXPECT_EQ(client.sent[0], std::string(ldap_starttls_request(1).view()));
  client.on_data(msg(1, 0x78, ok_result()));
  EXPECT_TRUE(client.tls_started);
  ASSERT_EQ(client.sent.size(), 2u);
  EXPECT_EQ(client.sent[1], std::string(ldap_bind_request(2, "cn=admin", "s3cret").view()));
  client.on_data(msg(2, 0x61, ok_result()));
  EXPECT_TRUE(client.is_bound());
}

TEST_F(LdapClient, RefusedStartTlsEndsTheSearchWithoutThePassword) {
  set.set_value(sid::ldap_password, "s3cret", true);
  client.open("tcp:127.0.0.1:389", true);
  client.search("ab", false, false, 2);
  log_clear();
  // Result code 2 in place of 0. The search was still waiting for a bind that will now never be
  // sent, so it has to be ended here or its caller would wait on.
  client.on_data(msg(1, 0x78, str("\x0a\x01\x02\x04\x00\x04\x00", 7)));  // protocolError
  EXPECT_TRUE(logged("LDAP server refused StartTLS (2)"));
  EXPECT_EQ(got, (std::vector<std::string>{"end"}));
  EXPECT_FALSE(client.tls_started);
  for (const std::string& s : client.sent) EXPECT_EQ(s.find("s3cret"), std::string::npos);
  EXPECT_FALSE(client.is_bound());
}

TEST_F(LdapClient, FailedBindEndsTheSearchAndTheNextOpenBindsAgain) {
  set.set_value(sid::ldap_username, "cn=admin", true);
  set.set_value(sid::ldap_password, "wrong", true);
  client.open("tcp:127.0.0.1:389");
  client.search("ab", false, false, 2);
  // 0x31 is 49 in decimal, the LDAP code for a rejected name or password.
  client.on_data(msg(1, 0x61, str("\x0a\x01\x31\x04\x00\x04\x00", 7)));  // invalidCredentials
  EXPECT_EQ(got, (std::vector<std::string>{"end"}));
  set.set_value(sid::ldap_password, "right", true);
  // There is no close() in between: the failed bind must leave the client ready to connect again,
  // read the changed password and count ids from 1.
  client.open("tcp:127.0.0.1:389");
  ASSERT_EQ(client.sent.size(), 2u);
  EXPECT_EQ(client.sent[1], std::string(ldap_bind_request(1, "cn=admin", "right").view()));
}

TEST_F(LdapClient, LostConnectionEndsTheSearchAndRetryFollowsAnEmptyNumberSearch) {
  set.set_value(sid::country_code, "+49", true);
  client.open("tcp:127.0.0.1:389");
  client.on_data(msg(1, 0x61, ok_result()));
  client.search("030123", true, false, 1);
  ASSERT_EQ(client.sent.size(), 2u);
  // The leading 0 gives way to the country code: 030123 becomes +4930123. That form does not
  // contain "030123", so the check on the third message can tell the retry from the first try.
  EXPECT_NE(client.sent[1].find("+4930123"), std::string::npos);
  client.on_data(msg(2, 0x65, ok_result()));  // nothing found: the text as given follows
  ASSERT_EQ(client.sent.size(), 3u);
  EXPECT_NE(client.sent[2].find("030123"), std::string::npos);
  EXPECT_TRUE(got.empty());
  // The empty first answer was not reported because the retry was under way. Losing the connection
  // during the retry must still give the caller its one "end".
  client.on_closed();
  EXPECT_EQ(got, (std::vector<std::string>{"end"}));
  EXPECT_FALSE(client.is_bound());
}

TEST(LdapManager, DestroyedManagerIsNoLongerTheReceiver) {
  settings set;
  LdapTpl client{set};
  set.set_value(sid::ldap_server, "127.0.0.1", true);
  set.set_value(sid::ldap_port, "9", true);
  {
    // The inner block destroys the manager while the client lives on. Its destructor has to
    // withdraw it as receiver, or the client would keep a pointer to a dead object.
    ContactManagerLdap m(2, client);
    unsigned started = 0;
    m.Search(ContactSearchType::Like, "x", [](ListContact&, unsigned) {}, started);
    EXPECT_EQ(client.callback_owner(), &m);
  }
  EXPECT_EQ(client.callback_owner(), nullptr);
  client.close();
}

}  // namespace

namespace {
int completions = 0;
std::vector<std::string> display_names;
// Keeps the names of the latest report. "-" marks a contact without a display name, which an empty
// name could not show.
void on_complete(ListContact& found, unsigned) {
  ++completions;
  display_names.clear();
  for (const Contact& c : found) {
    list<ContactDetail> d = c.GetDetails(DetailCategory::Name, NameSubCategory::DisplayName);
    display_names.push_back(d.empty() ? std::string("-") : std::string(d.front().GetValue().view()));
  }
}
LdapEntry make_entry(std::initializer_list<const char*> names, std::initializer_list<const char*> numbers) {
  LdapEntry e;
  for (const char* n : names) e.names.push_back(n);
  for (const char* n : numbers) e.numbers.push_back(n);
  return e;
}
}  // namespace

TEST(LdapManager, EntriesBecomeContactsReportedOnceAndAgeOut) {
  settings set;
  LdapTpl client{set};
  set.set_value(sid::ldap_server, "127.0.0.1", true);
  set.set_value(sid::ldap_port, "9", true);
  set.set_value(sid::ldap_display_name, "%givenName %sn", true);
  // Ageing is measured on this clock, so the test moves it by hand. It is switched back at the end
  // because the setting outlives this test.
  clock_set_manual(true);
  ContactManagerLdap m(3, client);
  unsigned started = 0;
  EXPECT_EQ(m.Search(ContactSearchType::ExpandGroup, "x", &on_complete, started), ContactAccessResult::ErrorInvalidArgument);
  // The count is set to 1 even though the search was refused, so the return value is what tells
  // success.
  EXPECT_EQ(started, 1u);
  EXPECT_EQ(m.Search(ContactSearchType::Like, "x", nullptr, started), ContactAccessResult::ErrorNotInitialized);

  completions = 0;
  ASSERT_EQ(m.Search(ContactSearchType::Like, "x", &on_complete, started), ContactAccessResult::AllGood);
  m.AddEntry(make_entry({"givenName=Ann", "sn=Lee"}, {"telephoneNumber=+49301234"}));
  // A missing attribute leaves its place in "%givenName %sn" empty but the space stays, which
  // gives " Lee".
  m.AddEntry(make_entry({"sn=Lee"}, {}));
  m.AddEntry(LdapEntry());
  // A second end mark must not report the finished search again.
  m.AddEntry(LdapEntry());
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(display_names, (std::vector<std::string>{"Ann Lee", " Lee"}));
  ListContact all = m.GetAllContacts();
  ASSERT_EQ(all.count(), 2);
  list<ContactDetail> first_names = all.front().GetDetails(DetailCategory::Name, NameSubCategory::FirstName);
  ASSERT_EQ(first_names.count(), 1);
  EXPECT_EQ(std::string(first_names.front().GetLabel().view()), "givenName");
  EXPECT_EQ(m.DeleteContact(all.front().id()), ContactAccessResult::ErrorNotSupportedByManager);

  // At an age of exactly 300000 ms the contacts are still kept; one second more and Clear(false)
  // removes them.
  clock_advance_ms(300000);
  m.Clear(false);
  EXPECT_EQ(m.GetContactCount(), 2);
  clock_advance_ms(1000);
  m.Clear(false);
  EXPECT_EQ(m.GetContactCount(), 0);
  clock_set_manual(false);
  client.close();
}
