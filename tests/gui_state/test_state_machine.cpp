// The state machine on a host and screens of its own, without a GUI: the
// order of the steps of a state change, the minibrowser's document over the
// screen, the keys a screen leaves, the calls' order of screens, the state
// names, and the faster redraw window while a key is handled.

#include <gtest/gtest.h>

#include "core/log.h"
#include "gui/state/state_machine.h"
#include "support/manual_clock.h"

namespace {

// Screens whose handlers log what they are asked, with the state the
// machine is in when they are; registered for every state but None,
// Minibrowser and 25, with the minibrowser's document over them.
struct fake_screens {
  gui_state_machine* machine = nullptr;
  list<str> log;
  list<str> taken_keys;  // what the key handlers take
  bool browser_open = false;  // the document owns the screen

  void note(const char* what) { log.push_back(str(what) + " " + str(gui_state_number(machine->state), 0)); }
  void register_on(gui_screen_stack& stack) {
    for (int n = 0; n < gui_screen_stack::kStates; ++n) {
      gui_state s = gui_state_of_number(n);
      if (s == gui_state::none || s == gui_state::minibrowser || n == 25) continue;
      stack.register_state(s, {.key =
                                   [this](const str& k) {
                                     note("key");
                                     return taken_keys.contains(k);
                                   },
                               .user_input = [this] { note("input"); },
                               .leave = [this] { note("leave"); },
                               .enter = [this] { note("enter"); },
                               .display = [this](bool full) { note(full ? "full" : "draw"); }});
    }
    stack.set_overlay({.owns_screen = [this] { return browser_open; },
                       .refresh = [this] { log.push_back("mb refresh"); },
                       .suspend =
                           [this] {
                             log.push_back("mb suspend");
                             browser_open = false;
                           },
                       .display = [this](bool) { log.push_back("mb draw"); }});
  }
};

// A host whose calls are a set of call kinds, answered on the screen
// stack; what it is asked to do is logged beside the screens' steps.
class fake_host : public state_machine_events {
 public:
  explicit fake_host(list<str>& log) : log_(log) {}
  gui_call_answers call_answers() {
    return {.has_channels = [this] { return !calls.empty(); },
            .has_channel = [this](gui_call_kind a) { return calls.contains(a); },
            .has_either_channel = [this](gui_call_kind a, gui_call_kind b) { return calls.contains(a) || calls.contains(b); },
            .talking_channels = [this] { return talking; },
            .delete_closed_channels =
                [this] {
                  list<gui_call_kind> kept;
                  for (gui_call_kind k : calls)
                    if (k != gui_call_kind::closed) kept.push_back(k);
                  calls = kept;
                },
            .handset_off_hook = [this] { return off_hook ? 1 : 0; },
            .terminate_all_channels = [this] { calls.clear(); },
            .allocate_fresh_channel =
                [this] {
                  calls.push_back(gui_call_kind::offhook);
                  return true;
                }};
  }
  // The text entry's answers: identity realm_identity waits for credentials.
  gui_entry_answers entry_answers() {
    return {.auth_realm = [this](int identity) { return identity == realm_identity ? str("sip.example") : str(); },
            .prompt_credentials =
                [this](gui_state back, int identity, const str& realm) {
                  log_.push_back("credentials " + str(identity, 0) + " " + realm + " back " +
                                 str(gui_state_number(back), 0));
                }};
  }

  // What the machine tells, kept in `told`; what it asks, answered from
  // the fields below.
  void local_dtmf_due() override { told.push_back("local dtmf"); }
  void dtmf_settings_due(bool on) override { told.push_back(on ? "dtmf on" : "dtmf off"); }
  void typed_texts_cleared() override { told.push_back("texts cleared"); }
  void fresh_channel_allocated() override { told.push_back("preselection"); }
  void idle_todos_due() override { told.push_back("idle todos"); }
  void multicast_active(bool& active) override { active = multicast; }
  void confirm_still_valid(bool& valid) override { valid = confirm_valid; }
  void cc_remote_state(str& state) override { state = cc_remote; }
  void idle_offhook(bool& stays) override { stays = stays_idle_off_hook; }

  list<gui_call_kind> calls;
  int talking = 0;
  bool off_hook = false;
  bool key_handled = false;
  int realm_identity = 0;
  bool multicast = false;
  bool confirm_valid = true;
  str cc_remote;
  bool stays_idle_off_hook = false;
  list<str> told;

 private:
  list<str>& log_;
};

class state_machine_component : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    screens.register_on(stack);
    stack.set_call_answers(host.call_answers());
    stack.set_entry_answers(host.entry_answers());
    stack.set_keys({.unhandled =
                        [this](const str& key) {
                          screens.log.push_back("unhandled " + key);
                          return true;
                        },
                    .handling = [this] { return host.key_handled; }});
    machine = std::make_unique<gui_state_machine>(stack);
    subscription = std::make_unique<state_machine_events_registration>(machine->events, host);
    screens.machine = machine.get();
  }
  void TearDown() override {
    subscription.reset();
    machine.reset();
  }
  static void advance(int ms) { manual_clock::advance(ms); }
  // The logged steps joined by " | "; emptied.
  str take() {
    str out = str::join(screens.log, " | ");
    screens.log.clear();
    return out;
  }

  manual_clock clock;
  fake_screens screens;
  gui_screen_stack stack;
  fake_host host{screens.log};
  std::unique_ptr<gui_state_machine> machine;
  std::unique_ptr<state_machine_events_registration> subscription;
};

}  // namespace

TEST_F(state_machine_component, StateChangeLeavesThenEntersAndDrawsOnceInFull) {
  machine->goto_state(gui_state::settings);
  advance(10);
  EXPECT_EQ(take(), "leave 29 | enter 19 | full 19");
  EXPECT_EQ(machine->previous_state, gui_state::idle);
  // A refused state is not entered; the same state again only redraws.
  machine->blocked_states.push_back(gui_state::menu);
  machine->goto_state(gui_state::menu);
  advance(300);
  machine->goto_state(gui_state::settings);
  advance(300);
  EXPECT_EQ(take(), "draw 19");
  EXPECT_TRUE(machine->goto_previous_state());
  EXPECT_EQ(machine->state, gui_state::idle);
}

// The components' watchers run between the screens' steps, in the order
// they were added; a request for the same state (not Idle) watches nothing.
TEST_F(state_machine_component, WatchersRunAroundTheScreensInTheirOrder) {
  for (const char* name : {"a", "b"}) {
    str who(name);
    stack.watch_states(
        {.left = [this, who](gui_state old) { screens.log.push_back(who + " left " + str(gui_state_number(old), 0)); },
         .entering =
             [this, who](gui_state target, gui_state old) {
               screens.log.push_back(who + " entering " + str(gui_state_number(target), 0) + " from " +
                                     str(gui_state_number(old), 0));
             },
         .entered = [this, who](gui_state) { screens.log.push_back(who + " entered"); }});
  }
  machine->goto_state(gui_state::menu);
  advance(10);
  EXPECT_EQ(take(), "leave 29 | a left 29 | b left 29 | a entering 0 from 29 | b entering 0 from 29 | enter 0 | "
                    "a entered | b entered | full 0");
  machine->goto_state(gui_state::idle);
  advance(300);
  take();
  machine->goto_state(gui_state::idle);
  EXPECT_EQ(take(), "leave 29 | a left 29 | b left 29 | a entering 29 from 29 | b entering 29 from 29 | enter 29 | "
                    "a entered | b entered");
  machine->goto_state(gui_state::settings);
  advance(300);
  take();
  machine->goto_state(gui_state::settings);
  advance(300);
  EXPECT_EQ(take(), "draw 19");
}

TEST_F(state_machine_component, DocumentOverTheScreenIsSuspendedOrRedrawnAndKeepsTheScreensOut) {
  screens.browser_open = true;
  // Another state suspends the document; the new screen is entered.
  machine->goto_state(gui_state::menu);
  advance(10);
  EXPECT_EQ(take(), "mb suspend | leave 29 | enter 0 | full 0");
  // The document's own state: not suspended, its screen not entered, and
  // the redraw is the document's.
  screens.browser_open = true;
  machine->goto_state(gui_state::minibrowser);
  advance(300);
  EXPECT_EQ(take(), "leave 0 | mb refresh | mb draw");
  EXPECT_FALSE(machine->is_idle_state(gui_state::idle));
  machine->goto_state(gui_state::minibrowser);
  EXPECT_EQ(take(), "mb refresh");
}

TEST_F(state_machine_component, KeysGoToTheScreenThenToTheKeysExceptWithoutAScreen) {
  screens.taken_keys.push_back("OK");
  EXPECT_TRUE(machine->on_key("OK"));
  EXPECT_TRUE(machine->on_key("1"));
  EXPECT_EQ(take(), "key 29 | key 29 | unhandled 1");
  // A screen without a key handler leaves every key to the keys; a state
  // without a screen leaves them to nobody.
  stack.register_state(gui_state::registrations, {.display = [](bool) {}});
  machine->state = gui_state::registrations;
  EXPECT_TRUE(machine->on_key("OK"));
  EXPECT_EQ(take(), "unhandled OK");
  for (gui_state s : {gui_state::none, gui_state::minibrowser, gui_state::unset, gui_state_of_number(25)}) {
    machine->state = s;
    EXPECT_FALSE(machine->on_key("1")) << gui_state_number(s);
  }
  EXPECT_EQ(take(), "");
}

TEST_F(state_machine_component, CallsChooseTheScreenInTheirOrder) {
  using k = gui_call_kind;
  const struct {
    list<k> calls;
    int talking;
    bool off_hook;
    gui_state screen;
  } cases[] = {
      {{k::ringing, k::offhook}, 0, false, gui_state::edit_number},
      {{k::ringing, k::ringback}, 0, false, gui_state::calling},
      {{k::closed, k::on_hold}, 1, false, gui_state::connected},
      {{k::connected}, 2, false, gui_state::conference},
      {{k::ringing, k::holding, k::closed}, 0, false, gui_state::terminated},
      {{k::ringing, k::holding}, 0, false, gui_state::holding},
      {{k::auto_redial}, 0, false, gui_state::auto_redial},
      // The lifted handset dials afresh; the waiting redial is kept.
      {{k::auto_redial}, 0, true, gui_state::edit_number},
      {{}, 0, false, gui_state::idle},
  };
  for (const auto& c : cases) {
    host.calls = c.calls;
    host.talking = c.talking;
    host.off_hook = c.off_hook;
    machine->state = gui_state::idle;
    machine->goto_best_state(false);
    EXPECT_EQ(machine->state, c.screen) << gui_state_number(c.screen);
  }
  // Talking calls drop the ended ones; the lifted handset keeps a waiting
  // redial beside its fresh channel.
  host.calls = {k::closed, k::connected};
  host.talking = 1;
  host.off_hook = false;
  machine->goto_best_state(false);
  EXPECT_FALSE(host.calls.contains(k::closed));
  host.calls = {k::auto_redial};
  host.off_hook = true;
  machine->goto_best_state(false);
  EXPECT_TRUE(host.calls.contains(k::auto_redial) && host.calls.contains(k::offhook));
}

TEST_F(state_machine_component, UserScreenStaysUnlessForcedAndCredentialsComeFirst) {
  host.calls = {gui_call_kind::ringing};
  machine->state = gui_state::settings;
  machine->goto_best_state(false);
  EXPECT_EQ(machine->state, gui_state::settings);
  machine->goto_best_state(true);
  EXPECT_EQ(machine->state, gui_state::ringing);
  // Without calls an identity waiting for credentials is asked first,
  // returning to the home screen.
  take();
  host.calls.clear();
  host.realm_identity = 3;
  machine->home_state = gui_state::dialog;
  machine->goto_best_state(true);
  EXPECT_EQ(take(), "credentials 3 sip.example back 26");
  EXPECT_EQ(machine->state, gui_state::ringing);
  host.realm_identity = 0;
  machine->goto_best_state(true);
  EXPECT_EQ(machine->state, gui_state::dialog);
}

// Each state entered brings the DTMF mode its kind asks for: the local
// mode, on while calls talk, else on only with calls, a multicast or a
// dialog.
TEST_F(state_machine_component, EachStateEnteredSendsTheDtmfModeItsKindAsksFor) {
  using k = gui_call_kind;
  const struct {
    gui_state target;
    list<k> calls;
    bool multicast;
    const char* dtmf;
  } cases[] = {
      {gui_state::edit_number, {}, false, "local dtmf"}, {gui_state::holding, {k::holding}, false, "local dtmf"},
      {gui_state::connected, {}, false, "dtmf on"},      {gui_state::conference, {}, false, "dtmf on"},
      {gui_state::settings, {}, false, "dtmf off"},      {gui_state::settings, {k::ringing}, false, "dtmf on"},
      {gui_state::menu, {}, true, "dtmf on"},            {gui_state::dialog, {}, false, "dtmf on"},
  };
  for (const auto& c : cases) {
    host.calls = c.calls;
    host.multicast = c.multicast;
    machine->state = gui_state::wizard;
    host.told.clear();
    machine->goto_state(c.target);
    EXPECT_EQ(str::join(host.told, " | "), c.dtmf) << gui_state_number(c.target);
  }
}

// The best state asks what lies above the calls: whether Confirm still
// asks, whether the watched party talks, whether a lifted handset stays
// on the idle screen; a fresh number entry tells the typed texts and the
// preselection, in that order.
TEST_F(state_machine_component, TheBestStateFollowsTheAnswersGivenFromAbove) {
  machine->state = gui_state::confirm;
  machine->goto_best_state(false);
  EXPECT_EQ(machine->state, gui_state::confirm);
  host.confirm_valid = false;
  machine->goto_best_state(false);
  EXPECT_EQ(machine->state, gui_state::idle);

  machine->state = gui_state::terminated;
  host.cc_remote = "talking";
  machine->goto_best_state(false);
  EXPECT_EQ(machine->state, gui_state::call_completion);
  host.cc_remote.clear();

  host.off_hook = true;
  host.stays_idle_off_hook = true;
  machine->state = gui_state::idle;
  machine->goto_best_state(true);
  EXPECT_EQ(machine->state, gui_state::idle);
  host.stays_idle_off_hook = false;
  host.told.clear();
  machine->goto_best_state(true);
  EXPECT_EQ(machine->state, gui_state::edit_number);
  EXPECT_EQ(str::join(host.told, " | "), "texts cleared | preselection | local dtmf");

  // A home state other than Idle brings the idle phone's work first.
  host.off_hook = false;
  host.calls.clear();
  machine->home_state = gui_state::dialog;
  host.told.clear();
  machine->goto_best_state(true);
  EXPECT_EQ(str::join(host.told, " | "), "idle todos | dtmf on");
}

TEST(state_machine_names, NameEachStateByItsNumber) {
  const struct {
    gui_state state;
    const char* name;
  } cases[] = {
      {gui_state::menu, "Menu"},
      {gui_state::status_msg_details, "Status_msg_details"},
      {gui_state::change_presence, "Change_presence"},
      {gui_state::dialog, "Dialog"},
      {gui_state::minibrowser_message, "Minibrowser_Message"},
      {gui_state::idle, "Idle"},
      {gui_state::minibrowser, "Minibrowser"},
      {gui_state::unset, "unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(gui_state_machine::state_name(c.state), str(c.name));
}

TEST_F(state_machine_component, RedrawWindowIsShorterWhileAKeyIsHandled) {
  const struct {
    bool key;
    int window_ms;
  } cases[] = {{false, 200}, {true, 100}};
  for (const auto& c : cases) {
    host.key_handled = c.key;
    advance(1000);
    take();
    machine->DisplayState();
    advance(10);
    // A second request inside the window is drawn when the window ends.
    machine->DisplayState();
    advance(c.window_ms - 30);
    EXPECT_EQ(take(), "draw 29") << c.window_ms;
    advance(50);
    EXPECT_EQ(take(), "draw 29") << c.window_ms;
  }
}


// A drawing that nothing follows leaves no timer to wake for; a request in
// its window still waits a window, and steady requests still draw on the
// repeat period.
TEST_F(state_machine_component, RedrawWindowTakesATimerOnlyWhenARequestFallsInIt) {
  advance(1000);
  take();
  const int idle_timers = timeout::count();
  machine->DisplayState();
  advance(10);
  EXPECT_EQ(take(), "draw 29");
  EXPECT_EQ(timeout::count(), idle_timers);
  advance(140);
  machine->DisplayState();
  advance(190);
  EXPECT_EQ(take(), "");
  advance(20);
  EXPECT_EQ(take(), "draw 29");
  EXPECT_EQ(timeout::count(), idle_timers);
  advance(1000);
  // A request every 100 ms for 1.2 s: drawn at once, then on each 500 ms
  // repeat, and once more when the window closes.
  for (int n = 0; n < 12; ++n) {
    machine->DisplayState();
    advance(100);
  }
  EXPECT_EQ(take(), "draw 29 | draw 29 | draw 29");
  advance(200);
  EXPECT_EQ(take(), "draw 29");
  advance(1000);
  EXPECT_EQ(take(), "");
  EXPECT_EQ(timeout::count(), idle_timers);
}

// A request asked for inside the window waits for it even when the pass
// that handles it comes after the window's end.
TEST_F(state_machine_component, RedrawAskedInTheWindowWaitsThoughItsPassComesLate) {
  advance(1000);
  take();
  machine->DisplayState();
  advance(10);
  EXPECT_EQ(take(), "draw 29");
  advance(150);
  machine->DisplayState();
  clock_advance_ms(100);
  timeout::runDue();
  EXPECT_EQ(take(), "");
  advance(200);
  EXPECT_EQ(take(), "draw 29");
}

// The pop-up message shown over the end screen still counts as the end
// screen; over any other screen it does not.
TEST_F(state_machine_component, AMessageOverTheEndScreenCountsAsTheEndScreen) {
  struct {
    gui_state state;
    gui_state message_over;
    bool terminated;
  } cases[] = {
      {gui_state::terminated, gui_state::menu, true},
      {gui_state::minibrowser_message, gui_state::terminated, true},
      {gui_state::minibrowser_message, gui_state::idle, false},
      {gui_state::idle, gui_state::terminated, false},
  };
  for (const auto& c : cases) {
    machine->state = c.state;
    machine->message_return_state = c.message_over;
    EXPECT_EQ(machine->is_terminated_state(), c.terminated) << gui_state_number(c.state);
  }
}

// The screens' answers: the wizard at its idle step counts as idle, and
// the volume screen is a call's screen while it adjusts a call's level
// (3..5); without answers the wizard is not idle and the volume screen
// is not a call's.
TEST_F(state_machine_component, TheScreensAnswerForTheWizardAndTheVolumeScreen) {
  machine->state = gui_state::wizard;
  EXPECT_FALSE(machine->is_idle_state());
  EXPECT_TRUE(machine->is_non_call_state(gui_state::change_volume));
  int step = 0;
  int volume = 0;
  stack.set_screen_answers({.wizard_step = [&step] { return step; }, .volume_target = [&volume] { return volume; }});
  const struct {
    int step;
    int volume;
    bool idle;
    bool non_call_volume;
  } rows[] = {{10, 2, true, true}, {9, 3, false, false}, {10, 5, true, false}, {0, 6, false, true}};
  for (const auto& r : rows) {
    step = r.step;
    volume = r.volume;
    EXPECT_EQ(machine->is_idle_state(), r.idle) << r.step;
    EXPECT_EQ(machine->is_non_call_state(gui_state::change_volume), r.non_call_volume) << r.volume;
  }
}
