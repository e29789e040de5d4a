// The list widget without a GUI: what it asks of the screen around it on
// its events when it draws, the number-entry screen's cut items, the
// redraw timer of a clock or a blinking soft key, and the ticker's steps
// and settings.

#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/log.h"
#include "device/canvas.h"
#include "gui/base/selection_list.h"
#include "gui/base/services.h"

namespace {

// A screen that records what the list draws around itself.
class fake_owner : public selection_list_events, public canvas_owner, public gui_settings_view {
 public:
  str setting(sid::setting_name id) override {
    if (id == sid::scroll_text_interval) return interval;
    if (id == sid::scroll_text_wait_multiplier) return wait;
    return str();
  }
  void status_line_text(str& text) override { text = status; }
  void has_softkeys(bool& shown) override { shown = softkeys; }
  void softkeys_blinking(bool& blink) override { blink = blinking; }
  void date_title_text(str& text) override { text = "Date"; }
  void phone_title_text(str& text) override { text = "Phone"; }
  void draw_title(const str& title) override { calls.push_back("title " + title); }
  void draw_clock(int x, int y, bool) override { calls.push_back("clock " + str(x, 0) + " " + str(y, 0)); }
  void draw_status_line(int y) override { calls.push_back("status " + str(y, 0)); }
  void draw_softkeys() override { calls.push_back("softkeys"); }

  bool display_disabled() override { return true; }
  void flush_overlay() override {}
  audio_icon audio_device_icon() override { return audio_icon::none; }
  DisplayDevice* canvas_display() override { return nullptr; }

  // The recorded calls joined by "; ", emptied.
  str take_calls() {
    str out = str::join(calls, "; ");
    calls.clear();
    return out;
  }

  Canvas canvas;
  gui_state state = gui_state::idle;
  str status;
  bool softkeys = true;
  bool blinking = false;
  str interval = "400";
  str wait = "4";
  list<str> calls;
};

class selection_list_owner_test : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    clock_set_manual(true);
    clock_set_ms(1000000);
    Canvas::LoadFonts();
  }
  void TearDown() override {
    list.stop_timers();
    clock_set_manual(false);
  }
  void fill(const list<str>& items) {
    list.clear();
    list.init(items, ::list<str>(), true, 0, true, true);
  }
  void advance(int ms) {
    for (int t = 0; t < ms; t += 10) {
      clock_advance_ms(ms - t < 10 ? ms - t : 10);
      timeout::runDue();
    }
  }

  fake_owner owner;
  SelectionListCtx list{&owner.canvas, &owner, &owner, &owner.state};
  event_subscription<selection_list_events> subscription{list.events, owner};
};

}  // namespace

TEST_F(selection_list_owner_test, DrawsTitleStatusLineAndSoftKeysThroughTheOwner) {
  struct {
    gui_state state;
    const char* status;
    bool softkeys;
    bool clock;
    const char* title;
    unsigned visible;
    const char* calls;
  } cases[] = {
      {gui_state::idle, "", true, false, "", 4, "title Phone; softkeys"},
      {gui_state::idle, "Msg", true, false, "", 3, "title Phone; status 40; softkeys"},
      {gui_state::idle, "Msg", false, false, "", 4, "title Phone; status 54"},
      {gui_state::idle, "", false, false, "Contacts:", 5, "title Contacts"},
      // The status screen shows the messages itself.
      {gui_state::status_messages, "Msg", true, false, "", 4, "title Phone; softkeys"},
      {gui_state::idle, "", true, true, "", 4, "title Date; clock 127 0; softkeys"},
  };
  for (const auto& c : cases) {
    owner.state = c.state;
    owner.status = c.status;
    owner.softkeys = c.softkeys;
    fill(::list<str>{"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"});
    list.set_show_clock(c.clock);
    list.set_title(c.title);
    owner.take_calls();
    list.draw();
    EXPECT_EQ(owner.take_calls(), c.calls) << c.status << " " << c.title;
    EXPECT_EQ(list.visible_lines(), c.visible) << c.status << " " << c.title;
  }
}

TEST_F(selection_list_owner_test, NumberEntryCutsItsItemsToTheScreen) {
  const str wide = "0123456789012345678901234567890123456789";
  owner.state = gui_state::edit_number;
  fill(::list<str>{wide, "6789"});
  ASSERT_EQ(list.items.count(), 2);
  const str cut = list.items.front();
  EXPECT_TRUE(wide.starts_with(cut) && cut.length() < wide.length()) << cut.c_str();
  EXPECT_LE(Canvas::TextWidth(9, cut), 140);
  EXPECT_EQ(list.items.back(), "6789");
  owner.state = gui_state::idle;
  fill(::list<str>{wide, "6789"});
  EXPECT_EQ(str::join(list.items, ","), wide + ",6789");
}

TEST_F(selection_list_owner_test, RedrawsBySecondWhileAClockOrABlinkingSoftKeyShows) {
  fill(::list<str>{"Alpha", "Bravo"});
  list.draw();
  EXPECT_FALSE(list.redraw_timer.running());
  owner.blinking = true;
  list.draw();
  owner.take_calls();
  advance(1000);
  EXPECT_EQ(owner.take_calls(), "title Phone; softkeys");
  owner.blinking = false;
  advance(1000);
  EXPECT_FALSE(list.redraw_timer.running());
  list.set_show_clock(true);
  list.draw();
  EXPECT_TRUE(list.redraw_timer.running());
}

TEST_F(selection_list_owner_test, TickerMovesByTheOwnersStepAtTheSetPace) {
  owner.interval = "100";
  owner.wait = "1";
  fill(::list<str>{"a line that is much too long for the display of the phone", "short"});
  list.draw();
  ASSERT_TRUE(list.ticker_running());
  const str start = list.ticker_text;
  advance(100);  // the one period it waits
  EXPECT_EQ(list.ticker_text, start);
  owner.take_calls();
  advance(100);
  EXPECT_EQ(owner.take_calls(), "title Phone; softkeys");
  EXPECT_EQ(list.ticker_text, start.substr(1) + start.left(1));
  // A short selected line does not tick.
  list.down(1);
  list.draw();
  advance(100);
  EXPECT_FALSE(list.ticker_running());
}
