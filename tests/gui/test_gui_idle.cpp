// The idle screen: identity lines with their markers, the title texts, the
// digital clock, the status line and the keys of the idle state.

#include "gui/base/status_messages.h"
#include "gui/display/fkey_enum.h"
#include "gui_fixture.h"
#include "settings/language.h"

namespace {

class idle : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    gui->display_component().init_softkey_labels();
  }
  void identity(int n, const char* user, const char* host, reg_state registration) {
    set(aid::user_name, n, user);
    set(aid::user_host, n, host);
    gui->identities_component().identities[n - 1].registration_state = registration;
  }
  // The part of the frame at (x, y) with the size of the picture.
  ::testing::AssertionResult region_is(const char* name, int x, int y) {
    return frame_matches_pbm(gui->display_component().canvas.frame, picture_path(name).c_str(), x, y);
  }
};

}  // namespace

TEST_F(idle, TextsOfTitleAndIdentities) {
  set(sid::date_us_format, "on");
  EXPECT_EQ(gui->screens_component().date_text(24, 12), "12/24");
  set(sid::date_us_format, "off");
  EXPECT_EQ(gui->screens_component().date_text(24, 12), "24.12.");
  EXPECT_EQ(gui->screens_component().date_text(5, 1), "5.1.");
  EXPECT_EQ(gui->screens_component().phone_title_text(), "qelt456");
  set(sid::phone_name, "Desk 4");
  EXPECT_EQ(gui->screens_component().phone_title_text(), "Desk 4");

  struct {
    const char* idle_text;
    const char* realname;
    const char* user;
    const char* host;
    reg_state registration;
    const char* shown;
  } cases[] = {
      {"", "", "alice", "example.com", reg_state::registered, "alice@example.com"},
      {"", "", "", "example.com", reg_state::registered, "example.com"},
      {"", "", "alice", "", reg_state::registered, "alice"},
      {"", "Alice A.", "alice", "example.com", reg_state::registered, "Alice A."},
      {"Front desk", "Alice A.", "alice", "example.com", reg_state::registered, "Front desk"},
      {"", "", "", "", reg_state::registered, ""},
  };
  for (const auto& c : cases) {
    set(aid::user_idle_text, 3, c.idle_text);
    set(aid::user_realname, 3, c.realname);
    identity(3, c.user, c.host, c.registration);
    EXPECT_EQ(gui->identities_component().identity_display_text(3), c.shown) << c.user << "@" << c.host;
  }
  // The configured-only registration state shows the language text.
  gui->identities_component().identities[2].registration_state = reg_state::configured;
  EXPECT_EQ(gui->identities_component().identity_display_text(3), get_text(1251));
  EXPECT_EQ(gui->identities_component().identity_display_text(13), "");
}

TEST_F(idle, ClockInTwelveAndTwentyFourHours) {
  // Fixed-width digit cells; the separator blinks with the seconds.
  struct {
    bool twenty_four;
    int hour, minute, second;
    const char* picture;
  } cases[] = {
      {false, 0, 5, 0, "clock_0005_am"},
      {false, 13, 7, 0, "clock_1307_pm"},
      {true, 9, 3, 0, "clock_0903"},
      {true, 9, 3, 1, "clock_0903_odd"},
  };
  for (const auto& c : cases) {
    set(sid::time_24_format, c.twenty_four ? "on" : "off");
    gui->display_component().canvas.Clear();
    gui->screens_component().draw_clock_at(127, 0, false, c.hour, c.minute, c.second);
    EXPECT_TRUE(region_is(c.picture, 78, 0)) << c.picture;
  }
}

TEST_F(idle, IdentityLinesWithMarkers) {
  // Registered active, registered other, registering, failed; identity 5
  // is hidden. The title (date and clock) is left out of the comparison.
  identity(1, "alice", "example.com", reg_state::registered);
  identity(2, "bob", "example.com", reg_state::registered);
  identity(3, "carol", "example.com", reg_state::registering);
  identity(4, "dave", "example.com", reg_state::failed);
  identity(5, "eve", "example.com", reg_state::registered);
  set(aid::hide_identity, 5, "on");
  set(sid::active_line, "1");
  gui->state_machine().goto_state(gui_state::idle);
  gui->state_machine().DisplayState(true, true);
  EXPECT_TRUE(region_is("idle_identities", 0, 10));
  // A redraw with nothing changed leaves the frame alone.
  gui->display_component().canvas.ClearArea(0, 10, 128, 10);
  gui->state_machine().DisplayState(false, true);
  bool blank = true;
  for (int y = 10; y < 20; ++y)
    for (int x = 0; x < 128; ++x) blank = blank && !gui->display_component().canvas.GetPixel(x, y);
  EXPECT_TRUE(blank);
  // Another active line is drawn at once.
  set(sid::active_line, "2");
  gui->state_machine().DisplayState(false, true);
  EXPECT_TRUE(region_is("idle_identities_second", 0, 10));
}

TEST_F(idle, StatusLineTextAndArea) {
  gui->display_component().canvas.Clear();
  for (int x = 0; x < 128; ++x) gui->display_component().canvas.SetPixel(x, 45, true);
  gui->screens_component().draw_status_line("Forwarded: 200", -1, -1);
  EXPECT_TRUE(region_is("status_line", 0, 40));
}

// Texts wider than the screen: the selected identity line scrolls, the other
// lines and the status line (here the desktop text) end with the last whole
// letter that fits.
TEST_F(idle, WideTextsAreScrolledOrCutAtTheEdge) {
  const char* wide = "Reception and front desk of building four";
  identity(1, "alice", "example.com", reg_state::registered);
  identity(2, "bob", "example.com", reg_state::registered);
  set(aid::user_idle_text, 1, wide);
  set(aid::user_idle_text, 2, wide);
  set(sid::active_line, "1");
  identity_state& id = gui->identities_component().identities[0];
  id.address = "sip:alice@example.com";
  id.desktop_type = "text/plain";
  id.desktop_text = "Meeting moved to room 4711 on the third floor at noon";
  status_msgs_reset();
  status_msgs_apply_show_directly(str("ServerMessageToBeShownDirectly").tokenize(" ", str(), true));
  gui->state_machine().goto_state(gui_state::idle);
  gui->screens_component().collect_status_pass();
  ASSERT_EQ(gui->screens_component().status_line_text(), id.desktop_text);
  gui->state_machine().DisplayState(true, true);
  EXPECT_TRUE(region_is("idle_wide_texts", 0, 10));
  // After the ticker's pause only the selected line has moved.
  advance(4000);
  EXPECT_TRUE(region_is("idle_wide_texts_scrolled", 0, 10));
  status_msgs_reset();
}

TEST_F(idle, KeysOfTheIdleState) {
  identity(1, "alice", "example.com", reg_state::registered);
  gui->state_machine().goto_state(gui_state::idle);
  // A digit opens number entry with the digit typed.
  EXPECT_TRUE(gui->screens_component().key_on_idle("5"));
  EXPECT_EQ(gui->state_machine().state, gui_state::edit_number);
  EXPECT_EQ(gui->edit_component().edit_buffer, "5");
  gui->calls_component().delete_channels(line_status::offhook, line_status::offhook, 3);
  gui->state_machine().goto_state(gui_state::idle);
  // Identity switching is consumed; F_OK and unknown keys are not.
  EXPECT_TRUE(gui->screens_component().key_on_idle("F_NEXT_ID"));
  EXPECT_TRUE(gui->screens_component().key_on_idle("f_prev_id"));
  EXPECT_FALSE(gui->screens_component().key_on_idle("F_OK"));
  EXPECT_FALSE(gui->screens_component().key_on_idle("F_CANCEL"));
  EXPECT_FALSE(gui->screens_component().key_on_idle("SOMETHING"));
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
}

TEST_F(idle, OkWhileMonitoredCallsAreActiveTakesAChannel) {
  identity(1, "alice", "example.com", reg_state::registered);
  gui->identities_component().identities[0].address = "sip:alice@example.com";
  set(sid::active_line, "1");
  store->set_array_all(aid::fkey, "none");
  set(aid::fkey, 3, "blf sip:140@example.com");
  key_dialog_state& d = gui->keys_component().key_dialog_states[3];
  d.state = monitor_state::ringing;
  d.texts[0] = "sip:140@example.com";
  d.texts[1] = "Bob";
  for (const char* monitor : {"off", "on"}) {
    SCOPED_TRACE(monitor);
    gui->calls_component().channels.clear();
    set(sid::goto_monitor_state_on_line_activity, monitor);
    // The key goes on to the generic handling in both cases.
    EXPECT_FALSE(gui->screens_component().key_on_idle("F_OK"));
    if (str(monitor) == "off") {
      EXPECT_EQ(gui->calls_component().channels.count(), 0);
      continue;
    }
    ASSERT_EQ(gui->calls_component().channels.count(), 1);
    const line_status& c = gui->calls_component().channels.front();
    EXPECT_EQ(c.id, gui->calls_component().last_channel_id);
    EXPECT_EQ(c.local_address, "sip:alice@example.com");
    EXPECT_EQ(c.line_key, gui->keys_component().find_line_key(str(), str()));
  }
}

TEST_F(idle, PadlockPlacedByTheState) {
  // A dark row under the icons shows that each clears its area.
  gui->display_component().canvas.Clear();
  gui->display_component().canvas.DrawHLine(0, 48, 128, true);
  struct {
    gui_state state;
    const char* animation;
  } places[] = {
      {gui_state::idle, "off"},     // x 120
      {gui_state::ringing, "off"},  // x 110
      {gui_state::ringing, "on"},   // x 0
      {gui_state::connected, "on"}, // x 80
  };
  for (const auto& p : places) {
    set(sid::ringer_animation, p.animation);
    gui->state_machine().state = p.state;
    gui->screens_component().draw_lock_icon();
  }
  EXPECT_TRUE(region_is("padlocks", 0, 40));
}

TEST_F(idle, StartupPictureCoversTheFrame) {
  for (int y = 0; y < 64; y += 3) gui->display_component().canvas.DrawHLine(0, y, 128, true);
  gui->screens_component().draw_startup_image();
  EXPECT_TRUE(screen_is("startup_image"));
}

TEST_F(idle, LeavingStopsTheIdleTimersAndTheMessageBeep) {
  gui->state_machine().goto_state(gui_state::idle);
  TIMEOUT_START(gui->audio_component().mwi_beep_timer, 30000, gui_audio::mwi_beep_timeout, 0, &gui->audio_component(),
                nullptr);
  ASSERT_TRUE(gui->audio_component().mwi_beep_timer.armed());
  gui->state_machine().goto_state(gui_state::settings);
  EXPECT_FALSE(gui->audio_component().mwi_beep_timer.armed());
  EXPECT_FALSE(gui->screens_component().clock_timer.armed());
}

// The idle screen's poll runs in the wake-up of the list's clock redraw,
// also after a late run.
TEST_F(idle, TheClockPollKeepsToTheClockRedrawsPhase) {
  set(sid::show_clock, "on");
  gui->state_machine().goto_state(gui_state::idle);
  gui->screens_component().draw_idle_screen(true);
  const timeout& redraw = gui->selection_list.redraw_timer;
  ASSERT_TRUE(redraw.armed());
  ASSERT_TRUE(gui->screens_component().clock_timer.armed());
  clock_advance_ms(gui->screens_component().clock_timer.remainingMs() + 40);
  timeout::runDue();
  ASSERT_TRUE(gui->screens_component().clock_timer.armed());
  EXPECT_EQ(gui->screens_component().clock_timer.remainingMs(), redraw.remainingMs());
  EXPECT_GE(gui->screens_component().clock_timer.remainingMs(), 500);
}
