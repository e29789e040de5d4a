// The keyboard lock: keys that pass, PIN tries and their count across
// restarts, the PIN kept as a hash, the reset by the SIP password.

#include "core/files.h"
#include "gui_root_fixture.h"

namespace {

class keyboard_lock_test : public rooted_gui_test {
 protected:
  void lock_with_pin(const char* pin, const char* max) {
    set(sid::max_pin_retry, max);
    gui->keys_component().store_pin(pin);
    set(sid::keyboard_lock, "on");
  }
  // Types a PIN into the unlock editor and confirms it.
  bool unlock_with(const str& typed) {
    gui->edit_component().edit_name = "_PIN_UNLOCK_";
    return gui->keys_component().pin_entered(typed);
  }
  bool locked() { return store->get_bool(sid::keyboard_lock, -1); }
};

TEST_F(keyboard_lock_test, WrongPinsLockForGoodAndTheCountOutlivesTheProgram) {
  lock_with_pin("4711", "3");
  EXPECT_FALSE(unlock_with("1111"));
  EXPECT_FALSE(unlock_with("2222"));
  // A restart does not give fresh tries.
  gui.reset();
  gui = std::make_unique<recording_gui>(world->services(store.get()));
  // The third wrong PIN closes the editor for good.
  EXPECT_TRUE(unlock_with("3333"));
  EXPECT_TRUE(gui->keys_component().keyboard_permanently_locked());
  EXPECT_TRUE(locked());
  EXPECT_TRUE(logged("GUI: Keyboard permanently locked."));
  // The right PIN no longer helps, nor does typing the marker.
  EXPECT_FALSE(gui->keys_component().check_pin("4711"));
  EXPECT_FALSE(gui->keys_component().check_pin(gui_keys::kPermanentLockMarker));
}

TEST_F(keyboard_lock_test, RightPinUnlocksAndClearsTheCount) {
  lock_with_pin("4711", "3");
  EXPECT_FALSE(unlock_with("1111"));
  EXPECT_FALSE(unlock_with("2222"));
  EXPECT_TRUE(unlock_with("4711"));
  EXPECT_FALSE(locked());
  EXPECT_EQ(gui->keys_component().pin_tries, 0);
  EXPECT_EQ(file_size("/qeltconfig/pin_tries"), -1);
}

TEST_F(keyboard_lock_test, PinsAreComparedExactlyAndEmptyNeverMatches) {
  lock_with_pin("4711", "");
  for (const char* typed : {"", "471", "47111", "4711 ", " 4711"})
    EXPECT_FALSE(gui->keys_component().check_pin(typed)) << typed;
  EXPECT_TRUE(gui->keys_component().check_pin("4711"));
  set(sid::keyboard_lock_pw, "");
  EXPECT_FALSE(gui->keys_component().check_pin(""));
}

// Without a maximum the phone never locks for good: past ten wrong PINs
// it waits before the next check, twice as long after each wrong one.
TEST_F(keyboard_lock_test, WithoutAMaximumWrongPinsMakeThePhoneWait) {
  lock_with_pin("4711", "");
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(unlock_with("0000"));
  EXPECT_FALSE(gui->keys_component().keyboard_permanently_locked());
  // 30 s: the right PIN is not even checked meanwhile.
  clock_advance_ms(29000);
  EXPECT_FALSE(gui->keys_component().check_pin("4711"));
  EXPECT_TRUE(logged("PIN not checked"));
  clock_advance_ms(1000);
  EXPECT_FALSE(gui->keys_component().check_pin("0000"));
  // Then 60 s.
  clock_advance_ms(59000);
  EXPECT_FALSE(gui->keys_component().check_pin("4711"));
  clock_advance_ms(1000);
  EXPECT_TRUE(gui->keys_component().check_pin("4711"));
  EXPECT_FALSE(gui->keys_component().keyboard_permanently_locked());
  EXPECT_EQ(gui->keys_component().pin_tries, 0);
}

TEST_F(keyboard_lock_test, PinIsStoredAsHashAndAClearOneIsConverted) {
  gui->keys_component().store_pin("4711");
  const str stored = store->get_value(sid::keyboard_lock_pw);
  EXPECT_FALSE(stored.contains(str("4711")));
  EXPECT_EQ(gui->keys_component().stored_pin_length(), 4);
  EXPECT_TRUE(gui->keys_component().check_pin("4711"));
  // A PIN that came in clear (provisioned) is hashed after its first use.
  set(sid::keyboard_lock_pw, "2580");
  EXPECT_TRUE(gui->keys_component().check_pin("2580"));
  EXPECT_FALSE(store->get_value(sid::keyboard_lock_pw).contains(str("2580")));
  EXPECT_TRUE(gui->keys_component().check_pin("2580"));
}

TEST_F(keyboard_lock_test, ResetBySipPasswordClearsTriesAndAsksForANewPin) {
  lock_with_pin("4711", "2");
  set(sid::active_line, "1");
  set(aid::user_pass, 1, "sip-secret");
  EXPECT_FALSE(unlock_with("1"));
  EXPECT_TRUE(unlock_with("2"));
  ASSERT_TRUE(gui->keys_component().keyboard_permanently_locked());
  gui->keys_component().start_pin_entry();
  EXPECT_EQ(gui->edit_component().edit_name, str("_PIN_RESET_"));
  EXPECT_FALSE(gui->keys_component().pin_entered(""));
  EXPECT_FALSE(gui->keys_component().pin_entered("SIP-SECRET"));
  EXPECT_TRUE(gui->keys_component().pin_entered("sip-secret"));
  EXPECT_EQ(gui->keys_component().pin_tries, 0);
  EXPECT_EQ(gui->edit_component().edit_name, str("_PIN_ENTER_NEW_"));
  EXPECT_FALSE(gui->keys_component().pin_entered("1234"));
  EXPECT_EQ(gui->edit_component().edit_name, str("_PIN_REENTER_NEW_"));
  EXPECT_TRUE(gui->keys_component().pin_entered("1234"));
  EXPECT_FALSE(locked());
  // The first check after the reset counts from zero.
  EXPECT_FALSE(gui->keys_component().check_pin("9999"));
  EXPECT_FALSE(gui->keys_component().keyboard_permanently_locked());
  EXPECT_TRUE(gui->keys_component().check_pin("1234"));
}

TEST_F(keyboard_lock_test, DifferentRepetitionGoesBackToTheNewPin) {
  set(sid::min_pin_length, "4");
  gui->keys_component().start_new_pin_entry(false);
  EXPECT_EQ(gui->edit_component().edit_name, str("_PIN_ENTER_NEW_"));
  EXPECT_FALSE(gui->keys_component().pin_entered("123"));  // too short: stays
  EXPECT_EQ(gui->edit_component().edit_name, str("_PIN_ENTER_NEW_"));
  EXPECT_FALSE(gui->keys_component().pin_entered("1234"));
  EXPECT_FALSE(gui->keys_component().pin_entered("4321"));
  EXPECT_EQ(gui->edit_component().edit_name, str("_PIN_ENTER_NEW_"));
  EXPECT_TRUE(store->get_value(sid::keyboard_lock_pw).empty());
}

TEST_F(keyboard_lock_test, LockedKeysPassOrOpenTheConfirmScreen) {
  lock_with_pin("4711", "3");
  set(sid::keyboard_lock_emergency, "");
  for (const char* key : {"OFFHOOK", "ONHOOK", "SPEAKER", "HEADSET", "MUTE", "VOLUME_UP"})
    EXPECT_EQ(gui->keys_component().keyboard_lock_filter_key(key, true), 0) << key;
  EXPECT_EQ(gui->keys_component().keyboard_lock_filter_key("5", false), 1);
  EXPECT_NE(gui->state_machine().state, gui_state::confirm);
  EXPECT_EQ(gui->keys_component().keyboard_lock_filter_key("5", true), 1);
  EXPECT_EQ(gui->state_machine().state, gui_state::confirm);
  // The Confirm screen asks to unlock: ENTER opens the PIN editor, no reboot.
  EXPECT_EQ(gui->screens_component().confirm_action, 8);
  EXPECT_FALSE(gui->screens_component().key_on_confirm("ENTER"));
  EXPECT_EQ(gui->state_machine().state, gui_state::edit);
  EXPECT_EQ(gui->edit_component().edit_name, str("_PIN_UNLOCK_"));
  gui->state_machine().goto_state(gui_state::idle);
  set(sid::keyboard_lock, "off");
  EXPECT_EQ(gui->keys_component().keyboard_lock_filter_key("5", true), 0);
}

TEST_F(keyboard_lock_test, HeldStarUnlocksAtOnceWithoutPin) {
  set(sid::keyboard_lock, "on");
  gui_keys::keyboard_lock_due(&gui->keys_component(), nullptr);
  EXPECT_FALSE(locked());
  EXPECT_TRUE(logged("GUI: Keyboard unlocked."));
  set(sid::enable_keyboard_lock, "off");
  log_clear();
  gui_keys::keyboard_lock_due(&gui->keys_component(), nullptr);
  EXPECT_FALSE(locked());
  EXPECT_TRUE(logged("GUI: Keyboard lock disabled."));
}

}  // namespace
