// The dialling component on a host of its own, without a GUI, on a real
// text entry, audio, display and calls and the world's SIP stack: the
// secondary dial tone and the auto-dial timer, the completion request it
// builds from the identity, typed text and screen, the stack's number
// guessing, the screen it draws and the calls it dials and places.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/eventloop/timer.h"
#include "contacts/call_lists.h"
#include "contacts/contact_manager_registry.h"
#include "core/clock.h"
#include "core/log.h"
#include "csta/event_monitor.h"
#include "gui/base/synth_modes.h"
#include "gui/base/selection_list.h"
#include "gui/calls_world.h"
#include "gui/dialing/dialing.h"
#include "gui/display/display.h"
#include "gui/entry_world.h"
#include "gui/gui_world.h"
#include "gui/identities/identities.h"
#include "gui/lists/call_list_screens.h"
#include "gui/lists/contact_list_screens.h"
#include "gui/sip_world.h"
#include "gui/state/screen_stack.h"
#include "gui/state/state_machine.h"
#include "settings/settings.h"
#include "support/quiet_call_lists.h"
#include "support/quiet_gui_host.h"
#include "webclient/webclient.h"

namespace {

// A host of one settings store; what the dialling asks it to do is
// recorded. The typed text is the real text entry's (`edit`).
class fake_host : public gui_settings_view, public dialing_events {
 public:
  str setting(sid::setting_name id) override { return db.get_value(id); }
  str setting(aid::array_setting_name id, int index) override { return db.get_array_value(id, index); }
  bool setting_bool(int id, int index) override { return db.get_bool(id, index < 0 ? -1 : index); }
  settings* store() override { return &db; }

  // No document has the screen.
  void document_shown(bool&) override { log.push_back("SCREEN"); }
  void number_lookup(const str& text, int kind) override {
    log.push_back("LOOKUP " + text + " " + str(kind, 0));
  }
  // The phone book guesses "Ann <5551234>" for "5551" and "Bert <888>"
  // for "888".
  void book_guess(const str& typed, const str&, bool, str& guess, int& offset) override {
    if (typed != "5551" && typed != "888") return;
    guess = typed == "888" ? "Bert <888>" : "Ann <5551234>";
    offset = typed == "888" ? 6 : 5;
  }

  str text(int id) override { return str("text") + str(id, 0); }
  void entry_given_up() override { log.push_back("CONFERENCE"); }
  void audio_key(const str& key) override { log.push_back("AUDIO " + key); }
  // Eight keys P0..P7 (F_ keys are function keys by name); each key's
  // identity is 3.
  void key_named(const str& key, dialing_key& facts) override {
    facts.function_key = key.starts_with(str("F_")) || key.starts_with(str("P"));
    key_at(key.starts_with(str("P")) ? key.substr(1).to_int(0) : -1, facts);
  }
  void key_at(int index, dialing_key& facts) override {
    facts.index = index;
    facts.configured = index >= 0 && index < 8;
    if (!facts.configured) return;
    facts.type = key_types[index];
    facts.value = key_value;
    facts.identity_number = 3;
    facts.line_seized = index == seized_key;
    facts.appearance = static_cast<monitor_state>(appearance);
  }
  void function_key_pressed(const str& key, bool& handled) override {
    log.push_back("FKEY " + key);
    handled = true;
  }
  bool has_store() override { return true; }
  str raw_setting(aid::array_setting_name id, int index) override { return db.get_array_raw_value(id, index); }

  void completion_wanted(const str& uri) override { log.push_back("CC " + uri); }
  void show_message(const str& title, const str& text, int& id) override {
    log.push_back("MESSAGE " + title + " " + text);
    id = 42;
  }
  void close_message(int id) override { log.push_back("CLOSE " + str(id, 0)); }
  void button_call_abandoned(int record, int identity_index) override {
    log.push_back("BUTTON EVENT");
    sent_record = record;
    sent_identity = identity_index;
  }

  settings db;
  gui_edit* edit = nullptr;
  str key_types[8];
  int seized_key = -1;
  int appearance = 0;
  // A "button" key's value.
  str key_value = "dnd";
  int sent_record = -1;
  int sent_identity = -1;
  SelectionListCtx guess_list;
  list<str> log;

  fake_host() { key_types[7] = "button"; }
};

// Real call lists on no store; every address is the first identity's.
class dialled_lists : public quiet_call_lists {
 public:
  int call_list_identity(const str& local) override { return local.empty() ? -1 : 1; }
  // The dialled list holds `remote` as its one entry.
  void dialled(const str& remote) {
    call_list_entry entry;
    entry.SetRemote(remote);
    lists.GetList(kCallListDialed).push_back(entry);
  }
};

// The shown document: the contact list while `open`.
struct shown_contact_list : contact_list_events {
  void shown_document(str& path) override {
    if (open) path = "xml/gui/contact_list.xml";
  }
  bool open = false;
};

// The phone's host: a reboot asked for is recorded.
class rebooting_host : public quiet_gui_host {
 public:
  void request_reboot(bool, bool) override { log->push_back("REBOOT"); }
  list<str>* log = nullptr;
};

// A machine whose best state is the dialling screen while a transfer
// waits for its target (the calls' answer the fixture registers).
class transfer_machine_host : public state_machine_events {
 public:
  bool awaiting = false;
};

class dialing_component : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    clock_set_manual(true);
    clock_set_ms(1000000);
    host.db.reset_to_defaults(str());
    host.db.set_array_value(aid::user_host, 1, "pbx.example.com", true);
    host.db.set_array_value(aid::user_name, 1, "alice", true);
    identities.identities[0].address = "sip:alice@pbx.example.com";
    machine.state = gui_state::edit_number;
    display.init_softkey_labels();
    screens.set_call_answers({.awaiting_transfer_target = [this] { return machine_host.awaiting; }});
    host.edit = &edit;
    webclient_links client_links;
    client_links.dns = &world.dns;
    web_client.set_links(client_links);
    phone.log = &host.log;
    world.events.Subscribe(EventMonitor::NumberEntryStarted, 0, &number_entry_started, this, str("test"));
  }
  static void number_entry_started(void* test, int, const str&, const str&) {
    static_cast<dialing_component*>(test)->host.log.push_back("ENTRY EVENT");
  }
  void TearDown() override { clock_set_manual(false); }
  void advance(int ms) {
    clock_advance_ms(ms);
    timeout::runDue();
  }
  // The recorded requests joined by " | ", then the web client's new
  // requests ("GET" and the URI), then the state machine's redraw asked
  // for (as "REDRAW"); emptied.
  str take() {
    for (const webclient_request& r : web_client.pending()) {
      if (requests_seen.contains(r.id)) continue;
      requests_seen.push_back(r.id);
      host.log.push_back(str("GET ") + r.uri.ToString());
    }
    if (machine.next_loop_timer.armed()) host.log.push_back("REDRAW");
    machine.next_loop_timer.stop();
    str out = str::join(host.log, " | ");
    host.log.clear();
    return out;
  }
  str type(const char* text, bool& send_now) {
    edit.edit_buffer = text;
    str identity;
    send_now = false;
    return dialing.evaluate_dialplan(edit.edit_buffer, send_now, identity);
  }
  // A call of the calls in state `s` (its remote party `remote`, on line
  // key `key`).
  gui_calls::channel_iterator add_call(line_status::call_state_e s, const char* remote = "", int key = -1) {
    gui_calls::channel_iterator c = calls.channels.push_back(line_status(&calls));
    c->id = ++calls.last_channel_id;
    c->remote = remote;
    c->line_key = key;
    c->set_call_state(s);
    return c;
  }
  // The calls are one ringing call from `caller` (none when empty).
  void ringing(const char* caller) {
    calls.channels.clear();
    if (*caller != 0) add_call(line_status::ringing, caller);
  }

  // The number the calls are asked to dial, as "DIAL" and the number.
  struct dialled_calls : calls_events {
    explicit dialled_calls(list<str>& log) : log(log) {}
    void call_to_place(list<line_status>::iterator, const str& number, const str&, const str&) override {
      log.push_back("DIAL " + number);
    }
    list<str>& log;
  };
  // The calls the stack holds, each as "INVITE", its id, target, kind and
  // emergency mark; the stack forgets them.
  str invited() {
    list<str> out;
    for (connection& c : world.sip.connections.legs)
      out.push_back("INVITE " + c.call_id + " " + c.remote_target.text + " " + (c.intercom != 0 ? "icom" : "") + " " +
                    str(c.emergency, 0));
    while (!world.sip.connections.empty()) world.sip.connections.remove(&world.sip.connections.legs.front());
    return str::join(out, " | ");
  }
  // The calls placed end: no channel is left, the stack forgets them, and
  // the dialling screen shows again.
  void end_placed_calls() {
    calls.channels.clear();
    (void)invited();
    machine.state = gui_state::edit_number;
  }
  // The PUBLISH requests the stack sent, as "GUESS" and the number, or
  // "PROXY CONFIG"; forgotten.
  static str published(sip_world& sip) {
    list<str> out;
    for (const wire_packet& p : sip.requests("PUBLISH")) {
      const std::string& t = p.text;
      const size_t at = t.find("Number: ");
      if (t.find("proxy-config") != std::string::npos) out.push_back("PROXY CONFIG");
      else if (at != std::string::npos) out.push_back(str("GUESS ") + str(t.substr(at + 8, t.find('\r', at) - at - 8).c_str()));
    }
    sip.sent.clear();
    return str::join(out, " | ");
  }
  // Whether the display shows the call screen a "title|number|hint|name|
  // k1,k2,k3,k4|line mode" text stands for: the picture that screen draws on
  // a display of its own, and not an empty one.
  bool shows(const std::string& drawn) {
    std::vector<std::string> f;
    size_t from = 0;
    for (size_t bar; (bar = drawn.find('|', from)) != std::string::npos; from = bar + 1)
      f.push_back(drawn.substr(from, bar - from));
    f.push_back(drawn.substr(from));
    if (f.size() != 6) return false;
    int keys[4] = {0, 0, 0, 0};
    str list(f[4].c_str());
    for (int i = 0; i < 4; ++i) keys[i] = list.field(i, ',').to_int(0);
    quiet_display_host other_host;
    gui_display other{host, world.lpcp, world.host, machine, other_host};
    other.init_softkey_labels();
    other.draw_call_screen(str(f[0].c_str()), str(f[1].c_str()), str(f[2].c_str()), str(f[3].c_str()), 0, keys,
                           str(f[5].c_str()).to_int(0));
    bool drawn_any = false;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 128; ++x) {
        if (display.canvas.GetPixel(x, y) != other.canvas.GetPixel(x, y)) return false;
        drawn_any = drawn_any || other.canvas.GetPixel(x, y);
      }
    return drawn_any;
  }

  fake_host host;
  gui_world world;
  rebooting_host phone;
  // The completion service's client: its requests wait for the world's
  // resolver, which has no server, so they stay queued where take() sees
  // them.
  webclient web_client;
  list<int> requests_seen;
  gui_services services{gui_settings_view{&host.db},
                        phone,
                        *world.link,
                        world.timers,
                        *world.media,
                        world.sip,
                        world.emergency,
                        world.presence,
                        world.mwi,
                        world.contacts,
                        world.dns,
                        world.ntp,
                        world.events,
                        world.call_control,
                        world.key_handler,
                        world.replacement_plan,
                        world.sip_events,
                        world.provisioning,
                        world.xcap,
                        world.web_services,
                        &web_client,
                        nullptr,
                        world.fetches};
  transfer_machine_host machine_host;
  gui_screen_stack screens;
  gui_state_machine machine{screens};
  state_machine_events_registration machine_subscription{machine.events, machine_host};
  gui_identities identities{host, machine, services};
  quiet_display_host display_host;
  gui_display display{host, world.lpcp, world.host, machine, display_host};
  entry_world below{host, services, world, machine, identities, display, host.guess_list};
  gui_edit& edit = below.edit;
  gui_calls& calls = below.calls;
  dialled_lists call_lists;
  CallListsUtils call_list_screens{services.settings, call_lists.lists, world.contacts, world.presence};
  ContactUtils contact_list{services.settings,     world.contacts,    world.sip, world.presence,
                            world.call_control,    call_list_screens, machine};
  shown_contact_list contact_document;
  contact_list_events_registration contact_subscription{contact_list.events, contact_document};
  gui_dialing dialing{host,    services,    host.guess_list, identities,       machine,
                      display, edit, below.audio, calls,           call_lists.lists, contact_list};
  dialing_events_registration host_subscription{dialing.events, host};
  dialled_calls dialled{host.log};
  calls_events_registration dialled_subscription{calls.events, dialled};
};

TEST_F(dialing_component, AccessDigitPlaysTheToneThenRestartsTheEntryOnTheRestOfTheTemplate) {
  dialing.dialplan[0].match = "0,...";
  dialing.dialplan[0].timeout = "0";
  bool send_now = false;
  type("0", send_now);
  EXPECT_EQ(take(), "REDRAW");
  EXPECT_EQ(below.audio.current_synth_mode, synth_mode::dial_tone);
  EXPECT_EQ(edit.edit_buffer, "");
  EXPECT_TRUE(dialing.second_dialtone_active);
  EXPECT_FALSE(send_now);
  // After the tone the typed text is matched against what follows the comma.
  EXPECT_EQ(type("123", send_now), str("123"));
  EXPECT_TRUE(send_now);
  EXPECT_EQ(take(), "");
}

TEST_F(dialing_component, AutoDialTimerDialsTheShownNumberWhenItRunsOut) {
  dialing.dialplan[0].match = "1..";
  dialing.dialplan[0].timeout = "2";
  bool send_now = false;
  dialing.dial_text = type("123", send_now);
  EXPECT_EQ(dialing.dial_text, str("123"));
  EXPECT_FALSE(send_now);
  ASSERT_TRUE(dialing.auto_dial_timer.armed());
  advance(1900);
  EXPECT_EQ(take(), "");
  advance(200);
  EXPECT_EQ(take(), "DIAL 123 | REDRAW");
}

// Without a completing template the auto_dial setting decides; while the
// contact list is shown it leaves a running timer running and a stopped one
// stopped, so typing a search does not dial it.
TEST_F(dialing_component, NoMatchLeavesTheTimerAloneWhileTheContactListIsShown) {
  dialing.dialplan[0].match = "0...";
  dialing.dialplan[0].timeout = "9";
  struct {
    const char* auto_dial;
    bool list_open;
    int before_s;  // -1: stopped
    const char* typed;
    int after_s;
  } cases[] = {
      {"5", false, -1, "7", 5},   // no match
      {"5", false, -1, "01", 5},  // a match not yet complete
      {"5", true, -1, "7", -1},
      {"5", true, 3, "7", 3},
      {"5", true, 3, "01", 3},
      {"off", true, 3, "7", -1},
      {"0", true, 3, "7", -1},
      // A completed template arms its own timeout all the same.
      {"5", true, 3, "0123", 9},
  };
  for (const auto& c : cases) {
    host.db.set_value(sid::auto_dial, c.auto_dial, true);
    contact_document.open = c.list_open;
    dialing.auto_dial_timer.stop();
    if (c.before_s >= 0) dialing.arm_auto_dial(c.before_s);
    bool send_now = false;
    type(c.typed, send_now);
    int after_s = dialing.auto_dial_timer.armed() ? dialing.auto_dial_timer.delay() / 1000 : -1;
    EXPECT_EQ(after_s, c.after_s) << c.auto_dial << (c.list_open ? " open " : " closed ") << c.typed;
  }
}

TEST_F(dialing_component, CompletionRequestCarriesIdentityTypedTextLookupAndLastTag) {
  edit.edit_buffer = "1234";
  dialing.proxy_text = "pbx.example.com";
  dialing.dial_text = "1234";
  gui_dialing::completion_request_timeout(&dialing, nullptr);
  const str first = take();
  EXPECT_TRUE(first.starts_with("GET ")) << first.c_str();
  for (const char* part : {"pbx.example.com", "post.htm", "action=COMPLETE", "user=alice", "lookup=guess",
                           "max-hits=10", "=1234"})
    EXPECT_TRUE(first.contains(part)) << part << " in " << first.c_str();
  EXPECT_TRUE(dialing.guess_request_pending);

  // Pending: no second request until the answer; the answer's tag goes back.
  gui_dialing::completion_request_timeout(&dialing, nullptr);
  EXPECT_EQ(take(), "");
  dialing.completion_answer(200, "tag: t-9\r\nheader\r\n1200 Dan\r\n");
  EXPECT_FALSE(dialing.guess_request_pending);
  // The guess list shows the typed text and the guess.
  EXPECT_EQ(host.guess_list.size(), 2);
  EXPECT_EQ(take(), "REDRAW");
  machine.state = gui_state::addressbook;
  gui_dialing::completion_request_timeout(&dialing, nullptr);
  const str second = take();
  EXPECT_TRUE(second.contains("tag=t-9")) << second.c_str();
  EXPECT_TRUE(second.contains("lookup=address")) << second.c_str();
}

TEST_F(dialing_component, NoCompletionRequestWithoutScreenProxyOrClient) {
  struct {
    gui_state screen;  // a menu looks nothing up
    bool proxy;
    bool client;
  } cases[] = {
      {gui_state::menu, true, true}, {gui_state::edit_number, false, true}, {gui_state::edit_number, true, false}};
  for (const auto& c : cases) {
    machine.state = c.screen;
    dialing.proxy_text = c.proxy ? "pbx.example.com" : "";
    services.web_client = c.client ? &web_client : nullptr;
    gui_dialing::completion_request_timeout(&dialing, nullptr);
    EXPECT_EQ(take(), "") << gui_state_machine::state_name(c.screen).c_str() << c.proxy << c.client;
    EXPECT_FALSE(dialing.guess_request_pending);
  }
}

TEST_F(dialing_component, GuessesWaitForTheStartLengthWhileDigitsAreTyped) {
  host.db.set_value(sid::guess_start_length, "4", true);
  edit.edit_buffer = "12";
  dialing.add_guesses(list<str>{str("1200 Dan")}, list<str>{str("1200")});
  EXPECT_TRUE(dialing.guess_names.empty());
  EXPECT_EQ(take(), "");
  // Letters typed: the length does not matter.
  edit.input_mode = text_mode::lower;
  dialing.add_guesses(list<str>{str("1200 Dan")}, list<str>{str("1200")});
  EXPECT_EQ(str::join(dialing.guess_numbers, "|"), str("1200"));
  // The guess list shows the typed text and the guess.
  EXPECT_EQ(host.guess_list.size(), 2);
  EXPECT_EQ(take(), "REDRAW");
}

// The guess list: the typed text first and selected, then the guesses
// with their extras, under the list's title.
TEST_F(dialing_component, TheGuessListPutsTheTypedTextFirstAndSelectsIt) {
  edit.edit_buffer = "12";
  dialing.guess_names = list<str>{str("1200 Dan"), str("1201 Eve")};
  dialing.guess_numbers = list<str>{str("1200"), str("1201")};
  dialing.guess_extra = list<str>{str("a"), str("b")};
  dialing.show_guess_list();
  SelectionListCtx& shown = host.guess_list;
  EXPECT_EQ(shown.size(), 3);
  EXPECT_EQ(shown.get_title(), "text787");
  str item, value;
  shown.get_selected(item, value);
  EXPECT_EQ(item + "=" + value, "12=12");
  shown.select(2);
  shown.get_selected(item, value);
  EXPECT_EQ(item + "=" + value, "1201 Eve=1201");
  EXPECT_EQ(str::join(shown.extras, "|"), str("a|b"));
}

TEST_F(dialing_component, NumberGuessingAsksTheStackOnceWhileItIsOn) {
  sip_world sip{world.sip};
  edit.edit_buffer = "1234";
  dialing.proxy_text = "pbx.example.com";
  gui_dialing::proxy_guess_timeout(&dialing, nullptr);
  EXPECT_EQ(take(), "");
  host.db.set_value(sid::use_proxy_number_guessing, "on", true);
  gui_dialing::proxy_guess_timeout(&dialing, nullptr);
  EXPECT_EQ(published(sip), "GUESS 1234");
  EXPECT_TRUE(dialing.guess_request_pending);
  // No second request while the first is unanswered, nor a completion one.
  gui_dialing::proxy_guess_timeout(&dialing, nullptr);
  gui_dialing::completion_request_timeout(&dialing, nullptr);
  EXPECT_EQ(take(), "");
  EXPECT_EQ(published(sip), "");
}

// A minute without input gives the entry up; each input starts the minute
// again. The auto_dial setting arms the auto-dial timer instead of the hint.
TEST_F(dialing_component, InputRestartsTheIdleMinuteAndArmsAutoDialOrTheHint) {
  struct {
    const char* auto_dial;
    int auto_dial_s;  // -1: not armed
    bool hint;
  } cases[] = {{"off", -1, true}, {"0", -1, true}, {"x", -1, true}, {"3", 3, false}};
  for (const auto& c : cases) {
    host.db.set_value(sid::auto_dial, c.auto_dial, true);
    dialing.auto_dial_timer.stop();
    dialing.dial_hint_timer.stop();
    dialing.dial_hint_due = true;
    dialing.user_input_on_edit_number();
    EXPECT_EQ(dialing.auto_dial_timer.armed() ? dialing.auto_dial_timer.delay() / 1000 : -1, c.auto_dial_s)
        << c.auto_dial;
    EXPECT_EQ(dialing.dial_hint_timer.armed(), c.hint) << c.auto_dial;
    EXPECT_EQ(dialing.dial_hint_due, !c.hint) << c.auto_dial;
    dialing.auto_dial_timer.stop();
    dialing.dial_hint_timer.stop();
    dialing.edit_number_idle_timer.stop();
  }
  host.db.set_value(sid::auto_dial, "off", true);
  dialing.user_input_on_edit_number();
  advance(5000);
  EXPECT_TRUE(dialing.dial_hint_due);
  EXPECT_EQ(take(), "REDRAW");
  advance(45000);
  dialing.user_input_on_edit_number();
  EXPECT_FALSE(dialing.dial_hint_due);
  advance(59000);
  take();
  // Given up as by CANCEL: the typed text goes, the machine leaves.
  edit.edit_buffer = "12";
  dialing.dial_text = "12";
  advance(1000);
  EXPECT_EQ(take(), "CONFERENCE | REDRAW");
  EXPECT_EQ(edit.edit_buffer, "");
  EXPECT_EQ(machine.state, gui_state::idle);
  EXPECT_FALSE(dialing.edit_number_idle_timer.armed());
}

// The phone book's typed search asks the completion service after a pause
// (the proxy first when none is known), none while a request is on its
// way; with a suggestion the service's next answer is the dial text.
TEST_F(dialing_component, ThePhoneBooksSearchAsksTheProxyThenTheServiceAndTakesASuggestion) {
  sip_world sip{world.sip};
  sip.store.set_value(sid::use_proxy_number_guessing, "on");
  EXPECT_FALSE(dialing.complete_search("b", false));
  EXPECT_EQ(published(sip), "PROXY CONFIG");
  EXPECT_FALSE(dialing.url_guess_timer.armed());

  dialing.proxy_text = "completion.pbx";
  EXPECT_FALSE(dialing.complete_search("a", false));
  ASSERT_TRUE(dialing.url_guess_timer.armed());
  EXPECT_EQ(dialing.url_guess_timer.delay(), 500);
  dialing.url_guess_timer.stop();
  dialing.guess_request_pending = true;
  EXPECT_FALSE(dialing.complete_search("b", false));
  EXPECT_FALSE(dialing.complete_search("", false));
  EXPECT_FALSE(dialing.url_guess_timer.armed());
  EXPECT_EQ(published(sip), "");

  dialing.guess_result_text = "Bert,200\nBert Brown,201\n";
  EXPECT_TRUE(dialing.complete_search("b", true));
  EXPECT_EQ(dialing.dial_text, "Bert Brown");
  EXPECT_EQ(take(), "");
}

// The cursor style's timer: the plain cursor again, and a new guess of the
// typed text only while the dialling screen is shown.
TEST_F(dialing_component, CursorStyleTimeoutGuessesOnlyOnTheDiallingScreen) {
  // The call lists guess "12 Eve" for "12", which also goes to the directory.
  host.db.set_value(sid::guess_start_length, "2");
  call_lists.dialled("12 Eve");
  edit.edit_buffer = "12";
  dialing.dial_text = "12";
  dialing.guess_active = 1;
  for (bool on_screen : {false, true}) {
    machine.state = on_screen ? gui_state::edit_number : gui_state::menu;
    dialing.cursor_style = 1;
    gui_dialing::cursor_style_timeout(&dialing, nullptr);
    EXPECT_EQ(dialing.cursor_style, 2);
    EXPECT_EQ(take(), on_screen ? "LOOKUP 12 1 | REDRAW" : "REDRAW");
    EXPECT_EQ(dialing.dial_text, str(on_screen ? "12 Eve" : "12"));
  }
}

// Entering the dialling screen: typed digits are guessed at once; typed
// letters keep their text with the multi-tap cursor for a second; a number
// the auto-dial timer is about to dial stays as it is.
TEST_F(dialing_component, EnteringTheDiallingScreenByWhatIsTyped) {
  host.db.set_value(sid::auto_dial, "off", true);
  host.db.set_value(sid::guess_number, "on", true);
  // The call lists guess "12 Eve" for "12".
  host.db.set_value(sid::guess_start_length, "2");
  call_lists.dialled("12 Eve");
  struct {
    const char* typed;
    text_mode mode;
    bool auto_dial_armed;
    const char* shown;
    int style;
    text_mode mode_after;
  } cases[] = {
      {"12", text_mode::digits, false, "12 Eve", 2, text_mode::digits},
      {"", text_mode::digits, false, "", 2, text_mode::digits},
      {"ab", text_mode::lower, false, "ab", 1, text_mode::lower},
      {"", text_mode::upper, false, "", 2, text_mode::digits},
      {"12", text_mode::digits, true, "9999", 2, text_mode::digits},
  };
  for (const auto& c : cases) {
    edit.edit_buffer = c.typed;
    edit.edit_cursor = 0;
    edit.back_by_multitap = 1;
    edit.input_mode = c.mode;
    dialing.dial_text = "9999";
    dialing.proxy_text = "proxy";
    dialing.guess_request_pending = true;
    dialing.auto_dial_timer.stop();
    if (c.auto_dial_armed) dialing.arm_auto_dial(30);
    dialing.enter_on_edit_number();
    const int mode = text_mode_number(c.mode);
    EXPECT_EQ(dialing.dial_text, str(c.shown)) << c.typed << " " << mode;
    EXPECT_EQ(dialing.cursor_style, c.style) << c.typed << " " << mode;
    EXPECT_EQ(dialing.cursor_style_timer.armed(), c.style == 1) << c.typed << " " << mode;
    EXPECT_EQ(edit.input_mode, c.mode_after) << c.typed << " " << mode;
    EXPECT_EQ(dialing.guess_active, 1);
    EXPECT_TRUE(dialing.proxy_text.empty());
    EXPECT_FALSE(dialing.guess_request_pending);
    EXPECT_TRUE(dialing.edit_number_idle_timer.armed());
    const str log = take();
    EXPECT_TRUE(log.starts_with("ENTRY EVENT")) << log.c_str();
    EXPECT_TRUE(log.ends_with("SCREEN")) << log.c_str();
    // The cursor goes to the end of the typed text, with no multi-tap step.
    EXPECT_EQ(edit.edit_cursor, str(c.typed).length()) << c.typed;
    EXPECT_EQ(edit.back_by_multitap, 0);
    dialing.cursor_style_timer.stop();
  }
}

// Leaving the dialling screen stops its timers and guesses; the typed text
// stays only while a call is off hook.
TEST_F(dialing_component, LeavingTheDiallingScreenStopsItsTimers) {
  for (bool offhook : {true, false}) {
    calls.channels.clear();
    if (offhook) add_call(line_status::offhook);
    calls.intercom_next_call = true;
    edit.edit_buffer = "12";
    edit.edit_cursor = 2;
    dialing.guess_offset = 3;
    dialing.second_dialtone_active = true;
    dialing.guess_names.push_back("Dan");
    dialing.user_input_on_edit_number();
    dialing.arm_auto_dial(5);
    gui_dialing::completion_request_timeout(&dialing, nullptr);
    take();
    dialing.leave_edit_number();
    EXPECT_EQ(take(), "");
    EXPECT_FALSE(calls.intercom_next_call);
    EXPECT_EQ(edit.edit_cursor, offhook ? 2 : 0);
    EXPECT_EQ(dialing.guess_offset, offhook ? 3 : 0);
    EXPECT_EQ(edit.edit_buffer, str(offhook ? "12" : ""));
    EXPECT_FALSE(dialing.second_dialtone_active);
    EXPECT_TRUE(dialing.guess_names.empty());
    advance(70000);
    EXPECT_EQ(take(), "") << offhook;
    dialing.guess_request_pending = false;
  }
}

}  // namespace

// A typed text of the start length is guessed from the call lists first,
// then by the phone book; a shorter text only asks the services after a
// pause; no guess under the keyboard lock.
TEST_F(dialing_component, TheGuessComesFromTheCallListsThenThePhoneBookAndNeverUnderTheLock) {
  host.db.set_value(sid::guess_start_length, "3");
  call_lists.dialled("888 Eve");
  sip_world sip{world.sip};
  sip.store.set_value(sid::use_proxy_number_guessing, "on");
  struct row {
    const char* typed;
    const char* guess;
    int offset;
  };
  const row rows[] = {{"888", "888 Eve", 0}, {"5551", "Ann <5551234>", 5}};
  for (const row& r : rows) {
    EXPECT_EQ(dialing.determine_guess_number(r.typed, true), r.guess) << r.typed;
    EXPECT_EQ(dialing.guess_offset, r.offset) << r.typed;
    EXPECT_EQ(take(), str("LOOKUP ") + r.typed + " 1") << r.typed;
  }
  // Without a proxy the stack is asked for its configuration.
  EXPECT_EQ(dialing.determine_guess_number("55", true), "55");
  EXPECT_EQ(take(), "");
  EXPECT_EQ(published(sip), "PROXY CONFIG");
  EXPECT_TRUE(dialing.guess_timer.armed());
  dialing.guess_timer.stop();
  host.db.set_value(sid::keyboard_lock, "true");
  EXPECT_EQ(dialing.determine_guess_number("5551", true), "5551");
  EXPECT_EQ(take(), "");
}

// Right takes a shown guess into the typed text; left gives it up. The
// back key looks the rest up again unless it was a multi-tap step.
TEST_F(dialing_component, TheCursorKeysTakeOrDropTheGuessAndBackLooksUpAgain) {
  edit.edit_buffer = "555";
  edit.edit_cursor = 3;
  dialing.dial_text = "Ann <5551234>";
  dialing.guess_active = 1;
  dialing.guess_offset = 5;
  EXPECT_TRUE(dialing.number_entry_cursor(true));
  EXPECT_EQ(edit.edit_buffer, "Ann <5551234>");
  EXPECT_EQ(edit.edit_cursor, 9);
  EXPECT_EQ(dialing.guess_active, 0);
  EXPECT_TRUE(dialing.number_entry_cursor(false));
  EXPECT_EQ(edit.edit_cursor, 8);
  take();

  host.db.set_value(sid::guess_start_length, "3");
  for (bool multitap : {false, true}) {
    edit.edit_buffer = "5551";
    edit.edit_cursor = 4;
    dialing.guess_active = 1;
    edit.back_by_multitap = multitap;
    EXPECT_TRUE(dialing.number_entry_back());
    EXPECT_EQ(edit.edit_buffer, "555");
    EXPECT_EQ(dialing.dial_text, "555");
    EXPECT_FALSE(edit.back_by_multitap);
    EXPECT_EQ(edit.edit_cursor, 3);
    EXPECT_EQ(take(), multitap ? "REDRAW" : "LOOKUP 555 0 | REDRAW") << multitap;
  }
}

// A typed character goes in at the cursor; outside the digits mode the
// cursor shows the multi-tap style for a second, then the text is guessed
// again. Overlap dialling sends the longer number at once.
TEST_F(dialing_component, ATypedCharacterGoesInAtTheCursorAndTheMultitapStyleEndsAfterASecond) {
  host.db.set_value(sid::overlap_dialing, "true");
  add_call(line_status::offhook);
  edit.input_mode = text_mode::lower;
  edit.edit_buffer = "12";
  edit.edit_cursor = 1;
  EXPECT_TRUE(dialing.number_entry_dial_char("5"));
  EXPECT_EQ(edit.edit_buffer, "152");
  EXPECT_EQ(edit.edit_cursor, 2);
  EXPECT_EQ(dialing.dial_text, "152");
  EXPECT_EQ(dialing.cursor_style, 1);
  EXPECT_EQ(take(), "REDRAW");
  EXPECT_EQ(invited(), "INVITE 1 <sip:152@pbx.example.com;user=phone>  0");
  EXPECT_EQ(calls.channels.front().remote, "152");
  advance(999);
  EXPECT_EQ(dialing.cursor_style, 1);
  advance(1);
  EXPECT_EQ(dialing.cursor_style, 2);
  // Guessing is off: the text is its own guess.
  EXPECT_EQ(take(), "REDRAW");
  EXPECT_EQ(dialing.dial_text, "152");
}

// "#" after a test-call code starts the test call only when the codes are
// on and a destination is set; otherwise it is typed. Outside the digits
// mode "#" shows the next guess and types nothing.
TEST_F(dialing_component, HashStartsTheTestCallOnlyWithCodesOnAndADestination) {
  struct row {
    const char* typed;
    const char* codes;
    const char* destination;
    text_mode mode;
    const char* made;  // how the requests made begin
    const char* typed_after;
  };
  const row rows[] = {{"#*8378", "true", " 900 ", text_mode::digits, "DIAL 900", "900"},
                      {"*#8378", "true", "900", text_mode::digits, "DIAL 900", "900"},
                      {"#*8378", "false", "900", text_mode::digits, "", "#*8378#"},
                      {"#*8378", "true", "", text_mode::digits, "", "#*8378#"},
                      {"12", "true", "900", text_mode::lower, "REDRAW", "12"}};
  sip_world sip{world.sip};
  sip.store.set_value(sid::use_proxy_number_guessing, "on");
  for (const row& r : rows) {
    host.db.set_value(sid::test_call_codes, r.codes);
    host.db.set_value(sid::test_call_destination, r.destination);
    edit.edit_buffer = r.typed;
    edit.edit_cursor = edit.edit_buffer.length();
    edit.input_mode = r.mode;
    EXPECT_TRUE(dialing.number_entry_dial_char("#"));
    const std::string made = take().c_str();
    EXPECT_EQ(made.rfind(r.made, 0), 0u) << r.typed << " " << r.codes << ": " << made;
    // The next guess without a proxy asks the stack for its configuration.
    EXPECT_EQ(published(sip), str(r.mode == text_mode::lower ? "PROXY CONFIG" : "")) << r.typed;
    EXPECT_EQ(edit.edit_buffer, r.typed_after) << r.typed << " " << r.codes;
    dialing.cursor_style_timer.stop();
    end_placed_calls();
  }
}

// The dial key takes the guess chosen in the list, else the shown text,
// with an address typed in stars as dots; without one nothing is dialled
// and the key is left to its action elsewhere (SPEAKER again ends an entry
// on the loudspeaker).
TEST_F(dialing_component, TheDialKeyTakesTheChosenGuessElseTheShownText) {
  list<str> generic;
  screens.set_keys({.unhandled = [&generic](const str& key) {
    generic.push_back(key);
    return true;
  }});
  for (const char* key : {"ENTER", "SPEAKER", "OFFHOOK", "HEADSET_OFFHOOK"}) {
    EXPECT_TRUE(dialing.key_on_edit_number(key)) << key;
    EXPECT_EQ(take(), "") << key;
  }
  EXPECT_EQ(str::join(generic, " "), "ENTER SPEAKER OFFHOOK HEADSET_OFFHOOK");
  dialing.dial_text = "10*0*0*1";
  EXPECT_TRUE(dialing.key_on_edit_number("SPEAKER"));
  EXPECT_EQ(take(), "DIAL 10.0.0.1 | REDRAW");
  EXPECT_EQ(generic.count(), 4) << "a dialled key has no other action";
  end_placed_calls();
  dialing.guess_names.push_back("Ann");
  host.guess_list.init(list<str>{"Ann"}, list<str>{"5551234"}, true, 0, true, true);
  EXPECT_TRUE(dialing.number_entry_dial("ENTER"));
  EXPECT_EQ(take(), "DIAL 5551234 | REDRAW");
  EXPECT_EQ(dialing.selected_guess, "5551234");
}

// CANCEL first gives up a shown or chosen guess; the next one ends the
// entry, its call and a pending conference, and draws the screen again
// only if the best state is still the dialling screen.
TEST_F(dialing_component, CancelDropsTheGuessFirstThenTheEntry) {
  edit.edit_buffer = "555";
  dialing.dial_text = "Ann <5551234>";
  dialing.guess_active = 1;
  EXPECT_TRUE(dialing.number_entry_cancel());
  EXPECT_EQ(dialing.dial_text, "555");
  EXPECT_EQ(dialing.guess_active, 0);
  EXPECT_EQ(take(), "REDRAW");
  dialing.selected_guess = "777";
  EXPECT_TRUE(dialing.number_entry_cancel());
  EXPECT_EQ(dialing.selected_guess, "");
  EXPECT_EQ(take(), "REDRAW");

  for (bool stays : {false, true}) {
    // The call off hook is on the "button" key 7.
    add_call(line_status::offhook, "", 7);
    edit.edit_buffer = "555";
    dialing.dial_text = "555";
    machine_host.awaiting = stays;
    display.canvas.Clear();
    EXPECT_TRUE(dialing.number_entry_cancel());
    EXPECT_EQ(edit.edit_buffer, "");
    EXPECT_EQ(dialing.dial_text, "");
    EXPECT_EQ(machine.state, stays ? gui_state::edit_number : gui_state::idle) << stays;
    // The machine's change of state asks for the redraw.
    EXPECT_TRUE(calls.channels.empty());
    EXPECT_EQ(take(), "BUTTON EVENT | CONFERENCE | REDRAW") << stays;
    EXPECT_EQ(shows("text260||123||37,8,88,0|2"), stays) << stays;
  }
}

// The dialling screen's picture: the title, the typed number, the hint
// (the mode, the dial hint once, or the guess instead of the cursor) and
// the soft keys a ringing call or a waiting transfer changes.
TEST_F(dialing_component, TheScreenShowsTheHintGuessAndCallKeys) {
  struct row {
    const char* shown;
    bool hint_due;
    const char* caller;
    bool awaiting;
    const char* title;
    const char* drawn;
  };
  const row rows[] = {
      {"555", false, "", false, "", "DRAW text260|555|123||37,8,88,0|2"},
      {"555", true, "", false, "lang_enter_number", "DRAW text260|555|text264 123||37,8,88,0|2"},
      {"Ann <5551234>", false, "", false, "Desk", "DRAW Desk|555|Ann <5551234>||37,8,88,0|0"},
      // 18: the transfer key's soft key.
      {"555", false, "Eve", false, "", "DRAW text260|555|123|Eve|37,8,18,1|2"},
      {"555", false, "Eve", true, "", "DRAW text260|555|123|Eve|37,8,88,0|2"},
  };
  edit.edit_buffer = "555";
  for (const row& r : rows) {
    dialing.dial_text = r.shown;
    dialing.dial_hint_due = r.hint_due;
    ringing(r.caller);
    calls.marks.awaiting_transfer_target = r.awaiting;
    host.db.set_value(sid::enter_number_title, r.title);
    dialing.display_on_edit_number();
    EXPECT_EQ(take(), "") << r.shown << " " << r.caller;
    EXPECT_TRUE(shows(std::string(r.drawn).substr(5))) << r.drawn;
    EXPECT_FALSE(dialing.dial_hint_due);
  }
  // With guesses the screen is the guess list: its title and soft keys.
  dialing.guess_names.push_back("Ann");
  display.canvas.SetPixel(5, 5, true);
  dialing.display_on_edit_number();
  EXPECT_EQ(take(), "");
  EXPECT_FALSE(display.canvas.GetPixel(5, 5));
  const int* row = display.softkey_row;
  EXPECT_EQ(std::vector<int>(row, row + 5), (std::vector<int>{37, 8, 2, 1, 0}));
  EXPECT_EQ(host.guess_list.get_title(), "text787");
}

// A line key during number entry acts by its type: call keys drop the
// unused call off hook first, shared lines and line keys give way to a
// seized line, other keys are only remembered.
TEST_F(dialing_component, ALineKeyActsByItsTypeAndGivesWayToASeizedLine) {
  struct row {
    const char* type;
    bool seized;
    bool on_behalf;
    int appearance;
    bool handled;
    bool drops;  // the call off hook goes first
    const char* made;
    const char* last;  // the last function key remembered
  };
  const row rows[] = {{"blf", false, false, 0, true, true, "FKEY P1", ""},
                      {"blf", false, true, 0, true, false, "FKEY P1", ""},
                      {"speed", true, false, 0, true, false, "FKEY P1", ""},
                      {"mult", true, false, 1, false, false, "", ""},
                      {"mult", true, false, 2, true, true, "FKEY P1", "P1"},
                      {"line", true, false, 0, false, false, "", ""},
                      {"line", false, false, 0, true, false, "FKEY P1", "P1"},
                      {"none", false, false, 0, true, false, "", "P1"}};
  // The stack holds the call off hook; the call is made on behalf of
  // someone as the row says.
  sip_world sip{world.sip};
  for (const row& r : rows) {
    host.key_types[1] = r.type;
    host.seized_key = r.seized ? 1 : -1;
    calls.channels.clear();
    sip.forget();
    const str id(add_call(line_status::offhook)->id, 0);
    sip.outgoing_call(id, sip_world::peer_answer::none);
    world.sip.set_call_on_behalf_of(id.to_int(0), r.on_behalf ? "sip:boss@127.0.0.1" : "");
    host.appearance = r.appearance;
    dialing.last_fkey.clear();
    dialing.dial_text = "555";
    EXPECT_EQ(dialing.edit_number_line_key("P1"), r.handled) << r.type;
    EXPECT_EQ(take(), r.made) << r.type << " " << r.seized;
    EXPECT_EQ(calls.find_channel_by_id(id.to_int(0)).valid(), !r.drops) << r.type << " " << r.seized;
    EXPECT_EQ(dialing.last_fkey, r.last) << r.type;
    EXPECT_EQ(dialing.dial_text.empty(), str(r.last) == "P1" && str(r.type) != "none") << r.type;
  }
  EXPECT_FALSE(dialing.edit_number_line_key("P8"));
}

// OK answers a ringing call unless a transfer waits for its target; then,
// like the transfer key, it dials. Guesses stay for the list's keys only,
// and the cursor keys pick the audio device while nothing is shown.
TEST_F(dialing_component, TheDiallingKeysAnswerDialOrMoveTheGuessList) {
  struct row {
    const char* key;
    bool ringing;
    bool awaiting;
    bool handled;
    const char* made;
    bool guesses_kept;
    int selected_after;  // the guess list's line, from the middle one
  };
  const row rows[] = {{"F_OK", true, false, true, "REDRAW", true, 1},
                      {"F_OK", true, true, false, "DIAL 555 | REDRAW", true, 1},
                      {"TRANSFER", false, true, true, "DIAL 555 | REDRAW", false, 1},
                      {"F_DOWN", false, false, true, "REDRAW", true, 2},
                      {"F_UP", false, false, true, "REDRAW", true, 0},
                      {"F_123", false, false, true, "REDRAW", false, 1},
                      {"CLEAR", false, false, true, "REDRAW", false, 1},
                      {"F_CONFERENCE", false, false, true, "FKEY F_CONFERENCE", false, 1},
                      {"MENU", false, false, false, "", false, 1}};
  for (const row& r : rows) {
    edit.edit_buffer = "555";
    dialing.dial_text = "555";
    dialing.guess_names = list<str>{"Ann"};
    // Lines without a value: the shown text is dialled.
    host.guess_list.init(list<str>{"555", "Ann", "Bob"}, list<str>{"", "", ""}, true, 0, true, true);
    host.guess_list.select(1);
    ringing(r.ringing ? "Eve" : "");
    add_call(line_status::offhook);
    edit.input_mode = text_mode::digits;
    calls.marks.awaiting_transfer_target = r.awaiting;
    const int off_hook = calls.count_channels(line_status::offhook, false);
    EXPECT_EQ(dialing.key_on_edit_number(r.key), r.handled) << r.key;
    EXPECT_EQ(std::string(take().c_str()), r.made) << r.key << " " << r.awaiting;
    // OK answered the ringing call, and the call off hook went; the
    // number dialled is called on the call off hook.
    const bool answered = str(r.key) == "F_OK" && r.ringing && !r.awaiting;
    const bool dialled = str(r.made).starts_with("DIAL");
    EXPECT_EQ(calls.find_channel(line_status::connected).valid(), answered) << r.key;
    EXPECT_EQ(calls.find_channel(line_status::calling).valid(), dialled) << r.key;
    EXPECT_EQ(calls.count_channels(line_status::offhook, false), off_hook - (answered || dialled ? 1 : 0)) << r.key;
    EXPECT_EQ(!dialing.guess_names.empty(), r.guesses_kept) << r.key;
    EXPECT_EQ(host.guess_list.selected_index(), r.selected_after) << r.key;
    // The mode key steps the text entry's mode; CLEAR empties the typed text.
    EXPECT_EQ(edit.input_mode, str(r.key) == "F_123" ? text_mode::lower : text_mode::digits) << r.key;
    EXPECT_EQ(edit.edit_buffer.empty(), str(r.key) == "CLEAR") << r.key;
  }
  dialing.dial_text.clear();
  EXPECT_TRUE(dialing.key_on_edit_number("LEFT"));
  EXPECT_EQ(take(), "AUDIO LEFT");
  host.db.set_value(sid::block_url_dialing, "true");
  EXPECT_TRUE(dialing.key_on_edit_number("F_URLL"));
  EXPECT_EQ(take(), "REDRAW");
}

// The test call goes out without ICE: the identity's user_ice is off only
// while its channel is allocated (and on again after), then it is dialled;
// without a free channel nothing is dialled.
TEST_F(dialing_component, TheTestCallAllocatesItsChannelWithoutIceAndDials) {
  host.db.set_array_value(aid::user_ice, 1, "on", true);
  for (bool free : {true, false}) {
    // One call more than the one left is allowed, or none.
    host.db.set_value(sid::number_simultaneous_calls, free ? "2" : "1");
    // The first call off hook goes first.
    add_call(line_status::offhook);
    add_call(line_status::offhook);
    EXPECT_EQ(dialing.start_test_call("900"), free);
    EXPECT_EQ(calls.channels.count(), 1);
    calls.channels.clear();
    EXPECT_EQ(host.db.get_array_value(aid::user_ice, 1), "on");
    EXPECT_EQ(edit.edit_cursor, 3);
    // The channel allocated is given up for the call off hook, which dials.
    EXPECT_EQ(take(), str(free ? "DIAL 900 | REDRAW" : "")) << free;
  }
}

// The network link: going down shows the message once; coming back after
// that closes it and re-registers or reboots as ethernet_replug says. A
// link that was never down, or detection off, does nothing.
TEST_F(dialing_component, TheLinkComingBackReregistersOrRebootsAsTheSettingSays) {
  struct row {
    const char* replug;
    const char* back;
  };
  const row rows[] = {
      {"reregister", "REGISTER | CLOSE 42"},
      {"reboot", "REBOOT"},
      {"none", "CLOSE 42"},
  };
  // The stack registers identity 1 afresh: "REGISTER" when it sent one.
  sip_world sip{world.sip};
  world.sip.registrations[0].registered = false;
  auto back = [&] {
    const bool registered = !sip.requests("REGISTER").empty();
    sip.sent.clear();
    return std::string(((registered ? str("REGISTER | ") : str()) + take()).c_str());
  };
  for (const row& r : rows) {
    gui_dialing link{host, services, host.guess_list, identities, machine, display, edit, below.audio, calls,
                   call_lists.lists, contact_list};
    dialing_events_registration link_events{link.events, host};
    host.db.set_value(sid::ethernet_replug, r.replug);
    link.on_ethernet_replug(true);
    EXPECT_EQ(take(), "") << r.replug;
    link.on_ethernet_replug(false);
    link.on_ethernet_replug(false);
    EXPECT_EQ(link.ethernet_connected, 0);
    EXPECT_EQ(take(), "MESSAGE text1144 text297") << r.replug;
    link.on_ethernet_replug(true);
    EXPECT_EQ(back(), r.back) << r.replug;
    EXPECT_EQ(link.ethernet_connected, str(r.replug) == "reboot" ? 0 : 1) << r.replug;
  }
  host.db.set_value(sid::retry_after_failed_register, "30,60");
  host.db.set_value(sid::ethernet_replug, "reregister");
  gui_dialing link{host, services, host.guess_list, identities, machine, display, edit, below.audio, calls,
                   call_lists.lists, contact_list};
  dialing_events_registration link_events{link.events, host};
  link.on_ethernet_replug(false);
  take();
  // With a retry range the stack registers after a random pause in it.
  sip.store.set_value(sid::retry_after_failed_register, "30,60");
  link.on_ethernet_replug(true);
  EXPECT_EQ(back(), "CLOSE 42");
  advance(60000);
  EXPECT_EQ(back(), "REGISTER | ");

  host.db.set_value(sid::ethernet_detect, "off");
  gui_dialing off{host, services, host.guess_list, identities, machine, display, edit, below.audio, calls,
                   call_lists.lists, contact_list};
  dialing_events_registration off_events{off.events, host};
  off.on_ethernet_replug(false);
  off.on_ethernet_replug(true);
  EXPECT_EQ(take(), "");
  EXPECT_EQ(off.ethernet_connected, 1);
}

// Giving up the entry on a "button" key's call sends the key's record (its
// number less one, 139 for "dnd", else 0) for the key's identity; other
// keys and a call on no key send nothing.
TEST_F(dialing_component, AnAbandonedButtonCallSendsTheKeysRecord) {
  struct row {
    int key;
    const char* type;
    const char* value;
    int record;  // -1: nothing sent
  };
  const row rows[] = {
      {7, "button", " 5 ", 4}, {7, "button", "DND", 139}, {7, "button", "lamp", 0},
      {7, "line", "5", -1},    {-1, "button", "5", -1},   {8, "button", "5", -1},
  };
  for (const row& r : rows) {
    calls.channels.clear();
    add_call(line_status::offhook, "", r.key);
    host.key_types[7] = r.type;
    host.key_value = r.value;
    host.sent_record = -1;
    dialing.send_abandoned_button_event();
    EXPECT_EQ(host.sent_record, r.record) << r.type << " " << r.value << " " << r.key;
    if (r.record >= 0) {
      EXPECT_EQ(host.sent_identity, 2);
    }
  }
}

// A call attempt: the channel is set up as calling, the call goes to the
// stack with the identity's URI of the speed-dial target, lands in the
// call list and, only with call completion on, is subscribed for it.
TEST_F(dialing_component, ACallAttemptGoesToTheStackAndTheCallList) {
  list<line_status> channels;
  channels.push_back(line_status());
  gui_dialing::channel_iterator call = channels.begin();
  call->id = 9;
  host.db.set_array_value(aid::speed, 3, "555", true);
  for (const char* cc : {"off", "on"}) {
    host.db.set_value(sid::call_completion, cc);
    // The local address picks its identity before the call goes out.
    host.db.set_value(sid::outgoing_identity, "2");
    dialing.call_attempt(call, "3", "sip:alice@pbx.example.com", "");
    EXPECT_EQ(host.db.get_value(sid::outgoing_identity), "1");
    EXPECT_EQ(call->call_state, line_status::calling);
    EXPECT_EQ(call->remote, "555");
    const str placed = "INVITE 9 <sip:555@pbx.example.com;user=phone>  0";
    EXPECT_EQ(std::string((invited() + " | " + take()).c_str()),
              std::string((str(cc) == "on" ? placed + " | CC <sip:555@pbx.example.com;user=phone>" : placed + " | ").c_str()));
    // The dialled list holds the call once, on its local address.
    ASSERT_EQ(call_lists.lists.Size(kCallListDialed), 1);
    EXPECT_EQ(call_lists.lists.GetList(kCallListDialed).front().GetLocal(), "sip:alice@pbx.example.com");
  }
}
