// Key entry: the keypad filter, held keys, the hook switch, soft keys and
// the translated keys, on the manual clock.

#include "gui/display/fkey_enum.h"
#include "gui_fixture.h"

namespace {

class keys : public gui_test {};

}  // namespace

TEST_F(keys, KeypadFilterDropsBouncesAndCrossedNavigationKeys) {
  // Without idle definitions the navigation keys reach the state as soft-key
  // names.
  set(sid::idle_up_key_action, "");
  set(sid::idle_down_key_action, "");
  // Up, released, then Down 100 ms after the Up press: within the 300 ms
  // of navikey_event_time_limit two different navigation keys are a bounce.
  EXPECT_TRUE(gui->keys_component().on_key("UP", true, true));
  advance(50);
  EXPECT_FALSE(gui->keys_component().on_key("UP", false, true));
  advance(50);
  EXPECT_FALSE(gui->keys_component().on_key("DOWN", true, true));
  EXPECT_TRUE(logged("Different navikeys within threshold (100ms)"));
  EXPECT_EQ(gui->take_keys(), "F_UP");

  set(sid::navikey_event_time_limit, "0");
  advance(2100);
  gui->keys_component().on_key("UP", true, true);
  gui->keys_component().on_key("UP", false, true);
  advance(100);
  gui->keys_component().on_key("DOWN", true, true);
  EXPECT_EQ(gui->take_keys(), "F_UP F_DOWN");

  // A press while another key is down counts within 2001 ms of the
  // accepted press; a release of another key is dropped and leaves the
  // first key down.
  gui->keys_component().on_key("DOWN", false, true);
  advance(3000);
  gui->keys_component().on_key("5", true, true);
  advance(500);
  EXPECT_FALSE(gui->keys_component().on_key("6", false, true));
  EXPECT_FALSE(gui->keys_component().on_key("6", true, true));
  EXPECT_TRUE(logged("gui_object::OnKey(digit, 1) ignored, State Idle (29)"));
  advance(1510);
  gui->keys_component().on_key("7", true, true);
  EXPECT_EQ(gui->take_keys(), "5 7");
}

TEST_F(keys, CancelActsAtItsReleaseOrAsAbortWhenHeld) {
  EXPECT_FALSE(gui->keys_component().on_key("CANCEL", true, true));
  advance(1000);
  EXPECT_EQ(gui->take_keys(), "");
  gui->keys_component().on_key("CANCEL", false, true);
  EXPECT_EQ(gui->take_keys(), "CANCEL");

  advance(3000);
  gui->keys_component().on_key("CANCEL", true, true);
  advance(2000);
  EXPECT_EQ(gui->take_keys(), "F_ABORT");
  EXPECT_FALSE(gui->keys_component().on_key("CANCEL", false, true));
  EXPECT_EQ(gui->take_keys(), "");
}

TEST_F(keys, HashHeldInNumericModeBecomesAFullStop) {
  tap("#", 100);
  EXPECT_EQ(gui->take_keys(), "#");
  advance(3000);
  gui->keys_component().on_key("#", true, true);
  advance(500);
  gui->keys_component().on_key("#", false, true);
  EXPECT_EQ(gui->take_keys(), "# F_BACK .");
  // Letter modes keep "#".
  advance(3000);
  gui->edit_component().input_mode = text_mode::lower;
  gui->keys_component().on_key("#", true, true);
  advance(600);
  EXPECT_EQ(gui->take_keys(), "#");
}

TEST_F(keys, OnhookIsDebouncedAndOffhookCountsOnce) {
  // Lifted, put down and lifted within 150 ms: the ONHOOK never arrives,
  // and the second OFFHOOK changes nothing (the handset is still up).
  EXPECT_TRUE(gui->keys_component().on_key("OFFHOOK", true, false));
  EXPECT_EQ(gui->calls_component().handset_off_hook, 1);
  EXPECT_TRUE(gui->keys_component().on_key("ONHOOK", true, false));
  advance(100);
  EXPECT_TRUE(gui->keys_component().on_key("OFFHOOK", true, false));
  advance(500);
  EXPECT_EQ(gui->take_keys(), "OFFHOOK");
  EXPECT_EQ(gui->calls_component().handset_off_hook, 1);

  // Put down for good: it arrives after 150 ms.
  gui->keys_component().on_key("ONHOOK", true, false);
  advance(140);
  EXPECT_EQ(gui->take_keys(), "");
  advance(20);
  EXPECT_EQ(gui->take_keys(), "ONHOOK");
  EXPECT_EQ(gui->calls_component().handset_off_hook, 0);
  EXPECT_EQ(gui->keys_component().onhook_delivered, 0);
  EXPECT_TRUE(logged("Hook switch pressed in state Idle (29)"));
}

TEST_F(keys, SoftKeysBecomeTheKeysShownAboveThem) {
  gui->display_component().init_softkey_labels();
  gui->display_component().set_softkeys(list<int>{fkey_enum::ok, fkey_enum::none2, 0, fkey_enum::cancel}, true);
  gui->display_component().draw_softkeys();
  for (const char* key : {"F1", "F2", "F3", "F4"}) tap(key);
  EXPECT_EQ(gui->take_keys(), "F_OK F2 F3 F_CANCEL");

  // An idle function key of its own, unless a minibrowser document owns
  // the screen (one that passes its keys on).
  set(sid::dkey_fkey1, "keyevent F_MENU");
  tap("F1");
  gui->MbOpenUrl("<QeltIPPhoneText state=\"relevant\"><Text>x</Text></QeltIPPhoneText>", true, WebUri());
  ASSERT_TRUE(gui->minibrowser_owns_screen());
  gui->display_component().set_softkeys(list<int>{fkey_enum::ok, fkey_enum::none2, 0, fkey_enum::cancel}, true);
  gui->display_component().draw_softkeys();
  tap("F1");
  EXPECT_EQ(gui->take_keys(), "DKEY_F1 F_OK");
}

TEST_F(keys, StarActsAtItsReleaseAndHeldCyclesTheTextMode) {
  // A tap reaches the state machine at its release.
  EXPECT_FALSE(gui->keys_component().on_key("*", true, true));
  EXPECT_EQ(gui->take_keys(), "");
  advance(200);
  gui->keys_component().on_key("*", false, true);
  EXPECT_EQ(gui->take_keys(), "*");
  EXPECT_EQ(gui->edit_component().input_mode, text_mode::digits);

  // Held for a second it cycles the mode and still gives "*" at the end;
  // another key pressed meanwhile is dropped.
  advance(3000);
  gui->keys_component().on_key("*", true, true);
  advance(500);
  gui->keys_component().on_key("5", true, false);
  advance(600);
  EXPECT_EQ(gui->edit_component().input_mode, text_mode::lower);
  gui->keys_component().on_key("*", false, true);
  EXPECT_EQ(gui->take_keys(), "*");
}

TEST_F(keys, TranslatedAndConsumedKeys) {
  // Keys without a fixed-key definition are translated.
  set(sid::dkey_menu, "");
  set(sid::dkey_record, "");
  struct {
    const char* key;
    const char* delivered;
    gui_state state_after;
  } cases[] = {
      {"MENU", "", gui_state::idle},
      {"REC", "", gui_state::idle},  // no connected call: nothing to record
      {"VOLUME_UP", "VOLUME_UP", gui_state::change_volume},  // the volume screen opens
      {"CONFERENCE:123", "CONFERENCE:123", gui_state::calling},  // the number is dialled
      {"F_LOGON_USER", "", gui_state::confirm},
  };
  for (const auto& c : cases) {
    gui->state_machine().state = gui_state::idle;
    EXPECT_TRUE(gui->keys_component().on_key(c.key, true, false)) << c.key;
    EXPECT_EQ(gui->take_keys(), c.delivered) << c.key;
    EXPECT_EQ(gui->state_machine().state, c.state_after) << c.key;
  }
  EXPECT_EQ(gui->screens_component().confirm_action, 2);  // the log-off question
  // A release of a key that is no function key ends there.
  EXPECT_FALSE(gui->keys_component().on_key("9", false, false));
  EXPECT_EQ(gui->take_keys(), "");
}

TEST_F(keys, KeyTimesFollowTheMonotonicClockAndArmTheLockTimer) {
  set(sid::keyboard_lock_timeout, "10");
  gui->keys_component().on_key("1", true, false);
  EXPECT_EQ(gui->keys_component().last_key.key, "1");
  gui_time pressed = gui->keys_component().last_key.pressed;
  EXPECT_TRUE(gui->keys_component().keyboard_lock_timer.armed());
  EXPECT_EQ(gui->keys_component().keyboard_lock_timer.delay(), 10000);
  advance(250);
  gui->keys_component().on_key("1", false, false);
  EXPECT_EQ(gui->keys_component().previous_key.key, "1");
  EXPECT_EQ(gui->keys_component().previous_key.event.ms_since(pressed), 250);
  EXPECT_EQ(gui->keys_component().previous_key.pressed.ms_since(pressed), 0);

  // Not in a call.
  gui->keys_component().keyboard_lock_timer.stop();
  gui->state_machine().state = gui_state::connected;
  gui->keys_component().on_key("2", true, false);
  EXPECT_FALSE(gui->keys_component().keyboard_lock_timer.armed());
}

namespace {

class keys_link : public phone_link {
 protected:
  void send(const char* words, const char* key) {
    str message = str("KEYS ") + words + " LPCP/1.1\r\n";
    if (*key != 0) message += str("Key: ") + key + "\r\n";
    ASSERT_TRUE(lid_.send(message + "CSeq: 900\r\n\r\n"));
    settle_quiet();
  }
  // Keys that reached the state machine: each sends STATE with the method
  // "key".
  int delivered() {
    int n = 0;
    for (const str& m : lid_.messages())
      if (fake_lid::start_line(m).starts_with("STATE") && fake_lid::header(m, "Method") == "key") ++n;
    return n;
  }
};

}  // namespace

TEST_F(keys_link, KeyEventsFromLidPassTheFilter) {
  connect_and_start();
  clock_set_manual(true);
  lid_.clear();
  send("DOWN", "UP");
  send("UP", "UP");
  send("DOWN", "DOWN");  // a second navigation key at once: a bounce
  EXPECT_EQ(delivered(), 1);
  clock_advance_ms(400);
  send("DOWN", "DOWN");
  EXPECT_EQ(delivered(), 2);
  // The hook switch is no keypad key: it is not filtered.
  send("OFFHOOK", "");
  EXPECT_EQ(delivered(), 3);
  EXPECT_EQ(the_phone->gui.calls_component().handset_off_hook, 1);
  clock_set_manual(false);
}
