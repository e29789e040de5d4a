// The keys component on a host of its own, without a GUI: what the lock
// timer does for each lock and call state, the PIN checks' counting and
// waiting across a clock that moves, a PIN provisioned in clear, and the
// LED requests sent once per change.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/log.h"
#include "gui/keys/keys.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace {

// A host of one settings store; what the keys ask it to do is recorded.
class fake_host : public gui_keys_host {
 public:
  str setting(sid::setting_name id) override { return db.get_value(id); }
  str setting(aid::array_setting_name id, int index) override { return db.get_array_value(id, index); }
  bool setting_bool(int id, int index) override { return db.get_bool(id, index < 0 ? -1 : index); }
  settings* store() override { return &db; }

  bool lines_free() override { return free; }
  void update_keyboard_lock(bool unlock) override { log.push_back(unlock ? "UNLOCK" : "PIN"); }
  void show_idle_screen() override { log.push_back("IDLE"); }
  void redraw() override { log.push_back("DRAW"); }
  void send_led_message(const str& body) override { log.push_back(body); }

  FkeyDefinition& get_fkey_definition(int index, int group) override {
    return group == 0 ? keys->fkeys[index] : keys->fixed_fkeys[index];
  }
  int current_identity_number() override { return identity; }

  settings db;
  bool free = true;
  list<str> log;
  gui_keys* keys = nullptr;
  int identity = 1;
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
  }
  void TearDown() override {
    clock_set_manual(false);
    unsetenv("PHONE_ROOT");
    platform::reload_root();
    (void)!system(("rm -rf " + root_).c_str());
  }
  // The recorded requests joined by " | "; emptied.
  str take() {
    str out = str::join(host.log, " | ");
    host.log.clear();
    return out;
  }
  bool locked() { return host.db.get_bool(sid::keyboard_lock, -1); }

  std::string root_;
  fake_host host;
  gui_keys keys{host};
};

// The held "*" key (0 s) and the idle time (30 s) on each lock and call
// state: which PIN editor is asked for, whether the idle screen is shown
// and whether the lock is stored.
TEST_F(keys_component, LockTimerLocksOnlyWithoutCallsAndAsksForThePinWhenLocked) {
  struct lock_case {
    bool enabled, was_locked, lines_free;
    int secs;
    const char* asked;
    bool locked_after;
  } cases[] = {
      {false, false, true, 0, "", false},
      {true, true, true, 0, "UNLOCK | DRAW", true},
      {true, true, false, 0, "UNLOCK | DRAW", true},
      {true, false, true, 0, "PIN | DRAW", true},
      {true, false, true, 30, "IDLE | DRAW", true},
      {true, false, false, 30, "DRAW", false},
      {true, false, false, 0, "DRAW", false},
  };
  for (const lock_case& c : cases) {
    host.db.set_bool(sid::enable_keyboard_lock, c.enabled);
    host.db.set_bool(sid::keyboard_lock, c.was_locked);
    host.free = c.lines_free;
    keys.keyboard_lock_timeout(c.secs);
    const std::string where = std::to_string(c.secs) + " s, locked " + std::to_string(c.was_locked) + ", free " +
                              std::to_string(c.lines_free);
    EXPECT_EQ(take(), c.asked) << where;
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
  host.identity = 3;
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

}  // namespace
