// The LDAP directory against a real slapd on loopback: keypad searches,
// number lookups with their international form, anonymous binds and a
// simple bind over StartTLS.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "contacts/contact_manager_ldap.h"
#include "slapd_fixture.h"
#include "settings/settings.h"
#include "settings/settings_host.h"
#include "support/logged.h"
#include "support/spin.h"
#include "tls/tls_socket.h"

namespace {

struct results {
  static inline std::vector<std::string> names;  // DisplayName of each contact
  static inline std::vector<std::string> numbers;
  static inline int calls = 0;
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
      c.SelectDetail(DetailCategory::Name, NameSubCategory::DisplayName, d);
      names.push_back(std::string(d.GetValue().view()));
      for (const ContactDetail& n : c.GetDetails(DetailCategory::PhoneNumber))
        numbers.push_back(std::string(n.GetLabel().view()) + "=" + std::string(n.GetValue().view()));
    }
  }
};

class LdapDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ldap.up) << "slapd did not start";
    tls::InstallSocketFactory();
    results::reset();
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
    ContactManagerLdap::Disconnect();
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
  running_settings_registration reg{&set};
  ContactManagerLdap manager{1};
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

TEST_F(LdapDirectory, PasswordBindGoesOverStartTls) {
  // The server takes simple binds only on a protected connection.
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

TEST_F(LdapDirectory, WrongPasswordEndsNoSearchButClosingResets) {
  set.set_value(sid::ldap_username, "cn=admin,dc=example,dc=com", true);
  set.set_value(sid::ldap_password, "wrong", true);
  unsigned started = 0;
  log_clear();
  ASSERT_EQ(manager.Search(ContactSearchType::Like, "Ann", &results::on_done, started), ContactAccessResult::AllGood);
  ASSERT_TRUE(spin([] { return logged("LDAP bind failed (49)"); }, 8000));
  spin([] { return false; }, 50);
  EXPECT_EQ(results::calls, 0);
  ContactManagerLdap::Disconnect();
  set.set_value(sid::ldap_password, "secret", true);
  ASSERT_TRUE(search(ContactSearchType::Like, "Ann"));
  EXPECT_EQ(results::names.size(), 1u);
}

}  // namespace
