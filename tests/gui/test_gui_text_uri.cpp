// Date and time texts, the ticker, the address forms and the settings
// refresh timer.

#include "gui/base/text_forms.h"
#include "gui_fixture.h"

namespace {

class text_uri : public gui_test {};

// 2014-03-05 at hh:mm, as local seconds.
int64_t march_5_2014(int hour, int minute) { return 1393977600 + hour * 3600 + minute * 60; }

}  // namespace

TEST_F(text_uri, DateAndTimeTexts) {
  // An hour of 37 runs past midnight: 37 - 24 = 13, so the time reads 13:08 and the date moves on
  // to 6.3.2014. The two settings are independent, as the last row shows with a US date beside a
  // 24 hour time.
  struct {
    bool us, h24;
    int hour, minute;
    // The text starts with a blank, and the 12 hour form has no leading zero: 13:07 gives "
    // 1:07PM", while hour 0 is written as 12 with AM.
    const char* time;
    const char* date;
  } cases[] = {
      {true, false, 0, 5, " 12:05AM", "3/5/2014"},
      {true, false, 13, 7, " 1:07PM", "3/5/2014"},
      {false, false, 12, 30, " 12:30PM", "5.3.2014"},
      {false, true, 13, 7, " 13:07", "5.3.2014"},
      {false, true, 13, 8, " 13:08", "5.3.2014"},
      {false, true, 37, 8, " 13:08", "6.3.2014"},
      {false, false, 37, 8, " 1:08PM", "6.3.2014"},
      {true, true, 0, 0, " 00:00", "3/5/2014"},
  };
  for (const auto& c : cases) {
    set(sid::date_us_format, c.us ? "on" : "off");
    set(sid::time_24_format, c.h24 ? "on" : "off");
    str time_text, date_text;
    gui->screens_component().format_date_time(time_text, date_text, march_5_2014(c.hour, c.minute));
    EXPECT_EQ(time_text, c.time);
    EXPECT_EQ(date_text, c.date);
  }
}

TEST_F(text_uri, TickerMovesWholeCharacters) {
  EXPECT_EQ(gui_text::ticker_step("abc"), "bca");
  // The first letter is the two bytes c3 bc and has to move as one; a step by single bytes would
  // leave broken UTF-8. The literal is split because the b and e that follow would be read as part
  // of the hex escape.
  EXPECT_EQ(gui_text::ticker_step("\xc3\xbc" "ber"), "ber\xc3\xbc");
  EXPECT_EQ(gui_text::ticker_step(""), "");
}

TEST_F(text_uri, AddressForms) {
  struct {
    const char* uri;
    const char* normal;
    // The user part if there is one, else the host without its port: sip:example.com:5070 gives
    // example.com, although the normal form keeps the 5070.
    const char* user_or_host;
  } cases[] = {
      {"\"Bob\" <sips:bob@example.com:5061;transport=tls>;tag=1", "bob@example.com:5061", "bob"},
      {"sip:example.com:5070", "example.com:5070", "example.com"},
      {"<sip:123@10.0.0.1>", "123@10.0.0.1", "123"},
      {"4711", "4711", "4711"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gui_text::normalize_uri(c.uri), c.normal) << c.uri;
    EXPECT_EQ(gui_text::uri_user_or_host(c.uri), c.user_or_host) << c.uri;
  }
  // Without a host the port follows the @ directly, with no colon. A part that stands alone gets
  // no separator.
  EXPECT_EQ(gui_text::join_uri_parts("user", "", "5060"), "user@5060");
  EXPECT_EQ(gui_text::join_uri_parts("", "host", ""), "host");
  EXPECT_EQ(gui_text::join_uri_parts("user", "", ""), "user");
}

TEST_F(text_uri, SettingsRefreshTimerIsLimitedAndStoppedByZero) {
  gui->screens_component().set_settings_refresh("2000000");
  EXPECT_TRUE(gui->screens_component().settings_refresh_timer.armed());
  // The argument is in seconds, the delay in milliseconds: 2000000 s is cut to 1209600 s, which is
  // 14 days.
  EXPECT_EQ(gui->screens_component().settings_refresh_timer.delay(), 1209600000);
  EXPECT_TRUE(logged("Time of 2000000 is too long"));
  gui->screens_component().set_settings_refresh("60");
  EXPECT_EQ(gui->screens_component().settings_refresh_timer.delay(), 60000);
  for (const char* off : {"0", "-3", "soon", ""}) {
    // Armed anew in each round, so a timer found stopped was stopped by the value under test and
    // not by the round before.
    gui->screens_component().set_settings_refresh("60");
    gui->screens_component().set_settings_refresh(off);
    EXPECT_FALSE(gui->screens_component().settings_refresh_timer.armed()) << off;
  }
  // When it fires it marks the refresh as due and re-arms itself from the
  // setting.
  set(sid::settings_refresh_timer, "30");
  // The argument differs from the stored 30, so the 30000 ms seen after the timer fires show that
  // re-arming reads the setting and does not repeat the last delay.
  gui->screens_component().set_settings_refresh("1");
  advance(1000);
  EXPECT_EQ(gui->screens_component().settings_refresh_due, 1);
  EXPECT_EQ(gui->screens_component().settings_refresh_timer.delay(), 30000);
  EXPECT_TRUE(logged("Executing timer driven automatic settings refresh"));
}

TEST_F(text_uri, WebRingerPreviewOnlyWhenIdle) {
  gui->state_machine().state = gui_state::connected;
  gui->audio_component().play_web_ringer(1, false);
  EXPECT_FALSE(gui->calls_component().ring_timer.armed());
  gui->state_machine().state = gui_state::idle;
  gui->audio_component().play_web_ringer(1, false);
  EXPECT_EQ(gui->state_machine().state, gui_state::ringtone);
  EXPECT_TRUE(gui->calls_component().ring_timer.armed());
  // Its end leaves the Ringtone screen as CANCEL does, for the idle screen.
  advance(5000);
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
}

class local_dtmf : public phone_link {};

TEST_F(local_dtmf, PlaybackFollowsTheToneSchemeAndTheAudioDevice) {
  connect_and_start();
  gui_object& gui = the_phone->gui;
  struct {
    // Device 0 follows the speaker setting, 2 the handset setting and 1 neither. A scheme flag of
    // 0 gives "off" whatever the settings say.
    int scheme_flag, device;
    const char* speaker_setting;
    const char* handset_setting;
    const char* value;
  } cases[] = {
      {0, 2, "on", "on", "off"},  // a country without local DTMF
      {1, 0, "on", "on", "on"},   {1, 0, "off", "on", "off"},
      {1, 2, "off", "on", "on"},  {1, 2, "on", "off", "off"},
      {1, 1, "off", "off", "on"},  // the headset has no setting of its own
  };
  for (const auto& c : cases) {
    the_phone->set.set_value(sid::dtmf_speaker_phone, c.speaker_setting, true);
    the_phone->set.set_value(sid::dtmf_handset_phone, c.handset_setting, true);
    gui.audio_component().tone_scheme_local_dtmf = c.scheme_flag;
    gui.audio_component().audio_device = c.device;
    // What the setup above causes has to be sent and cleared first, or an earlier PLAY_LOCAL_DTMF
    // could be taken for the answer to the update.
    settle_quiet();
    lid_.clear();
    gui.audio_component().update_local_dtmf();
    ASSERT_TRUE(until([&] { return !lid_.find("PLAY_LOCAL_DTMF").empty(); }));
    EXPECT_EQ(fake_lid::header(lid_.find("PLAY_LOCAL_DTMF"), "Value"), c.value) << c.scheme_flag << c.device;
  }
}
