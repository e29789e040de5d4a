// The screen state machine: state changes and their steps, the choice of
// the best state for the calls in progress, the coalesced redraw, and the
// channels' call-state bookkeeping that drives it.

#include "gui_fixture.h"
#include "support/monitored_events.h"

namespace {

using ls = line_status;

// A GUI that records the steps it reports to lid and its call events.
class watched_gui : public gui_object {
 public:
  using gui_object::gui_object;
  // Replaces the report to the lid, so steps are only written down, as the state's number and the
  // step: entering Idle gives "29 enter".
  void send_state_step(gui_state s, const char* method) override {
    steps.push_back(str(gui_state_number(s), 0) + " " + method);
  }
  // The recorded items joined by blanks (steps) or "; " (events); emptied.
  static str take(list<str>& items, const char* separator) {
    // Emptying the list means that each check covers just what happened since the one before.
    str out = str::join(items, separator);
    items.clear();
    return out;
  }
  int count_displays() {
    int n = 0;
    // Matches the end of the entry only, so redraws count whatever state was drawn.
    for (const str& s : steps) n += s.ends_with(" display") ? 1 : 0;
    return n;
  }
  list<str> steps;
  list<str> events;
};

// Works on its own GUI, g, built on the store and world of the base fixture. Tests must use g and
// not gui, as only g records its steps and events.
class state_machine : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    g = std::make_unique<watched_gui>(world->services(store.get()));
    g->screens_component().logon_wizard_enabled = 0;
    monitor = std::make_unique<monitored_events>(world->events, [this](int event_class, int value, const str& id) {
      // An event is written as class, value and id: "0,4@1" is class 0 with value 4 for channel 1.
      g->events.push_back(str(event_class, 0) + "," + str(value, 0) + "@" + id);
    });
  }
  void TearDown() override {
    // The order matters. The monitor's callback writes into g, so it goes first, and g goes before
    // the base fixture takes down what it was built on.
    monitor.reset();
    g.reset();
    gui_test::TearDown();
  }
  // A channel of the GUI in a call state, appended like a new call.
  gui_calls::channel_iterator add_channel(ls::call_state_e s) {
    // Gets the calls component as its owner, unlike the bare line_status used for the name checks
    // at the end.
    line_status fresh(&g->calls_component());
    fresh.id = ++g->calls_component().last_channel_id;
    gui_calls::channel_iterator c = g->calls_component().channels.push_back(fresh);
    // Set through the returned position and after the id was given, so that the change acts on the
    // channel in the list and its events carry the right id.
    c->set_call_state(s);
    // An ended call here ended normally, so that it has an end screen.
    if (s == ls::closed) c->end_code = 1;
    return c;
  }
  str steps() { return watched_gui::take(g->steps, " "); }
  str events() { return watched_gui::take(g->events, "; "); }

  std::unique_ptr<watched_gui> g;
  // The call events the event monitor hears go into the GUI's `events`.
  std::unique_ptr<monitored_events> monitor;
};

}  // namespace

// A change reports a leave step with the old state's number and then an enter step with the new
// one; 29 is Idle and 19 is Settings.
TEST_F(state_machine, StateChangeStepsAndSameStateRequests) {
  g->state_machine().goto_state(gui_state::settings);
  EXPECT_EQ(steps(), "29 leave 19 enter");
  EXPECT_EQ(g->state_machine().previous_state, gui_state::idle);
  // The same state again only asks for a redraw.
  g->state_machine().goto_state(gui_state::settings);
  // There is no leave or enter for Settings to itself, only the armed timer of the deferred
  // redraw.
  EXPECT_EQ(steps(), "");
  EXPECT_TRUE(g->state_machine().next_loop_timer.armed());
  // Idle (like Menu, Ringing and Holding) is left and entered again.
  g->state_machine().goto_state(gui_state::idle);
  g->state_machine().goto_state(gui_state::idle);
  EXPECT_EQ(steps(), "19 leave 29 enter 29 leave 29 enter");
  // The last change went from Idle to Idle, so there is no different state to return to and the
  // call says so with false.
  EXPECT_FALSE(g->state_machine().goto_previous_state());
  g->state_machine().goto_state(gui_state::settings);
  EXPECT_TRUE(g->state_machine().goto_previous_state());
  EXPECT_EQ(g->state_machine().state, gui_state::idle);
  // A state the emergency mode blocks is refused.
  steps();
  // Blocking acts on the request: neither the state nor the list of steps may show a trace of it.
  g->state_machine().blocked_states.push_back(gui_state::menu);
  g->state_machine().goto_state(gui_state::menu);
  EXPECT_EQ(g->state_machine().state, gui_state::idle);
  EXPECT_EQ(steps(), "");
}

TEST_F(state_machine, KeysOfStatesWithoutHandler) {
  // Set directly, as this test is about keys arriving in a state and not about entering it.
  g->state_machine().state = gui_state_of_number(25);
  EXPECT_FALSE(g->on_key("5"));
  EXPECT_TRUE(logged("gui_object::on_key: State 25 not handled!"));
  log_clear();
  // These two states refuse the key as well but write nothing to the log, which is why the log was
  // cleared before.
  for (gui_state s : {gui_state::none, gui_state::minibrowser}) {
    g->state_machine().state = s;
    EXPECT_FALSE(g->on_key("5"));
  }
  EXPECT_FALSE(logged("not handled"));
  g->state_machine().state = static_cast<gui_state>(40);  // no state has this number
  EXPECT_FALSE(g->on_key("5"));
  EXPECT_TRUE(logged("State 40 not handled!"));
  // The step is reported with the plain number even though no state has it.
  g->state_machine().user_input();
  EXPECT_EQ(steps(), "40 user_input");
  // A number within the table may have an empty name; numbers outside it, on either side, give
  // "unknown".
  EXPECT_EQ(gui_state_machine::state_name(gui_state_of_number(25)), "");
  EXPECT_EQ(gui_state_machine::state_name(gui_state_of_number(32)), "unknown");
  EXPECT_EQ(gui_state_machine::state_name(gui_state_of_number(-1)), "unknown");
}

TEST_F(state_machine, BestStateByCallPriority) {
  struct {
    const char* what;
    gui_state start;
    bool force;
    std::initializer_list<ls::call_state_e> calls;
    gui_state expected;
    int channels_left;
  } cases[] = {
      {"a screen the user opened stays", gui_state::settings, false, {ls::ringing}, gui_state::settings, 1},
      {"unless forced", gui_state::settings, true, {ls::ringing}, gui_state::ringing, 1},
      {"number entry wins over a ringing call",
       gui_state::idle, false, {ls::ringing, ls::offhook}, gui_state::edit_number, 2},
      {"calling wins over talking", gui_state::idle, false, {ls::connected, ls::ringback}, gui_state::calling, 2},
      {"talking wins, the ended call goes",
       gui_state::terminated, false, {ls::closed, ls::holding, ls::connected}, gui_state::connected, 2},
      {"held by the far end counts as talking", gui_state::idle, false, {ls::on_hold}, gui_state::connected, 1},
      {"two talking calls are a conference",
       gui_state::idle, false, {ls::connected, ls::connected}, gui_state::conference, 2},
      {"an ended call before a held one", gui_state::idle, false, {ls::holding, ls::closed}, gui_state::terminated, 2},
      {"a held call before a ringing one", gui_state::idle, false, {ls::ringing, ls::holding}, gui_state::holding, 2},
      {"a waiting redial", gui_state::idle, false, {ls::auto_redial}, gui_state::auto_redial, 1},
      {"an offered call is not shown", gui_state::connected, false, {ls::offered}, gui_state::idle, 1},
      {"nothing left", gui_state::connected, false, {}, gui_state::idle, 0},
  };
  // Channels and state are set afresh for each row, and the calls are added in the order listed.
  // Several rows put the winning call last, which shows that priority decides and not position.
  for (const auto& c : cases) {
    g->calls_component().channels.clear();
    g->state_machine().state = c.start;
    for (ls::call_state_e s : c.calls) add_channel(s);
    g->state_machine().goto_best_state(c.force);
    EXPECT_EQ(g->state_machine().state, c.expected) << c.what;
    // Only one row loses a channel: a talking call wins while the ended one is removed, leaving
    // two of three. When the ended call itself is shown, its channel has to stay.
    EXPECT_EQ(g->calls_component().channels.count(), c.channels_left) << c.what;
  }
}

TEST_F(state_machine, BestStateOverlaysTransferAndHome) {
  // This call stays through the first steps of the test. It would bring up the ringing screen if
  // nothing held it back.
  add_channel(ls::ringing);
  // A minibrowser document over Idle keeps the screen; the wizard's idle
  // step counts as Idle.
  g->MbOpenUrl("<QeltIPPhoneText state=\"relevant\"><Text>x</Text></QeltIPPhoneText>", true, WebUri());
  g->state_machine().goto_best_state(false);
  EXPECT_EQ(g->state_machine().state, gui_state::idle);
  // Removes the document, so that the next step depends on the wizard alone.
  g->mb_clear_contexts();
  g->state_machine().state = gui_state::wizard;
  g->screens_component().wizard_step = 10;
  g->state_machine().goto_best_state(false);
  EXPECT_EQ(g->state_machine().state, gui_state::ringing);
  // A transfer waiting for its target number opens number entry.
  g->calls_component().marks.awaiting_transfer_target = true;
  // The ringing call is still there, but the missing target number takes precedence over it.
  g->state_machine().goto_best_state(false);
  EXPECT_EQ(g->state_machine().state, gui_state::edit_number);
  // Nothing in progress: the home state, and the transfer partner is
  // forgotten.
  g->calls_component().marks.awaiting_transfer_target = false;
  // The mark holds a position in the channel list. Clearing the list leaves that position without
  // a channel, so it has to be reset when the home state is chosen.
  g->calls_component().marks.transfer_source = add_channel(ls::holding);
  g->calls_component().marks.transfer_source->set_call_state(ls::closed);
  g->calls_component().channels.clear();
  // Shows that the fallback goes to the configured home state and not always to Idle.
  g->state_machine().home_state = gui_state::dialog;
  g->state_machine().goto_best_state(true);
  EXPECT_EQ(g->state_machine().state, gui_state::dialog);
  EXPECT_FALSE(g->calls_component().marks.transfer_source.valid());
}

TEST_F(state_machine, HandsetLiftedOpensNumberEntry) {
  set(sid::preselection_nr, "0");
  // With the handset up and no call, going to the best state takes a new channel in offhook and
  // opens number entry for it.
  g->calls_component().handset_off_hook = 1;
  g->state_machine().goto_best_state(true);
  EXPECT_EQ(g->state_machine().state, gui_state::edit_number);
  ASSERT_EQ(g->calls_component().channels.count(), 1);
  EXPECT_EQ(g->calls_component().channels.front().call_state, ls::offhook);
  EXPECT_EQ(g->calls_component().channels.front().id, 1);
  // The preselection is already typed in, and the cursor stands behind it: one digit gives cursor
  // 1.
  EXPECT_EQ(g->edit_component().edit_buffer, "0");
  EXPECT_EQ(g->edit_component().edit_cursor, 1);
  // With idle_offhook on the lifted handset leaves the home screen alone.
  g->calls_component().channels.clear();
  set(sid::idle_offhook, "on");
  // The handset still counts as lifted here; only the setting differs from the first part.
  g->state_machine().goto_best_state(true);
  EXPECT_EQ(g->state_machine().state, gui_state::idle);
  // No channel to be had: Idle instead of number entry.
  set(sid::idle_offhook, "off");
  set(sid::number_simultaneous_calls, "0");
  // A limit of 0 makes every allocation fail. Starting from Connected shows that the state really
  // moves to Idle and does not merely stay there.
  g->state_machine().state = gui_state::connected;
  g->state_machine().goto_best_state(false);
  EXPECT_EQ(g->state_machine().state, gui_state::idle);
  EXPECT_TRUE(g->calls_component().channels.empty());
}

TEST_F(state_machine, RedrawsCoalesceAndThrottle) {
  // Two requests before the first draw make one redraw, and it is a full one because one of the
  // two asked for that.
  g->state_machine().DisplayState();
  g->state_machine().DisplayState(true);
  EXPECT_TRUE(g->state_machine().pending_full_redraw);
  EXPECT_EQ(g->count_displays(), 0);
  advance(10);
  EXPECT_EQ(g->count_displays(), 1);
  EXPECT_FALSE(g->state_machine().pending_full_redraw);
  // A request inside the window restarts it: drawn 200 ms after it came.
  advance(50);
  g->state_machine().DisplayState();
  // The request came 190 ms ago, still within the window; 20 ms more take it past the 200.
  advance(190);
  EXPECT_EQ(g->count_displays(), 1);
  advance(20);
  EXPECT_EQ(g->count_displays(), 2);
  // A steady stream of requests is still drawn by the repeat timer.
  g->steps.clear();
  advance(500);
  // Twenty requests, one every 50 ms, restart the 200 ms window each time, so the window alone
  // would never run out. The bounds allow for the repeat timer without fixing its exact phase.
  for (int t = 0; t < 1000; t += 50) {
    g->state_machine().DisplayState();
    advance(50);
  }
  EXPECT_GE(g->count_displays(), 2);
  EXPECT_LE(g->count_displays(), 4);
  // A disabled display draws nothing, deferred requests included.
  advance(500);
  g->steps.clear();
  g->display_component().display_disabled_flag = 1;
  g->state_machine().DisplayState(true);
  g->state_machine().DisplayState(false, true);
  advance(500);
  EXPECT_EQ(g->count_displays(), 0);
  // The wish for a full redraw is dropped too, so it does not come back with a later request.
  EXPECT_FALSE(g->state_machine().pending_full_redraw);
}

TEST_F(state_machine, CallStateEventsAndHolds) {
  gui_calls::channel_iterator c = add_channel(ls::offered);
  // The id is cut out of the recorded events, which keeps the table free of channel numbers.
  str id(c->id, 0);
  struct {
    ls::call_state_e to;
    const char* events;  // "@id" left out
  } steps_table[] = {
      {ls::ringing, "0,4"},          {ls::ringing, ""},     {ls::connected, "0,0"},
      {ls::holding, "0,1; 1,5"},     {ls::connected, "0,0; 1,6"}, {ls::on_hold, "0,2; 1,3"},
      {ls::connected, "0,0; 1,4"},   {ls::closed, "0,5"},
  };
  // Throws away what adding the channel has reported.
  events();
  for (const auto& s : steps_table) {
    // The rows build on each other, each starting from the state of the row before. Class 0
    // carries the new state. Class 1 reports holds: 5 and 6 when holding begins and ends, 3 and 4
    // when on_hold begins and ends. Ringing set twice reports nothing the second time.
    c->set_call_state(s.to);
    EXPECT_EQ(events().replace_all("@" + id, ""), s.events) << c->call_state_name().c_str();
  }
  // A far-end hold of a talking call; a held call only notes it once.
  c->set_call_state(ls::connected);
  events();
  // On a talking call the far end's hold also changes the call state, hence the class 0 event in
  // front.
  c->set_held(true);
  EXPECT_EQ(events().replace_all("@" + id, ""), "0,2; 1,3; 1,3");
  c->set_call_state(ls::holding);
  // The far end's hold outlives the change to holding, so a call can be held from both sides at
  // once.
  EXPECT_EQ(c->remote_held, 1);
  EXPECT_TRUE(c->is_on_hold());
  events();
  c->set_held(true);
  EXPECT_EQ(events(), "");
  // Only the far end's hold is lifted. The call state stays holding, so no class 0 event appears
  // and is_on_hold becomes false.
  c->set_held(false);
  EXPECT_EQ(events().replace_all("@" + id, ""), "1,4");
  EXPECT_FALSE(c->is_on_hold());
}

TEST_F(state_machine, EndingCalls) {
  gui_calls::channel_iterator ringing = add_channel(ls::ringing);
  // The code given here is kept as end_code.
  ringing->terminate(4);
  EXPECT_EQ(ringing->call_state, ls::closed);
  EXPECT_EQ(ringing->end_code, 4);
  gui_calls::channel_iterator talking = add_channel(ls::connected);
  talking->remote_held = 1;
  talking->terminate(1);
  EXPECT_EQ(talking->call_state, ls::closed);
  // Ending the call clears the far end's hold as well, so a closed channel does not still look
  // held.
  EXPECT_EQ(talking->remote_held, 0);
  // Deleting the remembered calls' channels leaves no position behind.
  g->calls_component().connected_call = talking;
  g->calls_component().holding_call = ringing;
  // Both remembered positions refer to channels about to go. Each must become invalid with its
  // channel, or later code would follow it into a removed entry.
  g->calls_component().delete_channel(talking, 3);
  g->calls_component().delete_channel(ringing, 3);
  EXPECT_FALSE(g->calls_component().connected_call.valid());
  EXPECT_FALSE(g->calls_component().holding_call.valid());
  EXPECT_TRUE(g->calls_component().channels.empty());
}

TEST_F(state_machine, FallbackRemovesForgottenChannels) {
  // Both channels start as offered at the same time. Only the one that moves on to ringing and
  // connected may survive the fallback.
  gui_calls::channel_iterator offered = add_channel(ls::offered);
  gui_calls::channel_iterator answered = add_channel(ls::offered);
  answered->set_call_state(ls::ringing);
  answered->set_call_state(ls::connected);
  // Points to the forgotten channel on purpose, to show that its removal also resets this
  // position.
  g->calls_component().connected_call = offered;
  g->state_machine().state = gui_state::connected;
  // Ten milliseconds before the limit both channels are still there; the next step ends ten after
  // it.
  advance(line_status::kFallbackMs - 10);
  EXPECT_EQ(g->calls_component().channels.count(), 2);
  advance(20);
  ASSERT_EQ(g->calls_component().channels.count(), 1);
  EXPECT_EQ(g->calls_component().channels.front().call_state, ls::connected);
  EXPECT_FALSE(g->calls_component().connected_call.valid());
  EXPECT_TRUE(logged("had to remove obsolete connection 1 by fallback-timer!"));
  // Removing the forgotten channel does not disturb the screen of the call still talking.
  EXPECT_EQ(g->state_machine().state, gui_state::connected);
}

TEST_F(state_machine, NamesAndPredicates) {
  // Has no calls component behind it, so a state change must also work without an owner.
  line_status bare;
  bare.set_call_state(ls::ringback);
  EXPECT_EQ(bare.call_state_name(10), "ringback");
  EXPECT_EQ(bare.call_state_name(11), "invalid");
  EXPECT_EQ(line_status::call_state_from_name("Ringing"), 4);
  EXPECT_EQ(line_status::call_state_from_name("failed"), 10);
  // State 0 leaves the given colour as it is, whereas state 4 turns green into red.
  EXPECT_EQ(led_color_for_state(0, led_red_green), led_red_green);
  EXPECT_EQ(led_color_for_state(4, led_green), led_red);
  EXPECT_EQ(led_mode_for_state(2), led_blink_slow);
  EXPECT_EQ(led_mode_for_state(7), led_max_mode);
  EXPECT_EQ(led_mode_from_name("blinkfast"), led_blink_fast);
  EXPECT_EQ(led_mode_from_name("MaxFrequency"), led_max_mode);
  EXPECT_EQ(led_color_text(4), "GreenOrange");
  bare.set_diversion(0x1003);
  // The argument is a mask: 0x1003 with 0xff leaves 3.
  EXPECT_EQ(bare.get_diversion(0xff), 3);
  // Setting the unknown value does not wipe the part stored before; the masked result is still 3.
  bare.set_diversion(line_status::kDiversionUnknown);
  EXPECT_EQ(bare.get_diversion(0xff), 3);

  struct {
    gui_state state;
    bool non_call;
  } cases[] = {{gui_state::menu, true},       {gui_state::wizard, true},         {gui_state::edit_number, false},
               {gui_state::connected, false}, {gui_state::edit, true},           {gui_state::change_volume, true},
               {gui_state::dialog, true},     {gui_state::idle, false}};
  for (const auto& c : cases)
    EXPECT_EQ(g->state_machine().is_non_call_state(c.state), c.non_call)
        << gui_state_machine::state_name(c.state).c_str();
  // For this state the answer depends on what is being adjusted: a call's own volume makes it part
  // of the call.
  g->screens_component().volume_target = 4;  // a call's headset volume
  EXPECT_FALSE(g->state_machine().is_non_call_state(gui_state::change_volume));
  g->state_machine().state = gui_state::minibrowser_message;
  // A message shown over the end screen counts as terminated, judged by the state it will return
  // to.
  g->state_machine().message_return_state = gui_state::terminated;
  EXPECT_TRUE(g->state_machine().is_terminated_state());
}
