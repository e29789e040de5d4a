// The phone book on a host of its own, without a GUI, on real identities,
// text entry and calls: how it finds a caller through the identities and
// the host's dial URIs, what it tells the host's XCAP client and contact
// store when entries change or go, and how the remote parties' lookups and
// texts go through the host.

#include <gtest/gtest.h>

#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "core/log.h"
#include "device/canvas.h"
#include "gui/calls_world.h"
#include "gui/sip_world.h"
#include "gui/display/display.h"
#include "gui/entry_world.h"
#include "gui/gui_world.h"
#include "gui/identities/identities.h"
#include "gui/lists/call_list_screens.h"
#include "gui/lists/contact_list_screens.h"
#include "gui/phonebook/phonebook.h"
#include "gui/state/screen_stack.h"
#include "gui/state/state_machine.h"
#include "models/presence.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "support/quiet_call_lists.h"

namespace {

// A host of one settings store; a bare number dials as "<number>@pbx",
// and what the book tells it is recorded.
class fake_host : public gui_settings_view, public phonebook_events {
 public:
  settings* store() override { return nullptr; }
  str setting(sid::setting_name id) override { return db.get_value(id); }
  str setting(aid::array_setting_name id, int index) override { return db.get_array_value(id, index); }

  // A presence list's URI (its "tel:" stripped) is "sip:" and the text.
  void dial_uri(const str& number, unsigned identity, bool, bool strip_tel, bool, str& uri) override {
    if (strip_tel) {
      uri = "sip:" + number;
      return;
    }
    dialled_as.push_back(number + " " + str(static_cast<int>(identity), 0));
    uri = number + "@pbx";
  }

  void book_changed() override { told.push_back("CHANGED"); }
  void entry_deleted(const str& entry_id) override { told.push_back("DELETED " + entry_id); }

  bool setting_bool(int id, int index) override {
    return index < 0 ? db.get_bool(id, -1) : db.get_bool(id, index);
  }
  void guesses_dropped() override { told.push_back("GUESSES CLEARED"); }
  void show_message(const str& title, const str& text, int) override {
    told.push_back("MESSAGE " + title + ": " + text);
  }
  void last_key(str& last) override { last = key; }
  // A search typed: the number entry takes a suggestion when `suggestion`.
  void search_typed(const str& text, bool suggest, bool& suggested) override {
    told.push_back("SEARCH " + text + (suggest ? " suggest" : ""));
    suggested = suggest && suggestion;
  }
  void dial_text_set(const str& text) override { dialled = text; }
  void audio_key(const str& key, int& taken) override { taken = key == audio_key_taken ? 0 : 2; }
  void off_hook_key(const str& key) override { told.push_back("OFF HOOK " + key); }
  void function_key(const str& key, bool& is_function_key) override {
    is_function_key = key.starts_with(str("FKEY"), false);
  }
  void function_key_pressed(const str& key, bool& handled) override {
    told.push_back("FKEY " + key);
    handled = true;
  }
  void key_left(const str& key, bool& handled) override {
    told.push_back("UNHANDLED " + key);
    handled = false;
  }
  void confirm_requested(int action) override { confirm_action = action; }
  void completion_reset() override { told.push_back("COMPLETION CLEARED"); }
  void completion_stopped() override { told.push_back("COMPLETION STOPPED"); }

  settings db;
  SelectionListCtx shown;  // drawn nowhere
  list<str> told;
  list<str> dialled_as;
  str key;
  str dialled;
  bool suggestion = false;
  timeout inactivity;
  str audio_key_taken;  // the one key the key actions' audio path takes
  int confirm_action = 0;
};

// The states the machine enters, in order.
class entering_machine_host : public state_machine_events {
 public:
  void state_step(gui_state state, const char* step) override {
    if (str(step) == "enter") entered.push_back(state);
  }
  list<gui_state> entered;
};

class phonebook_component : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    machine.state = gui_state::addressbook;
    // The calls may place a call.
    host.db.set_value(sid::number_simultaneous_calls, "off", true);
    // Identity n's address is "id<n>@pbx".
    for (int n = 1; n <= 12; ++n) identities.identities[n - 1].address = str("id") + str(n, 0) + "@pbx";
  }

  gui_phonebook::entry_it add(const char* number, const char* type = "", const char* context = "") {
    auto e = book.tbook_make_record(str(number));
    e->type = type;
    e->context = context;
    return e;
  }

  // A contact with the number in identity 1's memory store.
  ContactId memory_contact(const char* number) {
    Contact c(ManagerId(ContactManagers::Memory, 1));
    EXPECT_EQ(world.contacts.GetManager(ManagerId(ContactManagers::Memory, 1)).AddContact(c), 0);
    ContactDetail d(ContactManagers::Memory, DetailCategory::PhoneNumber, NumberSubCategory::Office);
    d.SetValue(str(number));
    c.AddDetail(d);
    EXPECT_EQ(world.contacts.UpdateContact(c), 0);
    return c.id();
  }
  // The contact's display names, joined by "/".
  std::string display_names(const ContactId& id) {
    Contact c;
    EXPECT_EQ(world.contacts.GetContact(id, c), 0);
    std::string out;
    for (const ContactDetail& d : c.GetDetails(DetailCategory::Name, NameSubCategory::DisplayName))
      out += (out.empty() ? "" : "/") + std::string(d.GetValue().c_str());
    return out;
  }

  fake_host host;
  // The contact store, presence and a quiet phone host.
  gui_world world;
  gui_services services = world.services(nullptr);
  entering_machine_host machine_host;
  gui_screen_stack screens;
  gui_state_machine machine{screens};
  state_machine_events_registration machine_subscription{machine.events, machine_host};
  quiet_display_host display_host;
  gui_display display{host, world.lpcp, world.host, machine, display_host};
  gui_identities identities{host, machine, services};
  entry_world below{host, services, world, machine, identities, display, host.shown};
  gui_edit& edit = below.edit;
  gui_calls& calls = below.calls;
  // The contact-list screens the directory's answers open.
  quiet_call_lists call_lists;
  CallListsUtils call_list_screens{host, call_lists.lists, world.contacts, world.presence};
  ContactUtils contact_list{host, world.contacts, world.sip, world.presence, world.call_control, call_list_screens,
                            machine};
  gui_phonebook book{host,  services,    machine, display,      host.shown,      identities,
                     edit,  below.audio, calls,   contact_list, host.inactivity, {}};
  phonebook_events_registration host_subscription{book.events, host};
  // The calls placed, as "DIAL", the number and the caller's address.
  struct placed_calls : calls_events {
    explicit placed_calls(list<str>& told) : told(told) {}
    void call_to_place(list<line_status>::iterator, const str& number, const str& local, const str&) override {
      told.push_back("DIAL " + number + " " + local);
    }
    list<str>& told;
  };
  placed_calls placed{host.told};
  calls_events_registration placed_subscription{calls.events, placed};

  // The stack's subscriptions as "PRESENCE SEARCH", the identity index,
  // the target and the query `query` when its body holds it; forgotten.
  str presence_searches(const char* query) {
    list<str> out;
    for (const subscription& s : world.sip.subscriptions)
      out.push_back("PRESENCE SEARCH " + str(s.key.identity - 1, 0) + " " + s.key.target +
                    (s.body.contains(str(query)) ? str(" ") + query : str()));
    world.sip.subscriptions.clear();
    return str::join(out, str("|"));
  }
};

// Exact addresses, a user on the entry's identity, a deny prefix and a
// bare number (the called identity is the stack's word on the local
// address); the entry found becomes the current one.
TEST_F(phonebook_component, finds_callers_through_the_hosts_identities) {
  // The stack knows identities 1 to 3 as the users id1 to id3.
  sip_world sip{world.sip};
  for (int n = 1; n <= 3; ++n) {
    const str user = "id" + str(n, 0);
    sip.store.set_array_value(aid::user_name, n, user);
    sip.store.set_array_value(aid::user_sipusername_as_line, n, str("on"));
    world.sip.registrations[n - 1].user_name = user;
  }
  add("300@other", "vip");
  add("200@pbx", "deny", "line2");
  add("12*", "deny");
  add("400", "vip", "line2");
  struct {
    const char* caller;
    const char* local;
    bool found;
    const char* type;
  } cases[] = {
      {"300@other", "id1@pbx", true, "vip"},
      {"200@10.0.0.1", "id2@pbx", true, "deny"},  // the entry's line was called
      {"200@10.0.0.1", "id1@pbx", false, ""},     // another identity was called
      {"12345@pbx", "id1@pbx", true, "deny"},
      {"1299@far", "id3@pbx", true, "deny"},
      {"400@far", "id1@pbx", true, "vip"},
      {"13@pbx", "id1@pbx", false, ""},
  };
  for (const auto& c : cases) {
    book.tbook_cursor = book.tbook_entries.end();
    str type;
    EXPECT_EQ(book.caller_in_phone_book(str(c.caller), str(c.local), type), c.found) << c.caller << " " << c.local;
    EXPECT_EQ(type, str(c.type)) << c.caller;
    EXPECT_EQ(book.tbook_cursor.valid(), c.found) << c.caller;
    if (c.found) {
      EXPECT_EQ(book.tbook_cursor->type, str(c.type)) << c.caller;
    }
  }
  // Bare numbers were dialled on their entry's identity (line2 is identity 1).
  EXPECT_TRUE(host.dialled_as.contains(str("12* 0")));
  EXPECT_TRUE(host.dialled_as.contains(str("400 1")));
}

// The directory's answer to a typed search opens the contact list on the
// typed text with the answer in it; the request is done.
TEST_F(phonebook_component, a_directory_answer_opens_the_contact_list) {
  struct opened_documents : contact_list_events {
    void open_document(const str& path, bool, const str& fragment, bool, bool& opened) override {
      shown.push_back(path + " " + fragment);
      opened = true;
    }
    list<str> shown;
  } documents;
  contact_list_events_registration documents_subscription{contact_list.events, documents};
  edit.edit_buffer = "bo";
  book.pending_requests[7] = {ContactSearchType::Like, str(), ContactId()};
  ListContact results;
  results.push_back(Contact());
  book.lookup_result(results, 7);
  ASSERT_EQ(documents.shown.count(), 1);
  EXPECT_TRUE(documents.shown.front().contains("var:manager_name=Ldap")) << documents.shown.front().c_str();
  EXPECT_TRUE(documents.shown.front().contains("var:input_default=bo&")) << documents.shown.front().c_str();
  EXPECT_TRUE(documents.shown.front().contains("var:lookup=on")) << documents.shown.front().c_str();
  EXPECT_EQ(book.pending_requests.find(7), nullptr);
}

// The server hears of each removed entry once; while the exchange applies
// the server's contacts it hears nothing and no entry is marked modified.
TEST_F(phonebook_component, removal_tells_the_server_unless_syncing) {
  auto a = add("100@pbx");
  a->entry_id = "e-100";
  auto b = add("101@pbx");
  b->entry_id = "e-101";
  EXPECT_TRUE(book.tbook_delete_by_id(a->id));
  EXPECT_FALSE(book.tbook_delete_by_id(77));
  EXPECT_EQ(host.told, (list<str>{str("DELETED e-100"), str("CHANGED")}));

  host.told.clear();
  book.tbook_syncing = true;
  auto c = book.tbook_make_record(str("102@pbx"));
  EXPECT_EQ(c->mod, 0);
  book.tbook_remove_entry(b);
  EXPECT_TRUE(host.told.empty());
  EXPECT_EQ(book.tbook_entries.count(), 1);
}

// A typed text guesses the first entry whose number holds it, else whose
// name does (a master is skipped), shown as "name <number>" with where the
// text is; the next guess is the first after the one shown.
TEST_F(phonebook_component, the_typed_text_guesses_a_number_then_a_name) {
  const char* const entries[][3] = {
      {"Group", "5551", "MASTER"}, {"Ann", "5551234", ""}, {"Anna", "5552", ""}, {"Bob", "777", ""}};
  for (const auto& e : entries) add(e[1], e[2])->name = e[0];
  struct {
    const char* typed;
    const char* shown;
    bool next;
    const char* guess;
    int offset;
  } cases[] = {
      {"5551", "", false, "Ann <5551234>", 5},
      {"555", "", false, "Ann <5551234>", 5},
      {"555", "Ann <5551234>", true, "Anna <5552>", 6},
      {"555", "Anna <5552>", true, "", -1},
      {"555", "", true, "", -1},
      {"bob", "", false, "Bob <777>", 0},
      {"nn", "", false, "Ann <5551234>", 1},
      {"999", "", false, "", -1},
  };
  for (const auto& c : cases) {
    str guess;
    int offset = -1;
    book.tbook_guess(str(c.typed), str(c.shown), c.next, guess, offset);
    EXPECT_EQ(guess, c.guess) << c.typed << " after " << c.shown;
    EXPECT_EQ(offset, c.offset) << c.typed << " after " << c.shown;
  }
}

// A master and its members: removing one of two members folds the other
// back into a single entry, and the server hears of no entry gone.
TEST_F(phonebook_component, a_contact_of_two_numbers_folds_back_into_a_single) {
  auto first = add("100@pbx");
  book.tbook_change_number(first, str("Ann"), 6);
  auto second = add("101@pbx");
  book.make_member(second, first);
  ASSERT_EQ(book.tbook_entries.count(), 3);
  auto master = book.get_master_of_member(second);
  ASSERT_TRUE(master.valid());
  EXPECT_EQ(book.tbook_entry_kind(*master), 2);
  EXPECT_EQ(book.tbook_get_text(*second, 8, true), str("Ann"));

  host.told.clear();
  auto gone = book.tbook_find_by_number(str("101@pbx"), true);
  book.tbook_remove_entry(gone);
  ASSERT_EQ(book.tbook_entries.count(), 1);
  const tbook_entry& left = book.tbook_entries.front();
  EXPECT_EQ(book.tbook_entry_kind(left), 1);
  EXPECT_EQ(left.number, str("100@pbx"));
  EXPECT_EQ(book.tbook_get_text(left, 8, true), str("Ann"));
  EXPECT_TRUE(host.told.empty());
}

// A name change renames the number's memory contact of the identity in
// use (the name given before is replaced); a member's name is refused (it
// names the master) and renames nothing.
TEST_F(phonebook_component, name_changes_rename_the_memory_contact) {
  const ContactId ann = memory_contact("100@pbx");
  const ContactId bob = memory_contact("101@pbx");
  auto e = add("100@pbx");
  EXPECT_EQ(book.tbook_change_number(e, str("Ann"), 6), 1);
  EXPECT_EQ(display_names(ann), "Ann");
  EXPECT_EQ(book.tbook_change_number(e, str("Lee"), 7), 1);
  EXPECT_EQ(display_names(ann), "Ann Lee");

  auto m = add("101@pbx");
  book.make_member(m, e);
  host.told.clear();
  m = book.tbook_find_by_number(str("101@pbx"), true);
  EXPECT_EQ(book.tbook_change_number(m, str("Bob"), 6), 0);
  EXPECT_TRUE(host.told.empty());
  EXPECT_EQ(display_names(bob), "");
}

// The list's five filter slots: a filter of a field already set replaces
// its value, a sixth field is refused (logged) until a slot is freed, and
// the list keeps the entries each slot's flag asks for.
TEST_F(phonebook_component, filter_slots_and_what_they_keep) {
  add("100@pbx", "deny");
  add("101@pbx", "vip")->fav = true;
  add("102@pbx", "vip");
  book.tbook_apply_filter(tbook_filter{4, str("deny"), 0});
  book.tbook_apply_filter(tbook_filter{20, str("false"), 1});
  book.tbook_apply_filter(tbook_filter{20, str("true"), 1});  // replaces the value
  for (int field = 1; field <= 3; ++field) book.tbook_apply_filter(tbook_filter{field, str("x"), 0});
  EXPECT_EQ(book.tbook_filters[1].value, str("true"));
  log_clear();
  book.tbook_apply_filter(tbook_filter{9, str("family"), 0});
  ASSERT_EQ(log_line_count(), 1);
  EXPECT_TRUE(log_get_line(0).contains(str("to many filters already set")));
  for (const tbook_filter& f : book.tbook_filters) EXPECT_NE(f.field, 9);
  book.tbook_remove_filter(tbook_filter{3, str(), 0});
  book.tbook_apply_filter(tbook_filter{9, str("family"), 0});
  EXPECT_EQ(book.tbook_filters[4].field, 9);

  list<tbook_entry> shown = book.tbook_entries;
  book.tbook_filter_list(shown, book.tbook_filters[0]);  // no deny
  book.tbook_filter_list(shown, book.tbook_filters[1]);  // favourites only
  ASSERT_EQ(shown.count(), 1);
  EXPECT_EQ(shown.front().number, str("101@pbx"));
  book.tbook_reset_filters();
  for (const tbook_filter& f : book.tbook_filters) EXPECT_EQ(f.field, 0);
}

// Names too wide beside the number are cut with a mark; the rows sort by
// their text ignoring case, carry the entries' ids, and each initial
// starts a group.
TEST_F(phonebook_component, rows_cut_long_names_and_group_by_initial) {
  Canvas::LoadFonts();
  const str wide = "Maximilian Alexander Beauregard";
  add("100@pbx")->name = wide;
  add("101@pbx")->name = "Bob";
  add("102@pbx")->name = "Bea";
  add("103@pbx");
  list<str> items, values, starts;
  book.tbook_list_texts(book.tbook_entries, 4, items, values, starts);
  ASSERT_EQ(items.count(), 4);
  // The cut name keeps what fits 35 pixels and marks the cut.
  const str cut = Canvas::TruncateText(wide, 35, 9);
  ASSERT_LT(cut.length(), wide.length());
  EXPECT_EQ(str::join(items, "|"), str("103@pbx|Bea, 102@pbx|Bob, 101@pbx|") + cut + "..., 100@pbx");
  EXPECT_EQ(str::join(values, " "), str("3 2 1 0"));
  EXPECT_EQ(str::join(starts, " "), str("0 1 3"));
}

// Starting an edit on the entry screen: a row's attributes become the
// steps, a row without any (or no row) gives none; a new number on a
// member's screen joins the member's master, on a single's the single,
// and no entry is current until the number is given.
TEST_F(phonebook_component, an_edit_starts_with_the_rows_steps) {
  auto single = add("100@pbx");
  auto master_side = add("200@pbx");
  book.tbook_change_number(master_side, str("Ann"), 6);
  auto member = add("201@pbx");
  book.make_member(member, master_side);
  struct {
    const char* value;
    const char* steps;
  } cases[] = {
      {"7", "0 1 6 7 0"},  {"14", "0 11 12 13 0"}, {"5", "0 2 5 0 0"},
      {"9", "0 0 0 0 0"},  {"28", "0 0 0 0 0"},    {"", "0 0 0 0 0"},
  };
  for (const auto& c : cases) {
    book.tbook_cursor = single;
    book.tbook_field = 4;
    EXPECT_TRUE(book.tbook_start_edit(str(c.value)));
    list<str> steps;
    for (int i = 0; i < 5; ++i) steps.push_back(str(book.tbook_fields[i], 0));
    EXPECT_EQ(str::join(steps, " "), str(c.steps)) << c.value;
    EXPECT_TRUE(book.tbook_edit_active);
    EXPECT_EQ(book.tbook_field, 0);
    EXPECT_FALSE(book.tbook_attach_to.valid()) << c.value;
    EXPECT_TRUE(book.tbook_cursor == single) << c.value;
  }

  const auto on_member = book.tbook_find_by_number(str("201@pbx"), true);
  const auto master = book.get_master_of_member(on_member);
  ASSERT_TRUE(master.valid());
  for (auto shown : {single, on_member}) {
    book.tbook_cursor = shown;
    book.tbook_start_edit(str("newItem"));
    EXPECT_EQ(book.tbook_fields[1], 2);
    EXPECT_EQ(book.tbook_fields[2], 1);
    EXPECT_TRUE(book.tbook_attach_to == (shown == single ? single : master));
    EXPECT_FALSE(book.tbook_cursor.valid());
  }
}

// The book's screen lists what its filters keep in the list format, with
// a row for a new entry on the whole book only; the selected row's entry
// becomes the current one, the new entry's row leaves none.
TEST_F(phonebook_component, the_screens_list_follows_its_filters_and_selection) {
  add("100@pbx", "deny")->name = "Dan";
  auto ann = add("101@pbx");
  ann->name = "Ann";
  ann->fav = true;
  add("102@pbx")->name = "Bob";
  book.tbook_apply_filter(tbook_filter{4, str("deny"), 0});
  book.setup_addressbook_list();
  EXPECT_EQ(str::join(host.shown.items, "|"), str("Ann|Bob|") + get_text_by_key(nullptr, str("tbook_new_item")));
  EXPECT_EQ(str::join(host.shown.values, " "), str("1 2 200"));
  EXPECT_EQ(str::join(host.shown.extras, " "), str("0 1 0"));
  EXPECT_EQ(host.shown.get_title(), get_text_by_key(nullptr, str("menu100_phone_book")));
  host.shown.select(1);
  book.tbook_follow_selection();
  ASSERT_TRUE(book.tbook_cursor.valid());
  EXPECT_EQ(book.tbook_cursor->name, str("Bob"));
  host.shown.select(2);
  book.tbook_follow_selection();
  EXPECT_FALSE(book.tbook_cursor.valid());

  book.addressbook_view = 1;
  book.tbook_apply_filter(tbook_filter{20, str("true"), 1});
  book.setup_addressbook_list();
  EXPECT_EQ(str::join(host.shown.items, "|"), str("Ann"));
  EXPECT_EQ(host.shown.get_title(), get_text_by_key(nullptr, str("title_favorites")));
}

}  // namespace

// Without a directory server a number is looked up by a presence search of
// the current identity's buddy list; each missing piece refuses it, and
// only a contact's lookup drops the number entry's guesses first.
TEST_F(phonebook_component, number_lookups_go_to_presence_only_when_set_up) {
  struct {
    bool lookup_on;
    bool subscription_on;
    const char* buddies;
    const char* expected;
  } cases[] = {
      {true, true, "buddies@pbx", "PRESENCE SEARCH 0 sip:buddies@pbx 12345"},
      {true, true, "", ""},
      {false, true, "buddies@pbx", ""},
      {true, false, "buddies@pbx", ""},
  };
  for (const auto& c : cases) {
    host.told.clear();
    host.db.set_value(sid::presence_lookup_number, c.lookup_on ? "true" : "false", true);
    host.db.set_array_value(aid::user_presence_subscription, 1, c.subscription_on ? "true" : "false", true);
    host.db.set_array_value(aid::user_presence_buddy_list_uri, 1, c.buddies, true);
    gui_phonebook::request_info typed;
    typed.kind = ContactSearchType::Like;
    book.request_number_lookup(str("12345"), typed);
    EXPECT_EQ(presence_searches("12345"), str(c.expected)) << c.buddies << c.lookup_on << c.subscription_on;
    EXPECT_TRUE(host.told.empty());
    EXPECT_TRUE(book.pending_requests.empty());
  }

  // A contact's number is looked up once its value may start a lookup:
  // the guesses go, the phone book's name joins the contact.
  add("12345")->first_name = "Carol";
  ContactId id = book.contact_id_for_number(str("12345"), 1);
  ContactDetail number(ContactManagers::Sip, DetailCategory::PhoneNumber, NumberSubCategory::Unqualified);
  number.SetValue("12345");
  world.contacts.AddDetail(id, number);
  Contact c;
  ASSERT_EQ(world.contacts.GetContact(id, c), ContactAccessResult::AllGood);
  host.told.clear();
  book.lookup_contact_name(c);
  EXPECT_EQ(host.told.front(), "GUESSES CLEARED");
  ASSERT_EQ(world.contacts.GetContact(id, c), ContactAccessResult::AllGood);
  EXPECT_EQ(book.contact_text(c, 0), "Carol");
}

// A sipfrag INFO names the far party of a known call: it becomes the
// call's target text and the ticker, and the screens follow; an unknown
// call or an empty party changes nothing.
TEST_F(phonebook_component, sipfrag_names_the_far_party_of_a_known_call) {
  host.db.set_value(sid::display_method, "display_name", true);
  calls.channels.push_back(line_status(&calls))->id = 7;
  machine.state = gui_state::terminated;

  book.if_sipfrag_to(str("8"), str("\"Bob\" <sip:200@pbx>"));
  book.if_sipfrag_to(str("7"), str());
  EXPECT_TRUE(host.told.empty());
  EXPECT_FALSE(machine.next_loop_timer.armed());
  EXPECT_TRUE(calls.channels.front().remote_target_text.empty());

  book.if_sipfrag_to(str("7"), str("\"Bob\" <sip:200@pbx>"));
  EXPECT_EQ(calls.channels.front().remote_target_text, "Bob");
  EXPECT_EQ(calls.call_ticker, "Bob ");
  EXPECT_TRUE(host.told.empty());
  // A redraw asked for, and the best state (the idle screen without calls
  // on the machine) chosen from a call's screen.
  EXPECT_TRUE(machine.next_loop_timer.armed());
  EXPECT_EQ(machine_host.entered, (list<gui_state>{gui_state::idle}));
}

// A new entry's sequence on the host's Edit prompts: the number (empty,
// digits), then the name; each answer is stored as it comes and the
// sequence ends after the last. A cancelled prompt ends it storing nothing.
TEST_F(phonebook_component, the_entry_sequence_asks_number_then_name) {
  auto start = [this] {
    book.tbook_edit_active = true;
    book.tbook_field = 0;
    for (int& step : book.tbook_fields) step = 0;
    book.tbook_fields[1] = 2;
    book.tbook_fields[2] = 1;
    book.tbook_cursor = book.tbook_entries.end();
  };
  // Each prompt sets the Edit screen's return state: it marks that one was
  // set.
  auto prompted = [this] {
    const bool set = edit.edit_return_state == gui_state::tbook_entry;
    edit.edit_return_state = gui_state::menu;
    return set;
  };
  start();
  ASSERT_TRUE(book.tbook_edit_next());
  ASSERT_TRUE(prompted());
  EXPECT_TRUE(edit.edit_buffer.empty());
  EXPECT_EQ(edit.input_mode, text_mode::digits);  // digits for the number
  EXPECT_TRUE(book.tbook_new_number);

  edit.edit_buffer = "555";
  ASSERT_TRUE(book.tbook_edit_next());
  ASSERT_TRUE(book.tbook_cursor.valid());
  EXPECT_EQ(book.tbook_cursor->number, "555");
  ASSERT_TRUE(prompted());
  EXPECT_TRUE(edit.edit_buffer.empty());  // the name starts empty
  EXPECT_EQ(edit.input_mode, text_mode::lower);

  edit.edit_buffer = "Dave";
  host.told.clear();
  EXPECT_FALSE(book.tbook_edit_next());
  EXPECT_EQ(book.tbook_cursor->name, "Dave");
  EXPECT_TRUE(book.tbook_edit_ended);
  EXPECT_FALSE(book.tbook_edit_active);
  EXPECT_FALSE(prompted());

  // Cancelled at the number prompt: no entry, the mark taken back.
  book.tbook_entries.clear();
  start();
  ASSERT_TRUE(book.tbook_edit_next());
  ASSERT_TRUE(prompted());
  edit.edit_cancelled = true;
  edit.edit_buffer = "777";
  EXPECT_FALSE(book.tbook_edit_next());
  EXPECT_FALSE(edit.edit_cancelled);
  EXPECT_FALSE(book.tbook_edit_active);
  EXPECT_TRUE(book.tbook_entries.empty());
  EXPECT_FALSE(prompted());
}

// Jumping to an initial selects its first row, and the typed text goes to
// the number entry's completion; a suggestion it takes is drawn.
TEST_F(phonebook_component, jumps_select_the_initial_and_ask_for_completions) {
  add("100")->name = "anna";
  add("200")->name = "Bert";
  add("300")->name = "bob";
  host.db.set_value(sid::tbook_sort, "1", true);
  book.setup_addressbook_list();

  book.jump_tbook(str("b"), false);
  ASSERT_TRUE(book.tbook_cursor.valid());
  EXPECT_EQ(book.tbook_cursor->name, "Bert");
  book.jump_tbook(str("a"), false);
  EXPECT_EQ(book.tbook_cursor->name, "anna");
  EXPECT_EQ(str::join(host.told, str("|")), "SEARCH b|SEARCH a");
  EXPECT_FALSE(machine.next_loop_timer.armed());

  host.told.clear();
  host.suggestion = true;
  book.jump_tbook(str("b"), true);
  EXPECT_EQ(str::join(host.told, str("|")), "SEARCH b suggest");
  EXPECT_TRUE(machine.next_loop_timer.armed());
}

// The entry screen: a minute without a key cancels it back to the book and
// redraws; a key restarts the minute; leaving stops it. With a call up the
// cancel goes to the best state instead.
TEST_F(phonebook_component, the_entry_screen_times_out_back_to_the_book) {
  clock_set_manual(true);
  clock_set_ms(1000000);
  auto advance = [](int ms) {
    clock_advance_ms(ms);
    timeout::runDue();
  };
  book.tbook_cursor = add("555");
  book.tbook_edit_active = false;
  book.tbook_return_state = gui_state::addressbook;
  list<bool> book_drawn;  // the book's screen drawn: full or not
  gui_screen_handlers book_screen;
  book_screen.display = [&book_drawn](bool full) { book_drawn.push_back(full); };
  screens.register_state(gui_state::addressbook, book_screen);
  machine.state = gui_state::tbook_entry;
  book.enter_on_tbook_entry();
  advance(50000);
  book.user_input_on_tbook_entry();
  advance(50000);
  EXPECT_TRUE(machine_host.entered.empty());
  book_drawn.clear();
  advance(10000);
  advance(0);
  ASSERT_EQ(machine_host.entered.count(), 1);
  EXPECT_EQ(machine_host.entered.back(), gui_state::addressbook);
  EXPECT_EQ(book_drawn, (list<bool>{true}));

  machine_host.entered.clear();
  book.enter_on_tbook_entry();
  book.leave_tbook_entry();
  advance(120000);
  EXPECT_TRUE(machine_host.entered.empty());

  calls.channels.push_back(line_status(&calls));
  host.told.clear();
  book.enter_on_tbook_entry();
  advance(60000);
  // The best state: the idle screen, as the machine has no calls.
  EXPECT_EQ(machine_host.entered, (list<gui_state>{gui_state::idle}));
  host.inactivity.stop();
  clock_set_manual(false);
}

// The entry screen's keys: delete asks Confirm to delete the entry, an
// audio key the audio path takes is not dialled a second time, function
// keys stop the minute and go to the key actions, the rest is unhandled.
TEST_F(phonebook_component, the_entry_screens_keys_go_where_they_belong) {
  book.tbook_cursor = add("555");
  EXPECT_FALSE(book.key_on_tbook_entry(str("F_DELETE")));
  EXPECT_EQ(host.confirm_action, 3);
  ASSERT_EQ(machine_host.entered.count(), 1);
  EXPECT_EQ(machine_host.entered.back(), gui_state::confirm);

  // With a call up the audio takes SPEAKER: on hook it moves the sound
  // from the handset to the headset.
  host.told.clear();
  auto call = calls.channels.push_back(line_status(&calls));
  call->id = ++calls.last_channel_id;
  call->set_call_state(line_status::connected);
  below.audio.audio_device = 2;
  EXPECT_TRUE(book.key_on_tbook_entry(str("SPEAKER")));
  EXPECT_TRUE(host.told.empty());
  EXPECT_EQ(below.audio.audio_device, 1);
  calls.channels.clear();
  EXPECT_TRUE(book.key_on_tbook_entry(str("F_DIAL")));
  EXPECT_EQ(host.told.back(), "DIAL 555 id1@pbx");

  book.user_input_on_tbook_entry();
  EXPECT_TRUE(book.key_on_tbook_entry(str("FKEY3")));
  EXPECT_EQ(host.told.back(), "FKEY FKEY3");
  EXPECT_FALSE(host.inactivity.running());
  EXPECT_FALSE(book.key_on_tbook_entry(str("X")));
  EXPECT_EQ(host.told.back(), "UNHANDLED X");
}

// The hook and audio keys on the book's screen: the audio path keeps a key
// it takes; the entry under the cursor is dialled; without one (an empty
// book, the new-entry row) the phone goes off hook.
TEST_F(phonebook_component, the_book_screens_hook_keys_dial_or_go_off_hook) {
  book.addressbook_view = 0;
  book.setup_addressbook_list();
  for (const char* key : {"OFFHOOK", "SPEAKER", "HEADSET_OFFHOOK"}) {
    host.told.clear();
    EXPECT_TRUE(book.key_on_addressbook(str(key)));
    EXPECT_EQ(host.told.back(), str("OFF HOOK ") + key) << key;
  }
  auto e = add("555");
  book.setup_addressbook_list();
  host.shown.select(0);
  host.told.clear();
  EXPECT_TRUE(book.key_on_addressbook(str("OFFHOOK")));
  EXPECT_EQ(host.told.back(), "DIAL 555 id1@pbx");
  host.audio_key_taken = "SPEAKER";
  host.told.clear();
  EXPECT_TRUE(book.key_on_addressbook(str("SPEAKER")));
  EXPECT_TRUE(host.told.empty());
  (void)e;
}

// The book's screen: in the favourites view a delete drops the mark with no
// Confirm; in the whole book it asks Confirm. A pick that returns to open
// a member opens the entry screen on it.
TEST_F(phonebook_component, the_book_screen_deletes_favourites_and_opens_picks) {
  auto e = add("555");
  e->name = "Ann";
  book.tbook_change_number(e, str("true"), 20);
  auto select_entry = [&] {
    int row = 0;
    for (const str& v : host.shown.values) {
      if (v == str(e->id, 0)) break;
      ++row;
    }
    host.shown.select(row);
  };
  book.addressbook_view = 1;
  book.setup_addressbook_list();
  select_entry();
  machine_host.entered.clear();
  EXPECT_TRUE(book.key_on_addressbook(str("CLEAR")));
  EXPECT_TRUE(machine_host.entered.empty());
  EXPECT_NE(book.tbook_get_attribute(*book.tbook_find_by_id(e->id), 20, false), "true");

  book.addressbook_view = 0;
  book.setup_addressbook_list();
  select_entry();
  EXPECT_FALSE(book.key_on_addressbook(str("CLEAR")));
  EXPECT_EQ(host.confirm_action, 3);
  ASSERT_EQ(machine_host.entered.count(), 1);
  EXPECT_EQ(machine_host.entered.back(), gui_state::confirm);

  machine_host.entered.clear();
  select_entry();
  book.addressbook_purpose = 2;
  edit.edit_buffer = "edit_choice:1";
  EXPECT_TRUE(book.addressbook_pick_returned());
  EXPECT_TRUE(edit.edit_buffer.empty());
  ASSERT_EQ(machine_host.entered.count(), 1);
  EXPECT_EQ(machine_host.entered.back(), gui_state::tbook_entry);
  EXPECT_EQ(book.addressbook_purpose, 0);
  EXPECT_EQ(book.tbook_cursor->id, e->id);
}
