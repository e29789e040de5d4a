// The text entry and value editor on a host of their own, without a GUI:
// multi-tap repeats against the stutter timeout, the number rules and the
// dial plan on the typed text.

#include <gtest/gtest.h>

#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "core/log.h"
#include "gui/edit/edit.h"
#include "settings/settings.h"

namespace {

// A host of one settings store and the last two keys; what the editor
// asks it to do is recorded.
class fake_host : public gui_edit_host {
 public:
  str setting(sid::setting_name id) override { return db.get_value(id); }
  str setting(aid::array_setting_name id, int index) override { return db.get_array_value(id, index); }

  edit_key_pair last_keys() override { return keys; }
  void back_key() override {
    log.push_back("BACK");
    if (edit->edit_cursor <= 0) return;
    const int n = gui_edit::last_char_length(edit->edit_buffer.left(edit->edit_cursor));
    edit->edit_buffer = edit->edit_buffer.left(edit->edit_cursor - n) + edit->edit_buffer.substr(edit->edit_cursor);
    edit->edit_cursor -= n;
  }
  gui_state state() override { return screen; }
  bool is_idle_state() override { return screen == gui_state::idle; }
  int current_identity_number() override { return 1; }
  list<str> number_rules(int) override { return rules; }
  str evaluate_dialplan(const str& number, bool& send_now, str&) override {
    send_now = number == plan_dials;
    return number;
  }
  str guess_number(const str& typed, bool) override { return typed + "0"; }
  bool guessing() override { return true; }
  str dial_text() override { return dialled; }
  void set_dial_text(const str& text) override { dialled = text; }

  settings db;
  edit_key_pair keys;
  gui_edit* edit = nullptr;
  gui_state screen = gui_state::edit;
  list<str> rules;
  str plan_dials = "never";
  str dialled;
  list<str> log;
};

class edit_component : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    clock_set_manual(true);
    clock_set_ms(1000000);
    host.db.reset_to_defaults(str());
    host.db.set_array_value(aid::user_host, 1, "pbx.example.com", true);
    host.edit = &edit;
  }
  void TearDown() override { clock_set_manual(false); }
  // Types `key` `gap_ms` after the key before; the result of the entry.
  int type(const str& key, int gap_ms = 100) {
    clock_advance_ms(gap_ms);
    const gui_time now = gui_time::now();
    host.keys.previous_key = host.keys.key;
    host.keys.previous_pressed = host.keys.pressed;
    host.keys.previous_event = host.keys.event;
    host.keys.key = key;
    host.keys.pressed = now;
    host.keys.event = now;
    str identity;
    return edit.insert_typed_key(false, identity, 0);
  }
  str take() {
    str out = str::join(host.log, " | ");
    host.log.clear();
    return out;
  }

  fake_host host;
  gui_edit edit{host};
};

}  // namespace

// A letter key pressed again within the stutter timeout steps back and
// takes the next letter; a pause, another key, digits mode or "*" start a
// new character.
TEST_F(edit_component, MultiTapRepeatsOnlyWithinTheStutterTimeoutInLetterModes) {
  host.db.set_value(sid::stutter_timeout, "500");
  struct row {
    int mode;
    const char* first;
    const char* second;
    int gap_ms;
    const char* typed;
    const char* steps;
  };
  const row rows[] = {
      {1, "2", "2", 100, "b", "BACK"},  {1, "2", "2", 499, "b", "BACK"}, {1, "2", "2", 501, "aa", ""},
      {1, "2", "3", 100, "ad", ""},     {2, "2", "2", 100, "B", "BACK"}, {0, "2", "2", 100, "22", ""},
      {1, "*", "*", 100, "**", ""},
  };
  for (const row& r : rows) {
    edit.edit_buffer.clear();
    edit.edit_cursor = 0;
    edit.input_mode = r.mode;
    type(r.first, 2000);
    take();
    type(r.second, r.gap_ms);
    EXPECT_EQ(edit.edit_buffer, r.typed) << r.mode << " " << r.first << r.second << " " << r.gap_ms;
    EXPECT_EQ(take(), r.steps) << r.mode << " " << r.first << r.second << " " << r.gap_ms;
  }
}

// On the dialling screen a number rule whose flags hold "d" dials its
// substitution at once; without rules the dial plan decides, and elsewhere
// the typed text is only shown.
TEST_F(edit_component, NumberRulesAndTheDialPlanDecideWhenTheTypedTextIsDialled) {
  host.screen = gui_state::edit_number;
  host.rules.push_back("/^(1..)$/\\1/d");
  EXPECT_EQ(type("1"), 0);
  type("2");
  EXPECT_EQ(type("3"), 1);
  EXPECT_EQ(host.dialled, "123");

  host.rules.clear();
  edit.edit_buffer.clear();
  edit.edit_cursor = 0;
  host.plan_dials = "45";
  EXPECT_EQ(type("4"), 0);
  EXPECT_EQ(type("5"), 1);

  host.screen = gui_state::edit;
  edit.edit_buffer.clear();
  edit.edit_cursor = 0;
  EXPECT_EQ(type("4"), 0);
  EXPECT_EQ(type("5"), 0);
  EXPECT_EQ(host.dialled, "45");
}
