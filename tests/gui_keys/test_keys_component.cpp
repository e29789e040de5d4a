// The keys component on a host of its own, without a GUI: what the lock
// timer does for each lock and call state, the PIN checks' counting and
// waiting across a clock that moves, a PIN provisioned in clear, and the
// LED requests sent once per change.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Common/dns/dns_resolver.h"
#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/log.h"
#include "gui/calls/calls.h"
#include "gui/base/gui_records.h"
#include "gui/keys/keys.h"
#include "gui/minibrowser/browser.h"
#include "tests/fkeys/fake_fkey_host.h"
#include "tests/fkeys/fake_key_host.h"
#include "tests/gui/gui_world.h"
#include "tests/gui/keys_world.h"
#include "platform/platform.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

// The link to lid and the media requests of a GUI world, recorded in the
// host's log: an LPCP request as its body, a key tone as "TONE <digit>".
struct recorded_link : lpcp_link {
  void send(const str& message) override { log->push_back(message.substr(message.find("\r\n\r\n") + 4)); }
  int next_cseq() override { return cseq++; }
  list<str>* log = nullptr;
  int cseq = 1;
};

class recorded_media : public unlinked_media {
 public:
  void DtmfKey(bool on, char digit) override { log->push_back(str(on ? "TONE " : "TONE OFF ") + str(digit, 1)); }
  list<str>* log = nullptr;
};

// A host of one settings store; what the keys ask it to do, and the
// requests they raise, are recorded.
class fake_host : public keys_events, public gui_settings_view {
 public:
  str setting(sid::setting_name id) override { return db.get_value(id); }
  str setting(aid::array_setting_name id, int index) override { return db.get_array_value(id, index); }
  bool setting_bool(int id, int index) override { return db.get_bool(id, index < 0 ? -1 : index); }
  settings* store() override { return &db; }

  void idle_screen_coming() override { log.push_back("IDLE COMING"); }

  void call_muted(bool& m) override { m = muted; }

  void dial_text_set(const str& text) override { dialled = text; }
  void code_entry_for_active_call(bool end) override { log.push_back(end ? "CMC END" : "CMC START"); }
  // A press the keys deliver; with `with_previous_key` also the previous
  // key event as it stands while the press is handled.
  void screen_key(const str& key, bool& handled) override {
    log.push_back(str("KEY ") + key + (with_previous_key ? str(" after ") + keys->previous_key.key : str()));
    handled = true;
  }
  void message_requested(const str& title, const str&, int, int) override { log.push_back(str("MSG ") + title); }

  void button_event_requested(int led, int identity, int) override {
    log.push_back(str("BUTTON ") + str(led, 0) + " " + str(identity, 0));
  }
  // A key's number dials on the identity's server.
  void dial_uri(const str& text, int, str& uri) override {
    uri = text.empty() ? str() : str("sip:") + text + "@pbx.example.com";
  }

  void fkey_action_requested(FkeyDefinition&, int event) override { log.push_back(str("ACTION ") + str(event, 0)); }
  void action_url_posted(const str& url) override { log.push_back(str("POST ") + url); }

  void action_url_event(const str& event, const str& text1, const str&, int) override {
    log.push_back(str("URL ") + event + " " + text1);
  }
  void missed_calls_seen(int) override { log.push_back("MISSED SEEN"); }
  void function_key(const str& key, bool pressed, bool& handled) override {
    log.push_back(str(pressed ? "FKEY " : "FKEY UP ") + key);
    handled = true;
  }
  void web_address_requested() override { log.push_back("WEB ADDRESS"); }
  void conference_mode(int& mode) override { mode = conference; }
  void conference_mode_set(int mode) override { conference = mode; }
  void dnd_toggle_requested(int identity) override { log.push_back(str("DND ") + str(identity, 0)); }
  void dial_requested(int kind, const str& number, const str& tag) override {
    log.push_back(str("DIAL ") + str(kind, 0) + " " + number + " " + tag);
  }

  settings db;
  list<str> log;
  gui_keys* keys = nullptr;
  bool muted = false;
  bool with_previous_key = false;
  str dialled;
  // The key actions and the calls they see.
  fake_key_host actions;
  fake_fkey_host definitions;
  // Key entry: the conference view.
  int conference = 0;
};

// A server's answer to the one A query it was sent: the records of the
// question's name, each with a TTL of 300 s.
struct a_record_server : dns_sender {
  bool send_query(const str& packet, const str&, int) override {
    query = packet;
    return true;
  }
  static str u16(int v) { return str(static_cast<char>(v >> 8), static_cast<char>(v & 0xff)); }
  str answer(const list<str>& addresses) const {
    const str name = query.substr(12, query.length() - 16);  // the question without its type and class
    str a = query.left(2) + u16(0x8180) + u16(1) + u16(addresses.count()) + u16(0) + u16(0) + query.substr(12);
    for (const str& address : addresses) {
      a += name + u16(1) + u16(1) + u16(0) + u16(300) + u16(4);
      for (const str& part : address.tokenize(".")) a += static_cast<char>(part.to_int(0));
    }
    return a;
  }
  str query;
};

// The states the machine enters, in the host's log as "GOTO <state>".
class entered_states : public state_machine_events {
 public:
  explicit entered_states(list<str>& log) : log_(log) {}
  void state_step(gui_state s, const char* method) override {
    if (str(method) != "enter") return;
    log_.push_back(str("GOTO ") + state_name(s));
    entered = true;
  }
  bool entered = false;

 private:
  static str state_name(gui_state s) {
    if (s == gui_state::edit) return "edit";
    if (s == gui_state::confirm) return "confirm";
    if (s == gui_state::connected) return "connected";
    return s == gui_state::idle ? "idle" : s == gui_state::dialog ? "dialog" : "other";
  }
  list<str>& log_;
};

class keys_component : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    char tmpl[] = "/tmp/gui-keys-XXXXXX";
    root_ = mkdtemp(tmpl);
    setenv("PHONE_ROOT", root_.c_str(), 1);
    platform::reload_root();
    ASSERT_EQ(system(("mkdir -p " + root_ + "/qeltconfig").c_str()), 0);
    clock_set_manual(true);
    clock_set_ms(1000000);
    host.db.reset_to_defaults(str());
    host.keys = &keys;
    register_edit_states(screens, edit);
    register_call_answers(screens, calls);
    edit.input_mode = text_mode::lower;
    audio.current_synth_mode = 1;  // the synthesiser plays key tones at once
    calls.key_tones_on = true;
    world.presence.SetCallbacks(nullptr, [this](const str& state) { reported_agent_state = state; });
  }
  void TearDown() override {
    world.presence.SetCallbacks(nullptr, nullptr);
    clock_set_manual(false);
    unsetenv("PHONE_ROOT");
    platform::reload_root();
    (void)!system(("rm -rf " + root_).c_str());
  }
  // The recorded requests joined by " | ", then "DRAW" (a full redraw) or
  // "SHOW" when a redraw was asked of the machine outside a change of
  // state, which draws anyway; emptied, the redraw taken.
  str take() {
    if (machine.next_loop_timer.armed() && !machine_host.entered)
      host.log.push_back(machine.pending_full_redraw ? "DRAW" : "SHOW");
    machine.next_loop_timer.stop();
    machine.pending_full_redraw = false;
    machine_host.entered = false;
    str out = str::join(host.log, " | ");
    host.log.clear();
    return out;
  }
  bool locked() { return host.db.get_bool(sid::keyboard_lock, -1); }
  // The held "*" key's timer of the text-entry mode.
  bool edit_timer_running() {
    return !keys.edit_mode_timer_name.empty() && world.timers.GetTimerState(keys.edit_mode_timer_name) == 0;
  }
  void edit_timer_ran_out() { world.timers.Stop(keys.edit_mode_timer_name); }
  // A call of the calls (a bare record) with the id in `s`, bound to
  // function key `key` (-1: none).
  line_status& add_call(int id, line_status::call_state_e s, int key = -1) {
    gui_calls::channel_iterator c = calls.channels.push_back(line_status());
    c->id = id;
    c->call_state = s;
    c->line_key = key;
    return *c;
  }

  std::string root_;
  fake_host host;
  quiet_call_list_screens call_lists;
  recorded_link link;
  recorded_media media;
  gui_world world;
  gui_services services = recorded_services();
  entered_states machine_host{host.log};
  gui_screen_stack screens;
  gui_state_machine machine{screens};
  state_machine_events_registration machine_subscription{machine.events, machine_host};
  gui_identities identities{host, machine, services};
  timeout ring_timer;
  gui_audio audio{host, services.media, services.lpcp, world.mwi, machine, ring_timer, services.fetches};
  quiet_display_host display_host;
  gui_display display{host, services.lpcp, world.host, machine, display_host};
  SelectionListCtx edit_list;
  gui_edit edit{host, services, identities.identities, machine, edit_list, display};
  gui_calls calls{host, services, identities, audio, display, edit, machine, nullptr};
  gui_keys keys{host,  services, machine,            identities,   audio,           display,
                edit,  calls,    call_lists.screens, host.actions, host.definitions};
  event_subscription<keys_events> heard{keys.events, host};
  str reported_agent_state;  // the agent state last reported to the server

 private:
  gui_services recorded_services() {
    link.log = &host.log;
    media.log = &host.log;
    world.link = &link;
    world.media = &media;
    return world.services(&host.db);
  }
};

// The held "*" key (0 s) and the idle time (30 s) on each lock and call
// state, without a PIN of the minimum length: whether the new PIN's editor
// is asked for (and unlocks after it), whether the idle screen is shown
// and whether the lock is stored.
TEST_F(keys_component, LockTimerLocksOnlyWithoutCallsAndAsksForThePinWhenLocked) {
  host.db.set_value(sid::min_pin_length, "4");
  struct lock_case {
    bool enabled, was_locked, lines_free;
    int secs;
    const char* asked;
    const char* editor;
    int unlocks_after;
    bool locked_after;
  } cases[] = {
      {false, false, true, 0, "", "", 0, false},
      {true, true, true, 0, "CMC START | GOTO edit", "_PIN_ENTER_NEW_", 1, true},
      {true, true, false, 0, "CMC START | GOTO edit", "_PIN_ENTER_NEW_", 1, true},
      {true, false, true, 0, "CMC START | GOTO edit", "_PIN_ENTER_NEW_", 0, true},
      {true, false, true, 30, "IDLE COMING | GOTO idle", "", 0, true},
      {true, false, false, 30, "DRAW", "", 0, false},
      {true, false, false, 0, "DRAW", "", 0, false},
  };
  for (const lock_case& c : cases) {
    host.db.set_bool(sid::enable_keyboard_lock, c.enabled);
    host.db.set_bool(sid::keyboard_lock, c.was_locked);
    machine.state = gui_state::idle;
    edit.edit_name.clear();
    keys.new_pin_entry = 0;
    calls.channels.clear();
    if (!c.lines_free) add_call(3, line_status::connected);
    keys.keyboard_lock_timeout(c.secs);
    const std::string where = std::to_string(c.secs) + " s, locked " + std::to_string(c.was_locked) + ", free " +
                              std::to_string(c.lines_free);
    EXPECT_EQ(take(), c.asked) << where;
    EXPECT_EQ(edit.edit_name, c.editor) << where;
    EXPECT_EQ(keys.new_pin_entry, c.unlocks_after) << where;
    EXPECT_EQ(locked(), c.locked_after) << where;
  }
}

// Without a retry limit the eleventh try waits 30 s, even for the right
// PIN; each further wrong one doubles the wait; the right PIN after the
// wait clears the count, also in its file.
TEST_F(keys_component, WrongPinsWithoutALimitMakeThePhoneWaitLongerEachTime) {
  keys.store_pin("4711");
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(keys.check_pin("0000"));
  EXPECT_EQ(gui_keys::read_count_file("/qeltconfig/pin_tries"), 10);
  EXPECT_FALSE(keys.check_pin("4711"));
  clock_advance_ms(29999);
  EXPECT_FALSE(keys.check_pin("4711"));
  clock_advance_ms(1);
  EXPECT_FALSE(keys.check_pin("0000"));  // the eleventh: 60 s now
  clock_advance_ms(59999);
  EXPECT_FALSE(keys.check_pin("4711"));
  clock_advance_ms(1);
  EXPECT_TRUE(keys.check_pin("4711"));
  EXPECT_EQ(keys.pin_tries, 0);
  EXPECT_EQ(file_size("/qeltconfig/pin_tries"), -1);
  EXPECT_FALSE(keys.keyboard_permanently_locked());
}

// With max_pin_retry the last wrong PIN locks for good and stores the lock.
TEST_F(keys_component, TheLastAllowedWrongPinLocksForGood) {
  host.db.set_value(sid::max_pin_retry, "2");
  keys.store_pin("4711");
  EXPECT_FALSE(keys.check_pin("1111"));
  EXPECT_FALSE(keys.keyboard_permanently_locked());
  EXPECT_FALSE(keys.check_pin("2222"));
  EXPECT_TRUE(keys.keyboard_permanently_locked());
  EXPECT_TRUE(locked());
  EXPECT_FALSE(keys.check_pin("4711"));
  EXPECT_FALSE(keys.check_pin(gui_keys::kPermanentLockMarker));
}

// A PIN provisioned in clear matches once exactly, and is then kept only
// as a hash that still knows its length.
TEST_F(keys_component, APinProvisionedInClearIsKeptAsAHashOnceMatched) {
  host.db.set_value(sid::keyboard_lock_pw, "1234");
  EXPECT_FALSE(keys.pin_matches("1234 "));
  EXPECT_EQ(host.db.get_value(sid::keyboard_lock_pw), "1234");
  EXPECT_TRUE(keys.pin_matches("1234"));
  const str stored = host.db.get_value(sid::keyboard_lock_pw);
  EXPECT_FALSE(stored.contains("1234")) << stored.c_str();
  EXPECT_EQ(keys.stored_pin_length(), 4);
  EXPECT_TRUE(keys.pin_matches("1234"));
  EXPECT_FALSE(keys.pin_matches("4321"));
}

// A remembered LED is sent again only when its state changes, or its
// colour while it is lit; bad values are mended, bad indexes dropped.
TEST_F(keys_component, LedsAreSentOncePerChange) {
  keys.set_led(1, gui_keys::kLedOn, gui_keys::kLedGreen, true);
  EXPECT_EQ(take(), "Led: 1\r\nState: On\r\nColor: green\r\n");
  keys.set_led(1, gui_keys::kLedOn, gui_keys::kLedGreen, true);
  EXPECT_EQ(take(), "");
  keys.set_led(1, gui_keys::kLedOn, gui_keys::kLedRed, true);
  EXPECT_EQ(take(), "Led: 1\r\nState: On\r\nColor: red\r\n");
  keys.set_led(1, 9, gui_keys::kLedRed, true);
  EXPECT_EQ(take(), "Led: 1\r\nState: Off\r\n");
  keys.set_led(1, gui_keys::kLedOff, gui_keys::kLedGreen, true);
  EXPECT_EQ(take(), "");
  // Without remembering, the same request goes out again.
  keys.set_led(1, gui_keys::kLedOff, gui_keys::kLedGreen, false);
  EXPECT_EQ(take(), "Led: 1\r\nState: Off\r\n");
  // The message LED is lid's 13, keys past 12 are one up.
  keys.set_led(0, gui_keys::kLedFastBlink, 7, true);
  keys.set_led(13, gui_keys::kLedSlowBlink, gui_keys::kLedOrange, true);
  EXPECT_EQ(take(),
            "Led: 13\r\nFreq: 500\r\nState: Blink\r\nColor: red\r\n | Led: 14\r\nFreq: 2000\r\nState: Blink\r\nColor: "
            "orange\r\n");
  host.db.set_bool(sid::blink_very_fast, true);
  keys.set_led(2, gui_keys::kLedFastBlink, gui_keys::kLedGreen, true);
  EXPECT_EQ(take(), "Led: 2\r\nFreq: 125\r\nState: Blink\r\nColor: green\r\n");
  keys.set_led(gui_keys::kLeds, gui_keys::kLedOn, gui_keys::kLedGreen, true);
  keys.set_led(-1, gui_keys::kLedOn, gui_keys::kLedGreen, true);
  EXPECT_EQ(take(), "");
  EXPECT_EQ(keys.led_states[1], gui_keys::kLedOff);
  EXPECT_EQ(keys.led_states[2], gui_keys::kLedFastBlink);
}

// A state word's LED: the first word list holding it gives the state, red
// when no colour list does.
TEST_F(keys_component, StateWordsLightByTheWordLists) {
  host.db.set_value(sid::led_on, "busy ringing");
  host.db.set_value(sid::led_blink_slow, "away");
  host.db.set_value(sid::led_green, "away");
  int state = -1, colour = -1;
  keys.state_text_led("busy", state, colour);
  EXPECT_EQ(state, gui_keys::kLedOn);
  EXPECT_EQ(colour, gui_keys::kLedRed);
  keys.state_text_led("away", state, colour);
  EXPECT_EQ(state, gui_keys::kLedSlowBlink);
  EXPECT_EQ(colour, gui_keys::kLedGreen);
  keys.state_text_led("bus", state, colour);
  EXPECT_EQ(state, gui_keys::kLedOff);
}

// A key's value loses its quotes; a key of the active identity follows the
// current one; a shared line needs the setting and a server type that
// shares lines.
TEST_F(keys_component, KeyValuesIdentitiesAndSharedLinesComeFromTheSettings) {
  host.db.set_array_value(aid::fkey, 3, "blf \"sip:120@pbx\"");
  host.db.set_array_value(aid::fkey, 4, "speed 130");
  EXPECT_EQ(keys.fkey_value(3), "sip:120@pbx");
  EXPECT_EQ(keys.fkey_value(4), "130");
  host.db.set_value(sid::outgoing_identity, "3");
  host.db.set_array_value(aid::fkey_context, 3, "active");
  host.db.set_array_value(aid::fkey_context, 4, "2");
  EXPECT_EQ(keys.fkey_identity_text(3), "3");
  EXPECT_EQ(keys.fkey_identity_text(4), "2");
  EXPECT_EQ(keys.fkey_identity_text(-1), "3");
  struct {
    int identity;
    bool shared;
    const char* server;
    bool result;
  } lines[] = {{2, true, "broadsoft", true}, {2, true, "metaswitch", true}, {2, true, "asterisk", false},
               {2, false, "broadsoft", false}, {13, true, "broadsoft", false}, {0, true, "broadsoft", false}};
  for (const auto& c : lines) {
    if (c.identity >= 1 && c.identity <= 12) {
      host.db.set_array_value(aid::user_shared_line, c.identity, c.shared ? "on" : "off");
      host.db.set_array_value(aid::user_server_type, c.identity, c.server);
    }
    EXPECT_EQ(keys.is_shared_line(c.identity), c.result) << c.identity << " " << c.server;
  }
  // A group without records gives the record of no key, and no store.
  str type = "x", state = "y";
  list<str> variables{"v"}, arrays{"a"};
  EXPECT_FALSE(keys.fkey_store(0, 1, type, state, variables, arrays));
  EXPECT_EQ(keys.get_fkey(0, 7), keys.invalid_fkey());
  EXPECT_TRUE(type.empty() && state.empty() && variables.empty() && arrays.empty());
}

// Line activity opens the monitored-calls list only from a screen the
// setting allows, once per change; when the activity ends the list it
// opened gives way to the best screen, one it did not open only blinks the
// display light.
TEST_F(keys_component, LineActivityOpensTheDialogListOnlyFromAllowedScreens) {
  host.db.set_bool(sid::goto_monitor_state_on_line_activity, true);
  host.db.set_value(sid::pui_states_allowing_state_switch_on_activity, "Idle");
  keys.key_dialog_states[5].state = monitor_state::ringing;
  keys.set_leds(1);
  EXPECT_EQ(take(), "GOTO dialog");
  keys.set_leds(1);
  EXPECT_EQ(take(), "");
  keys.key_dialog_states[5].state = monitor_state::idle;
  keys.set_leds(1);
  EXPECT_EQ(take(), "GOTO idle");
  // A dialog starts and ends while `screen` is shown.
  auto activity_on = [&](gui_state screen) {
    machine.state = screen;
    for (monitor_state monitored : {monitor_state::talking, monitor_state::idle}) {
      keys.key_dialog_states[5].state = monitored;
      keys.set_leds(1);
    }
    return take();
  };
  // From a screen not in the list: no switch, and nothing to undo after.
  display.display_light = gui_display::constant_off;
  EXPECT_EQ(activity_on(gui_state::connected), "");
  EXPECT_EQ(display.display_light, gui_display::constant_off);
  // The user opened the list: the change only touches the light.
  EXPECT_EQ(activity_on(gui_state::dialog), "");
  EXPECT_EQ(display.display_light, gui_display::temporarily_on);
  // Without the setting the activity asks for nothing.
  machine.state = gui_state::idle;
  host.db.set_bool(sid::goto_monitor_state_on_line_activity, false);
  keys.key_dialog_states[5].state = monitor_state::ringing;
  keys.set_leds(1);
  EXPECT_EQ(take(), "");
}

// A line key skips an ended call, a shared appearance does not; a call of
// its own goes before the monitored dialog.
TEST_F(keys_component, KeyLedsFollowTheKeysOwnCallBeforeTheMonitoredDialog) {
  struct {
    int call_state, monitored;
    int line, mult;
  } cases[] = {
      {-1, 0, gui_keys::kLedOff, gui_keys::kLedOff},
      {line_status::connected, 0, gui_keys::kLedOn, gui_keys::kLedOn},
      {line_status::holding, 2, gui_keys::kLedOn, gui_keys::kLedSlowBlink},
      {line_status::ringing, 0, gui_keys::kLedFastBlink, gui_keys::kLedFastBlink},
      {line_status::closed, 3, gui_keys::kLedOff, gui_keys::kLedSlowBlink},
      {-1, 1, gui_keys::kLedSlowBlink, gui_keys::kLedFastBlink},
  };
  for (const auto& c : cases) {
    calls.channels.clear();
    if (c.call_state >= 0) add_call(2, static_cast<line_status::call_state_e>(c.call_state), 7);
    keys.key_dialog_states[7].state = static_cast<monitor_state>(c.monitored);
    int colour = -1;
    bool ringing = false;
    EXPECT_EQ(keys.line_key_led(7, colour, ringing), c.line) << c.call_state << " " << c.monitored;
    EXPECT_EQ(colour, gui_keys::kLedGreen);
    EXPECT_EQ(keys.mult_key_led(7, colour, ringing), c.mult) << c.call_state << " " << c.monitored;
  }
}

// Key-event keys light by the feature they stand for; the mute key shows
// DND while there is no call.
TEST_F(keys_component, KeyEventKeysLightByTheirFeature) {
  struct {
    const char* value;
    int call_state;  // -1: no call
    bool recorded, dnd, muted;
    bool lit;
    int colour;
  } cases[] = {
      {"F_MUTE", -1, false, true, false, true, gui_keys::kLedGreen},
      {"F_MUTE", line_status::connected, false, true, false, false, gui_keys::kLedGreen},
      {"F_MUTE", line_status::connected, false, false, true, true, gui_keys::kLedGreen},
      {"F_DND", -1, false, true, false, true, gui_keys::kLedRed},
      {"F_HOLD", line_status::holding, false, false, false, true, gui_keys::kLedGreen},
      {"F_HOLD", line_status::connected, false, false, false, false, gui_keys::kLedGreen},
      {"F_REC", line_status::connected, true, false, false, true, gui_keys::kLedGreen},
      {"F_REC", line_status::connected, false, false, false, false, gui_keys::kLedGreen},
      {"F_SOMETHING", line_status::connected, true, true, true, false, gui_keys::kLedGreen},
  };
  identities.identities[0].registration_state = reg_state::registered;  // DND needs a registered identity
  for (const auto& c : cases) {
    host.db.set_array_value(aid::fkey, 2, str("keyevent ") + c.value);
    calls.channels.clear();
    if (c.call_state >= 0)
      add_call(2, static_cast<line_status::call_state_e>(c.call_state), 9).recording = c.recorded ? 1 : 0;
    host.db.set_array_value(aid::dnd_mode, 1, c.dnd ? "on" : "off");
    host.muted = c.muted;
    int colour = gui_keys::kLedGreen;
    EXPECT_EQ(keys.keyevent_key_lit(2, colour), c.lit) << c.value << " " << c.call_state;
    EXPECT_EQ(colour, c.colour) << c.value;
  }
}

// Changing the PIN: the old one first, a new one of the minimum length,
// the same one again (a different one starts the new PIN over); a PIN
// changed while the keypad waited for it also unlocks.
TEST_F(keys_component, ThePinChangesOnlyAfterTheOldOneAndTheNewOneTwice) {
  host.db.set_value(sid::min_pin_length, "4");
  keys.store_pin("4711");
  host.db.set_bool(sid::keyboard_lock, true);
  keys.new_pin_entry = 1;
  edit.edit_name = "_PIN_ENTER_OLD_";
  struct {
    const char* typed;
    bool done;
    const char* mode_after;
  } steps[] = {
      {"1111", false, "_PIN_ENTER_OLD_"},   {"4711", false, "_PIN_ENTER_NEW_"}, {"123", false, "_PIN_ENTER_NEW_"},
      {"2580", false, "_PIN_REENTER_NEW_"}, {"2581", false, "_PIN_ENTER_NEW_"}, {"2580", false, "_PIN_REENTER_NEW_"},
      {"2580", true, "_PIN_REENTER_NEW_"},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(keys.pin_entered(step.typed), step.done) << step.typed;
    EXPECT_EQ(edit.edit_name, step.mode_after) << step.typed;
    EXPECT_TRUE(keys.pin_matches("4711") || edit.edit_name == "_PIN_REENTER_NEW_") << step.typed;
  }
  EXPECT_EQ(take(), "GOTO idle");
  EXPECT_TRUE(keys.pin_matches("2580"));
  EXPECT_FALSE(locked());
  EXPECT_EQ(keys.new_pin_entry, 0);
}

// A permanent lock takes only the SIP password of the active line, which
// asks for a new PIN that unlocks; a wrong PIN that locks for good ends
// the entry.
TEST_F(keys_component, APermanentLockIsResetOnlyByTheSipPassword) {
  host.db.set_value(sid::max_pin_retry, "1");
  keys.store_pin("4711");
  edit.edit_name = "_PIN_UNLOCK_";
  EXPECT_TRUE(keys.pin_entered("0000"));
  EXPECT_EQ(take(), "GOTO idle | MSG ");
  EXPECT_TRUE(keys.keyboard_permanently_locked());
  host.db.set_value(sid::active_line, "2");
  host.db.set_array_value(aid::user_pass, 2, "Secret");
  edit.edit_name = "_PIN_RESET_";
  for (const char* wrong : {"", "secret", "4711"}) EXPECT_FALSE(keys.pin_entered(wrong)) << wrong;
  EXPECT_EQ(take(), "");
  EXPECT_TRUE(keys.pin_entered("Secret"));
  EXPECT_EQ(take(), "CMC START | GOTO edit");
  EXPECT_EQ(edit.edit_name, "_PIN_ENTER_NEW_");
  EXPECT_EQ(keys.new_pin_entry, 1);
  EXPECT_FALSE(keys.keyboard_permanently_locked());
  EXPECT_EQ(keys.stored_pin_length(), 0);
}

// The PIN editor keeps the mode, title and return screen the lock gave
// it across the Edit screen's own start, tells a call of the code entry,
// and on closing goes to the calls' screen with the lock's message (and
// the ONHOOK it was asked to press).
TEST_F(keys_component, ThePinEditorOpensInTheLocksModeAndClosesToTheBestScreen) {
  keys.store_pin("4711");
  host.db.set_bool(sid::keyboard_lock, true);
  keys.pin_return_state = gui_state::dialog;
  keys.start_pin_entry();
  EXPECT_EQ(take(), "CMC START | GOTO edit");
  EXPECT_EQ(edit.edit_name, "_PIN_UNLOCK_");
  EXPECT_EQ(edit.edit_title, get_text(719));
  EXPECT_EQ(edit.edit_return_state, gui_state::dialog);
  EXPECT_TRUE(calls.pin_entry_active);
  EXPECT_EQ(keys.pin_editor_open, 1);

  edit.edit_buffer = "47";
  keys.end_pin_entry(true);
  EXPECT_TRUE(take().starts_with("CMC END | GOTO idle | KEY ONHOOK | MSG "));
  EXPECT_TRUE(edit.edit_buffer.empty());
  EXPECT_FALSE(calls.pin_entry_active);
  EXPECT_EQ(keys.pin_editor_open, 0);

  // Closed away from the Edit screen, without the lock: no code-entry end,
  // no message; a permanent lock asks for the SIP password instead.
  host.db.set_bool(sid::keyboard_lock, false);
  machine.state = gui_state::idle;
  keys.end_pin_entry(false);
  EXPECT_EQ(take(), "GOTO idle");
  keys.lock_permanently();
  edit.edit_return_state = gui_state::idle;
  keys.start_pin_entry();
  EXPECT_EQ(edit.edit_name, "_PIN_RESET_");
  EXPECT_EQ(edit.edit_return_state, gui_state::idle);
}

// What unlocking asks for by the stored PIN: a new one when it is shorter
// than the minimum (the old one first when there is one), none at all when
// no PIN is stored.
TEST_F(keys_component, UnlockingAsksForTheOldNewOrNoPin) {
  struct {
    const char* stored;
    bool unlock;
    const char* mode;
    bool locked_after;
    int new_pin_unlocks;
  } cases[] = {
      {"", true, "", false, 0},
      {"4711", true, "_PIN_UNLOCK_", true, 0},
      {"4711", false, "", true, 0},
      {"47", true, "_PIN_ENTER_OLD_", true, 1},
      {"47", false, "_PIN_ENTER_OLD_", true, 0},
  };
  for (const auto& c : cases) {
    host.db.set_value(sid::min_pin_length, c.stored[0] == 0 ? "0" : "4");
    keys.store_pin(c.stored);
    host.db.set_bool(sid::keyboard_lock, true);
    edit.edit_name.clear();
    keys.new_pin_entry = 0;
    keys.update_keyboard_lock(c.unlock);
    EXPECT_EQ(edit.edit_name, c.mode) << c.stored << " " << c.unlock;
    EXPECT_EQ(locked(), c.locked_after) << c.stored << " " << c.unlock;
    EXPECT_EQ(keys.new_pin_entry, c.new_pin_unlocks) << c.stored << " " << c.unlock;
  }
  // Without any PIN and a minimum, the new one is asked with its length.
  host.db.set_value(sid::min_pin_length, "4");
  keys.store_pin("");
  keys.update_keyboard_lock(true);
  EXPECT_EQ(edit.edit_name, "_PIN_ENTER_NEW_");
  EXPECT_TRUE(edit.edit_title.find('4') >= 0);
}

// On the locked keypad the typed digits go on while they begin an
// emergency number (the setting's extra ones too) and the whole number is
// dialled; any other key drops the entry (and the number entry's call),
// and CANCEL ends the calls only after an emergency number was dialled.
TEST_F(keys_component, TheLockedKeypadDialsOnlyEmergencyNumbers) {
  world.emergency.set_numbers("112");
  host.db.set_value(sid::keyboard_lock_emergency, "911 110");
  struct {
    const char* typed;
    const char* key;
    bool kept;
    const char* requests;
    int calls_left;  // of a talking call and a number entry's
  } steps[] = {
      {"", "1", true, "", 2},
      {"1", "1", true, "", 2},
      {"11", "2", true, "DIAL 3 112 ", 2},
      {"", "CANCEL", false, "GOTO idle", 0},
      {"9", "1", true, "", 2},
      {"91", "1", true, "DIAL 3 911 ", 2},
      {"5", "5", false, "", 2},
      {"", "CANCEL", false, "GOTO connected", 1},
  };
  for (const auto& step : steps) {
    calls.channels.clear();
    add_call(2, line_status::connected);
    add_call(3, line_status::offhook);
    edit.edit_buffer = step.typed;
    EXPECT_EQ(keys.locked_emergency_dial(step.key), step.kept) << step.typed << "+" << step.key;
    EXPECT_EQ(take(), step.requests) << step.typed << "+" << step.key;
    EXPECT_EQ(calls.channels.count(), step.calls_left) << step.typed << "+" << step.key;
  }
  EXPECT_EQ(calls.channels.begin()->id, 2) << "the talking call stays";
  EXPECT_TRUE(host.dialled.empty());
  world.emergency.set_numbers("");
  host.db.set_value(sid::keyboard_lock_emergency, "");
  EXPECT_FALSE(keys.locked_emergency_dial("1"));
  EXPECT_EQ(take(), "");
}

// The keypad's filter: a second press while a key is down (for up to
// 2 s), a release of a key that is not down, and a second navigation key
// within navikey_event_time_limit are dropped.
TEST_F(keys_component, TheKeypadFilterDropsBouncesStrayReleasesAndCrossedNavigationKeys) {
  host.db.set_value(sid::navikey_event_time_limit, "300");
  struct {
    int after_ms;
    const char* key;
    bool pressed;
    bool dropped;
  } events[] = {
      {0, "5", true, false},     {100, "5", true, true},    {0, "6", true, true},
      {0, "6", false, true},     {0, "5", false, false},    {0, "5", false, true},
      {0, "UP", true, false},    {50, "UP", false, false},  {100, "DOWN", true, true},
      {0, "UP", true, false},    {1900, "UP", true, true},  {200, "DOWN", true, false},
      {0, "DOWN", false, false}, {0, "LEFT", true, true},
  };
  for (const auto& e : events) {
    clock_set_ms(clock_now_ms() + e.after_ms);
    EXPECT_EQ(keys.key_filtered_by_keypad(e.key, e.pressed), e.dropped)
        << e.key << (e.pressed ? " down" : " up") << " +" << e.after_ms;
  }
}

// The "*" key on the idle screen: its press arms the 3 s lock timer and
// is not passed on; its release within the mode hold acts as the press.
// On a locked keypad the release of that press is swallowed too.
TEST_F(keys_component, HeldStarArmsTheLockTimerAndActsAtItsRelease) {
  world.host.audio = true;  // the calls' audio state is refreshed for real
  bool as_press = true;
  EXPECT_EQ(keys.held_star_key(true, false, 0, as_press), 1);
  EXPECT_TRUE(keys.keyboard_lock_timer.armed());
  EXPECT_EQ(keys.keyboard_lock_timer.delay(), 3000);
  EXPECT_FALSE(calls.key_tones_on) << "the calls' audio refreshed: no call hears key tones";
  EXPECT_EQ(take(), "");
  as_press = false;
  EXPECT_EQ(keys.held_star_key(false, false, 0, as_press), 0);
  EXPECT_TRUE(as_press);
  EXPECT_FALSE(edit_timer_running());

  // Another screen: the press goes on, only the mode timer runs.
  keys.keyboard_lock_timer.stop();
  machine.state = gui_state::menu;
  as_press = true;
  EXPECT_EQ(keys.held_star_key(true, false, 0, as_press), 0);
  EXPECT_TRUE(edit_timer_running());
  EXPECT_FALSE(keys.keyboard_lock_timer.armed());

  edit_timer_ran_out();
  EXPECT_EQ(keys.held_star_key(true, true, 0, as_press), 1);
  as_press = false;
  edit_timer_ran_out();
  EXPECT_EQ(keys.held_star_key(false, true, 0, as_press), 1);
  EXPECT_FALSE(as_press);
  EXPECT_FALSE(keys.star_locked_press);
  keys.keyboard_lock_timer.stop();
}

// A key event becomes the last one; the one before it stays the previous
// while the event is handled (multi-tap compares the two), and a release
// keeps the time its key went down.
TEST_F(keys_component, KeyEventsAreKeptAsTheLastAndThePreviousKey) {
  host.with_previous_key = true;
  EXPECT_TRUE(keys.on_key("7", true, false));
  clock_set_ms(clock_now_ms() + 40);
  EXPECT_FALSE(keys.on_key("7", false, false));  // a digit acts at its press
  EXPECT_EQ(keys.previous_key.key, "7");
  clock_set_ms(clock_now_ms() + 60);
  EXPECT_TRUE(keys.on_key("8", true, false));
  EXPECT_EQ(take(), "TONE 7 | KEY 7 after  | TONE OFF 7 | TONE 8 | KEY 8 after 7");
  EXPECT_EQ(keys.previous_key.key, "8");
  clock_set_ms(clock_now_ms() + 30);
  EXPECT_FALSE(keys.on_key("8", false, false));
  EXPECT_EQ(keys.last_key.event.ms_since(keys.last_key.pressed), 30);
  EXPECT_EQ(keys.previous_key.event.ms_since(keys.last_key.event), 0);
}

// The agent keys step the agent state (0 logged on, 1 logged off,
// 2 ready, 3 not ready, 4 working after call) and report it; the toggles
// do nothing while logged off. A call_agent function key needs feature-key
// synchronisation on the identity.
TEST_F(keys_component, AgentKeysStepTheAgentStateAndReportIt) {
  struct {
    int current;
    const char* name;
    int next;  // -1: no change
  } cases[] = {
      {1, "F_CALL_AGENT_LOGGEDIN", 0},
      {2, "F_CALL_AGENT_LOGGEDIN", 1},
      {1, "F_CALL_AGENT_READY", -1},
      {0, "F_CALL_AGENT_READY", 2},
      {2, "F_CALL_AGENT_READY", 3},
      {1, "F_CALL_AGENT_WORKINGAFTERCALL", -1},
      {4, "F_CALL_AGENT_WORKINGAFTERCALL", 2},
      {3, "F_CALL_AGENT_WORKINGAFTERCALL", 4},
      {2, "F_CALL_AGENT_HACK_SEND_LOG_OFF", 1},
      {1, "F_CALL_AGENT_HACK_SEND_WORKING_AFTER_CALL", 4},
      {2, "F_CALL_AGENT_SOMETHING", -1},
  };
  for (const auto& c : cases) {
    world.presence.SetAgentState(c.current, false);
    reported_agent_state.clear();
    EXPECT_EQ(keys.handle_agent_key(c.name), c.next >= 0) << c.current << " " << c.name;
    EXPECT_EQ(world.presence.GetAgentState(), c.next >= 0 ? c.next : c.current) << c.current << " " << c.name;
    EXPECT_EQ(reported_agent_state, c.next >= 0 ? AgentState::ToString(c.next) : str()) << c.current << " " << c.name;
  }

  host.db.set_array_value(aid::fkey, 2, "call_agent F_CALL_AGENT_LOGGEDIN");
  world.presence.SetAgentState(1, false);
  host.db.set_array_bool(aid::dfks, 1, false);
  EXPECT_FALSE(keys.handle_fkey_call_agent("P3"));
  EXPECT_EQ(world.presence.GetAgentState(), 1);
  host.db.set_array_bool(aid::dfks, 1, true);
  EXPECT_TRUE(keys.handle_fkey_call_agent("P3"));
  EXPECT_EQ(world.presence.GetAgentState(), 0);
}

// A park key refuses further presses for fkey_delay_timeout seconds, at
// most two weeks; a new press starts the delay again; its end lets them in.
TEST_F(keys_component, TheParkKeyDelayIsCappedAndEndsTheRefusal) {
  struct {
    const char* secs;
    int delay_ms;
  } cases[] = {{"5", 5000}, {"1209600", 1209600000}, {"99999999", 1209600000}, {"0", 0}};
  for (const auto& c : cases) {
    host.db.set_value(sid::fkey_delay_timeout, c.secs);
    keys.start_ignoring_park_key();
    EXPECT_EQ(keys.ignore_park_key, 1) << c.secs;
    EXPECT_EQ(keys.ignore_park_key_timer.delay(), c.delay_ms) << c.secs;
    gui_keys::park_key_ignore_timeout(&keys, nullptr);
    EXPECT_EQ(keys.ignore_park_key, 0) << c.secs;
  }
  keys.ignore_park_key_timer.stop();
}

}  // namespace

// A server's key_mapping document: pictures and map texts go to the slots it
// names, for its own call only; an empty document takes them off again.
TEST_F(keys_component, KeyMappingShowsTheCallsPicturesOnlyForAKnownCall) {
  const str f2 = "<key_mapping><key name=\"F2\" type=\"image\" encoding=\"base64\" map=\"transfer\">YWJj</key>"
                 "</key_mapping>";
  keys.if_key_mapping("8", f2);
  keys.if_key_mapping("7", "<other/>");
  EXPECT_EQ(display.softkey_images_on, 0);
  EXPECT_EQ(take(), str());

  line_status& call = add_call(7, line_status::connected);
  keys.context_key_texts[0] = "park";  // another call's
  keys.if_key_mapping("7", f2);
  EXPECT_EQ(display.softkey_images_on, 1);
  EXPECT_EQ(display.context_key_ids[0], 10);
  EXPECT_EQ(display.context_key_ids[1], 61);
  EXPECT_EQ(call.context_key_images[1], str("abc"));  // the picture the display loads
  EXPECT_EQ(keys.context_key_texts[0], str());
  EXPECT_EQ(keys.context_key_texts[1], str("transfer"));
  EXPECT_EQ(take(), str("GOTO connected"));

  keys.if_key_mapping("7", "<key_mapping/>");
  EXPECT_EQ(display.softkey_images_on, 0);
  EXPECT_EQ(call.context_keys_active, 0);
  EXPECT_EQ(display.context_key_ids[1], 10);
  EXPECT_EQ(take(), str("SHOW"));
}

// ONHOOK that no screen took: number entry alone ends whatever the device,
// any other call goes to the key actions' own rules.
TEST_F(keys_component, UnhandledOnhookEndsALoneNumberEntry) {
  struct {
    const char* name;
    int calls;
    int state;
    std::string log;
  } cases[] = {
      {"lone number entry ends", 1, line_status::offhook, "tidy; best forced"},
      {"entry beside another call", 2, line_status::offhook, ""},
      {"a lone connected call", 1, line_status::connected, ""},
  };
  for (const auto& c : cases) {
    host.actions = fake_key_host();
    host.actions.add(1, c.state == line_status::offhook ? CallState::offhook : CallState::connected);
    calls.channels.clear();
    add_call(1, static_cast<line_status::call_state_e>(c.state), 0);
    if (c.calls == 2) add_call(2, line_status::connected);
    EXPECT_TRUE(keys.unhandled_key("ONHOOK")) << c.name;
    EXPECT_EQ(joined(host.actions.log), c.log) << c.name;
  }
}

// A "dest" key serves a call from its number at its own host or at the
// address the DNS cache holds for that host; another number, another
// address or a key already bound gives no key (and no line key is free).
TEST_F(keys_component, DestKeysServeTheirNumberAtTheCachedAddressOfTheirHost) {
  host.db.set_array_all(aid::fkey, "none");
  host.db.set_array_value(aid::fkey, 3, "dest 200");
  a_record_server server;
  world.dns.set_servers({"127.0.0.1:5300"});
  world.dns.set_sender(&server);
  world.dns.request_dns("test", "pbx.example.com", kDnsA, [](void*, void*) {}, nullptr, nullptr);
  world.dns.on_response(server.answer({"192.0.2.5", "192.0.2.9"}), "127.0.0.1", 5300);
  world.dns.set_sender(nullptr);
  struct {
    const char* remote;
    int bound;
    int key;
  } cases[] = {
      {"sip:200@pbx.example.com", -1, 3},
      {"\"Bob\" <sip:200@192.0.2.5>;tag=1", -1, 3},
      {"sip:200@192.0.2.9", -1, -1},
      {"sip:201@pbx.example.com", -1, -1},
      {"sip:200@pbx.example.com", 3, -1},
  };
  for (const auto& c : cases) {
    calls.channels.clear();
    if (c.bound >= 0) add_call(2, line_status::connected, c.bound);
    EXPECT_EQ(keys.find_line_key(c.remote, str()), c.key) << c.remote << " bound " << c.bound;
  }
}

// Without an address a new call takes the identity's first free key: a
// server button that seizes the line (its event sent), a shared-line key
// not held elsewhere, a line key only off a shared line.
TEST_F(keys_component, WithoutAddressesTheFirstFreeKeyOfTheIdentitySeizesTheLine) {
  host.db.set_array_all(aid::fkey, "none");
  host.db.set_array_all(aid::fkey_context, "1");
  host.db.set_array_value(aid::fkey, 1, "button 5");
  host.db.set_array_value(aid::fkey, 2, "mult");
  host.db.set_array_value(aid::fkey, 5, "mult");
  host.db.set_array_value(aid::fkey, 6, "line");
  keys.fkey_remote_states[4].action = "message";
  EXPECT_EQ(keys.find_line_key(str(), str()), 2);
  host.db.set_array_value(aid::user_shared_line, 1, "on");
  host.db.set_array_value(aid::user_server_type, 1, "broadsoft");
  keys.key_dialog_states[2].state = monitor_state::held;
  EXPECT_EQ(keys.find_line_key(str(), str()), 5);
  EXPECT_EQ(take(), "");
  keys.key_dialog_states[5].state = monitor_state::talking;
  EXPECT_EQ(keys.find_line_key(str(), str()), -1) << "a line key does not serve a shared line";
  keys.fkey_remote_states[4].action = "seize";
  EXPECT_EQ(keys.find_line_key(str(), str()), 1);
  EXPECT_EQ(take(), "BUTTON 4 0");
  EXPECT_EQ(keys.free_line_key(), 1);
}

// A calling channel's progress report takes a call ringing back to calling
// and draws the screen; without the event flag it also shows the far end.
// A report for an unknown call changes nothing.
TEST_F(keys_component, CallProgressTakesRingbackToCallingAndShowsTheFarEnd) {
  struct {
    const char* id;
    line_status::call_state_e before;
    bool event;
    line_status::call_state_e after;
    const char* log;
  } cases[] = {
      {"7", line_status::ringback, true, line_status::calling, "SHOW"},
      {"7", line_status::ringback, false, line_status::calling, "MSG Bob | SHOW"},
      {"7", line_status::connected, true, line_status::connected, "SHOW"},
      {"8", line_status::ringback, false, line_status::ringback, ""},
  };
  for (const auto& c : cases) {
    calls.channels.clear();
    line_status& call = add_call(7, c.before);
    call.remote = "Bob";
    keys.InterfaceCallProgress(c.id, c.event);
    EXPECT_EQ(call.call_state, c.after) << c.id << " " << c.before << " " << c.event;
    EXPECT_EQ(take(), c.log) << c.id << " " << c.before << " " << c.event;
  }
}

// Presence lands on the presence key of the entity: the one with the same
// address, else one whose user part matches; keys of another type and an
// empty entity are left alone.
TEST_F(keys_component, PresenceLandsOnTheKeyOfTheEntity) {
  host.db.set_array_all(aid::fkey, "none");
  host.db.set_array_value(aid::fkey, 2, "blf sip:120@pbx");
  host.db.set_array_value(aid::fkey, 4, "presence sip:120@other");
  host.db.set_array_value(aid::fkey, 6, "presence sip:121@pbx");
  keys.if_presence("open", "sip:121@pbx", "rp:away", "");
  EXPECT_EQ(keys.fkeys[6].GetState(), "AVAILABLE");
  EXPECT_EQ(keys.fkeys[4].GetState(), "");
  keys.if_presence("ringing", "sip:120@elsewhere", "", "");
  EXPECT_EQ(keys.fkeys[4].GetState(), "RINGING");
  EXPECT_EQ(keys.fkeys[2].GetState(), "");
  keys.if_presence("unavailable", "", "", "");
  EXPECT_EQ(keys.fkeys[6].GetState(), "AVAILABLE");
  EXPECT_EQ(keys.if_bossadmin_key(0, "sip:120@pbx"), -1) << "no boss/admin key";
}

// Held keys act when their timers run out: CANCEL after 2 s aborts, DND
// (a keyevent F_DND key) after 2 s toggles DND on the current identity,
// "#" after 0.5 s in numeric mode becomes a full stop, and ONHOOK reaches
// the screens only after its 150 ms debounce. A short CANCEL acts at its
// release.
TEST_F(keys_component, HeldKeysActWhenTheirTimersRunOut) {
  host.db.set_array_all(aid::fkey, "none");
  host.db.set_value(sid::dkey_dnd, "keyevent F_DND");
  edit.input_mode = text_mode::digits;
  struct {
    const char* key;
    timeout& timer;
    int delay_ms;
    void (*fire)(void*, void*);
    const char* pressed;  // what the press did
    bool lit;             // whether the press lit the display
    const char* fired;    // what the timer did
  } cases[] = {
      {"CANCEL", keys.cancel_hold_timer, 2000, gui_keys::abort_key_timeout, "", false, "KEY F_ABORT"},
      {"DND", keys.dnd_hold_timer, 2000, gui_keys::dnd_key_timeout, "", false, "DND 1"},
      {"#", keys.hash_hold_timer, 500, gui_keys::hash_key_timeout, "TONE # | KEY #", true,
       "KEY F_BACK | TONE . | KEY . | SHOW"},
      {"ONHOOK", keys.onhook_delay_timer, 150, gui_keys::onhook_delay_timeout, "", true,
       "URL onhook  | KEY ONHOOK | SHOW"},
  };
  for (const auto& c : cases) {
    display.display_light = gui_display::constant_off;
    (void)keys.OnKeyWithoutKeyTracking(c.key, true, false);
    EXPECT_EQ(std::string(take().c_str()), c.pressed) << c.key;
    EXPECT_EQ(display.display_light == gui_display::temporarily_on, c.lit) << c.key;
    EXPECT_TRUE(c.timer.armed()) << c.key;
    EXPECT_EQ(c.timer.delay(), c.delay_ms) << c.key;
    c.timer.stop();
    keys.previous_key = key_event_record();
    c.fire(&keys, nullptr);
    EXPECT_EQ(std::string(take().c_str()), c.fired) << c.key;
  }
  EXPECT_EQ(keys.onhook_delivered, 0) << "the debounced ONHOOK passed the hook switch";

  display.display_light = gui_display::constant_off;
  EXPECT_FALSE(keys.OnKeyWithoutKeyTracking("CANCEL", true, false));
  EXPECT_TRUE(keys.OnKeyWithoutKeyTracking("CANCEL", false, false));
  EXPECT_FALSE(keys.cancel_hold_timer.armed());
  EXPECT_EQ(take(), "KEY CANCEL");
  EXPECT_EQ(display.display_light, gui_display::temporarily_on);
  EXPECT_FALSE(keys.OnKeyWithoutKeyTracking("CANCEL", false, false)) << "a release without its press";
  EXPECT_EQ(take(), "");
}

// Lifting the handset answers a ringing call only while none is connected
// and offhook_accept_calls is on, and counts once; putting it down (after
// the debounce) reports the connected call and presses the server's
// message button with pbx_buttons.
TEST_F(keys_component, TheHookSwitchAnswersReportsAndCountsOnce) {
  host.db.set_array_all(aid::fkey, "none");
  host.db.set_bool(sid::offhook_accept_calls, true);
  line_status& call = add_call(7, line_status::ringing);
  bool handled = false;
  EXPECT_TRUE(keys.hook_key("OFFHOOK", handled));
  EXPECT_TRUE(handled);
  EXPECT_EQ(take(), "URL offhook 7 | GOTO connected");
  // Answered on the handset.
  EXPECT_EQ(call.call_state, line_status::connected);
  EXPECT_TRUE(calls.connected_call.valid() && calls.connected_call->id == 7);
  EXPECT_EQ(audio.audio_device, 2);
  EXPECT_EQ(calls.handset_off_hook, 1);
  EXPECT_TRUE(keys.hook_key("OFFHOOK", handled));
  EXPECT_TRUE(handled);
  EXPECT_EQ(take(), "") << "lifted once";

  EXPECT_TRUE(keys.hook_key("ONHOOK", handled));
  EXPECT_TRUE(handled);
  EXPECT_TRUE(keys.onhook_delay_timer.armed());
  keys.onhook_delay_timer.stop();
  keys.onhook_delivered = 1;
  host.db.set_bool(sid::pbx_buttons, true);
  host.db.set_array_value(aid::fkey, 3, "button 10");
  host.db.set_array_value(aid::fkey_context, 3, "2");
  keys.fkey_remote_states[9].action = "message";
  EXPECT_FALSE(keys.hook_key("ONHOOK", handled));
  EXPECT_FALSE(handled);
  EXPECT_EQ(take(), "URL onhook 7 | BUTTON 9 1");
  EXPECT_EQ(calls.handset_off_hook, 0);
  EXPECT_TRUE(calls.handset_going_down) << "the lifted handset went down";
  EXPECT_EQ(keys.onhook_delivered, 0);
  // Once more with the handset resting: nothing goes down.
  keys.onhook_delivered = 1;
  EXPECT_FALSE(keys.hook_key("ONHOOK", handled));
  EXPECT_FALSE(calls.handset_going_down);
  (void)take();
  host.db.set_bool(sid::pbx_buttons, false);

  // Without offhook_accept_calls lifting only reports.
  host.db.set_bool(sid::offhook_accept_calls, false);
  call.call_state = line_status::ringing;
  EXPECT_FALSE(keys.hook_key("OFFHOOK", handled));
  EXPECT_FALSE(handled);
  EXPECT_EQ(take(), "URL offhook ");
  EXPECT_EQ(calls.handset_off_hook, 1);
}


// The headset's own hook key, on the keypad, takes the headset up, or
// puts it down while it carries a call: each press stands for the
// headset's hook event, its release for nothing.
TEST_F(keys_component, TheHeadsetsHookKeyTakesTheHeadsetUpOrPutsItDown) {
  host.db.set_array_all(aid::fkey, "none");
  struct {
    const char* name;
    int device;
    bool call;
    const char* delivered;
  } cases[] = {
      {"idle on the headset", gui_audio::kAudioHeadset, false, "KEY HEADSET_OFFHOOK"},
      {"a call on the loudspeaker", gui_audio::kAudioSpeaker, true, "KEY HEADSET_OFFHOOK"},
      {"a call on the handset", gui_audio::kAudioHandset, true, "KEY HEADSET_OFFHOOK"},
      {"a call on the headset", gui_audio::kAudioHeadset, true, "KEY HEADSET_ONHOOK"},
  };
  for (const auto& c : cases) {
    calls.channels.clear();
    if (c.call) add_call(1, line_status::connected);
    audio.audio_device = c.device;
    EXPECT_TRUE(keys.OnKeyWithoutKeyTracking("HEADSET_HOOK_KEY", true, true)) << c.name;
    EXPECT_EQ(std::string(take().c_str()), c.delivered) << c.name;
    EXPECT_FALSE(keys.OnKeyWithoutKeyTracking("HEADSET_HOOK_KEY", false, true)) << c.name;
    EXPECT_EQ(take(), "") << c.name;
  }
}

// A wrong PIN, old PIN or SIP password is told in the editor, which stays
// open with an empty field; a right entry leaves no such message.
TEST_F(keys_component, AWrongPinIsToldInTheEditor) {
  keys.store_pin("4711");
  host.db.set_bool(sid::keyboard_lock, true);
  host.db.set_array_value(aid::user_pass, 1, "Secret");
  const str wrong = "Wrong password";
  set_text(list<str>{"wrong_pw", wrong});
  for (const char* mode : {"_PIN_UNLOCK_", "_PIN_ENTER_OLD_", "_PIN_RESET_"}) {
    edit.edit_name = mode;
    edit.edit_message.clear();
    edit.edit_buffer = "1111";
    EXPECT_FALSE(keys.pin_entered("1111")) << mode;
    EXPECT_EQ(edit.edit_message, wrong) << mode;
    EXPECT_EQ(edit.edit_name, mode);
    EXPECT_TRUE(edit.edit_buffer.empty()) << mode;
  }
  edit.edit_name = "_PIN_UNLOCK_";
  edit.edit_message.clear();
  EXPECT_TRUE(keys.pin_entered("4711"));
  EXPECT_TRUE(edit.edit_message.empty());
  EXPECT_FALSE(locked());
  set_text(list<str>{"wrong_pw", ""});
}

// HELP opens the menu from Idle and the Wizard and remembers where it came
// from; the volume keys remember Idle, or the screen they were pressed on.
TEST_F(keys_component, HelpAndTheVolumeKeysRememberTheScreenToReturnTo) {
  struct {
    gui_state screen;
    const char* key;
    gui_state back;
  } cases[] = {
      {gui_state::wizard, "HELP", gui_state::wizard},
      {gui_state::idle, "HELP", gui_state::idle},
      {gui_state::settings, "HELP", gui_state::menu},  // not from here: unchanged
      {gui_state::settings, "VOLUME", gui_state::settings},
      {gui_state::idle, "VOLUME", gui_state::idle},
  };
  for (const auto& c : cases) {
    machine.state = c.screen;
    keys.return_state = gui_state::menu;
    if (str(c.key) == "HELP") keys.translate_key(str(c.key));
    else keys.update_audio_after_key(str(c.key));
    EXPECT_EQ(keys.return_state, c.back) << c.key << " " << gui_state_number(c.screen);
  }
}
