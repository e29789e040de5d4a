// The screen state line activity asks for, and when it reports a change.

#include "gui_fixture.h"
#include "settings/language.h"

namespace {

// Sets the language name to English for each test and puts the former text back afterwards, as the
// texts outlive a single test.
class line_activity : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    saved_ = get_text_by_key(nullptr, str("language_name"));
    set_text(list<str>{"language_name", "English"});
  }
  void TearDown() override {
    set_text(list<str>{"language_name", saved_});
    gui_test::TearDown();
  }
  str saved_;
};

}  // namespace

// The steps share one GUI and build on each other: steps two and three have the same input, yet
// only the first of them reports a change, because the call remembers the count it saw last.
TEST_F(line_activity, DialogWhileMonitoredCallsAreListed) {
  fkey_remote_state& key = gui->keys_component().fkey_remote_states[0];
  key.i = "Reception";
  key.l = "Anna";
  struct {
    const char* monitor_setting;
    int leds_initialised;
    gui_state state;
    bool changed;
  } steps[] = {
      {"off", 1, gui_state::idle, false},
      {"on", 1, gui_state::dialog, true},   // 0 -> 1 entry
      {"on", 1, gui_state::dialog, false},  // still 1
      {"on", 0, gui_state::dialog, true},   // LEDs not set up yet
  };
  for (const auto& s : steps) {
    set(sid::goto_monitor_state_on_line_activity, s.monitor_setting);
    gui->keys_component().leds_initialised = s.leds_initialised;
    // Starts with the opposite of the expected value, so a call that left the flag untouched would
    // fail.
    bool changed = !s.changed;
    EXPECT_EQ(gui->keys_component().line_key_led_state(changed), s.state) << s.monitor_setting << s.leds_initialised;
    EXPECT_EQ(changed, s.changed) << s.monitor_setting << s.leds_initialised;
  }
  // The list empties: back to Idle, reported once.
  key.i.clear();
  key.l.clear();
  // With the LEDs set up, only the count going from 1 to 0 can cause the report; the second call
  // sees 0 again and clears the flag.
  gui->keys_component().leds_initialised = 1;
  bool changed = false;
  EXPECT_EQ(gui->keys_component().line_key_led_state(changed), gui_state::idle);
  EXPECT_TRUE(changed);
  EXPECT_EQ(gui->keys_component().line_key_led_state(changed), gui_state::idle);
  EXPECT_FALSE(changed);
}
