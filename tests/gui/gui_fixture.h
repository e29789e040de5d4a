#pragma once
// A GUI object on a fresh settings store outside any phone, on the manual
// clock. What reaches the state machine's key handler is recorded.

#include <gtest/gtest.h>

#include <memory>

#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "core/log.h"
#include "gui/gui.h"
#include "gui/base/status_messages.h"
#include "gui_world.h"
#include "phone/phone_fixture.h"
#include "settings/settings.h"
#include "support/logged.h"
#include "support/pbm_fixture.h"

// Failure messages name the GUI states.
inline void PrintTo(gui_state s, std::ostream* os) {
  *os << gui_state_machine::state_name(s).c_str() << " (" << gui_state_number(s) << ")";
}

class recording_gui : public gui_object {
 public:
  using gui_object::gui_object;
  bool on_key(const str& key) override {
    keys.push_back(key);
    return true;
  }
  // The recorded keys joined by blanks; emptied.
  str take_keys() {
    str out = str::join(keys, " ");
    keys.clear();
    return out;
  }
  list<str> keys;
};

class gui_test : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    log_set_level(LOG_DEBUG2);
    log_clear();
    clock_set_manual(true);
    clock_set_ms(1000000);
    // The status-message table is the program's own: an earlier phone's
    // messages would show in this GUI's status line.
    status_msgs_reset();
    store = std::make_unique<settings>();
    store->reset_to_defaults(str());
    // Without an identity the logon wizard would hold the idle screen.
    store->set_value(sid::logon_wizard, "off", true);
    world = std::make_unique<gui_world>();
    if (gui_media != nullptr) world->media = gui_media;
    gui = std::make_unique<recording_gui>(world->services(store.get()));
    gui->screens_component().logon_wizard_enabled = 0;
    Canvas::LoadFonts();
  }
  void TearDown() override {
    gui.reset();
    world.reset();
    store.reset();
    clock_set_manual(false);
  }
  // Steps the manual clock in 10 ms steps, running the timers that fall due.
  void advance(int ms) {
    for (int t = 0; t < ms; t += 10) {
      clock_advance_ms(ms - t < 10 ? ms - t : 10);
      timeout::runDue();
    }
  }
  void set(sid::setting_name id, const str& value) { store->set_value(id, value, true); }
  void set(aid::array_setting_name id, int index, const str& value) { store->set_array_value(id, index, value, true); }
  // A key pressed and released `held_ms` later.
  bool tap(const str& key, int held_ms = 50, bool keypad = true) {
    bool redraw = gui->keys_component().on_key(key, true, keypad);
    advance(held_ms);
    return gui->keys_component().on_key(key, false, keypad) || redraw;
  }
  static str picture_path(const char* name) {
    return str(PHONE_TEST_SOURCE_ROOT "/tests/gui/pictures/") + name + ".pbm";
  }
  ::testing::AssertionResult screen_is(const char* name) {
    return frame_matches_pbm(gui->display_component().canvas.frame, picture_path(name).c_str());
  }

  std::unique_ptr<settings> store;
  // What the GUI is handed; it outlives every GUI of the test.
  std::unique_ptr<gui_world> world;
  std::unique_ptr<recording_gui> gui;
  // Set before SetUp: the media interface the GUI is handed (it outlives
  // the GUI); null: the world's, which drops every request.
  MediaInterface* gui_media = nullptr;
};
