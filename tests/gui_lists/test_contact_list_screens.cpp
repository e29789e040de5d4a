// The contact-list screens: the list texts the documents read, the
// commands, queries and diagnostics, over a registry of real contact
// managers and a recording GUI.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contacts/contact_manager_registry.h"
#include "settings/settings.h"
#include "gui/gui_world.h"
#include "gui/base/services.h"
#include "models/presence.h"
#include "sip/sip_interface.h"
#include "gui/lists/call_list_screens.h"
#include "gui/state/screen_stack.h"
#include "gui/state/state_machine.h"
#include "settings/language.h"
#include "settings/setting_ids.h"
#include "support/quiet_call_lists.h"
#include "gui/lists/contact_list_screens.h"

namespace {

// Settings: a query starts at three characters; identity 1's server type
// is `server_type`; everything else reads "off".
class few_settings : public gui_settings_view {
 public:
  // The "3" returns as input_minimum=3 in the opened document's fragment and is the length a typed
  // text must reach before a search starts.
  str setting(sid::setting_name id) override { return id == sid::contactquery_start_length ? str("3") : str("off"); }
  str setting(aid::array_setting_name, int) override { return server_type; }
  str server_type = "default";
};

// Calls as the log lines of a dial: "dial <number>", " with contact" when
// the call takes the contact.
class recording_calls : public no_calls_host {
 public:
  // Keeps a reference to the host's log, so dials, closes and transfers land in one sequence whose
  // order a test can compare.
  explicit recording_calls(std::vector<std::string>& log) : log_(log) {}
  // Knows the one call that start_call() hands out, id 1; other ids are not found.
  bool find_call(int id, call_channel&) const override { return id == 1; }
  int start_call(const str& number, const str&, int) override {
    log_.push_back(std::string("dial ") + number.c_str());
    return 1;
  }
  // Extends the last log line and therefore needs one: it has to come after the start_call() of
  // the same dial.
  void update_remote_contact(int, const Contact&) override { log_.back() += " with contact"; }

 private:
  std::vector<std::string>& log_;
};

class recording_host : public contact_list_events {
 public:
  ::settings contact_settings;
  // Built from contact_settings, which has to be declared above it. That type is written
  // ::settings because the member `settings` below hides the name inside this class.
  ContactManagerRegistry contacts{contact_settings};
  Presence presence;
  sip_interface sip{nullptr};
  few_settings settings;
  std::vector<std::string> log;
  // Takes a reference to `log`, and call_control takes one to `calls`, so these three members must
  // keep their order.
  recording_calls calls{log};
  CallControl call_control{calls};
  str typed;
  bool has_held_call = false;
  str shown;

  // Remembers the path as the shown document, so that the check for an open contact list sees the
  // screen after this call.
  void open_document(const str& path, bool, const str& fragment, bool trusted, bool& opened) override {
    log.push_back(std::string("open ") + path.c_str() + "#" + fragment.c_str() + (trusted ? " trusted" : ""));
    shown = path;
    opened = true;
  }
  // Looks at the name alone and ignores the first argument, as does add_function(), which also
  // drops the callback.
  void has_function(const str&, const str& name, bool& has) override { has = functions.contains(name); }
  void add_function(const str&, const str& name, std::function<str(const str&)>) override {
    functions.push_back(name);
  }
  // Logs the second and third parts of the key, which for the tests' openings are the manager name
  // and the number 7 given to OpenContactList().
  void add_close_callback(const ComposedId& key, std::function<void()>) override {
    log.push_back(std::string("close callback ") + key.GetSecond().c_str() + "/" + key.GetThird().c_str());
  }
  void close_context() override { log.push_back("close"); }
  void shown_document(str& path) override { path = shown; }
  void input_text(str& text) override { text = typed; }
  void text_entry_mode(text_mode& mode) override { mode = text_mode::lower; }
  void show_message(const str& title, const str& text) override {
    log.push_back(std::string("message ") + title.c_str() + ": " + text.c_str());
  }
  // Without a held call, done is left as the caller set it, which tells the caller that nothing
  // was transferred and that the list should stay.
  void transfer(const str& number, bool& done) override {
    if (!has_held_call) return;
    log.push_back(std::string("transfer ") + number.c_str());
    done = true;
  }
  void delete_offhook_channels() override { log.push_back("delete offhook"); }

  list<str> functions;
};

// An empty label makes the screens fall back on the name of the sub-category, such as "Mobile".
ContactDetail number_detail(int sub, const str& value, const str& label = str()) {
  ContactDetail d(ContactManagers::Memory, DetailCategory::PhoneNumber, sub);
  d.SetValue(value);
  d.SetLabel(label);
  return d;
}

ContactDetail name_detail(int sub, const str& value) {
  ContactDetail d(ContactManagers::Memory, DetailCategory::Name, sub);
  d.SetValue(value);
  return d;
}

class contact_screens : public ::testing::Test {
 protected:
  // Runs before the fixture's members are destroyed, while the registry and the host that screens
  // refers to still exist.
  void TearDown() override { screens.DummyGarbage(); }
  // A contact stored in identity 1's memory store.
  Contact stored(const std::vector<ContactDetail>& details, int type = ContactType::Person) {
    // The contact is added first, to get its id, and filled afterwards; UpdateContact() then
    // writes type and details to the store.
    Contact c(ManagerId(ContactManagers::Memory, 1));
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function that
    // returns a Contact cannot do.
    EXPECT_EQ(host.contacts.GetManager(ManagerId(ContactManagers::Memory, 1)).AddContact(c), 0);
    c.SetType(type);
    for (ContactDetail d : details) c.AddDetail(d);
    EXPECT_EQ(host.contacts.UpdateContact(c), 0);
    return c;
  }
  void show(const ListContact& results) {
    // Opens the list with its results at hand: no typed text, no sorting, and prediction, transfer
    // and lookup all off.
    screens.OpenContactList(ContactManagers::Ldap, str(), str("off"), false, false, false, results, 7);
  }
  recording_host host;
  quiet_call_lists lists;
  CallListsUtils call_lists{host.settings, lists.lists, host.contacts, host.presence};
  gui_screen_stack screen_stack;
  gui_state_machine machine{screen_stack};
  // The constructor takes references to the members above, so they have to be declared before it.
  ContactUtils screens{host.settings, host.contacts,  host.sip, host.presence,
                       host.call_control, call_lists, machine};
  // Connects the host to the events; it comes last, so it is disconnected before screens goes
  // away.
  contact_list_events_registration subscription{screens.events, host};
};

}  // namespace

TEST_F(contact_screens, OpeningRegistersAndPassesTheVariables) {
  // The three flags are predict, transfer and lookup: true, false, true appear in the fragment as
  // on, off, on.
  screens.OpenContactList(ContactManagers::Ldap, str(), str("off"), true, false, true, ListContact(), 7);
  // Fatal, because the next lines read the entries 0 to 2. They also fix the order: document,
  // off-hook channels, close callback.
  ASSERT_GE(host.log.size(), 3u);
  EXPECT_EQ(host.log[0],
            "open xml/gui/contact_list.xml#var:manager_name=Ldap&var:input_minimum=3&var:input_default=&var:sort=off"
            "&var:predict=on&var:transfer=off&var:lookup=on trusted");
  EXPECT_EQ(host.log[1], "delete offhook");
  EXPECT_EQ(host.log[2], "close callback Ldap/7");
  for (const char* name : {"contacts", "contactssize", "contact_numbers", "contact_details", "contact_detail",
                           "contactpresence", "contactsearchpending"})
    EXPECT_TRUE(host.functions.contains(str(name))) << name;
  EXPECT_TRUE(screens.IsContactListScreenOpen());
  // A list without results is an empty text, without a single separator, while its size still
  // reads "0".
  EXPECT_EQ(screens.GetContacts(str()), str());
  EXPECT_EQ(screens.GetContactsSize(str()), str("0"));
}

TEST_F(contact_screens, ItemsLeadToTheCallTheNumbersOrTheGroup) {
  // One number, so the entry can dial at once. The name holds the separator and markup, which must
  // come out as &#124;, &lt; and &gt;.
  const Contact one = stored({name_detail(NameSubCategory::DisplayName, "Ann <A|B>"), number_detail(2, "sip:ann@pbx")});
  // Two numbers, so the entry has to lead to the choice of numbers. Without a display name, first
  // and last name are joined to "Bo Ek".
  const Contact two = stored({name_detail(NameSubCategory::FirstName, "Bo"), name_detail(NameSubCategory::LastName, "Ek"),
                              number_detail(0, "100"), number_detail(1, "0170")});
  ContactDetail mail(ContactManagers::Memory, DetailCategory::EmailAddress, 0);
  mail.SetValue("team@pbx");
  // The type decides here and not the details: a group leads back into the contact list with
  // Group=1.
  const Contact group = stored({name_detail(NameSubCategory::DisplayName, "Team"), mail}, ContactType::Group);
  ListContact results;
  for (const Contact& c : {one, two, group}) results.push_back(c);
  show(results);
  const std::string a = one.id().ToString().c_str(), b = two.id().ToString().c_str(),
                    g = group.id().ToString().c_str();
  const std::string list_uri = "file:///xml/gui/contact_list.xml#";
  EXPECT_EQ(std::string(screens.GetContacts(str()).c_str()),
            "|Ann &lt;A&#124;B&gt;|" + a + "|qelt://mb_exit#var:Group=0&amp;contactdial=" + a + "|42|false" +
                "|Bo Ek|" + b + "|" + list_uri + "sub=*[@id=&quot;numbers&quot;]|42|false" +
                "|Team|" + g + "|" + list_uri + "var:Group=1&amp;contactdial=" + g + "|42|false|");
  // "force_numberview" sends even the contact with one number to the choice of numbers instead of
  // dialling.
  EXPECT_NE(std::string(screens.GetContacts(str("force_numberview")).c_str())
                .find("|" + a + "|" + list_uri + "sub="),
            std::string::npos);
  EXPECT_EQ(screens.GetContactsSize(str()), str("3"));
}

TEST_F(contact_screens, NumbersAreLabelledAndOutliveTheDirectory) {
  // Three ways to a label: the sub-category's name "Mobile", the detail's own "Desk" in place of
  // "Office", and "PhoneNumber" for an unqualified number.
  const Contact c = stored({number_detail(NumberSubCategory::Mobile, "0170"),
                            number_detail(NumberSubCategory::Office, "100", "Desk"),
                            number_detail(NumberSubCategory::Unqualified, "200")});
  // Text that is no id gives three separators; an id with no contact behind it, as in the next
  // line, gives one.
  EXPECT_EQ(screens.GetContactNumbers(str("garbage")), str("|||"));
  EXPECT_EQ(screens.GetContactNumbers(str("256.999")), str("|"));
  const str text = screens.GetContactNumbers(c.id().ToString());
  // A copy in the memory store with its own id carries the numbers.
  const str copy = text.field(1, '|').field(0, ';');
  // Fatal, since the expected text below is built from the copy's id and says nothing if that is
  // the id of the original.
  ASSERT_NE(copy, c.id().ToString());
  const std::string id = copy.c_str();
  EXPECT_EQ(std::string(text.c_str()), "|Mobile: 0170|" + id + ";0170|qelt://mb_exit#contactdial=" + id + ";0170|" +
                                           "Desk: 100|" + id + ";100|qelt://mb_exit#contactdial=" + id + ";100|" +
                                           "PhoneNumber: 200|" + id + ";200|qelt://mb_exit#contactdial=" + id +
                                           ";200|");
  // The copy must be readable from the registry by its id alone, as the dial URL carries no more
  // than that id and the number.
  Contact kept;
  EXPECT_EQ(host.contacts.GetContact(ContactId(copy), kept), 0);
}

// A directory contact whose presence key the presence model knows lends
// its numbers to the contact kept for that key instead of a new copy.
TEST_F(contact_screens, NumbersGoToTheContactThePresenceModelKeeps) {
  ContactDetail key(ContactManagers::Memory, DetailCategory::Presence, 0);
  // The key is made by the presence model itself, from the same identity and address that Update()
  // gets below, so the two match.
  key.SetValue(host.presence.MakeKey(0, str("sip:ann@pbx1")));
  const Contact found = stored({number_detail(NumberSubCategory::Office, "100"), key});
  const Contact kept = stored({name_detail(NameSubCategory::DisplayName, "Ann")});
  const std::string id = kept.id().ToString().c_str();
  // Ties the key to `kept`, by the id passed as text; this is what makes the next request return
  // that contact's id.
  host.presence.Update(0, str("sip:ann@pbx1"), Presence::available, str(), kept.id().ToString(), 0);
  EXPECT_EQ(std::string(screens.GetContactNumbers(found.id().ToString()).c_str()),
            "|Office: 100|" + id + ";100|qelt://mb_exit#contactdial=" + id + ";100|");
  Contact merged;
  // Reads the stored contact again: it gained the one number of `found` and still has its own name
  // once.
  ASSERT_EQ(host.contacts.GetContact(kept.id(), merged), 0);
  EXPECT_EQ(merged.GetDetails(DetailCategory::PhoneNumber).count(), 1);
  EXPECT_EQ(merged.GetDetails(DetailCategory::Name).count(), 1);
  // A key the model keeps no contact for: a new copy as before.
  host.presence.Remove(host.presence.MakeKey(0, str("sip:ann@pbx1")));
  const str copy = screens.GetContactNumbers(found.id().ToString()).field(1, '|').field(0, ';');
  EXPECT_NE(copy, kept.id().ToString());
  EXPECT_NE(copy, found.id().ToString());
}

TEST_F(contact_screens, DetailTexts) {
  const Contact c = stored({name_detail(NameSubCategory::FirstName, "Bo"), number_detail(NumberSubCategory::Mobile, "0170"),
                            number_detail(NumberSubCategory::Mobile, "0171"), number_detail(NumberSubCategory::Home, "9")});
  const str id = c.id().ToString();
  // An argument is the id, then a form with category and sub-category in brackets. An empty
  // sub-category takes the whole category, so 0170, 0171 and 9 run together as "017001719". An
  // unknown form or category gives an empty text.
  struct {
    const char* argument;
    const char* text;
  } cases[] = {
      {";All[PhoneNumber, Mobile]", "Mobile:\r\n- 0170\r\nMobile:\r\n- 0171\r\n"},
      {";Value[PhoneNumber,]", "017001719"},
      {";Label[Name,FirstName]", "FirstName"},
      {";Other[PhoneNumber,Home]", ""},
      {";Value[Nonsense,Home]", ""},
  };
  for (const auto& k : cases)
    EXPECT_EQ(screens.GetContactDetail(id + k.argument), str(k.text)) << k.argument;
  // The name comes first and the numbers follow in the order they were stored; an unreadable id
  // gives an empty text.
  EXPECT_EQ(screens.GetContactDetails(id), str("Bo\t\r\n\t\t0170\t\r\n\t\t0171\t\r\n\t\t9\t\r\n\t\t"));
  EXPECT_EQ(screens.GetContactDetails(str("x")), str());
}

TEST_F(contact_screens, QueriesAndTheirFailures) {
  list<str> texts;
  // The list holds pairs of key and text, so "title_error" reads "Error"; the second failure below
  // uses it as its title.
  texts.push_back(str("title_error"));
  texts.push_back(str("Error"));
  set_text(texts);
  unsigned request = 0;
  show(ListContact());
  // Drops the lines of the opening, so the log holds nothing but what the queries report.
  host.log.clear();
  screens.OnContactQuery(str("Ldap"), 1, request);  // nothing typed: no search
  EXPECT_TRUE(host.log.empty());
  EXPECT_EQ(screens.GetSearchPending(str()), str("false"));
  // Three characters, exactly the minimum from few_settings, so the following queries do get as
  // far as their backend.
  host.typed = "ann";
  // Two kinds of failure: "Vcard" is refused as an unknown backend, while "Abs" is known and
  // answers that it does not support the query. Neither may leave a search pending.
  screens.OnContactQuery(str("Vcard"), 1, request);
  screens.OnContactQuery(str("Abs"), 1, request);
  ASSERT_EQ(host.log.size(), 2u);
  EXPECT_EQ(host.log[0], "message Contact query: Unknown backend: Vcard");
  EXPECT_EQ(host.log[1], "message Error: Abs: ErrorNotSupportedByManager");
  EXPECT_EQ(screens.GetSearchPending(str()), str("false"));
}

TEST_F(contact_screens, DialAndTransfer) {
  const Contact c = stored({number_detail(2, "100"), number_detail(1, "0170")});
  const str id = c.id().ToString();
  // The number after the semicolon wins; the id alone, as in the next line, takes 100, the number
  // stored first.
  screens.OnContactDial(id + ";0170");
  screens.OnContactDial(id);
  screens.OnContactDial(str("bad;555"));  // an unreadable contact still dials its number
  screens.OnContactTransfer(id);          // no call to transfer: the list stays
  host.has_held_call = true;
  screens.OnContactTransfer(id);
  // Without a contact the number is still transferred, just as the dial above works with an
  // unreadable one.
  screens.OnContactTransfer(str(";777"));
  // Each dial is followed by a "close", the transfers are not, and the attempt without a held call
  // leaves no line.
  const std::vector<std::string> expected = {"dial 0170 with contact", "close", "dial 100 with contact", "close",
                                             "dial 555",               "close", "transfer 100",          "transfer 777"};
  EXPECT_EQ(host.log, expected);
}

TEST_F(contact_screens, Diagnostics) {
  EXPECT_EQ(screens.StatisticsText(), str("contacts:\n\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"));
  const Contact c = stored({name_detail(NameSubCategory::DisplayName, "Ann"), number_detail(2, "100", "Büro")});
  // Identity 1 is the one whose memory store stored() writes to.
  const str dump = screens.DumpContacts(str("Memory"), 1);
  const std::string id = c.id().ToString().c_str();
  // The literal is split after \xA3 because the B of "Büro" is a hex digit and would otherwise be
  // read as part of the escape. A detail with a label shows it before the category, one without
  // shows the category alone.
  EXPECT_EQ(std::string(dump.c_str()),
            "\nId " + id + "\n\n"
            " #Name:          Ann\n"
            "  sub-category:  4\n  org.manager:   Memory\n  source:        Unknown\n"
            " \xE2\x80\xA3" "Büro(PhoneNumber): 100\n"
            "  sub-category:  2\n  org.manager:   Memory\n  source:        Unknown\n  lookup:        false\n");
  // A manager without contacts to show gives an empty dump, with no heading.
  EXPECT_EQ(screens.DumpContacts(str("Abs"), 1), str());
}
