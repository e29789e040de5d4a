// The function-key actions on fakes of their events and the real keys,
// identities, audio and state machine below them, without a GUI: key
// names and the fixed keys' definitions, a key's identity, what a speed
// dial does with a ringing call, an incomplete number, an access code and
// a typed transfer target, the press and release of a key's type, the
// server-driven keys, key events, the forwarding key, and the refresh
// timers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "gui/fetch/fetch.h"
#include "gui/fkey_actions/fkey_actions.h"
#include "gui/keys_world.h"
#include "gui/sip_world.h"
#include "settings/settings.h"
#include "tests/fkeys/fake_fkey_host.h"

namespace {

class fake_host : public fkey_actions_events, public gui_settings_view {
 public:
  using channel_iterator = list<line_status>::iterator;

  str setting(sid::setting_name id) override { return db.get_value(id); }
  str setting(aid::array_setting_name id, int index) override { return db.get_array_value(id, index); }
  bool setting_bool(int id, int index) override { return db.get_bool(id, index < 0 ? -1 : index); }
  settings* store() override { return &db; }


  void deflect_requested(channel_iterator ringing, const str& target) override {
    log.push_back("DEFLECT " + std::to_string(ringing->id) + " " + std::string(target.view()));
  }

  void dial_uri(const str& text, int, str& uri) override { uri = text; }

  str setting_or_empty(int id, int index) override {
    return index < 0 ? db.get_value(id) : db.get_array_value(id, index);
  }
  void message_requested(const str&, const str& text, int, int) override { log.push_back("MESSAGE " + S(text)); }
  void decision_requested(const str&, const str&, bool, bool, bool, const str& action) override {
    log.push_back("DECIDE " + S(action));
  }
  void confirm_requested(int action) override { log.push_back("CONFIRM " + std::to_string(action)); }
  void logoff_all_requested() override { log.push_back("UNREGISTER"); }
  void redirect_always_target(int, str& target) override { target = db.get_value(sid::redirect_number); }
  void redirect_always_active(int, bool& active) override { active = db.get_bool(sid::redirect_allways, -1); }
  void redirect_call(const str& call_id, const str&, const str&, int, bool&) override {
    log.push_back("REDIRECT " + S(call_id));
  }
  void call_attempt_requested(channel_iterator channel, const str& dial_text, const str&, const str&) override {
    log.push_back("ATTEMPT " + std::to_string(channel->id) + " " + S(dial_text));
  }
  void blind_transfer_channel(channel_iterator*, const str&, bool& started) override { started = true; }
  void park_requested(channel_iterator, const str& target) override { log.push_back("PARK " + S(target)); }
  void key_on_multicast(const str&, bool& taken) override { taken = true; }
  // The real fetch's answer to a key's URL, on its way to the minibrowser.
  void key_document_fetched(const WebUri& uri, const str&, int status, const str&) override {
    log.push_back("FETCH " + S(uri.ToString()) + " " + std::to_string(status));
  }

  // A call of the calls (a bare record) with the id, line key and remote
  // party in `s`.
  channel_iterator add(int id, int line_key, const str& remote, line_status::call_state_e s) {
    channel_iterator c = calls->channels.push_back(line_status());
    c->id = id;
    c->line_key = line_key;
    c->remote = remote;
    c->call_state = s;
    return c;
  }
  channel_iterator add_ringing(int id) { return add(id, -1, str("sip:caller@pbx"), line_status::ringing); }

  settings db;
  gui_keys* keys = nullptr;
  gui_calls* calls = nullptr;
  fake_fkey_host definition_host;
  std::vector<std::string> log;
};

// What the calls report, in the host's log: a busy call as "BUSY <id>", a
// call to place as "DIAL <number>" (" fkey" when a function key placed it),
// whose channel then calls as the dialling would make it.
class reported_calls : public calls_events {
 public:
  void call_status(const str& event, const str& call_id, const str&, const str&, const str&) override {
    if (event == "BUSY") log->push_back("BUSY " + S(call_id));
  }
  void call_to_place(list<line_status>::iterator channel, const str& dial_text, const str&, const str&) override {
    log->push_back("DIAL " + S(dial_text) + (channel->from_fkey != 0 ? " fkey" : ""));
    channel->set_call_state(line_status::calling);
  }
  std::vector<std::string>* log = nullptr;
};

// The DTMF keys the device is asked to play, in the host's log.
class recorded_media : public unlinked_media {
 public:
  void GenerateKeys(const str& keys) override { log->push_back("KEYS " + S(keys)); }
  std::vector<std::string>* log = nullptr;
};

class FkeyActions : public ::testing::Test {
 protected:
  void SetUp() override {
    host.db.reset_to_defaults(str());
    host.keys = &keys;
    host.calls = &world.calls;
    media.log = &host.log;
    busy.log = &host.log;
    // The idle screen takes the keys handed to the state machine.
    gui_screen_handlers idle;
    idle.key = [this](const str& key) {
      host.log.push_back("KEY " + S(key));
      return true;
    };
    world.screens.register_state(gui_state::idle, idle);
  }

  // Whether a redraw was asked for since the last look.
  bool redraw_asked() {
    const bool asked = world.machine.next_loop_timer.armed();
    world.machine.next_loop_timer.stop();
    return asked;
  }

  // Function key P<n> (index n - 1) of this type and value.
  void set_key(int index, const char* text) { host.db.set_array_value(aid::fkey, index, str(text)); }

  fake_host host;
  recorded_media media;
  keys_world world{host, &media};
  gui_keys& keys = world.keys;
  gui_fetch fetch{host};
  gui_fkey_actions actions{host.definition_host, host,       world.services, world.machine, world.identities,
                           world.audio,          world.edit, world.calls,    keys,          fetch};
  event_subscription<fkey_actions_events> heard{actions.events, host};
  reported_calls busy;
  event_subscription<calls_events> heard_calls{world.calls.events, busy};
};

TEST_F(FkeyActions, KeyNamesGiveTheirIndexesAndOnlyConfiguredFixedKeysCount) {
  struct named {
    const char* key;
    int index;
    bool function_key;
  };
  const named cases[] = {
      {"P1", 0, true},     {"P12", 11, true},   {"P13", 12, false}, {"EK1", 12, true},
      {"EK126", 137, true}, {"EK127", 138, false}, {"HELP", -1, false}, {"X", -1, false},
  };
  host.db.set_value(sid::dkey_help, str());
  for (const named& c : cases) {
    EXPECT_EQ(gui_fkey_actions::parse_fkey_index(str(c.key)), c.index) << c.key;
    EXPECT_EQ(actions.is_function_key(str(c.key)), c.function_key) << c.key;
  }
  host.db.set_value(sid::dkey_help, str("url http://help"));
  EXPECT_TRUE(actions.is_function_key(str("HELP")));
}

TEST_F(FkeyActions, FixedKeyDefinitionsReadTheirSettingAndNavigationKeysOnlyWhenIdle) {
  host.db.set_value(sid::dkey_redial, str("speed \"sip:100@pbx\""));
  host.db.set_value(sid::idle_ok_key_action, str("url http://ok"));
  host.db.set_value(sid::dkey_menu, str("  <function id=\"x\"/>  "));
  str type, value;
  actions.fixed_key_definition(str("REDIAL"), type, value);
  EXPECT_EQ(S(type), "speed");
  EXPECT_EQ(S(value), "sip:100@pbx");  // the quotes go
  type = value = str();
  actions.fixed_key_definition(str("ENTER"), type, value);
  EXPECT_EQ(S(value), "http://ok");
  world.machine.state = gui_state::connected;
  EXPECT_FALSE(actions.fixed_key_is_configured(str("ENTER")));
  type = value = str();
  actions.fixed_key_definition(str("MENU"), type, value);
  EXPECT_EQ(S(type), "<function id=\"x\"/>");  // an XML definition is kept whole
}

TEST_F(FkeyActions, KeyIdentityIsANumberedIdentityOfTheFunctionKeyGroup) {
  struct context {
    const char* text;
    int group;
    int identity;
  };
  const context cases[] = {{"3", 0, 3}, {"12", 0, 12}, {"13", 0, 0}, {"active", 0, 0}, {"3", 1, 0}, {"3", 2, 0}};
  for (const context& c : cases) {
    host.db.set_array_value(aid::fkey_context, 4, str(c.text));
    EXPECT_EQ(actions.fkey_identity(4, c.group), c.identity) << c.text << " group " << c.group;
  }
  actions.set_fkey_identity(4, 0, 0);
  EXPECT_EQ(S(host.db.get_array_value(aid::fkey_context, 4)), "active");
  actions.set_fkey_identity(4, 1, 5);  // other groups keep no identity
  EXPECT_EQ(S(host.db.get_array_value(aid::fkey_context, 4)), "active");
}

TEST_F(FkeyActions, SpeedDialDialsFromTheKeyAndHandsItsDigitsToThePlacedCall) {
  set_key(0, "speed 200;dtmf=45#");
  EXPECT_FALSE(actions.handle_fkey_speed(str("P1")));
  ASSERT_EQ(host.log, (std::vector<std::string>{"DIAL 200 fkey"}));
  EXPECT_EQ(keys.call_from_fkey, 0);
  auto placed = world.calls.find_channel(line_status::calling, line_status::ringback);
  ASSERT_TRUE(placed.valid());
  EXPECT_EQ(S(placed->post_connect_keys), "45#");
}

TEST_F(FkeyActions, SpeedDialRedirectsARingingCallOnlyWhenRedirectingIsAllowed) {
  set_key(0, "speed 200");
  host.add_ringing(9);
  world.machine.state = gui_state::ringing;
  host.db.set_value(sid::redirect_ringing, str("on"));
  actions.handle_fkey_speed(str("P1"));
  EXPECT_EQ(host.log, (std::vector<std::string>{"DEFLECT 9 200"}));
  EXPECT_EQ(world.machine.state, gui_state::idle);  // the best screen without the call
  host.log.clear();
  host.db.set_value(sid::redirect_ringing, str("off"));
  actions.handle_fkey_speed(str("P1"));
  EXPECT_EQ(host.log, (std::vector<std::string>{"DIAL 200 fkey"}));
}

TEST_F(FkeyActions, SpeedDialWithAnIncompleteNumberOpensTheEntryOnTheKeysCall) {
  set_key(2, "speed 200;number=incomplete;dtmf=1");
  actions.handle_fkey_speed(str("P3"));
  EXPECT_TRUE(host.log.empty());  // nothing dialled
  EXPECT_EQ(world.machine.state, gui_state::edit_number);
  EXPECT_EQ(S(world.edit.edit_buffer), "200");
  ASSERT_EQ(world.calls.channels.count(), 1);
  EXPECT_EQ(world.calls.channels.begin()->line_key, 2);
  EXPECT_EQ(world.calls.channels.begin()->call_state, line_status::offhook);
  actions.handle_fkey_speed(str("P3"));  // the key's channel is taken again, not a second one
  EXPECT_EQ(world.calls.channels.count(), 1);
}

TEST_F(FkeyActions, AccessCodeGoesInFrontWhileTheMonitoredPartyRings) {
  struct coded {
    const char* value;
    bool ringing;
    const char* dialled;
  };
  const coded cases[] = {
      {"blf <sip:200@pbx>|*8", true, "DIAL sip:*8200@pbx fkey"},
      {"blf <sip:200@pbx>|!*8", true, "DIAL *8 fkey"},
      {"blf <sip:200@pbx>|*8", false, "DIAL sip:200@pbx fkey"},
  };
  for (const coded& c : cases) {
    host.log.clear();
    world.calls.channels.clear();  // the last case's call placed
    set_key(0, c.value);
    keys.key_dialog_states[0].state = c.ringing ? monitor_state::ringing : monitor_state::idle;
    actions.handle_fkey_speed(str("P1"));
    EXPECT_EQ(host.log, (std::vector<std::string>{c.dialled})) << c.value;
  }
}

TEST_F(FkeyActions, TypedTransferTargetGoesBeforeTheFirstDigit) {
  set_key(0, "speed sip:200@pbx");
  world.machine.state = gui_state::edit_number;
  world.calls.marks.awaiting_transfer_target = true;
  world.edit.edit_buffer = str("77");
  actions.handle_fkey_speed(str("P1"));
  EXPECT_EQ(host.log, (std::vector<std::string>{"DIAL sip:77200@pbx fkey"}));
}

TEST_F(FkeyActions, PressAndReleaseReachTheHandlerOfTheKeysType) {
  struct step {
    const char* setting;
    bool pressed;
    bool p2t;
    int park_delay;
    std::vector<std::string> log;
    int park_delay_after;  // the park key's delay as the press leaves it
  };
  const step steps[] = {
      {"url http://a/press|http://a/release", true, false, 0, {"FETCH http://a:80/press 503"}, 0},
      {"url http://a/press|http://a/release", false, false, 0, {"FETCH http://a:80/release 503"}, 0},
      {"dtmf 12#", true, false, 0, {"KEYS 12#"}, 0},
      {"dtmf 12#", false, false, 0, {}, 0},
      {"p2t sip:200@pbx", false, true, 0, {"KEY CANCEL"}, 0},  // releasing push-to-talk ends the call
      {"p2t sip:200@pbx", false, false, 0, {}, 0},
      {"orbit sip:700@pbx", true, false, 0, {"PARK sip:700@pbx"}, 1},  // the park starts the delay
      {"orbit sip:700@pbx", true, false, 1, {}, 1},  // refused during the park key's delay
  };
  for (const step& st : steps) {
    host.log.clear();
    set_key(0, st.setting);
    keys.p2t_active = st.p2t;
    keys.ignore_park_key = st.park_delay;
    actions.handle_fkey(str("P1"), st.pressed);
    EXPECT_EQ(host.log, st.log) << st.setting << (st.pressed ? " pressed" : " released");
    EXPECT_EQ(keys.ignore_park_key, st.park_delay_after) << st.setting;
  }
  EXPECT_FALSE(keys.p2t_active);
}

TEST_F(FkeyActions, LineKeyActsOnItsOwnCall) {
  struct own_call {
    line_status::call_state_e state;
    bool hookflash;
    gui_state shown;  // the screen before the press
    std::vector<std::string> log;
    gui_state after;  // the best screen once the call moved
  };
  const own_call cases[] = {
      {line_status::connected, false, gui_state::connected, {"SENT INVITE", "CALL 4 holding"}, gui_state::idle},
      {line_status::connected, true, gui_state::connected, {"INFO 4 event flashhook", "CALL 4 connected"},
       gui_state::connected},
      {line_status::holding, false, gui_state::holding, {"SENT INVITE", "CALL 4 connected"}, gui_state::idle},
      {line_status::ringing, false, gui_state::idle, {"SENT 200", "CALL 4 connected"}, gui_state::idle},
  };
  // The stack holds call 4 too (the ringing one offered by the peer): the
  // hold, the retrieve, the answer and the hook flash go to its far end.
  sip_world sip{world.world.sip};
  set_key(1, "line");
  for (const own_call& c : cases) {
    host.log.clear();
    sip.forget();
    if (c.state == line_status::ringing) sip.incoming_call("ring-4", str("4"));
    else sip.outgoing_call(str("4"));
    world.calls.channels.clear();
    world.machine.state = c.shown;
    host.db.set_array_value(aid::user_enable_hookflash, 1, str(c.hookflash ? "on" : "off"));
    host.add(4, 1, str("sip:200@pbx"), c.state);
    EXPECT_FALSE(actions.handle_fkey_line(str("P2")));
    // What the stack sent on call 4's leg (a request by its method, an
    // answer by its code, an INFO by its body), then the call's state, join
    // the host's log.
    for (const wire_packet& p : sip.sent) {
      const std::string method = p.first_line().substr(0, p.first_line().find(' '));
      if (p.status() != 0) host.log.push_back("SENT " + std::to_string(p.status()));
      else if (method == "INFO") host.log.push_back("INFO 4 " + S(p.parsed().body.trim()));
      else host.log.push_back("SENT " + method);
    }
    host.log.push_back("CALL 4 " + S(world.calls.channels.begin()->call_state_name()));
    EXPECT_EQ(host.log, c.log) << static_cast<int>(c.state) << (c.hookflash ? " hookflash" : "");
    EXPECT_EQ(world.machine.state, c.after) << static_cast<int>(c.state);
  }
}

TEST_F(FkeyActions, RemoteCallHeadersKeepOnlyKnownNamesWithoutLineBreaks) {
  struct headers {
    const char* uri_headers;
    const char* extra;
  };
  const headers cases[] = {
      {"Subject=hello%20there", "Subject: hello there\r\n"},
      {"X-Other=1&Priority=urgent", "Priority: urgent\r\n"},
      {"Subject=a%0d%0aInjected:%201", ""},
      {"Alert-Info=%3Chttp://tone%3E&Subject", "Alert-Info: <http://tone>\r\n"},
  };
  for (const headers& c : cases)
    EXPECT_EQ(S(gui_fkey_actions::remote_call_headers(str(c.uri_headers))), c.extra) << c.uri_headers;
}

TEST_F(FkeyActions, ServerKeyRecordsAreFilledAndItsActionUrlGoesOnlyToAConfiguredServer) {
  set_key(0, "button 1");
  host.db.set_array_value(aid::user_host, 1, str("pbx.example.com"));
  actions.if_x_buttons(str("0"), str(), str("k=1\r\nn=http://evil.example.org/x\r\na=actionurl\r\no=green\r\n"));
  EXPECT_EQ(keys.fkey_remote_states[0].colour, 1);
  EXPECT_EQ(S(keys.fkey_remote_states[0].sender), "0");
  host.log.clear();
  actions.handle_fkey_button(str("P1"));
  EXPECT_TRUE(host.log.empty());  // not one of the phone's servers
  actions.if_x_buttons(str("0"), str(), str("k=1\r\nn=http://pbx.example.com/x\r\na=actionurl\r\n"));
  host.log.clear();
  actions.handle_fkey_button(str("P1"));
  EXPECT_EQ(host.log, (std::vector<std::string>{"FETCH http://pbx.example.com:80/x 503"}));
}

TEST_F(FkeyActions, ServerKeyStatesDriveTheLiftedLine) {
  host.add(5, -1, str("sip:200@pbx"), line_status::offhook);
  actions.if_x_buttons(str("0"), str(), str("k=2\r\ns=busy\r\n"));
  EXPECT_EQ(host.log, (std::vector<std::string>{"BUSY 5"}));
  EXPECT_TRUE(redraw_asked());
  host.log.clear();
  actions.if_x_buttons(str("0"), str(), str("k=999\r\ns=busy\r\n"));  // no such key: its lines are skipped
  EXPECT_TRUE(host.log.empty());
  EXPECT_TRUE(redraw_asked());
}

TEST_F(FkeyActions, KeyEventsAskBeforeRebootAndLoggingOffAndRefuseWhileCallsTalk) {
  struct event {
    const char* value;
    bool talking;
    bool no_confirm;
    std::vector<std::string> log;
  };
  const event cases[] = {
      {"F_REBOOT", false, false, {"CONFIRM 1"}},
      {"F_LOGOFF_ALL", false, false, {"CONFIRM 2"}},
      {"F_LOGOFF_ALL", false, true, {"UNREGISTER"}},
      {"F_LOGOFF_ALL", true, true, {}},
      {"F_MENU", false, false, {"KEY F_MENU"}},
  };
  for (const event& c : cases) {
    host.log.clear();
    world.machine.state = gui_state::idle;  // the idle screen takes the keys
    world.calls.channels.clear();
    if (c.talking) host.add(1, -1, str(), line_status::connected);
    host.db.set_value(sid::logoff_all_no_confirm, str(c.no_confirm ? "on" : "off"));
    set_key(0, (std::string("keyevent ") + c.value).c_str());
    redraw_asked();
    actions.handle_fkey_keyevent(str("P1"));
    EXPECT_EQ(host.log, c.log) << c.value;
  }
  EXPECT_TRUE(redraw_asked());  // the screen the menu key left is drawn again
}

TEST_F(FkeyActions, ForwardingKeySwitchesTheForwardingOnAndOffOrAsksForItsTarget) {
  host.db.set_value(sid::redirect_ringing, str("on"));
  host.db.set_value(sid::redirect_allways, str("off"));
  host.db.set_value(sid::redirect_number, str());
  EXPECT_TRUE(actions.handle_fkey_redirect(str("200"), str(), 0, false));
  EXPECT_EQ(S(host.db.get_value(sid::redirect_number)), "200");
  EXPECT_TRUE(host.db.get_bool(sid::redirect_allways, -1));
  EXPECT_TRUE(actions.redirect_key_active(str("200"), 0));
  EXPECT_FALSE(actions.redirect_key_active(str("300"), 0));
  actions.handle_fkey_redirect(str("200"), str(), 0, false);  // pressed again: off
  EXPECT_FALSE(host.db.get_bool(sid::redirect_allways, -1));
  host.log.clear();
  actions.handle_fkey_redirect(str(), str(), 0, false);  // no target: the editor asks for one
  EXPECT_EQ(world.machine.state, gui_state::edit);
  EXPECT_EQ(S(world.edit.edit_name), "redirect_number");
  world.identities.dfks_failed = 1;
  host.log.clear();
  EXPECT_FALSE(actions.handle_fkey_redirect(str("200"), str(), 0, false));
  ASSERT_EQ(host.log.size(), 1u);
  EXPECT_EQ(host.log[0].rfind("MESSAGE ", 0), 0u);
}

TEST_F(FkeyActions, RefreshTimersRunOnTheComponentAndAOneShotLedRefreshIsForgotten) {
  clock_set_manual(true);
  // The phone drives its audio and a call is held: each audio refresh of
  // the calls counts a run of the holding reminder.
  world.world.host.audio = true;
  host.db.set_value(sid::holding_reminder, str("on"));
  host.add(1, -1, str("sip:200@pbx"), line_status::holding);
  {
    TimerManager timers;
    timers.Start("audio_controller", 500, gui_fkey_actions::audio_controller_timer, -1, &actions, nullptr);
    const str one_shot =
        timers.Start("led_controller", 0, gui_fkey_actions::led_controller_timer, 0, &actions, nullptr, true);
    // A refresh of the LEDs sends the message LED's state again, unlit.
    keys.led_states[0] = gui_keys::kLedOn;
    clock_advance_ms(500);
    timeout::runDue();
    EXPECT_EQ(keys.led_states[0], gui_keys::kLedOff);
    EXPECT_EQ(world.calls.holding_reminder_runs, 1);
    EXPECT_EQ(timers.Find(one_shot), nullptr);
    keys.led_states[0] = gui_keys::kLedOn;
    clock_advance_ms(500);
    timeout::runDue();
    EXPECT_EQ(world.calls.holding_reminder_runs, 2);
    EXPECT_EQ(keys.led_states[0], gui_keys::kLedOn);  // the one-shot ran once
  }
  clock_set_manual(false);
}

}  // namespace
