// The GUI object's construction, setting accessors and start-up.

#include "gui/base/status_message_id.h"
#include "gui_fixture.h"

namespace {

class startup : public gui_test {};

}  // namespace

TEST_F(startup, FreshObjectIsIdleWithNothingShown) {
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
  EXPECT_EQ(gui->edit_component().dialog_return_state, gui_state::idle);
  EXPECT_TRUE(gui->calls_component().channels.empty());
  // Looks at the four visible positions only, not at the whole paged row.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(gui->display_component().shown_softkeys[i], 0);
    EXPECT_EQ(gui->display_component().context_key_ids[i], 10);
  }
  for (int i = 0; i < gui_keys::kLeds; ++i)
    EXPECT_EQ(gui->keys_component().led_states[i] + gui->keys_component().led_params[i], 0);
  EXPECT_EQ(gui->keys_component().fkey_remote_states[0].action, "invite");
  EXPECT_EQ(gui->calls_component().cmc_events, 1);
}

TEST_F(startup, SettingAccessorsKeepToTheStoresRanges) {
  struct {
    int id, index;
    // Each pair sits on an edge: 548 is the last scalar id that is found and 549 the first that is
    // not; 140 and 141 do the same for array settings.
    bool found;
  } cases[] = {{548, -1, true}, {549, -1, false}, {140, 1, true}, {141, 1, false}, {-1, -1, false}};
  for (const auto& c : cases) {
    // The store's own answer serves as the expected value, but only for rows marked as found. The
    // others must give an empty text.
    str expected = c.index < 0 ? store->get_value(c.id) : store->get_array_value(c.id, c.index);
    EXPECT_EQ(gui->setting_or_empty(c.id, c.index), c.found ? expected : str()) << c.id;
  }
  set(sid::outgoing_identity, "4");
  EXPECT_EQ(gui->setting_or_empty(sid::outgoing_identity, -5), "4");  // any negative index is scalar
  set(sid::cancel_missed, "on");
  EXPECT_TRUE(gui->setting_bool(sid::cancel_missed));
  // An id outside the range reads as false, for scalar and array settings alike.
  EXPECT_FALSE(gui->setting_bool(551));
  EXPECT_FALSE(gui->setting_bool(141, 1));
}

TEST_F(startup, CurrentIdentityComesFromTheOutgoingOrTheActiveLine) {
  // The store keeps outgoing_identity within 1..12, taking active_line for
  // an empty value.
  struct {
    const char* outgoing;
    const char* active;
    int index;
  } cases[] = {{"3", "7", 2}, {"", "12", 11}};
  // The active line is set before the outgoing identity, because the store resolves an empty
  // outgoing value from it at that moment.
  for (const auto& c : cases) {
    set(sid::active_line, c.active);
    set(sid::outgoing_identity, c.outgoing);
    // The component counts identities from 0 and the GUI's number from 1: "3" gives index 2 and
    // number 3.
    EXPECT_EQ(gui->identities_component().current_identity(), c.index) << c.outgoing << " " << c.active;
    EXPECT_EQ(gui->current_identity_number(), c.index + 1);
  }
}

TEST_F(startup, InitChoosesTheFirstStateAndStartsItsTimers) {
  set(sid::ip_adr, "192.0.2.10");
  set(sid::call_states_when_knocking, "connected  holding nonsense");
  // With an address in the store init ends in Idle; the second GUI at the end of this test,
  // started without one, ends in the wizard.
  gui->init();
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
  EXPECT_EQ(gui->calls_component().last_channel_id, 1);
  EXPECT_EQ(store->get_value(sid::firmware_version), "qelt456-SIP 5.2.6.14.3");
  // connected is 0 and holding is 1. The double blank adds no entry, but a word that names no
  // state is kept as 10.
  EXPECT_EQ(gui->calls_component().knocking_call_states, (list<int>{0, 1, 10}));
  EXPECT_TRUE(gui->audio_component().headset_inactive());
  EXPECT_TRUE(gui->audio_component().headset_ring_timer.armed());
  EXPECT_FALSE(gui->keys_component().keyboard_lock_timer.armed());
  // The three periodic timers, numbered from 42 in this order.
  const char* names[] = {"audio_controller42", "led_controller43", "status_polling44"};
  int periods[] = {500, 500, 1000};
  for (int i = 0; i < 3; ++i) {
    // The timers are found by name with their running number appended, so creating another managed
    // timer before them in init would change these names.
    TimerManager::ManagerTimer* t = gui->links().timers.Find(names[i]);
    ASSERT_NE(t, nullptr) << names[i];
    EXPECT_EQ(t->timer.delay(), periods[i]);
    // A negative repeat count belongs to a timer that goes on repeating.
    EXPECT_LT(t->timer.repeatCount(), 0);
  }
  // The status-message callbacks, and the labels of the soft keys.
  EXPECT_EQ(gui->screens_component().status_callbacks.count(), 16);
  EXPECT_NE(
      gui->screens_component().status_callbacks.find(ComposedId("StatusMessage", "Identity12ExtendedRegInfo", "")),
      nullptr);
  EXPECT_EQ(gui->display_component().softkey_label(1), "F_OK");
  EXPECT_EQ(gui->display_component().softkey_label_text(1), "Ok");

  // Built on the same store as the first GUI. The address is emptied after construction and before
  // init, since it is init that picks the first state.
  recording_gui fresh(world->services(store.get()));
  set(sid::ip_adr, "");
  fresh.init();
  EXPECT_EQ(fresh.state_machine().state, gui_state::wizard);
}

// Fourteen days are 1209600 seconds, or 1209600000 ms. A longer time is cut to that, and a
// negative one gets the same limit instead of being treated as off.
TEST_F(startup, KeyboardLockTimeoutIsLimitedToFourteenDays) {
  struct {
    const char* seconds;
    int delay_ms;  // 0: not armed
  } cases[] = {{"", 0}, {"0", 0}, {"30", 30000}, {"2000000", 1209600000}, {"-5", 1209600000}};
  for (const auto& c : cases) {
    // Takes a new GUI for each row, so that a timer armed by an earlier row cannot influence the
    // result.
    recording_gui g(world->services(store.get()));
    set(sid::keyboard_lock_timeout, c.seconds);
    // Emptied for each row, because the check below looks for a line that may appear only when the
    // limit was applied.
    log_clear();
    g.init();
    EXPECT_EQ(g.keys_component().keyboard_lock_timer.armed(), c.delay_ms != 0) << c.seconds;
    if (c.delay_ms != 0) {
      EXPECT_EQ(g.keys_component().keyboard_lock_timer.delay(), c.delay_ms) << c.seconds;
    }
    EXPECT_EQ(logged("Time of"), c.delay_ms == 1209600000) << c.seconds;
  }
}

// For tests that need a running phone connected to the simulated lid, whose received messages are
// read from lid_.
class startup_link : public phone_link {};

TEST_F(startup_link, InitClearsLidsDisplayAndDrawsItsOwnFrame) {
  connect_and_start();
  str clear = lid_.find("DISPLAY CLEAR_LID");
  ASSERT_FALSE(clear.empty());
  // The clear goes first, the GUI's frame follows it.
  int clear_at = -1;
  int first_bitmap = -1;
  for (int i = 0; i < lid_.count(); ++i) {
    str line = fake_lid::start_line(lid_.message(i));
    // Remembers only the first message of each kind, as later frames say nothing about the order
    // at start-up.
    if (clear_at < 0 && line.starts_with("DISPLAY CLEAR_LID")) clear_at = i;
    if (first_bitmap < 0 && line.starts_with("DISPLAY BITMAP")) first_bitmap = i;
  }
  // Also fails when no bitmap came at all, since first_bitmap then stays at -1.
  EXPECT_LT(clear_at, first_bitmap);
  // The SIP stack reports advice of charge to the GUI.
  EXPECT_NE(the_phone->sip.callbacks.find(ComposedId("Sip", "aoc", "")), nullptr);
}

TEST_F(startup_link, DisplayLightModesSwitchLidsLight) {
  connect_and_start();
  // The clock is stopped so that the 20 seconds below pass at once; it has to be released again at
  // the end of the test.
  clock_set_manual(true);
  gui_object& gui = the_phone->gui;
  struct {
    int mode;
    const char* sent;
    int level;
  } cases[] = {{gui_display::constant_on, "DISPLAY ON", 15},
               {gui_display::constant_off, "DISPLAY OFF", 0},
               {gui_display::temporarily_on, "DISPLAY ON", 15},
               {7, "DISPLAY OFF", 0}};
  for (const auto& c : cases) {
    lid_.clear();
    gui.display_component().set_display_light(c.mode);
    // The message reaches the lid some time after the call, so the test waits for it before
    // looking at its text.
    ASSERT_TRUE(until([&] { return lid_.count() >= 1; })) << c.mode;
    EXPECT_TRUE(fake_lid::start_line(lid_.message(0)).starts_with(c.sent)) << c.mode;
    EXPECT_EQ(gui.display_component().backlight_level, c.level);
  }
  // Temporarily on goes off after 20 s.
  gui.display_component().set_display_light(gui_display::temporarily_on);
  // Waits until the traffic has died down before clearing, so that what is found afterwards was
  // sent after the 20 seconds.
  settle_quiet();
  lid_.clear();
  clock_advance_ms(20000);
  // The setup wizard of this phone without an address may draw meanwhile.
  auto light_off = [&] {
    // Searches all messages and not just the first, because screen drawing may come before the
    // light message.
    for (int i = 0; i < lid_.count(); ++i)
      if (fake_lid::start_line(lid_.message(i)).starts_with("DISPLAY OFF")) return true;
    return false;
  };
  EXPECT_TRUE(until(light_off));
  // With use_backlight off every mode is off.
  the_phone->set.set_value(sid::use_backlight, "off", true);
  lid_.clear();
  gui.display_component().set_display_light(gui_display::constant_on);
  // The status line may redraw the screen meanwhile.
  EXPECT_TRUE(until(light_off));
  // No timer may be left to switch the light later when the backlight is not in use.
  EXPECT_FALSE(gui.display_component().display_light_timer.armed());
  // The backlight level request.
  lid_.clear();
  // The level goes out in the Value header and is also kept in the GUI.
  gui.display_component().send_backlight(7);
  ASSERT_TRUE(until([&] { return !lid_.find("DISPLAY BACKLIGHT").empty(); }));
  EXPECT_EQ(fake_lid::header(lid_.find("DISPLAY BACKLIGHT"), "Value"), "7");
  EXPECT_EQ(gui.display_component().backlight_level, 7);
  clock_set_manual(false);
}

TEST_F(startup, BlinkingTogglesEverySecondAndDisablingLastsOne) {
  // The starting phase is left open. Two readings one second apart must differ, and the first must
  // be one of the two end levels, 0 or 15.
  gui->display_component().set_display_light(gui_display::blinking);
  int before = gui->display_component().backlight_level;
  advance(1000);
  int first = gui->display_component().backlight_level;
  advance(1000);
  EXPECT_NE(first, gui->display_component().backlight_level);
  EXPECT_TRUE(first == 0 || first == 15);
  (void)before;
  // Choosing a steady mode must stop the blink timer, or it would go on toggling the light.
  gui->display_component().set_display_light(gui_display::constant_on);
  EXPECT_FALSE(gui->display_component().display_light_timer.armed());

  gui->display_component().disableDisplay(true);
  EXPECT_TRUE(gui->display_disabled());
  // 990 ms and then 20 ms more bracket the end of the one-second pause.
  advance(990);
  EXPECT_TRUE(gui->display_disabled());
  advance(20);
  EXPECT_FALSE(gui->display_disabled());
  EXPECT_TRUE(logged("Display disabled state: [on]"));
}

// The headset's ring poll runs in the wake-up of the audio and LED refresh,
// also after runs that came late.
TEST_F(startup, TheRingPollKeepsToTheRefreshTimersPhase) {
  set(sid::ip_adr, "192.0.2.10");
  gui->init();
  // Can be looked up only after init, which creates these timers.
  const timeout& audio = gui->links().timers.Find("audio_controller42")->timer;
  const timeout& leds = gui->links().timers.Find("led_controller43")->timer;
  for (int late : {0, 7, 130}) {
    SCOPED_TRACE(late);
    EXPECT_EQ(gui->audio_component().headset_ring_timer.remainingMs(), audio.remainingMs());
    EXPECT_EQ(leds.remainingMs(), audio.remainingMs());
    // Moves the clock past the due time first and runs the timers afterwards, so that with 130 all
    // three are served in one late pass. The next round then checks that they still agree.
    clock_advance_ms(gui->audio_component().headset_ring_timer.remainingMs() + late);
    timeout::runDue();
  }
  EXPECT_EQ(gui->audio_component().headset_ring_timer.remainingMs(), audio.remainingMs());
  EXPECT_EQ(gui->audio_component().headset_ring_timer.delay(), 500);
}

// On an idle phone with steady LEDs the audio and LED refresh and the ring
// poll let the loop sleep; a call, a tone or a blinking LED keeps them
// waking it.
TEST_F(startup, TheRefreshesRestUnlessACallAToneOrABlinkingLedIsDue) {
  set(sid::ip_adr, "192.0.2.10");
  gui->init();
  // Gives the activity of the start-up time to end before the timers are expected to rest.
  advance(3000);
  const timeout* refreshes[] = {&gui->links().timers.Find("audio_controller42")->timer,
                                &gui->links().timers.Find("led_controller43")->timer,
                                &gui->audio_component().headset_ring_timer};
  for (const timeout* t : refreshes) EXPECT_TRUE(t->resting()) << t->label().c_str();
  // The status poll rests as well, but it is not in the list that the cases below check.
  EXPECT_TRUE(gui->links().timers.Find("status_polling44")->timer.resting());
  struct {
    // Each row makes one reason to wake and takes it back, so every row starts from rest and tests
    // its reason alone.
    const char* what;
    std::function<void()> make, undo;
  } cases[] = {
      {"call", [&] { gui->calls_component().channels.push_back(line_status()); },
       [&] { gui->calls_component().channels.clear(); }},
      {"tone", [&] { gui->audio_component().current_synth_mode = 1; },
       [&] { gui->audio_component().current_synth_mode = 0; }},
      {"blinking LED", [&] { gui->keys_component().led_states[3] = gui_keys::kLedSlowBlink; },
       [&] { gui->keys_component().led_states[3] = 0; }},
  };
  for (const auto& c : cases) {
    c.make();
    // No time passes between the change and this check: resting has to follow the present
    // condition, not the last run.
    for (const timeout* t : refreshes) EXPECT_FALSE(t->resting()) << c.what << " " << t->label().c_str();
    c.undo();
    for (const timeout* t : refreshes) EXPECT_TRUE(t->resting()) << c.what << " " << t->label().c_str();
  }
}

// The list's clock redraw and the idle screen's clock poll run in passes of
// the audio and LED refresh, however far from its phase idle began, also
// after a late pass.
TEST_F(startup, TheIdleClockRunsInTheRefreshTimersPasses) {
  set(sid::ip_adr, "192.0.2.10");
  set(sid::show_clock, "on");
  gui->init();
  gui->mb_clear_contexts();  // the start-up's page
  // Moves away from the 500 ms phase of the refresh, so that the idle screen starts in the middle
  // of a period.
  advance(130);
  gui->state_machine().goto_state(gui_state::idle);
  gui->screens_component().draw_idle_screen(true);
  const timeout& audio = gui->links().timers.Find("audio_controller42")->timer;
  const timeout& redraw = gui->selection_list.redraw_timer;
  ASSERT_TRUE(redraw.armed());
  EXPECT_EQ(redraw.delay(), 1000);
  for (int late : {0, 0, 0, 70, 0, 0}) {
    SCOPED_TRACE(late);
    // Both timers must be armed again before every round, including the one after the late pass.
    ASSERT_TRUE(redraw.armed());
    ASSERT_TRUE(gui->screens_component().clock_timer.armed());
    // The redraw has a period of 1000 ms against 500, so the two need not be due together. A
    // distance of a whole number of 500 ms steps means that it falls into some pass of the
    // refresh.
    EXPECT_EQ((redraw.remainingMs() - audio.remainingMs()) % 500, 0);
    EXPECT_EQ((gui->screens_component().clock_timer.remainingMs() - audio.remainingMs()) % 500, 0);
    // Goes to the next refresh and not to the redraw itself, so a clock timer off that phase would
    // show up in the remainders.
    clock_advance_ms(audio.remainingMs() + late);
    timeout::runDue();
  }
}
