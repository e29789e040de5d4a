// The call-list screens' side: the list text the documents read, the
// detail text, the commands, the store of the newest entries and the web
// section.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "contacts/contact_manager_registry.h"
#include "core/sip_text.h"
#include "emergency/emergency_calls.h"
#include "gui/base/services.h"
#include "models/presence.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "gui/lists/call_list_screens.h"

namespace {

std::string S(const str& s) { return std::string(s.view()); }

const char* const kLine = "sip:100@pbx.test";

// The texts as their keys in brackets: "<key>", and "{key}" for the web.
class key_texts : public gui_settings_view {
 public:
  using gui_settings_view::gui_settings_view;
  // The angle brackets are markup characters, so a list text that escapes its parts shows
  // "&lt;key&gt;", while a detail text or message shows "<key>" as it is.
  str text_by_key(const str& key) override { return "<" + key + ">"; }
  str web_text_by_key(const str& key) override { return "{" + key + "}"; }
};

// Stands on both sides of the code under test: it is the host that lists_ asks and the subscriber
// to the events of utils. What the commands do ends up, in order, in the one string `log`.
class fake_screens : public call_lists_host, public call_list_events {
 public:
  // Runs after the members below are built, so registry and texts are bound to `set` before it
  // gets its default values.
  fake_screens() { set.reset_to_defaults(str()); }

  // call_lists_host
  int call_list_identity(const str& local) override { return local == kLine ? 1 : -1; }
  str call_list_identity_address(int) override { return str(kLine); }
  str call_list_normalize(const str& a) override { return normalize(a); }
  // The clock is the pair of fields `time` and `date`; a test moves them to age an entry or to
  // change a stored time.
  void call_list_now(str& t, str& d) override {
    t = time;
    d = date;
  }
  str call_list_party_name(const ContactId& c, const str& r) override { return entry_name(c, r); }
  void call_list_split_party(const str& p, str& d, str& u) override { split_party(p, d, u); }
  // Shares its counter with missed_calls_seen() below, so an expected count of 1 also proves that
  // the two interfaces did not both report the same event.
  void call_list_missed_seen() override { ++seen; }
  void call_list_missed_call(int) override {}
  ContactManagerRegistry& call_list_contacts() override { return registry; }
  settings* call_list_settings() override { return &set; }
  void call_lists_store() override {}

  // call_list_events
  void has_function(const str& name, bool& has) override { has = functions.find(S(name) + ",") != std::string::npos; }
  // The comma after each name lets has_function() tell "call_list" from "call_list_details". The
  // callback is dropped, as the tests call the methods of utils directly.
  void add_function(const str& name, std::function<str(const str&)>) override { functions += S(name) + ","; }
  // Opening records path and fragment but leaves shown_file alone. A test that needs a document on
  // the screen sets shown_file itself.
  void open_document(const str& path, const str& fragment, std::function<void(int, const str&)>, bool& done) override {
    opened = S(path) + "#" + S(fragment);
    done = true;
  }
  void document_shown(str& file, str& url, bool& shown) override {
    file = shown_file;
    url = shown_url;
    shown = !shown_file.empty();
  }
  void close_document() override { log += "close;"; }
  void refresh_document() override {}
  void selected_item_id(str& id) override { id = selected; }
  void select_item_by_id(const str&) override {}
  void show_message(const str& title, const str& text, int ms) override {
    log += "message " + S(title) + ": " + S(text) + " " + std::to_string(ms) + ";";
  }
  void now(str& t, str& d) override { call_list_now(t, d); }
  void party_text(const str& p, str& text) override { text = p; }
  str normalize(const str& a) { return a.starts_with(str("sip:")) ? a.substr(4) : a; }
  void split_party(const str& p, str& d, str& u) {
    str params;
    parse_contact(p, d, u, params, false);
  }
  // The blank after the remote marks a name that came from a valid contact. Without a contact the
  // name is empty and the caller has to fall back on the remote itself.
  str entry_name(const ContactId& c, const str& r) { return c.IsValid() ? r + " " : str(); }
  void entry_name(const ContactId& c, const str& r, str& name) override { name = entry_name(c, r); }
  void save_to_phone_book(const str& name, const str& uri) override {
    log += "save " + S(name) + " " + S(uri) + ";";
  }
  void identity_for_address(const str& a, int& identity) override { identity = call_list_identity(a); }
  void make_call(const str& local, const str& number) override {
    log += "call " + S(local) + " " + S(number) + ";";
  }
  void prepare_to_dial(const str& number) override { log += "edit " + S(number) + ";"; }
  // Setting done reports a transfer that took place; the expected log in Commands has "close;"
  // right after it.
  void transfer(const str& number, const str&, bool& done) override {
    log += "transfer " + S(number) + ";";
    done = true;
  }
  void missed_calls_seen() override { ++seen; }

  // The id is read after AddContact(), once the contact belongs to the memory manager of identity
  // 1. A new contact is made at each call, even for the same remote.
  ContactId contact() {
    Contact c;
    registry.GetManager(ManagerId(ContactManagers::Memory, 1)).AddContact(c);
    return c.id();
  }

  Presence presence;
  settings set;
  // Members are built in the order written and destroyed in reverse, so `set` has to stay above
  // the registry and the texts that refer to it.
  ContactManagerRegistry registry{set};
  key_texts texts{&set};
  EmergencyCalls emergency;
  CallLists lists_{*this, emergency};
  std::string functions, opened, log;
  str time = str("10:00"), date = str("12/30/2026");
  str shown_file, shown_url, selected;
  int seen = 0;
  CallListsUtils utils{texts, lists_, registry, presence};
  // Last on purpose of order: it needs the events of utils to exist, and it is destroyed before
  // them.
  call_list_events_registration subscription{utils.events, *this};
};

class CallListScreens : public ::testing::Test {
 protected:
  // An entry added on the given date, with a contact.
  int add(int type, const char* remote, const char* date) {
    // The date is changed just for AddEntry(), which takes the time of an entry from the host's
    // clock.
    screens.date = str(date);
    const int id = screens.lists_.AddEntry(type, screens.contact(), str(kLine), str(remote), str());
    // Sets the fixed "today" that the lists are read on, whatever date the test had set before the
    // call.
    screens.date = str("12/30/2026");
    return id;
  }
  fake_screens screens;
};

TEST_F(CallListScreens, OpeningRegistersOnceAndNamesTheList) {
  // A given type opens its list at once, with type and title key in the fragment; kCallListNone
  // below opens the choice of lists with an empty fragment.
  screens.utils.OpenCallLists(kCallListMissed, false);
  EXPECT_EQ(screens.opened,
            "xml/gui/call_lists_list.xml#var:cancel=abort&var:calllist_type=Missed&var:calllist_title=lang_list_missed");
  // The second opening asks has_function() first and finds the names there, so `functions` still
  // holds each of the three once. The true is the transfer mode checked below.
  screens.utils.OpenCallLists(kCallListNone, true);
  EXPECT_EQ(screens.opened, "xml/gui/call_lists.xml#");
  EXPECT_EQ(screens.functions, "call_list,call_list_details,calllistpresence,");
  EXPECT_TRUE(screens.utils.transfer_mode);

  // The choice of lists does not count as an open call list; the document of a single list does.
  screens.shown_file = str("call_lists.xml");
  EXPECT_FALSE(screens.utils.IsCallListScreenOpen());
  screens.shown_file = str("call_lists_list.xml");
  EXPECT_TRUE(screens.utils.IsCallListScreenOpen());
}

TEST_F(CallListScreens, ListTextShowsWhenAndNameWithItsExitUrl) {
  // Three ages for the "when" column, seen from 12/30/2026: another year shows "2014", another day
  // of this year "12/24", and today the time "10:00".
  add(kCallListMissed, "sip:old@far.test", "12/24/2014");
  add(kCallListMissed, "sip:year@far.test", "12/24/2026");
  add(kCallListMissed, "sip:today@far.test", "12/30/2026");
  screens.lists_.SetMissedCounter(3);
  // The type is given in lower case, yet the exit URLs carry "Missed". Entries come newest first,
  // so the ids run 2, 1, 0, each as text, id and URL.
  EXPECT_EQ(S(screens.utils.GetCallList(str("missed"))),
            "|10:00 sip:today@far.test |2|qelt://mb_exit/#calllistdial=Missed,2"
            "|12/24 sip:year@far.test |1|qelt://mb_exit/#calllistdial=Missed,1"
            "|2014 sip:old@far.test |0|qelt://mb_exit/#calllistdial=Missed,0|");
  // Reading the missed list counts as seeing it: the counter of 3 drops to 0 and one report goes
  // out.
  EXPECT_EQ(screens.lists_.GetMissedCounter(), 0);
  EXPECT_EQ(screens.seen, 1);

  // The true switches to transfer mode, so the exit URL below names calllisttransfer where the
  // first list had calllistdial.
  screens.utils.RegisterFunctions(kCallListDialed, true);
  screens.date = str("24.12.2026");
  // A date with dots keeps the dot after the month when its year is cut: "20.12.2026" becomes
  // "20.12.", while "12/24/2026" became "12/24".
  add(kCallListDialed, "sip:x@far.test", "20.12.2026");
  EXPECT_EQ(S(screens.utils.GetCallList(str("Dialed"))),
            "|20.12. sip:x@far.test |0|qelt://mb_exit/#calllisttransfer=Dialed,0|");
}

TEST_F(CallListScreens, PartyTextsCannotBreakTheListOrTheDocument) {
  // The display name holds the list's own separator, markup and a $(...) expression. None of them
  // may reach the list text in this raw form.
  add(kCallListReceived, "\"A|B <x> & $(setting:pw)\" <sip:a@far.test>", "12/30/2026");
  const std::string text = S(screens.utils.GetCallList(str("Received")));
  EXPECT_EQ(text.find("A|B"), std::string::npos) << text;
  EXPECT_EQ(text.find("<x>"), std::string::npos) << text;
  EXPECT_EQ(text.find("$(setting"), std::string::npos) << text;
  // Text, id and URL: four separators and the closing one.
  EXPECT_EQ(std::count(text.begin(), text.end(), '|'), 4) << text;
}

TEST_F(CallListScreens, AnEmptyListReopensItsDocument) {
  screens.shown_file = str("call_lists_list.xml");
  // The single entry of an empty list has no id and takes this URL as its link, so choosing it
  // leads back to the same document.
  screens.shown_url = str("file:///xml/gui/call_lists_list.xml#var:calllist_type=Missed");
  screens.lists_.SetMissedCounter(2);
  EXPECT_EQ(S(screens.utils.GetCallList(str("Missed"))),
            "|&lt;list_no_data&gt;||file:///xml/gui/call_lists_list.xml#var:calllist_type=Missed|");
  EXPECT_EQ(screens.lists_.GetMissedCounter(), 0);
}

TEST_F(CallListScreens, DetailTexts) {
  // Two missed calls from the same remote become one entry, which is why the detail text below
  // counts 2 under the id 0.
  add(kCallListMissed, "sip:m@far.test", "12/24/2026");
  add(kCallListMissed, "sip:m@far.test", "12/24/2026");
  EXPECT_EQ(S(screens.utils.EntryDetailText(str("Missed,0"))), "<list_no_data>");  // no saved position
  // Gives the lists their saved positions; the same request that found no data a line earlier now
  // finds the entry.
  screens.lists_.ResetCursors();
  EXPECT_EQ(S(screens.utils.EntryDetailText(str("Missed,0"))),
            "<list_details_to> sip:100@pbx.test\n<list_details_from> sip:m@far.test\n"
            "<list_details_time> 12/24  10:00\n<list_details_missed> 2\n ");
  // An id that no entry has gives the "no data" text, not an empty one.
  EXPECT_EQ(S(screens.utils.EntryDetailText(str("Missed,9"))), "<list_no_data>");

  // The entry has no contact, so the detail text names the bare remote. The last argument returns
  // in the "on behalf of" line.
  const int id = screens.lists_.AddEntry(kCallListParked, ContactId(), str(kLine), str("sip:p@far.test"), str("*77"));
  screens.lists_.FindById(kCallListParked, id)->call_id = str("park-1");
  screens.lists_.ResetCursors();
  EXPECT_EQ(S(screens.utils.EntryDetailText(str("Parked,0"))),
            "<unpark_with> sip:p@far.test\n<list_details_time> 10:00\n<on_behalf_of>: *77");
}

TEST_F(CallListScreens, Commands) {
  add(kCallListMissed, "sip:1@far.test", "12/30/2026");
  add(kCallListMissed, "sip:2@far.test", "12/30/2026");
  add(kCallListMissed, "\"Ann\" <sip:3@far.test>", "12/30/2026");
  // A command without an id after the comma deletes nothing and does not count as seeing the
  // missed calls.
  screens.utils.OnCallListDelete(str("Missed,"));
  EXPECT_EQ(screens.lists_.Size(kCallListMissed), 3);
  EXPECT_EQ(screens.seen, 0);
  // "SEL" stands for the id of the item selected on the screen, here 1, so the entries 0 and 2
  // remain for the commands below.
  screens.selected = str("1");
  screens.utils.OnCallListDelete(str("Missed,SEL"));
  EXPECT_EQ(screens.lists_.Size(kCallListMissed), 2);
  EXPECT_EQ(screens.seen, 1);

  screens.utils.OnCallListDial(str("Missed,0"));
  // No entry has the id 5, so this leaves no trace in the log; the save without an id further down
  // leaves none either.
  screens.utils.OnCallListDial(str("Missed,5"));
  screens.utils.OnCallListSave(str("Missed,2"));
  screens.utils.OnCallListSave(str("Missed"));
  // Transfer passes the whole party text with its display name, while save splits it into "Ann"
  // and the bare address.
  screens.utils.OnCallListTransfer(str("Missed,2"));
  EXPECT_EQ(screens.log,
            "call sip:100@pbx.test sip:1@far.test;close;save Ann sip:3@far.test;transfer \"Ann\" <sip:3@far.test>;"
            "close;");
  screens.log.clear();
  screens.utils.OnCallListPrepare2Dial(str("Missed,0"));
  EXPECT_EQ(screens.log, "");  // no document shown
  screens.shown_file = str("call_lists_list.xml");
  // Here the list closes before the number goes to the editor, the reverse of dialling, where the
  // call comes first.
  screens.utils.OnCallListPrepare2Dial(str("Missed,0"));
  EXPECT_EQ(screens.log, "close;edit sip:1@far.test;");

  const int id = screens.lists_.AddEntry(kCallListParked, ContactId(), str(kLine), str("sip:p@far.test"), str());
  screens.log.clear();
  // Choosing a parked entry makes no "call" line: the list closes and a message with a time of
  // 15000 ms names the remote and the local party.
  screens.utils.OnCallListDial(str("Parked,") + str(id, 0));
  EXPECT_EQ(screens.log, "close;message <call_unparked>: sip:p@far.test sip:100@pbx.test 15000;");

  // Clearing looks at the type alone: there is no entry 7, and the whole missed list goes.
  screens.utils.OnCallListClear(str("Missed,7"));
  EXPECT_TRUE(screens.lists_.IsEmpty(kCallListMissed));
}

TEST_F(CallListScreens, TheFiveNewestEntriesAreStored) {
  // Two entries more than are stored, each with its own remote so that they do not merge into one.
  for (int i = 0; i < 7; ++i) add(kCallListDialed, ("sip:" + std::to_string(i) + "@far.test").c_str(), "12/30/2026");
  // A leftover record in a list that has no entries; storing has to blank it as well.
  screens.set.set_array_value(aid::callrecord_missed_remote, 3, str("stale"), true);
  screens.utils.ClearLists();
  for (int i = 0; i < 5; ++i) {
    // Record 0 is the newest: i = 0 expects "sip:6", i = 4 expects "sip:2", and the calls 0 and 1
    // are not stored.
    EXPECT_EQ(S(screens.set.get_array_value(aid::callrecord_dialed_remote, i)),
              "sip:" + std::to_string(6 - i) + "@far.test");
    EXPECT_EQ(S(screens.set.get_array_value(aid::callrecord_dialed_local, i)), kLine);
    EXPECT_EQ(S(screens.set.get_array_value(aid::callrecord_dialed_duration, i)), " 0:00");
  }
  EXPECT_EQ(S(screens.set.get_array_value(aid::callrecord_missed_remote, 3)), "");

  // With the setting off, the received entry added next must not reach its record.
  screens.set.set_value(sid::save_latest_callrecords_to_flash, str("off"), true);
  add(kCallListReceived, "sip:r@far.test", "12/30/2026");
  screens.utils.ClearLists();
  EXPECT_EQ(S(screens.set.get_array_value(aid::callrecord_received_remote, 0)), "");
}

// A repeated missed call from the same party rewrites the same records:
// the settings stay clean until a stored text changes.
TEST_F(CallListScreens, StoringAnUnchangedListLeavesTheSettingsClean) {
  add(kCallListMissed, "sip:far@far.test", "12/30/2026");
  screens.utils.ClearLists();
  EXPECT_EQ(screens.set.config_stored, 0);
  // Set by hand so that a write can be noticed: storing a changed text puts it back to 0, and
  // storing equal texts leaves the 1.
  screens.set.config_stored = 1;

  add(kCallListMissed, "sip:far@far.test", "12/30/2026");
  screens.utils.ClearLists();
  EXPECT_EQ(screens.set.config_stored, 1);

  // One minute later the merged entry has a new time text, and that alone makes the settings
  // dirty. Record 1 stays blank, as there is still one entry.
  screens.time = str("10:01");
  add(kCallListMissed, "sip:far@far.test", "12/30/2026");
  screens.utils.ClearLists();
  EXPECT_EQ(screens.set.config_stored, 0);
  EXPECT_EQ(S(screens.set.get_array_value(aid::callrecord_missed_time, 0)), "10:01");
  EXPECT_EQ(S(screens.set.get_array_value(aid::callrecord_missed_remote, 1)), "");
  screens.set.config_stored = 1;

  // Another party makes a second entry, which takes record 0 and moves the older one to record 1.
  add(kCallListMissed, "sip:other@far.test", "12/30/2026");
  screens.utils.ClearLists();
  EXPECT_EQ(screens.set.config_stored, 0);
  EXPECT_EQ(S(screens.set.get_array_value(aid::callrecord_missed_remote, 0)), "sip:other@far.test");
  EXPECT_EQ(S(screens.set.get_array_value(aid::callrecord_missed_remote, 1)), "sip:far@far.test");
  screens.set.config_stored = 1;

  // A cleared list blanks its records and is stored, so it stays cleared.
  screens.lists_.Clear(kCallListMissed);
  screens.utils.ClearLists();
  EXPECT_EQ(screens.set.config_stored, 0);
  EXPECT_EQ(S(screens.set.get_array_value(aid::callrecord_missed_remote, 0)), "");
  EXPECT_EQ(S(screens.set.get_array_value(aid::callrecord_missed_remote, 1)), "");
}

TEST_F(CallListScreens, WebSectionListsDialedMissedReceived) {
  const std::string empty = S(screens.utils.WebCallListsHtml());
  // "<p class='section'>" is 19 characters long, so the heading of the dialed calls must follow
  // the first such tag directly.
  EXPECT_EQ(empty.find("{index_dialednumbers}"), empty.find("<p class='section'>") + 19);
  EXPECT_LT(empty.find("{index_dialednumbers}"), empty.find("{index_missedcalls}"));
  EXPECT_LT(empty.find("{index_missedcalls}"), empty.find("{index_receivedcalls}"));
  EXPECT_EQ(empty.substr(empty.size() - 7), "</body>");

  // Markup in the remote's normal form is escaped.
  add(kCallListMissed, "sip:%3cb%3e@far.test", "12/30/2026");
  const std::string html = S(screens.utils.WebCallListsHtml());
  EXPECT_NE(html.find("12/30/2026\t10:00\t1\t100@pbx.test\t<a href=\"index.htm?indexdial=0;type=m\">"
                      "&lt;b&gt;@far.test</a>\n"),
            std::string::npos)
      << html;
}

}  // namespace
