// The display component without a GUI: the light's
// timers through the display device, the disabled period, lid's requests,
// the bell frames, the recording mark and the screens on the canvas it is
// handed.

#include <gtest/gtest.h>

#include "core/log.h"
#include "core/lpcp.h"
#include "device/canvas.h"
#include "device/display_device.h"
#include "fkeys/fkey_definition.h"
#include "gui/base/status_messages.h"
#include "gui/display/display.h"
#include "gui/display/fkey_enum.h"
#include "gui/state/screen_stack.h"
#include "gui/state/state_machine.h"
#include "settings/settings.h"
#include "support/manual_clock.h"
#include "support/quiet_gui_host.h"

namespace {

// A display device that records On and Off.
class recording_device : public DisplayDevice {
 public:
  void DrawBitmap(const uint32_t*, uint32_t*) override {}
  void SetContrast(int) override {}
  void On() override { log->push_back("ON"); }
  void Off() override { log->push_back("OFF"); }
  list<str>* log = nullptr;
};

// The phone with the recording display device; nothing else is asked.
class device_phone : public quiet_gui_host {
 public:
  explicit device_phone(DisplayDevice& device) : device_(device) {}
  DisplayDevice* display() override { return &device_; }

 private:
  DisplayDevice& device_;
};

// One settings store and a link to lid; what the display sends and
// flushes, what it asks of the components above and what it asks the
// screens to draw is recorded or answered here.
class fake_host : public gui_settings_view, public lpcp_link, public display_events, public canvas_owner {
 public:
  str setting(sid::setting_name id) override { return db.get_value(id); }
  bool setting_bool(int id, int index) override { return db.get_bool(id, index); }
  int next_cseq() override { return ++cseq; }
  void send(const str& message) override { log.push_back(message); }
  void draw_startup_image() override { log.push_back("STARTUP"); }

  // A flush draws the overlay, then (with the indicator) asks for the
  // audio-device icon.
  bool display_disabled() override { return false; }
  void flush_overlay() override {
    ++flushes;
    log.push_back("FLUSH");
  }
  audio_icon audio_device_icon() override {
    if (!log.empty() && log.back() == "FLUSH") log.back() = "FLUSH+";
    return audio_icon::none;
  }
  DisplayDevice* canvas_display() override { return nullptr; }

  void connected_call_recording(bool& found, int& r) override {
    if (recording < 0) return;
    found = true;
    r = recording;
  }
  void typed_text(display_typed_text& text) override {
    text.edit_text = typed;
    text.edit_cursor = cursor;
    text.dial_text = dialled;
    text.guess_offset = guess_shift;
  }
  void typed_text_dropped() override { typed.clear(); }
  void draw_lock_icon() override { log.push_back("LOCK"); }

  void has_dialogs(bool& has) override { has = dialogs; }
  void call_completion_offered(bool& offered) override { offered = cc_offered; }
  void call_count(int& count) override { count = calls; }
  void redirect_always_active(bool& active) override { active = redirect_always; }
  void audio_device(int& in_use, bool& speaker_forced) override {
    in_use = device_in_use;
    speaker_forced = forced;
  }
  void remote_keys_reset() override { log.push_back("REMOTE KEYS RESET"); }
  void minibrowser_owns_screen(bool& owns) override { owns = minibrowser; }

  settings db;
  list<str> log;
  recording_device device;
  int recording = -1;  // -1: no connected call
  int cseq = 0;
  int flushes = 0;
  str typed;
  int cursor = 0;
  str dialled;
  int guess_shift = 0;
  FkeyDefinition idle_keys[4];
  bool dialogs = false;
  bool cc_offered = false;
  int calls = 0;
  bool redirect_always = false;
  int device_in_use = 0;
  bool forced = false;
  bool minibrowser = false;
};

class display_component : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    host.db.reset_to_defaults(str());
    host.device.log = &host.log;
    FkeyDefinition* const idle_keys[4] = {&host.idle_keys[0], &host.idle_keys[1], &host.idle_keys[2],
                                          &host.idle_keys[3]};
    display.set_idle_keys(idle_keys);
  }
  static void advance(int ms) { manual_clock::advance(ms); }
  // What the host saw since the last look, joined by " | ".
  str take() {
    str seen = str::join(host.log, " | ");
    host.log.clear();
    return seen;
  }

  manual_clock clock;
  fake_host host;
  device_phone phone{host.device};
  gui_screen_stack screens;
  // The screen up: gui_state::idle, connected or edit_number as a case needs.
  gui_state_machine machine{screens};
  gui_display display{host, host, phone, machine, host};
  event_subscription<display_events> drawing{display.events, host};
  Canvas& canvas = display.canvas;
};

}  // namespace

TEST_F(display_component, LightModesDriveTheDeviceAndTheirTimers) {
  // A temporary light goes off by itself after 20 s.
  display.set_display_light(gui_display::temporarily_on);
  EXPECT_EQ(take(), "ON");
  EXPECT_EQ(display.backlight_level, 15);
  advance(19990);
  EXPECT_EQ(take(), "");
  advance(20);
  EXPECT_EQ(take(), "OFF");
  EXPECT_EQ(display.backlight_level, 0);

  // Blinking turns the light each second until a constant mode stops it.
  display.set_display_light(gui_display::blinking);
  EXPECT_EQ(take(), "");
  advance(1000);
  advance(1000);
  advance(1000);
  EXPECT_EQ(take(), "ON | OFF | ON");
  display.set_display_light(gui_display::constant_on);
  EXPECT_EQ(take(), "ON");
  advance(25000);
  EXPECT_EQ(take(), "");
  EXPECT_FALSE(display.display_light_timer.running());
}

TEST_F(display_component, LightOffSettingAndBadModesTurnItOff) {
  const struct {
    const char* use_backlight;
    int mode;
    gui_display::display_light_mode_t shown;
  } cases[] = {
      {"on", 7, gui_display::constant_off},
      {"on", -1, gui_display::constant_off},
      {"off", gui_display::temporarily_on, gui_display::constant_off},
      {"off", gui_display::blinking, gui_display::constant_off},
  };
  for (const auto& c : cases) {
    host.db.set_value(sid::use_backlight, c.use_backlight);
    display.set_display_light(c.mode);
    EXPECT_EQ(display.display_light, c.shown) << c.use_backlight << " " << c.mode;
    EXPECT_EQ(take(), "OFF");
    advance(21000);
    EXPECT_EQ(take(), "") << "no timer left after " << c.mode;
  }
}

TEST_F(display_component, RestoredLightFollowsTheScreen) {
  machine.state = gui_state::menu;
  display.restore_display_light();
  EXPECT_EQ(display.display_light, gui_display::constant_on);
  machine.state = gui_state::idle;
  display.restore_display_light();
  EXPECT_EQ(display.display_light, gui_display::temporarily_on);
  EXPECT_TRUE(display.display_light_timer.running());
}

TEST_F(display_component, DisabledDisplayComesBackAfterOneSecond) {
  display.disableDisplay(true);
  EXPECT_TRUE(display.display_disabled());
  advance(990);
  EXPECT_TRUE(display.display_disabled());
  advance(20);
  EXPECT_FALSE(display.display_disabled());
}

TEST_F(display_component, LidRequestsCarryTheLinksSequence) {
  display.send_backlight(7);
  EXPECT_EQ(display.backlight_level, 7);
  display.send_display_clear_lid();
  EXPECT_EQ(take(),
            "DISPLAY BACKLIGHT LPCP/1.1\r\nValue: 7\r\nCSeq: 1\r\n\r\n | "
            "DISPLAY CLEAR_LID LPCP/1.1\r\nCSeq: 2\r\n\r\n | STARTUP | FLUSH");
}

TEST_F(display_component, BellTurnsOnlyWithTheAnimationOn) {
  display.draw_ringer_animation();
  EXPECT_EQ(display.ringer_frame, 1);
  EXPECT_TRUE(canvas.GetPixel(62, 18));  // the bell's knob
  EXPECT_EQ(take(), "FLUSH+");
  for (int i = 0; i < 3; ++i) display.draw_ringer_animation();
  EXPECT_EQ(display.ringer_frame, 0);

  host.db.set_value(sid::ringer_animation, "off");
  canvas.Clear();
  take();
  display.draw_ringer_animation();
  EXPECT_EQ(display.ringer_frame, 0);
  EXPECT_FALSE(canvas.GetPixel(62, 18));
  EXPECT_EQ(take(), "FLUSH");
}

TEST_F(display_component, RecordingMarkOnEverySecondFlushOfARecordedCall) {
  machine.state = gui_state::connected;
  host.recording = 1;
  const bool shown[] = {true, false, true, false};
  for (bool s : shown) {
    canvas.Clear();
    display.draw_recording_dot();
    EXPECT_EQ(canvas.GetPixel(74, 44), s);
  }
  // The count starts again once the call is no longer recorded.
  host.recording = 0;
  display.draw_recording_dot();
  EXPECT_EQ(display.recording_dot_count, 0);
  // Neither another screen nor a missing call shows it.
  host.recording = 1;
  machine.state = gui_state::idle;
  canvas.Clear();
  display.draw_recording_dot();
  display.draw_recording_dot();
  EXPECT_FALSE(canvas.GetPixel(74, 44));
  machine.state = gui_state::connected;
  host.recording = -1;
  display.recording_dot_count = 0;
  display.draw_recording_dot();
  EXPECT_FALSE(canvas.GetPixel(74, 44));
}

TEST_F(display_component, LongRowsTurnIntoPagesAndSharedNamesFindNoKey) {
  display.init_softkey_labels();
  display.set_softkeys(list<int>{12, 13, 21, 22, 23, 24}, true);
  const int pages[gui_display::kSoftkeyRow] = {12, 13, 21, 32, 31, 22, 23, 24};
  for (int p = 0; p < gui_display::kSoftkeyRow; ++p) EXPECT_EQ(display.softkey_row[p], pages[p]) << p;
  // A short row ends the old one; the redundant keys come only when asked.
  host.db.set_value(sid::show_redundant_context_keys, "on");
  display.set_softkey_row(9, false);
  EXPECT_EQ(display.softkey_row[3], 9);
  EXPECT_EQ(display.softkey_row[4], 0);
  host.db.set_value(sid::show_redundant_context_keys, "off");
  display.set_softkey_row(9, false);
  EXPECT_FALSE(display.has_softkeys());

  EXPECT_EQ(display.softkey_by_name("F_OK"), 1);
  EXPECT_EQ(display.softkey_by_name("F_MESSAGE"), 0);  // ids 24 and 65
  EXPECT_EQ(display.softkey_by_name("F_NOT_A_KEY"), 0);
}

// F1..F4 mean what was last drawn on them: the row's page, or the call's
// context keys while their images are on.
TEST_F(display_component, DrawnBarSaysWhatTheFourKeysMean) {
  Canvas::LoadFonts();
  display.init_softkey_labels();
  display.set_softkeys(list<int>{12, 13, 21, 22, 23, 24}, true);
  const struct {
    int first;
    int images_on;
    int shown[4];
  } cases[] = {
      {0, 0, {12, 13, 21, 32}},
      {4, 0, {31, 22, 23, 24}},
      {4, 1, {10, 61, 62, 10}},
  };
  display.context_key_ids[1] = 61;
  display.context_key_ids[2] = 62;
  for (const auto& c : cases) {
    display.softkey_first = c.first;
    display.softkey_images_on = c.images_on;
    canvas.Clear();
    display.draw_softkeys();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(display.shown_softkeys[i], c.shown[i]) << c.first << " F" << i + 1;
  }
}

// A line of its own at the bottom of the Connected screen drops the digits
// typed during the call; the lock icon and the flush's indicator come only
// without that line.
TEST_F(display_component, CallScreenBottomLineDropsTypedDigits) {
  Canvas::LoadFonts();
  const int keys[4] = {-1, 0, 0, 0};
  const struct {
    bool connected;
    const char* left;
    const char* typed_after;
    const char* seen;
  } cases[] = {
      {true, "On hold", "", "FLUSH"},
      {true, "", "12", "LOCK | FLUSH+"},
      {false, "On hold", "12", "FLUSH"},
  };
  for (const auto& c : cases) {
    machine.state = c.connected ? gui_state::connected : gui_state::idle;
    host.typed = "12";
    display.draw_call_screen("Connected", "Bob", "", c.left, 1, keys, 0);
    EXPECT_EQ(host.typed, c.typed_after) << c.left << c.connected;
    EXPECT_EQ(take(), c.seen) << c.left << c.connected;
  }
}

// The bar cursor of a number line: on the number-entry screen the typed
// cursor steps over a formatted number's blanks and dashes, and a guess
// shown past the dialled number shifts it.
TEST_F(display_component, NumberLineCursorFollowsFormattingAndGuess) {
  Canvas::LoadFonts();
  const struct {
    bool number_entry;
    const char* typed;
    int cursor;
    const char* dialled;
    int shift;
    const char* text;
    const char* before_cursor;
  } cases[] = {
      {true, "030123", 4, "030123", 0, "030 12-3", "030 1"},
      {false, "030123", 4, "030123", 0, "030 12-3", "030 "},
      {true, "030123", 6, "030123", 0, "030 12-3", "030 12-3"},
      {false, "03", 2, "03", 3, "03012345", "03012"},
      {false, "03", 2, "03", 0, "03", "03"},
      {false, "03", 2, "03", 9, "03012", "03012"},
  };
  for (const auto& c : cases) {
    machine.state = c.number_entry ? gui_state::edit_number : gui_state::idle;
    host.typed = c.typed;
    host.cursor = c.cursor;
    host.dialled = c.dialled;
    host.guess_shift = c.shift;
    canvas.Clear();
    display.draw_number_line(17, c.text, 2);
    ASSERT_FALSE(canvas.screen_texts.empty());
    EXPECT_EQ(canvas.screen_texts.front(), str("0 17 ") + c.before_cursor) << c.text << " " << c.cursor;
  }
}

// The idle row shows the status key at its setting's place while a message
// is up, unless the fourth idle key is set or the one message is an
// essential one already shown as the idle text.
TEST_F(display_component, IdleRowShowsTheStatusKeyOnlyWhereItMayGo) {
  display.init_softkey_labels();
  constexpr int S = fkey_enum::status;
  const struct {
    const char* index;
    bool message;
    bool essential;
    const char* idle_text;
    const char* fourth_key;
    int row[4];
  } cases[] = {
      {"2", true, false, "", "", {0, S, 0, 0}},
      {"4", true, true, "", "", {0, 0, 0, S}},
      {"2", false, false, "", "", {0, 0, 0, 0}},
      {"5", true, false, "", "", {0, 0, 0, 0}},
      {"0", true, false, "", "", {0, 0, 0, 0}},
      {"2", true, false, "", "speed 1", {0, 0, 0, 0}},
      {"2", true, true, "Mailbox full", "", {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    status_msgs_reset();
    status_msgs_begin_pass();
    if (c.message) {
      StatusMessageEntry* entry = status_msgs_entry(3);
      ASSERT_NE(entry, nullptr);
      entry->essential = c.essential;
      status_msgs_raise(*entry, "message");
    }
    status_msgs_set_current_text(c.idle_text);
    host.db.set_value(sid::idle_status_btn_index, c.index);
    host.db.set_value(sid::dkey_fkey4, c.fourth_key);
    list<int> ids = display.idle_softkeys();
    list<int> expected;
    for (int id : c.row) expected.push_back(id);
    EXPECT_EQ(ids, expected) << c.index << " " << c.message << c.essential << " " << c.fourth_key;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(display.softkey_row[i], c.row[i]) << c.index << " F" << i + 1;
  }
  status_msgs_reset();
}

// A key action's soft key depends on what the rest of the GUI says: open
// dialogs, the call-completion offer, room for one more call, the
// redirection, the connected call's recording and the audio device.
TEST_F(display_component, KeyActionsAskTheHostWhetherTheirKeyApplies) {
  display.init_softkey_labels();
  const struct {
    const char* action;
    bool dialogs;
    bool cc;
    int calls;
    const char* limit;
    bool redirect;
    const char* mechanism;
    int recording;
    int device;
    bool forced;
    int id;
  } cases[] = {
      {"F_DIALOG", false, false, 0, "off", false, "", -1, 0, false, 0},
      {"F_DIALOG", true, false, 0, "off", false, "", -1, 0, false, fkey_enum::dialog},
      {"F_CALL_COMPLETION", false, true, 0, "off", false, "", -1, 0, false, fkey_enum::call_completion},
      {"F_REDIAL", false, false, 11, "off", false, "", -1, 0, false, fkey_enum::redial},
      {"F_REDIAL", false, false, 12, "off", false, "", -1, 0, false, 0},
      {"F_CONTACTPOOL", false, false, 2, "2", false, "", -1, 0, false, 0},
      {"F_CONTACTPOOL", false, false, 1, "2", false, "", -1, 0, false, fkey_enum::contactpool},
      {"F_REDIRECT", false, false, 0, "off", true, "", -1, 0, false, fkey_enum::redirect_off},
      {"F_REDIRECT", false, false, 0, "off", false, "", -1, 0, false, fkey_enum::redirect_on},
      {"F_REC", false, false, 1, "off", false, "NONE", 1, 0, false, 0},
      {"F_REC", false, false, 1, "off", false, "", -1, 0, false, 0},
      {"F_REC", false, false, 1, "off", false, "", 1, 0, false, fkey_enum::rec_stop},
      {"F_REC", false, false, 1, "off", false, "", 0, 0, false, fkey_enum::rec_start},
      {"F_DUAL_AUDIO", false, false, 0, "off", false, "", -1, 0, true, 0},
      {"F_DUAL_AUDIO", false, false, 0, "off", false, "", -1, 2, true, fkey_enum::dual_audio_off},
      {"F_DUAL_AUDIO", false, false, 0, "off", false, "", -1, 1, false, fkey_enum::dual_audio_on},
  };
  for (const auto& c : cases) {
    host.dialogs = c.dialogs;
    host.cc_offered = c.cc;
    host.calls = c.calls;
    host.db.set_value(sid::number_simultaneous_calls, c.limit);
    host.redirect_always = c.redirect;
    host.db.set_value(sid::recording_mechanism, c.mechanism);
    host.recording = c.recording;
    host.device_in_use = c.device;
    host.forced = c.forced;
    EXPECT_EQ(display.softkey_for_key_action(c.action), c.id) << c.action << " calls " << c.calls;
  }
  // The state condition reads the current screen's name.
  machine.state = gui_state::connected;
  EXPECT_EQ(display.softkey_for_key_action("F_REDIAL(not:Connected)"), 0);
  EXPECT_EQ(display.softkey_for_key_action("F_REDIAL(Menu,Connected)"), fkey_enum::redial);

  display.reset_fkey_remote_states();
  EXPECT_EQ(take(), "REMOTE KEYS RESET");
}

// A press of F1..F4 means the set idle key on the idle screen (unless the
// minibrowser shows a document), else the soft key drawn there; a blank or
// empty soft key and any other key stay the key itself.
TEST_F(display_component, SoftKeyPressNamesTheIdleKeyOrTheShownKey) {
  display.init_softkey_labels();
  host.db.set_value(sid::dkey_fkey2, "speed 1");
  display.shown_softkeys[1] = 22;  // F_ADR_BOOK
  display.shown_softkeys[2] = 10;  // F_NONE2
  const struct {
    const char* key;
    bool idle;
    bool minibrowser;
    const char* name;
  } cases[] = {
      {"F2", true, false, "DKEY_F2"},  {"F2", true, true, "F_ADR_BOOK"}, {"F2", false, false, "F_ADR_BOOK"},
      {"F1", true, false, "F1"},       {"F3", false, false, "F3"},       {"F5", true, false, "F5"},
      {"ENTER", true, false, "ENTER"}, {"F", true, false, "F"},
  };
  for (const auto& c : cases) {
    machine.state = c.idle ? gui_state::idle : gui_state::menu;
    host.minibrowser = c.minibrowser;
    EXPECT_EQ(display.softkey_key_name(c.key), c.name) << c.key << " idle " << c.idle << " mb " << c.minibrowser;
  }
}

// A word far wider than a line is cut into lines that each fill the width
// as far as the next character allows (wrap and truncation each go once
// over the text; measuring the whole again for every cut took minutes for
// such a word).
TEST_F(display_component, AWordOfManyLinesIsCutIntoFullLines) {
  std::string word;
  for (int i = 0; i < 20000; ++i) word += static_cast<char>('a' + i % 26);
  word += "\xce\xb1\xce\xb2.example";  // a Greek tail after the last cut
  const str wrapped = display.wrap_text(124, str(word.c_str()), 9);
  std::string joined;
  int lines = 0;
  for (const str& line : wrapped.tokenize("\n")) {
    ++lines;
    joined += line.c_str();
    EXPECT_LE(Canvas::TextWidth(9, line), 124) << line.c_str();
  }
  EXPECT_EQ(joined, word);
  EXPECT_GT(lines, 500);
  const str text(word.c_str());
  const str head = Canvas::TruncateText(text, 124, 9);
  EXPECT_LE(Canvas::TextWidth(9, head), 124);
  EXPECT_GT(Canvas::TextWidth(9, text.left(head.length() + 1)), 124);
  const str tail = Canvas::TruncateTextFront(text, 124, 9);
  EXPECT_EQ(std::string(tail.c_str()), word.substr(word.size() - tail.length()));
  EXPECT_LE(Canvas::TextWidth(9, tail), 124);
  EXPECT_GT(Canvas::TextWidth(9, text.substr(text.length() - tail.length() - 1)), 124);
}
