// What the store does through the phone object: the phone book and dial
// plan documents, forwarding changes, presence lists, languages.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "core/log.h"
#include "phone/phone.h"
#include "platform/platform.h"
#include "settings/old_settings.h"
#include "settings/adapters.h"
#include "settings/language.h"

namespace {

// Each test gets a phone of its own. Tests write through the phone's settings store, with single
// values or XML documents, and then read the gui, sip and web members to see what arrived there.
class PhoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    log_set_level(LOG_DEBUG2);
    ph = std::make_unique<phone>(nullptr);
    // The global is set before the reset to defaults, so code that reaches the phone through it
    // finds this test's phone and not null or an earlier one.
    the_phone = ph.get();
    set = &ph->set;
    set->reset_to_defaults(str());
  }
  void TearDown() override {
    // Cleared before the phone is destroyed, so the global never points at a freed object.
    the_phone = nullptr;
    ph.reset();
    log_set_stderr(true);
  }
  list<tbook_entry>& book() { return ph->gui.phonebook_component().tbook_entries; }

  std::unique_ptr<phone> ph;
  // Points into the object owned by ph and is not owned itself; it is valid only until TearDown
  // resets ph.
  settings* set = nullptr;
};

// Linear search by id that gives the first match, or null if no entry has the id. The pointer
// refers to the list's own element, so fetch it again after the book is cleared or read anew.
const tbook_entry* entry(list<tbook_entry>& book, int id) {
  for (auto it = book.begin(); it.valid(); ++it)
    if (it->id == id) return &*it;
  return nullptr;
}

}  // namespace

TEST_F(PhoneTest, PhoneBookItems) {
  // Six items leave four entries. "Zed two" matches the first item by number 100 and context
  // line1, so it updates entry 4 and its index 9 is ignored. "Zed three" has the same number under
  // line2 and stays separate, and the item without a number is dropped. Bob gives name and number
  // as attributes, which count like child elements.
  set->read_xml_text(
      "<tbook e=\"2\">"
      "<item index=\"4\" context=\"line1\" fav=\"true\"><name>Zed</name><number>100</number>"
      "<birthday>1.1.1900</birthday></item>"
      "<item><name>Amy</name><number>200</number><birthday>32.1.2000</birthday></item>"
      "<item index=\"250\" name=\"Bob\" number=\"300\"/>"
      "<item index=\"9\" context=\"line1\"><name>Zed two</name><number>100</number>"
      "<birthday>24.12.1970</birthday></item>"
      "<item index=\"7\" context=\"line2\"><name>Zed three</name><number>100</number></item>"
      "<item><name>no number</name></item>"
      "</tbook>",
      0);
  ASSERT_EQ(book().count(), 4);
  EXPECT_EQ(book().front().name, str("Amy"));  // sorted by name on insertion
  const tbook_entry* zed = entry(book(), 4);
  ASSERT_NE(zed, nullptr);
  EXPECT_EQ(zed->name, str("Zed two"));  // same number and context: updated, id kept
  // The updating item has no fav attribute, so the value from the first item has to survive the
  // update.
  EXPECT_EQ(zed->fav, 1);
  EXPECT_EQ(zed->birthday_day, 24);
  EXPECT_EQ(zed->birthday_month, 12);
  EXPECT_EQ(zed->birthday_year, str("1970"));
  EXPECT_NE(entry(book(), 7), nullptr);  // other context: an entry of its own
  const tbook_entry* amy = &book().front();
  EXPECT_EQ(amy->id, 0);  // lowest free id
  // Day 32 is out of range, so day reads 0, but the year is kept. The written document then holds
  // the bare year, 2000.
  EXPECT_EQ(amy->birthday_day, 0);
  EXPECT_EQ(amy->birthday_year, str("2000"));
  // Index 250 is not taken over. Amy already holds 0, so Bob gets the next free id, 1.
  const tbook_entry* bob = entry(book(), 1);
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ(bob->name, str("Bob"));

  str doc = set->write_tbook_xml(true);
  EXPECT_TRUE(doc.contains("<item context=\"line1\" type=\"\" fav=\"true\" mod=\"false\" index=\"4\">\r\n", true));
  EXPECT_TRUE(doc.contains("<birthday>24.12.1970</birthday>", true));
  EXPECT_TRUE(doc.contains("<birthday>2000</birthday>", true));
  // Read back into an empty book, the document gives the same entries.
  book().clear();
  set->read_xml_text(doc, 1);
  EXPECT_EQ(book().count(), 4);
  // Comparing whole documents covers ids, order and every written field at once, which the count
  // alone would not.
  EXPECT_EQ(set->write_tbook_xml(true), doc);
  // The stored file keeps its own order, sorted or not.
  book().clear();
  set->read_xml_text("<tbook e=\"2\"><item><name>Zed</name><number>1</number></item>"
                     "<item><name>Amy</name><number>2</number></item></tbook>", 1);
  ASSERT_EQ(book().count(), 2);
  EXPECT_EQ(book().front().name, str("Zed"));
  doc = set->write_tbook_xml(true);
  book().clear();
  set->read_xml_text(doc, 1);
  EXPECT_EQ(set->write_tbook_xml(true), doc);
}

TEST_F(PhoneTest, ProvisionedPhoneBookChangesAreStored) {
  set->read_xml_text("<tbook><item index=\"1\"><name>A</name><number>1</number></item></tbook>", 1);
  // Zeroed after the first read, so the 1 expected below can only come from the provisioned read.
  set->tbook_changed = 0;
  set->set_provisioning_import(true);
  set->read_xml_text("<tbook><item index=\"1\"><name>B</name><number>1</number></item></tbook>", 0);
  // The import flag stays on the store until it is switched off, so it encloses just the one read.
  set->set_provisioning_import(false);
  EXPECT_EQ(book().front().name, str("B"));
  EXPECT_EQ(set->tbook_changed, 1);
}

TEST_F(PhoneTest, AnItemWithATakenIdAndAnotherNumberIsNotMergedIntoIt) {
  set->read_xml_text("<tbook><item index=\"1\"><name>A</name><number>100</number></item></tbook>", 1);
  // Index 1 is taken by number 100. Number 200 is therefore a different entry and gets the lowest
  // free id, 0, while A keeps its id and data.
  set->read_xml_text("<tbook><item index=\"1\"><name>B</name><number>200</number></item></tbook>", 1);
  ASSERT_EQ(book().count(), 2);
  const tbook_entry* a = entry(book(), 1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name, str("A"));
  EXPECT_EQ(a->number, str("100"));
  const tbook_entry* b = entry(book(), 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->number, str("200"));
  // The same number under that id still updates it.
  set->read_xml_text("<tbook><item index=\"1\"><name>C</name><number>100</number></item></tbook>", 1);
  EXPECT_EQ(book().count(), 2);
  EXPECT_EQ(entry(book(), 1)->name, str("C"));
}

TEST_F(PhoneTest, AProvisionedEntrySortedBeforeOthersIsStoredToo) {
  set->read_xml_text("<tbook><item><name>Zed</name><number>1</number></item></tbook>", 1);
  set->tbook_changed = 0;
  set->set_provisioning_import(true);
  // Amy sorts ahead of Zed, so this insertion happens at the head of the list. It must raise
  // tbook_changed just as an update of an existing entry does.
  set->read_xml_text("<tbook><item><name>Amy</name><number>2</number></item></tbook>", 0);
  set->set_provisioning_import(false);
  EXPECT_EQ(book().front().name, str("Amy"));
  EXPECT_EQ(set->tbook_changed, 1);
}

TEST_F(PhoneTest, DialPlanTemplates) {
  // Set ahead of each read in this test. With it the second document fills the table from slot 0
  // again, which is why slot 99 ends up with match "99".
  set->replace_dialplan = 1;
  set->read_xml_text(
      "<dialplan><template match=\"0.*\" rewrite=\"x\" identity=\"2\"/>"
      "<template rewrite=\"only\"/><template match=\"9\" identity=\"0\"/><template/></dialplan>",
      0);
  EXPECT_EQ(set->dialplan_stored, 0);
  EXPECT_EQ(ph->gui.dialing_component().dialplan[0].identity, 2);
  EXPECT_EQ(ph->gui.dialing_component().dialplan[0].scheme, str("sip"));
  EXPECT_EQ(ph->gui.dialing_component().dialplan[0].user, str("phone"));
  EXPECT_EQ(ph->gui.dialing_component().dialplan[0].timeout, str("0"));
  // A template without a match still uses up a slot: slots 1 and 3 are empty, and "9" lands in
  // slot 2.
  EXPECT_TRUE(ph->gui.dialing_component().dialplan[1].match.empty());
  EXPECT_EQ(ph->gui.dialing_component().dialplan[2].identity, 0);
  EXPECT_TRUE(ph->gui.dialing_component().dialplan[3].match.empty());
  // Writing skips the slots with an empty match, so four templates read become two written.
  // Defaults filled in on reading are written out, while identity 0 is left out.
  str doc = set->write_dialplan_xml(false);
  EXPECT_EQ(doc, str("<dialplan e=\"2\">\r\n"
                     "<template match=\"0.*\" timeout=\"0\" scheme=\"sip\" user=\"phone\" rewrite=\"x\" identity=\"2\" />\r\n"
                     "<template match=\"9\" timeout=\"0\" scheme=\"sip\" user=\"phone\" rewrite=\"\" />\r\n"
                     "</dialplan>\r\n"));
  // 120 templates fill 100 slots.
  str many("<dialplan>");
  // Matches run from "0" to "119". The last 20 find no slot and are dropped without overwriting
  // slot 99, and the counter stops at 100.
  for (int i = 0; i < 120; ++i) many += str::format("<template match=\"%d\"/>", i);
  many += "</dialplan>";
  set->replace_dialplan = 1;
  set->read_xml_text(many, 1);
  EXPECT_EQ(ph->gui.dialing_component().dialplan[99].match, str("99"));
  EXPECT_EQ(settings::dialplan_template_counter, 100);
}

TEST_F(PhoneTest, ForwardingChangesCoalesce) {
  clock_set_manual(true);
  set->set_array_value(aid::dfks, 1, "on");
  set->set_value(sid::redirect_number, "555");
  set->set_value(sid::redirect_allways, "on");
  // Number and switch are two settings but end up in one pending change, which holds type, number
  // and active state together.
  EXPECT_EQ(set->pending_forward.type, str("forwardImmediate"));
  EXPECT_EQ(set->pending_forward.number, str("555"));
  EXPECT_EQ(set->pending_forward.active, 1);
  EXPECT_TRUE(set->forward_timer.armed());
  set->set_value(sid::redirect_busy_number, "666");  // the waiting change goes first
  EXPECT_EQ(set->pending_forward.type, str("forwardBusy"));
  EXPECT_EQ(set->pending_forward.number, str("666"));
  // Nothing moves the clock between arming and this call, yet the timer is due: running it empties
  // the pending change and disarms the timer.
  timeout::runDue();
  EXPECT_TRUE(set->pending_forward.type.empty());
  EXPECT_FALSE(set->forward_timer.armed());
  // The clock mode outlives the fixture, so it is put back for the tests that follow.
  clock_set_manual(false);
}

TEST_F(PhoneTest, SideEffectsOnPhoneMembers) {
  struct {
    const char* type;
    int mode;
  } types[] = {{"http", 0}, {"HTTPS", 1}, {"http_https", 2}, {"none", 3}};
  for (const auto& c : types) {
    set->set_value(sid::webserver_type, c.type);
    EXPECT_EQ(ph->web.access_mode, c.mode) << c.type;
  }
  set->set_value(sid::csta_control, "off");
  EXPECT_EQ(ph->csta_disabled, 1);
  set->set_value(sid::admin_mode, "off");
  EXPECT_FALSE(ph->gui.web_commands_component().admin_mode);
  set->set_value(sid::call_states_when_knocking, "connected holding");
  EXPECT_EQ(ph->gui.calls_component().knocking_call_states.count(), 2);
  // The value refers to another setting. What reaches the logger is that setting's value, here 0,
  // in place of the level chosen in SetUp.
  set->set_value(sid::log_level, "!$(reboot_after_nr)");  // "0": checked value
  EXPECT_EQ(log_get_level(), 0);
  log_set_level(LOG_DEBUG2);
}

TEST_F(PhoneTest, PresenceListsAccumulate) {
  EXPECT_EQ(ph->sip.activities.count(), 6);
  EXPECT_EQ(ph->sip.roles.count(), 2);
  // The reset appends the default entries without clearing the lists first, so both counts double:
  // 6 to 12 and 2 to 4.
  set->reset_presence_lists();
  EXPECT_EQ(ph->sip.activities.count(), 12);
  EXPECT_EQ(ph->sip.roles.count(), 4);
  set->read_xml_text("<phone-settings><activities><activity id=\"a\" default=\"true\" available=\"1\">A</activity>"
                     "<other/></activities></phone-settings>", 1);
  // Unlike the reset, reading a document replaces the list, and the unknown element adds nothing.
  // Roles are not mentioned in the document and are still written afterwards.
  EXPECT_EQ(ph->sip.activities.count(), 1);
  set->set_array_value(aid::user_server_type, 2, "telepo");
  str doc = set->write_phone_settings_xml(false, true, false);
  EXPECT_TRUE(doc.contains("<activities>\r\n<activity id=\"a\" default=\"true\" available=\"1\">A</activity>\r\n"
                           "</activities>\r\n<roles>\r\n", true));
}

TEST_F(PhoneTest, RightToLeftLanguages) {
  struct {
    const char* value;
    bool rtl;
  } cases[] = {{"hebrew", true}, {"ARABIC", true}, {"", false}, {"English", false}};
  for (const auto& c : cases) {
    // Phone screen and web pages have separate language settings, each with its own check, so both
    // are set for every row.
    set->set_value(sid::language, c.value);
    set->set_value(sid::web_language, c.value);
    EXPECT_EQ(language_is_rtl(*set), c.rtl) << c.value;
    EXPECT_EQ(web_language_is_rtl(*set), c.rtl) << c.value;
  }
  ph->gui.screens_component().gui_languages.push_back("Deutsch");
  EXPECT_EQ(get_language(*set, 0), str("Deutsch"));
  // An index past the end of the list gives an empty string.
  EXPECT_TRUE(get_language(*set, 1).empty());
  set->read_xml_text("<gui-languages><language name=\"Dansk\" url=\"file:/da.xml\"/>"
                     "<language name=\"Dansk\" url=\"file:/da.xml\"/><language name=\"x\"/></gui-languages>", 0);
  EXPECT_EQ(ph->gui.screens_component().gui_languages.count(), 2);
  // The count is kept apart from the list and has to agree with its length.
  EXPECT_EQ(ph->gui.screens_component().gui_language_count, 2);
  EXPECT_EQ(ph->gui.screens_component().languages_changed, 1);
}

TEST_F(PhoneTest, CustomTextsOverrideLanguageTexts) {
  // The list is flat: each key is followed by its text. Keys stand here without the "lang_"
  // prefix, yet a lookup with the prefix finds them.
  set_text(list<str>{"yes", "Ja", "no", "Nein"});
  EXPECT_EQ(get_text_by_key(set, "lang_yes"), str("Ja"));
  set->read_xml_text("<dyn-languages><Entry><Key>lang_yes</Key><Value>Jawohl</Value></Entry>"
                     "<Entry><Key>no</Key><Value></Value></Entry>"
                     "<Entry><Key>adr_name</Key><Value>Custom name</Value></Entry></dyn-languages>", 0);
  // A custom text is looked up first under the exact key asked for. That is why "lang_yes" now
  // gives Jawohl, while plain "yes" still falls through to the language text.
  EXPECT_EQ(get_text_by_key(set, "lang_yes"), str("Jawohl"));
  EXPECT_EQ(get_text_by_key(set, "LANG_YES"), str("Jawohl"));  // keys ignore case
  EXPECT_EQ(get_text_by_key(set, "yes"), str("Ja"));           // the prefix is part of the key
  EXPECT_EQ(get_text_by_key(set, "no"), str("Nein"));          // an empty custom text hides nothing
  // No language text was set for this key, so the custom text alone supplies the answer.
  EXPECT_EQ(get_web_text_by_key(set, "adr_name"), str("Custom name"));
  EXPECT_EQ(get_text_by_key(set, "adr_name"), str("Custom name"));
  // The GUI and the web pages read the phone's store.
  EXPECT_EQ(ph->gui.calls_component().settings().text_by_key("lang_yes"), str("Jawohl"));
  str skip;
  EXPECT_EQ(ph->web.expand_template("<?lng adr_name?>", skip), str("Custom name"));
}

TEST_F(PhoneTest, StartUpApplication) {
  set->set_value(sid::settings_cyclic_store_timer, "3", false, true);
  set->set_array_value(aid::user_server_type, 2, "ocs", false, true);
  set->ApplyInitially();
  EXPECT_EQ(set->finished, 1);
  EXPECT_EQ(set->initially_applied, 1);
  // Stops the test if the timer is missing, since the next line dereferences the result.
  ASSERT_NE(set->timers.Find("cyclic_store_settings"), nullptr);
  // The setting is in hours and the delay in milliseconds: 3 hours are 10800000.
  EXPECT_EQ(set->timers.Find("cyclic_store_settings")->timer.delay(), 3 * 3600000);
  EXPECT_EQ(set->get_array_value(aid::user_auth_tag, 2), str("off"));
  // After the start-up, a change that needs a reboot is counted.
  set->set_value(sid::ip_adr, "10.1.1.1");
  EXPECT_EQ(set->need_reboot_pending, 1);
  // Marked by hand so the second call has something to hand on; the cleared flag shows that it
  // did.
  set->identity_dirty[3] = 1;
  set->ApplyInitially();  // later calls only hand on the identities
  EXPECT_EQ(set->identity_dirty[3], 0);
}

TEST_F(PhoneTest, ServerTypePresets) {
  set->set_array_value(aid::user_server_type, 3, "OCS");
  // A server type set for one identity also changes phone-wide settings such as this one, besides
  // the slots of that identity.
  EXPECT_EQ(set->get_value(sid::retry_after_failed_register), str("3,6:300"));
  EXPECT_EQ(set->get_array_value(aid::tcp_keepcnt, 3), str("2"));
  set->set_array_value(aid::user_server_type, 4, "broadsoft");
  EXPECT_EQ(set->get_value(sid::gui_fkey1), str("keyevent F_OCIP"));
  EXPECT_EQ(set->get_array_value(aid::user_replaces_when_referring_to_conference_server, 4), str("off"));
}

TEST_F(PhoneTest, Adapters) {
  EXPECT_EQ(get_dns_fallback_time(*set), 65535);
  set->set_value(sid::dns_fallback_time, "abc");
  // Text that is not a number gives 0, not the default of 65535.
  EXPECT_EQ(get_dns_fallback_time(*set), 0);
  // Starts at a value no timeout would have, to show that a failed call leaves the output
  // untouched.
  int seconds = -1;
  EXPECT_FALSE(get_dns_cache_clear_timeout(*set, seconds));
  // A trailing unit makes the whole value invalid; it is not read as 10. Surrounding spaces, as in
  // " 30 ", are accepted.
  set->set_value(sid::dns_cache_clear_timeout, "10s");
  EXPECT_FALSE(get_dns_cache_clear_timeout(*set, seconds));
  EXPECT_EQ(seconds, -1);
  set->set_value(sid::dns_cache_clear_timeout, " 30 ");
  EXPECT_TRUE(get_dns_cache_clear_timeout(*set, seconds));
  EXPECT_EQ(seconds, 30);
  EXPECT_EQ(set->get_value(sid::ldap_max_hits), str("50"));
  EXPECT_FALSE(get_ipv6_mode_on(*set));
  // No mode setting is touched: an IPv6 address as the phone's own address is enough to turn the
  // mode on.
  set->read_xml_text("<network-settings><ip_adr>fe80::1/64</ip_adr></network-settings>", 1);
  EXPECT_TRUE(get_ipv6_mode_on(*set));
}

TEST_F(PhoneTest, OldSettingsFilePhoneBook) {
  // mkdtemp replaces the X characters in place, so this must be a writable array and not a pointer
  // to a literal.
  char tmpl[] = "/tmp/settings_old_XXXXXX";
  std::string root = mkdtemp(tmpl);
  setenv("PHONE_ROOT", root.c_str(), 1);
  // The root has to be reloaded after the variable changes, both here and at the end, or paths
  // would still resolve under the previous root.
  platform::reload_root();
  mkdir((root + "/qeltconfig").c_str(), 0700);
  // Builds one record: a two-byte length, high byte first, that counts itself, then the text, then
  // a zero byte if the length is odd. "tn_3:RW:Alice" has 13 characters, so the length is 15 and
  // the record takes 16 bytes; the padding is not counted.
  auto record = [](const std::string& text) {
    int length = static_cast<int>(text.size()) + 2;
    std::string out{static_cast<char>(length >> 8), static_cast<char>(length & 0xff)};
    out += text;
    if (length & 1) out += '\0';
    return out;
  };
  // The stream is a temporary that closes at the end of this statement, so the data is on file
  // before it is read. The tn and tu records share index 3 and form one entry. A tk record alone,
  // index 200 and index "x" create none.
  std::ofstream(root + "/qeltconfig/raw_settings", std::ios::binary)
      << record("tn_3:RW:Alice") << record("tu_3:RW:1234") << record("tk_5:RW:only search")
      << record("tn_200:RW:out of range") << record("tn_x:RW:no number");
  EXPECT_TRUE(read_old_settings(*set, "/qeltconfig/raw_settings", true));
  ASSERT_EQ(book().count(), 1);
  EXPECT_EQ(book().front().id, 3);
  EXPECT_EQ(book().front().name, str("Alice"));
  EXPECT_EQ(book().front().number, str("1234"));
  std::system(("rm -rf " + root).c_str());
  unsetenv("PHONE_ROOT");
  platform::reload_root();
}
