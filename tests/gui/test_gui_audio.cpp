// The GUI's audio: device choice and routing, the wireless headset link,
// the tone synthesizer and the country tone schemes, watched as the media
// requests they make (the ringers and key tones: test_gui_ringers.cpp).

#include "audio_fixture.h"

namespace {

// ---- devices and routes -------------------------------------------------------

TEST_F(audio, SpeakerDestinationsCarryTheirVolumeAndGain) {
  set(sid::vol_handset, "11");
  set(sid::vol_headset, "9");
  set(sid::vol_speaker, "7");
  set(sid::vol_ringer, "6");
  set(sid::vol_handset_mic, "4");
  set(sid::vol_headset_mic, "3");
  set(sid::vol_speaker_mic, "2");
  // Each volume and gain setting above has a value of its own, so the numbers tell which setting a
  // route reads. Route 8 takes the headset's 9, not the ringer's 6, and sends gain 0; route 7
  // sends no gain and route 5 neither volume nor gain.
  struct {
    int route;
    const char* sent;
  } cases[] = {
      {0, "DEST NONE | MICSRC NONE | VOLUME 0 | GAIN 0"},
      {1, "DEST HANDSET SPEAKER | VOLUME 11 | GAIN 4"},
      {3, "DEST HANDSET | VOLUME 11 | GAIN 4"},
      {2, "DEST HEADSET SPEAKER | VOLUME 9 | GAIN 3"},
      {4, "DEST HEADSET | VOLUME 9 | GAIN 3"},
      {5, "DEST HANDSFREE_NO_AEC"},
      {6, "DEST SPEAKER | VOLUME 7 | GAIN 2"},
      {7, "DEST RINGER | VOLUME 6"},
      {8, "DEST RINGER SPEAKER | VOLUME 9 | GAIN 0"},
  };
  // take() returns the requests made since the last take(), joined by " | ", and empties the
  // record, so each round sees its own route only.
  for (const auto& c : cases) {
    gui->audio_component().set_speaker_dest(c.route);
    EXPECT_EQ(take(), c.sent) << c.route;
  }
  // While muted every destination change sends gain 0.
  gui->calls_component().muted = 1;
  // Route 6 sent the speaker microphone's gain 2 in the table above; the 0 now comes from the
  // muted flag, while the volume stays 7.
  gui->audio_component().set_speaker_dest(6);
  EXPECT_EQ(take(), "DEST SPEAKER | VOLUME 7 | GAIN 0");
}

TEST_F(audio, DeviceChoiceFollowsHookHeadsetAndDisabledSpeaker) {
  // No call: the default destination, then silence.
  gui->audio_component().set_audio_device(gui_audio::kAudioHandset);
  EXPECT_EQ(take(), "DEFAULT HANDSET");
  // A disabled loudspeaker turns into the handset.
  set(sid::disable_speaker, "on");
  // The caller asks for the loudspeaker and the stored device becomes the handset, so code that
  // runs after this call has to read audio_device and not rely on the device it asked for.
  gui->audio_component().set_audio_device(gui_audio::kAudioSpeaker);
  EXPECT_EQ(gui->audio_component().audio_device, gui_audio::kAudioHandset);
  EXPECT_EQ(take(), "DEFAULT HANDSET");
  set(sid::disable_speaker, "off");
  // The default device: headset when active and on hook, else handset
  // when lifted, else loudspeaker.
  set(sid::headset_active, "on");
  gui->audio_component().select_default_audio_device();
  EXPECT_EQ(gui->audio_component().audio_device, gui_audio::kAudioHeadset);
  gui->calls_component().handset_off_hook = 1;
  // headset_active is still on here: a lifted handset wins over the headset preference.
  gui->audio_component().select_default_audio_device();
  EXPECT_EQ(gui->audio_component().audio_device, gui_audio::kAudioHandset);
  // An intercom call by intercom_connect_type; an unknown type keeps the device.
  gui->audio_component().set_intercom_audio_device(true);
  // The handset is still lifted, but an intercom call does not look at the hook: with
  // intercom_connect_type untouched it takes the loudspeaker.
  EXPECT_EQ(gui->audio_component().audio_device, gui_audio::kAudioSpeaker);
  set(sid::intercom_connect_type, "intercom_connect_type_headset");
  gui->audio_component().set_intercom_audio_device(true);
  EXPECT_EQ(gui->audio_component().audio_device, gui_audio::kAudioHeadset);
  set(sid::intercom_connect_type, "bogus");
  // The headset expected below is left over from the step before. An unknown type does not fall
  // back to the loudspeaker.
  gui->audio_component().set_intercom_audio_device(true);
  EXPECT_EQ(gui->audio_component().audio_device, gui_audio::kAudioHeadset);
}

TEST_F(audio, SpeakerKeyDuringACallOnTheHandset) {
  call(1, line_status::connected);
  gui->calls_component().handset_off_hook = 1;
  gui->audio_component().set_audio_device(gui_audio::kAudioHandset);
  EXPECT_EQ(take(), "DEFAULT HANDSET | DEST HANDSET | VOLUME 13 | GAIN 5 | MIXER RTP | SYNTH PLAY 0 0 0\n");
  // To the loudspeaker: the call audio moves, then the destination again.
  gui->audio_component().toggle_speaker();
  // The device change sends the whole sequence down to the synthesizer script, then the key sends
  // the destination once more without mixer or script. A script ends in its own newline, which is
  // why the next separator starts a new string.
  EXPECT_EQ(take(),
            "DEFAULT SPEAKER | DEST SPEAKER | VOLUME 8 | GAIN 5 | MIXER RTP | SYNTH PLAY 0 0 0\n"
            " | DEST SPEAKER | VOLUME 8 | GAIN 5");
  // And back; with dual audio set the key goes to the handset as well.
  gui->audio_component().toggle_speaker();
  EXPECT_EQ(gui->audio_component().audio_device, gui_audio::kAudioHandset);
  take();
  gui->audio_component().speaker_forced = 1;
  // The device is the handset again, as at the first press, which went to the loudspeaker. With
  // speaker_forced set the same press only ends the dual audio: the flag drops to 0 and the device
  // stays.
  gui->audio_component().toggle_speaker();
  EXPECT_EQ(gui->audio_component().audio_device, gui_audio::kAudioHandset);
  EXPECT_EQ(gui->audio_component().speaker_forced, 0);
}

TEST_F(audio, HeadsetKeyTogglesTheStoredPreference) {
  call(1, line_status::connected);
  gui->audio_component().set_audio_device(gui_audio::kAudioSpeaker);
  take();
  gui->audio_component().toggle_headset();
  EXPECT_EQ(gui->setting(sid::headset_active), "on");
  EXPECT_EQ(gui->audio_component().audio_device, gui_audio::kAudioHeadset);
  // The headset is told to go off hook before the call audio moves to it. On the way back its
  // on-hook also comes first, ahead of the new device.
  EXPECT_EQ(take(), "HS Offhook | DEFAULT HEADSET | DEST HEADSET | VOLUME 10 | GAIN 5 | MIXER RTP | SYNTH PLAY 0 0 0\n");
  gui->audio_component().toggle_headset();
  EXPECT_EQ(gui->setting(sid::headset_active), "off");
  EXPECT_EQ(gui->audio_component().audio_device, gui_audio::kAudioSpeaker);
  EXPECT_EQ(take(), "HS Onhook | DEFAULT SPEAKER | DEST SPEAKER | VOLUME 8 | GAIN 5 | MIXER RTP | SYNTH PLAY 0 0 0\n");
}

TEST_F(audio, RingerRouteByRingerHeadsetDevice) {
  struct {
    const char* device;
    const char* sent;
  } cases[] = {
      {"speaker", "DEST RINGER | VOLUME 10"},
      {"headsetloud", "DEST RINGER SPEAKER | VOLUME 10 | GAIN 0"},
      {"headset", "DEST HANDSET | VOLUME 13 | GAIN 5"},  // the headset counts inactive
  };
  // Needed for the last row: with the headset counted inactive, "headset" rings on the handset
  // with the handset's volume 13. The "headsetloud" row goes to ringer and speaker all the same.
  gui->audio_component().set_headset_inactive(true);
  for (const auto& c : cases) {
    set(sid::ringer_headset_device, c.device);
    gui->audio_component().route_ringer_audio(false, false);
    EXPECT_EQ(take(), c.sent) << c.device;
  }
  // The setting still says "headset" from the last row, so it is the first argument that overrides
  // it and sends the ringing to the ringer.
  gui->audio_component().route_ringer_audio(true, false);
  EXPECT_EQ(take(), "DEST RINGER | VOLUME 10");
}

// ---- wireless headset ----------------------------------------------------------

TEST_F(audio, WirelessHeadsetValuesAreSentOnChangeOnly) {
  gui->audio_component().send_wireless_headset("Offhook");
  gui->audio_component().send_wireless_headset("Offhook");
  gui->audio_component().send_wireless_headset("Ringing");
  gui->audio_component().send_wireless_headset("Ringing");
  gui->audio_component().send_wireless_headset("Onhook");
  gui->audio_component().send_wireless_headset("Onhook");
  gui->audio_component().send_wireless_headset("bogus");
  // Seven calls give four requests. A repeated Offhook or Onhook is dropped, a repeated Ringing is
  // sent again, since the headset has to be rung more than once, and an unknown value is not
  // passed on.
  EXPECT_EQ(take(), "HS Offhook | HS Ringing | HS Ringing | HS Onhook");
  // Choosing the headset while a call rings tells the headset nothing.
  call(1, line_status::ringing);
  // A ringing call has not been answered yet; an Offhook sent here would show up as an "HS "
  // entry. The rest of the requests do not matter to this check.
  gui->audio_component().set_audio_device(gui_audio::kAudioHeadset);
  EXPECT_FALSE(take().contains("HS "));
}

TEST_F(audio, HeadsetHookMessages) {
  // A message of the headset becomes a key press for the GUI, and the flag
  // wireless_headset_offhook follows the accepted messages only.
  gui->OnWirelessMessage("Offhook", 0);
  EXPECT_EQ(gui->take_keys(), "HEADSET_OFFHOOK");
  EXPECT_EQ(gui->audio_component().wireless_headset_offhook, 1);
  // An on-hook while the loudspeaker is the device is ignored.
  gui->audio_component().audio_device = gui_audio::kAudioSpeaker;
  gui->OnWirelessMessage("Onhook", 0);
  EXPECT_EQ(gui->take_keys(), "");
  EXPECT_EQ(gui->audio_component().wireless_headset_offhook, 1);
  gui->audio_component().audio_device = gui_audio::kAudioHeadset;
  gui->OnWirelessMessage("Onhook", 0);
  EXPECT_EQ(gui->take_keys(), "HEADSET_ONHOOK");
  EXPECT_EQ(gui->audio_component().wireless_headset_offhook, 0);
  // While dialling: on hook, and 500 ms later off hook again.
  gui->OnWirelessMessage("Offhook", 0);
  // Drops the off-hook key just produced, so that the key found at the end can only come from the
  // delayed step.
  gui->take_keys();
  take();
  gui->state_machine().state = gui_state::edit_number;
  gui->dialing_component().dial_text = "12";
  // With a number being entered, the on-hook is answered with HS Onhook but gives no
  // HEADSET_ONHOOK key. The key that follows after 500 ms is an off-hook one.
  gui->OnWirelessMessage("Onhook", 0);
  EXPECT_EQ(take(), "HS Onhook");
  EXPECT_EQ(gui->take_keys(), "");
  advance(500);
  EXPECT_EQ(take(), "HS Offhook");
  EXPECT_EQ(gui->take_keys(), "HEADSET_OFFHOOK");
}

TEST_F(audio, HeadsetRingsWhileTheRingerPlays) {
  set(sid::headset_active, "on");
  gui->audio_component().current_synth_mode = 5;
  // Called once by hand; from here on a timer repeats it. The later parts of the test only change
  // settings and current_synth_mode and let time pass.
  gui_audio::HeadsetRinging(&gui->audio_component(), nullptr);
  advance(6000);
  EXPECT_EQ(take(), "HS Ringing | HS Ringing | HS Ringing");
  set(sid::headset_rings_once, "on");
  // Mode 5 stands for the playing ringer, mode 0 for silence. The pause lets the timer notice that
  // the ringing has ended, so the next start counts as a new ringing, which with
  // headset_rings_once gets one request in 9000 ms.
  gui->audio_component().current_synth_mode = 0;
  advance(3500);
  gui->audio_component().current_synth_mode = 5;
  advance(9000);
  EXPECT_EQ(take(), "HS Ringing");
  set(sid::headset_active, "off");
  gui->audio_component().current_synth_mode = 0;
  advance(1000);
  gui->audio_component().current_synth_mode = 5;
  // As long as in the first part, which gave three requests; with headset_active off there is none
  // although the ringer plays.
  advance(6000);
  EXPECT_EQ(take(), "");
}

// ---- tone synthesizer ----------------------------------------------------------

TEST_F(audio, SynthRequestsAreSkippedUnlessSomethingChanged) {
  // The scheme decides what mode 1 plays: GER has the dial script "PLAY 0 15 425", which appears
  // in the request below.
  gui->audio_component().apply_tone_scheme("GER");
  gui->audio_component().set_synth_mode(1, gui_audio::kAudioSpeaker, false);
  EXPECT_EQ(take(), "DEST SPEAKER | VOLUME 8 | GAIN 5 | MIXER SYNTH | SYNTH PLAY 0 15 425\n");
  gui->audio_component().set_synth_mode(1, gui_audio::kAudioSpeaker, false);
  EXPECT_EQ(take(), "");
  // Mode and device are the same as before, but speaker_forced has changed, and that alone is
  // enough for the request to go out.
  gui->audio_component().speaker_forced = 1;
  gui->audio_component().set_synth_mode(1, gui_audio::kAudioSpeaker, false);
  EXPECT_NE(take(), "");
  // The last argument forces the request: nothing has changed since the call before.
  gui->audio_component().set_synth_mode(1, gui_audio::kAudioSpeaker, true);
  EXPECT_NE(take(), "");
  // A ringer is always replayed.
  call(1, line_status::ringing);
  gui->audio_component().set_synth_mode(5, gui_audio::kAudioSpeaker, false);
  // Drops the first start of the ringer, so the check below sees only the repeated, unforced one.
  take();
  gui->audio_component().set_synth_mode(5, gui_audio::kAudioSpeaker, false);
  EXPECT_TRUE(take().contains("SYNTH FILE RINGER"));
  // Paging keeps playing: no stop, and call audio becomes multicast.
  gui->audio_component().mcpa_active = 1;
  // Even the forced stop is ignored while mcpa_active is set. A caller that wants silence has to
  // end the paging first.
  gui->audio_component().set_synth_mode(0, gui_audio::kAudioSpeaker, true);
  EXPECT_EQ(take(), "");
  // Mode 3, plain call audio, is stored as mode 4 while paging is active, so current_synth_mode
  // may differ from the mode that was asked for.
  gui->audio_component().set_synth_mode(3, gui_audio::kAudioSpeaker, false);
  EXPECT_EQ(gui->audio_component().current_synth_mode, 4);
  EXPECT_TRUE(take().contains("MIXER MULTICAST"));
}

TEST_F(audio, StopOnTheHeadsetWithoutCallPutsItOnHook) {
  gui->audio_component().wireless_headset_offhook = 1;
  gui->audio_component().set_synth_mode(0, gui_audio::kAudioHeadset, true);
  // The order counts: the audio is taken off the device and the synthesizer stopped first, and the
  // headset is put on hook last.
  EXPECT_EQ(take(), "DEST NONE | MICSRC NONE | VOLUME 0 | GAIN 0 | MIXER IDLE | SYNTH PLAY 0 0 0\n | HS Onhook");
  EXPECT_FALSE(gui->audio_component().tone_active);
  EXPECT_EQ(gui->audio_component().tone_start_mode, 0);
}

TEST_F(audio, CallProgressToneByTheCallsFailure) {
  gui->audio_component().apply_tone_scheme("USA");
  EXPECT_EQ(take(), "");
  gui->audio_component().play_call_progress_tone(0);  // no call: nothing
  EXPECT_EQ(take(), "");
  gui_calls::channel_iterator c = call(1, line_status::connected);
  // Each row leads from the failure kind to a synthesizer mode and on to a script of the USA
  // scheme: 1 gives ringback, 4 busy, 2 congestion, 3 the dial tone. Kind 0 is no failure and
  // gives mode 3, call audio with an empty script.
  struct {
    int kind;
    int mode;
    const char* script;
  } cases[] = {{1, 2, "PLAY 2000 10 440 10 480\n"},
               {4, 9, "PLAY 500 15 480 15 620\n"},
               {2, 10, "PLAY 250 15 480 15 620\n"},
               {3, 1, "PLAY 0 15 440 15 350\n"},
               {0, 3, "PLAY 0 0 0\n"}};
  for (const auto& k : cases) {
    c->failure_kind = k.kind;
    gui->audio_component().play_call_progress_tone(0);
    EXPECT_EQ(gui->audio_component().current_synth_mode, k.mode) << k.kind;
    // The table holds only the first line of each script, so the check looks for that text and not
    // for the whole request.
    EXPECT_TRUE(take().contains(str("SYNTH ") + k.script)) << k.kind;
  }
  // A call held by the far end with a hold stream plays the stream.
  c->set_call_state(line_status::on_hold);
  set(aid::user_stream, 1, "http://moh.example.com/stream");
  // failure_kind is still 0 from the last row, which gave plain call audio there. The held state
  // together with the stream address now leads to mode 20, and the address is kept in hold_stream.
  gui->audio_component().play_call_progress_tone(0);
  EXPECT_EQ(gui->audio_component().current_synth_mode, 20);
  EXPECT_EQ(gui->audio_component().hold_stream, "http://moh.example.com/stream");
  EXPECT_TRUE(take().contains("SYNTH FIFO\n"));
  // Call-waiting beeps go over the call audio.
  gui->audio_component().play_call_progress_tone(1);
  // A KNOCK goes out without a MIXER or SYNTH entry: the mixer and the running script are left as
  // they are.
  EXPECT_EQ(take(), "DEST SPEAKER | VOLUME 8 | GAIN 5 | KNOCK 440 100 100 2");
}

TEST_F(audio, AutoConnectToneSettingAndHeadsetDelay) {
  set(sid::auto_connect_indication_tone, "0 0 0 0");
  gui->audio_component().set_synth_mode(18, gui_audio::kAudioSpeaker, false);
  // The setting was refused because of its first number, so a built-in beep is played instead. The
  // later value "700 0 0 0" differs in that number only and is used as it stands.
  EXPECT_EQ(take(), "KNOCK 528 500 100 1");
  EXPECT_TRUE(logged("Invalid tone configurationi auto_connect_indication_tone/"));
  set(sid::auto_connect_indication_tone, "700 0 0 0");
  // On the headset the beep waits. The checks at 690 and 710 ms fence in the delay; on the
  // loudspeaker it was sent at once.
  gui->audio_component().set_synth_mode(18, gui_audio::kAudioHeadset, false);
  EXPECT_EQ(take(), "");
  advance(690);
  EXPECT_EQ(take(), "");
  advance(20);
  EXPECT_EQ(take(), "KNOCK 700 0 0 0");
}

TEST_F(audio, MessageWaitingReminderBeepsAndStops) {
  set(sid::mwi_notification, "reminder");
  gui->state_machine().state = gui_state::idle;
  gui->audio_component().set_synth_mode(15, gui_audio::kAudioSpeaker, true);
  EXPECT_EQ(take(), "DEST RINGER | VOLUME 10 | MIXER SYNTH | SYNTH PLAY 200 20 528\nPLAY 100 0 0\nLOOP 2 3 0\n");
  // After the beep only the destination is released. There is no MIXER IDLE and no stop script,
  // unlike the end of a tone through mode 0.
  advance(2000);
  EXPECT_EQ(take(), "DEST NONE | MICSRC NONE | VOLUME 0 | GAIN 0");
  // 2000 ms have passed already, so the next beep is due at 2000 + 598000 = 600000 ms, ten minutes
  // after the first.
  advance(598000);
  EXPECT_TRUE(take().starts_with("DEST RINGER | VOLUME 10 | MIXER SYNTH | SYNTH PLAY 200 20 528"));
}

TEST_F(audio, IdlePhoneBeepsOnceForNewMessages) {
  set(sid::mwi_notification, "beep");
  set(sid::active_line, "1");
  gui->state_machine().state = gui_state::idle;
  gui->screens_component().mwi_indication();
  EXPECT_EQ(take(), "");  // nothing waits, the synthesizer already rests
  // The update is for identity 0, which is the one chosen by active_line 1: identities count from
  // 0 here and the setting counts from 1.
  world->mwi.Update(0, str(), true, "2", "0");
  gui->screens_component().mwi_indication();
  EXPECT_EQ(take(), "DEST RINGER | VOLUME 10 | MIXER SYNTH | SYNTH PLAY 200 20 528\nPLAY 100 0 0\nLOOP 2 3 0\n");
  // The next redraw finds no news: the beep is over and stays over.
  gui->screens_component().mwi_indication();
  EXPECT_EQ(take(), "DEST NONE | MICSRC NONE | VOLUME 0 | GAIN 0 | MIXER IDLE | SYNTH PLAY 0 0 0\n");
  // The same counts as before, so this report is no news and the redraw neither beeps nor stops
  // anything.
  world->mwi.Update(0, str(), true, "2", "0");
  gui->screens_component().mwi_indication();
  EXPECT_EQ(take(), "");
  // Another identity's news does not sound for the active one; outside the
  // idle screen nothing is asked for.
  world->mwi.Update(0, str(), true, "3", "0");
  gui->state_machine().state = gui_state::settings;
  gui->screens_component().mwi_indication();
  EXPECT_EQ(take(), "");
}

TEST_F(audio, TurningIdleSilencesTheSynthAndChoosesTheDevice) {
  gui->calls_component().handset_off_hook = 0;
  gui->audio_component().set_synth_mode(1, gui_audio::kAudioSpeaker, false);
  take();
  gui->screens_component().when_phone_turns_idle();
  str sent_now = take();
  // The device from the hook, then the stop script, forced.
  EXPECT_TRUE(sent_now.starts_with("DEFAULT SPEAKER")) << sent_now.c_str();
  EXPECT_TRUE(sent_now.contains("MIXER IDLE | SYNTH PLAY 0 0 0\n")) << sent_now.c_str();
  // The synthesizer is idle already, and an unforced stop would be skipped as unchanged. Turning
  // idle forces it, so the script goes out again.
  gui->screens_component().when_phone_turns_idle();
  EXPECT_TRUE(take().contains("SYNTH PLAY 0 0 0\n"));
}

TEST_F(audio, ContrastOutsideTheDisplaysRangeIsTheMiddleValue) {
  // 0 and 31 are the borders still stored as given; -1 and 32 are the first values beyond them and
  // both become 11, not the nearest border.
  const struct {
    int value;
    int stored;
  } cases[] = {{32, 11}, {-1, 11}, {31, 31}, {0, 0}, {14, 14}};
  for (const auto& c : cases) {
    gui->screens_component().set_contrast(c.value);
    EXPECT_EQ(gui->screens_component().contrast, c.stored) << c.value;
  }
}

// ---- tone schemes --------------------------------------------------------------

// key, dial, stutter, ringback, busy, congestion, local DTMF, ring cycle
struct tone_scheme_row {
  const char* key;
  // Same index order as tone_scheme_texts in the audio component, so the test can compare the two
  // entry by entry.
  const char* scripts[5];
  int local_dtmf;
  // The PLAY times of the ringback script added up once. GER: 1000 + 4000 = 5000. JPN: 25 + 25 +
  // 2000 = 2050, where the repeats asked for by "LOOP 2 20 0" are not counted.
  int ring_cycle_ms;
};
// The rows stand in the order of the component's own table, because the test compares keys by
// position. The first row matters most: it is the fallback when no scheme has been chosen.
const tone_scheme_row kCountryToneSchemes[] = {
    {"AUS",
     {"PLAY 0 8 400 8 425 8 450\n", "PLAY 100 8 425\nPLAY 100 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n",
      "PLAY 400 8 400 8 450\nPLAY 200 0 0\nPLAY 400 8 400 8 450\nPLAY 4000 0 0\nLOOP 4 0 0\n",
      "PLAY 375 8 425\nPLAY 375 0 0\nLOOP 2 0 0\n", "PLAY 200 8 425\nPLAY 200 0 0\nLOOP 2 0 0\n"},
     1, 5000},
    {"AUT",
     {"PLAY 0 15 420\n", "PLAY 100 15 420\nPLAY 100 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n",
      "PLAY 1000 18 420\nPLAY 4000 0 0\nLOOP 2 0 0\n", "PLAY 400 20 420\nPLAY 400 0 0\nLOOP 2 0 0\n",
      "PLAY 200 20 420\nPLAY 200 0 0\nLOOP 2 0 0\n"},
     0, 5000},
    {"CHN",
     {"PLAY 0 12 400\n", "PLAY 100 12 400\nPLAY 100 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n",
      "PLAY 1000 12 450\nPLAY 4000 0 0\nLOOP 2 0 0\n", "PLAY 350 12 450\nPLAY 350 0 0\nLOOP 2 0 0\n",
      "PLAY 200 12 450\nPLAY 200 0 0\nLOOP 2 0 0\n"},
     1, 5000},
    {"CZE",
     {"PLAY 330 15 425\nPLAY 330 0 0\nPLAY 660 15 425\nPLAY 660 0 0\nLOOP 4 0 0\n",
      "PLAY 100 15 425\nPLAY 100 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n", "PLAY 1000 18 425\nPLAY 4000 0 0\nLOOP 2 0 0\n",
      "PLAY 330 18 425\nPLAY 330 0 0\nLOOP 2 0 0\n", "PLAY 165 18 425\nPLAY 165 0 0\nLOOP 2 0 0\n"},
     1, 5000},
    {"DNK",
     {"PLAY 0 15 425\n", "PLAY 100 15 425\nPLAY 100 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n",
      "PLAY 1000 18 425\nPLAY 4000 0 0\nLOOP 2 0 0\n", "PLAY 500 18 425\nPLAY 500 0 0\nLOOP 2 0 0\n",
      "PLAY 200 18 425\nPLAY 200 0 0\nLOOP 2 0 0\n"},
     1, 5000},
    {"FRA",
     {"PLAY 0 22 425\n", "PLAY 100 22 425\nPLAY 100 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n",
      "PLAY 1000 22 425\nPLAY 4000 0 0\nLOOP 2 0 0\n", "PLAY 160 22 425\nPLAY 480 0 0\nLOOP 2 0 0\n",
      "PLAY 200 22 425\nPLAY 200 0 0\nLOOP 2 0 0\n"},
     0, 5000},
    {"GER",
     {"PLAY 0 15 425\n", "PLAY 100 15 425\nPLAY 100 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n",
      "PLAY 1000 18 425\nPLAY 4000 0 0\nLOOP 2 0 0\n", "PLAY 500 20 425\nPLAY 500 0 0\nLOOP 2 0 0\n",
      "PLAY 200 20 425\nPLAY 200 0 0\nLOOP 2 0 0\n"},
     0, 5000},
    {"GBR",
     {"PLAY 0 12 350 12 440\n", "PLAY 100 12 350 12 440\nPLAY 100 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n",
      "PLAY 400 8 400 8 450\nPLAY 200 0 0\nPLAY 400 8 400 8 450\nPLAY 2000 0 0\nLOOP 4 0 0\n",
      "PLAY 380 19 400\nPLAY 380 0 0\nLOOP 2 0 0\n", "PLAY 200 19 400\nPLAY 200 0 0\nLOOP 2 0 0\n"},
     1, 3000},
    {"IND",
     {"PLAY 0 19 350 19 440\n", "PLAY 100 19 350\nPLAY 100 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n",
      "PLAY 400 8 400 8 450\nPLAY 200 0 0\nPLAY 400 8 400 8 450\nPLAY 4000 0 0\nLOOP 4 0 0\n",
      "PLAY 380 25 400\nPLAY 380 0 0\nLOOP 2 0 0\n", "PLAY 200 25 400\nPLAY 200 0 0\nLOOP 2 0 0\n"},
     1, 5000},
    {"ITA",
     {"PLAY 200 22 425\nPLAY 200 0 0\nPLAY 600 22 425\nPLAY 1000 0 0\nLOOP 4 0 0\n",
      "PLAY 100 22 425\nPLAY 100 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n", "PLAY 1000 22 425\nPLAY 4000 0 0\nLOOP 2 0 0\n",
      "PLAY 500 22 425\nPLAY 500 0 0\nLOOP 2 0 0\n", "PLAY 200 22 425\nPLAY 200 0 0\nLOOP 2 0 0\n"},
     1, 5000},
    {"JPN",
     {"PLAY 0 5 400\n", "PLAY 100 5 400\nPLAY 100 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n",
      "PLAY 25 22 400\nPLAY 25 20 400\nLOOP 2 20 0\nPLAY 2000 0 0\nLOOP 4 0 0\n",
      "PLAY 500 2 400\nPLAY 500 0 0\nLOOP 2 0 0\n", "PLAY 200 2 400\nPLAY 200 0 0\nLOOP 2 0 0\n"},
     1, 2050},
    {"MEX",
     {"PLAY 0 10 425\n", "PLAY 100 10 425\nPLAY 100 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n",
      "PLAY 1000 10 425\nPLAY 4000 0 0\nLOOP 2 0 0\n", "PLAY 250 10 425\nPLAY 250 0 0\nLOOP 2 0 0\n",
      "PLAY 200 10 425\nPLAY 200 0 0\nLOOP 2 0 0\n"},
     1, 5000},
    {"NLD",
     {"PLAY 0 25 425\n", "PLAY 100 25 425\nPLAY 100 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n",
      "PLAY 1000 25 425\nPLAY 4000 0 0\nLOOP 2 0 0\n", "PLAY 500 25 425\nPLAY 500 0 0\nLOOP 2 0 0\n",
      "PLAY 200 25 425\nPLAY 200 0 0\nLOOP 2 0 0\n"},
     1, 5000},
    {"NOR",
     {"PLAY 15000 8 425\n", "PLAY 200 8 425\nPLAY 200 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n",
      "PLAY 1000 15 425\nPLAY 5000 0 0\nLOOP 2 30 0\n", "PLAY 250 15 425\nPLAY 250 0 0\nLOOP 2 60 0\n",
      "PLAY 200 15 425\nPLAY 200 0 0\nLOOP 2 0 0\n"},
     0, 6000},
    {"NZL",
     {"PLAY 0 15 400\n", "PLAY 100 15 400\nPLAY 100 0 0\nLOOP 2 25 0\nPLAY 0 15 400\n",
      "PLAY 400 15 400\nPLAY 200 0 0\nPLAY 400 15 400\nPLAY 2000 0 0\nLOOP 4 0 0\n",
      "PLAY 500 15 400\nPLAY 500 0 0\nLOOP 2 0 0\n",
      "PLAY 75 15 400\nPLAY 100 0 0\nLOOP 2 3 0\nPLAY 75 15 400\nPLAY 400 0 0\nLOOP 5 0 0\n"},
     1, 3000},
    {"ESP",
     {"PLAY 0 22 425\n", "PLAY 100 22 425\nPLAY 100 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n",
      "PLAY 1000 22 425\nPLAY 4000 0 0\nLOOP 2 0 0\n", "PLAY 160 22 425\nPLAY 480 0 0\nLOOP 2 0 0\n",
      "PLAY 200 22 425\nPLAY 200 0 0\nLOOP 2 0 0\n"},
     0, 5000},
    {"SWE",
     {"PLAY 15000 8 425\n", "PLAY 200 8 425\nPLAY 200 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n",
      "PLAY 1000 15 425\nPLAY 5000 0 0\nLOOP 2 30 0\n", "PLAY 250 15 425\nPLAY 250 0 0\nLOOP 2 60 0\n",
      "PLAY 200 15 425\nPLAY 200 0 0\nLOOP 2 0 0\n"},
     0, 6000},
    {"SWI",
     {"PLAY 0 8 425\n", "PLAY 100 8 425\nPLAY 100 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n",
      "PLAY 1000 15 425\nPLAY 4000 0 0\nLOOP 2 0 0\n", "PLAY 500 15 425\nPLAY 500 0 0\nLOOP 2 0 0\n",
      "PLAY 200 15 425\nPLAY 200 0 0\nLOOP 2 0 0\n"},
     0, 5000},
    {"USA",
     {"PLAY 0 15 440 15 350\n", "PLAY 100 15 440 15 350\nPLAY 100 0 0\nLOOP 2 5 0\nLOOP 3 0 0\n",
      "PLAY 2000 10 440 10 480\nPLAY 4000 0 0\nLOOP 2 0 0\n", "PLAY 500 15 480 15 620\nPLAY 500 0 0\nLOOP 2 0 0\n",
      "PLAY 250 15 480 15 620\nPLAY 250 0 0\nLOOP 2 0 0\n"},
     1, 6000},
};

TEST_F(audio, CountryToneSchemes) {
  // Checked before the loop, which only walks the rows listed above: a scheme added to the
  // component alone would otherwise go unnoticed. The table above has 19 rows too.
  ASSERT_EQ(gui_audio::tone_scheme_count(), 19);
  // A name the table does not know has no cycle to count rings by; with no
  // scheme set the first row plays, so its cycle counts.
  EXPECT_EQ(gui->ringback_cycle_ms(str("ATLANTIS")), 0);
  EXPECT_EQ(gui->ringback_cycle_ms(str()), kCountryToneSchemes[0].ring_cycle_ms);
  int index = 0;
  for (const tone_scheme_row& r : kCountryToneSchemes) {
    EXPECT_EQ(str(gui_audio::tone_scheme_key(index)), r.key);
    ++index;
    // Set through the setting as the web page or provisioning would.
    gui->audio_component().apply_tone_scheme(str(r.key));
    // Every script has to match to the last character, including the newline that ends each line.
    for (int which = 0; which < 5; ++which) EXPECT_EQ(gui->audio_component().tone_scheme_texts[which], r.scripts[which]) << r.key;
    EXPECT_EQ(gui->audio_component().tone_scheme_local_dtmf, r.local_dtmf) << r.key;
    EXPECT_EQ(gui->ringback_cycle_ms(str(r.key)), r.ring_cycle_ms) << r.key;
    // What the synthesizer plays for dial, ringback and busy.
    const int modes[3] = {1, 2, 9};
    // Pairs with modes by position: mode 1 plays script 0, mode 2 script 2 and mode 9 script 3.
    const int scripts[3] = {0, 2, 3};
    for (int m = 0; m < 3; ++m) {
      gui->audio_component().set_synth_mode(modes[m], gui_audio::kAudioHandset, true);
      // Destination and mixer requests come before the script, so only the end of the record is
      // compared.
      EXPECT_TRUE(take().ends_with(str("SYNTH ") + r.scripts[scripts[m]])) << r.key << " mode " << modes[m];
    }
  }
}

TEST_F(audio, ToneSchemeKeysMatchWholeAndWithoutCase) {
  // A new phone (no tone_scheme) dials and rings back with the first row's
  // tones, its local key tones off.
  gui->audio_component().apply_tone_scheme("");
  EXPECT_EQ(gui->audio_component().tone_scheme_texts[0], "PLAY 0 8 400 8 425 8 450\n");
  // The first row itself has local key tones on, value 1. The empty name takes that row's scripts
  // but leaves the key tones off.
  EXPECT_EQ(gui->audio_component().tone_scheme_local_dtmf, 0);
  take();
  gui->audio_component().set_synth_mode(1, gui_audio::kAudioHandset, true);
  EXPECT_TRUE(take().ends_with(str("SYNTH PLAY 0 8 400 8 425 8 450\n")));
  gui->audio_component().set_synth_mode(2, gui_audio::kAudioHandset, true);
  EXPECT_TRUE(take().ends_with(str("SYNTH PLAY 400 8 400 8 450\nPLAY 200 0 0\nPLAY 400 8 400 8 450\nPLAY 4000 0 0\nLOOP 4 0 0\n")));
  // Nothing chosen yet: an unknown key loads the first row.
  gui->audio_component().apply_tone_scheme("XYZ");
  EXPECT_EQ(gui->audio_component().tone_scheme_texts[0], "PLAY 0 8 400 8 425 8 450\n");
  // This is where an unknown key differs from an empty one: it loads the first row as a whole, key
  // tones included.
  EXPECT_EQ(gui->audio_component().tone_scheme_local_dtmf, 1);
  gui->audio_component().apply_tone_scheme("usa");
  EXPECT_EQ(gui->audio_component().tone_scheme_texts[0], "PLAY 0 15 440 15 350\n");
  // Once a scheme has been chosen, a key that does not match leaves it alone, and so does the
  // empty one that loaded the first row before. "US" and "USA " show that neither a beginning nor
  // a trailing blank is enough for a match.
  for (const char* unknown : {"US", "USA ", "CHE", "XYZ", ""}) {
    gui->audio_component().apply_tone_scheme(unknown);
    EXPECT_EQ(gui->audio_component().tone_scheme_texts[0], "PLAY 0 15 440 15 350\n") << unknown;
  }
  // A known key still replaces the scheme after all the refused ones. Index 3 is the busy script.
  gui->audio_component().apply_tone_scheme("SWI");
  EXPECT_EQ(gui->audio_component().tone_scheme_texts[3], "PLAY 500 15 425\nPLAY 500 0 0\nLOOP 2 0 0\n");
}

}  // namespace
