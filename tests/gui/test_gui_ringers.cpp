// The GUI's ringers and melodies, and the key tones and the DTMF digits of
// keys, watched as the media requests they make.

#include "audio_fixture.h"

namespace {

// ---- ringers --------------------------------------------------------------------

TEST_F(audio, RingerChoice) {
  gui_calls::channel_iterator c = call(1, line_status::ringing);
  gui->audio_component().current_synth_mode = 5;
  // The identity's ringer; Ringer1 stores the built-in sample first.
  gui->audio_component().play_ringer();
  EXPECT_EQ(take(), "STORE 16000 | SYNTH FILE RINGER\nPLAY 1000 0 0\nLOOP 2 0 0\n");
  // Ring class 5: the private-line ringer; 1..4 the forwarded-call ringer.
  c->diversion = 5;
  gui->audio_component().play_ringer();
  EXPECT_EQ(take(), str("SYNTH ") + gui->audio_component().ringer_melody(1));
  c->diversion = 3;
  gui->audio_component().play_ringer();
  EXPECT_EQ(take(), str("SYNTH ") + gui->audio_component().ringer_melody(2));
  c->diversion = line_status::kDiversionUnknown;
  // A phone-book group rings with its sound, an Alert-Info text wins over it.
  tbook_entry entry;
  entry.number = "200";
  entry.group = "family";
  gui->phonebook_component().tbook_entries.push_back(entry);
  set(sid::family_ring_sound, "Ringer7");
  set(sid::alert_external_ring_sound, "Ringer9");
  gui->audio_component().play_ringer();
  EXPECT_EQ(take(), str("SYNTH ") + gui->audio_component().ringer_melody(6));
  gui->calls_component().alert_info_param = "alert-external";
  gui->audio_component().play_ringer();
  EXPECT_EQ(take(), str("SYNTH ") + gui->audio_component().ringer_melody(8));
  gui->calls_component().alert_info_param.clear();
  gui->phonebook_component().tbook_entries.clear();
  // Custom without a melody address falls back to the ringer of last resort.
  set(aid::user_ringer, 1, "Custom");
  gui->audio_component().ringer_script = gui->audio_component().ringer_melody(9);
  gui->audio_component().play_ringer();
  EXPECT_EQ(take(), str("SYNTH ") + gui->audio_component().ringer_melody(9));
  set(aid::user_ringer, 1, "Silent");
  gui->audio_component().play_ringer();
  EXPECT_EQ(take(), "SYNTH PLAY 0 0 0\n");
}

TEST_F(audio, RingDelayWaitsOncePerChannel) {
  call(1, line_status::ringing);
  set(aid::ring_after_delay, 1, "5");
  gui->audio_component().set_synth_mode(5, gui_audio::kAudioSpeaker, false);
  EXPECT_FALSE(take().contains("SYNTH FILE"));
  advance(4990);
  EXPECT_EQ(take(), "");
  advance(20);
  EXPECT_TRUE(take().contains("SYNTH FILE RINGER"));
  set(aid::ring_after_delay, 1, "2000000");
  call(2, line_status::ringing);
  gui->calls_component().delete_channel(gui->calls_component().find_channel_by_id(1), 3);
  gui->audio_component().play_ringer();
  EXPECT_TRUE(logged("Time of 2000000 is too long for a callback, limit it to 1209600"));
}

TEST_F(audio, BellcoreAlertInfoPlaysTheNamedMelody) {
  call(1, line_status::ringing);
  gui->calls_component().alert_info_uri = "http://127.0.0.1/Bellcore-dr3";
  gui->audio_component().set_synth_mode(5, gui_audio::kAudioSpeaker, false);
  EXPECT_TRUE(take().ends_with(str("SYNTH ") + gui_audio::bellcore_melody(1)));
  EXPECT_TRUE(fetches.empty());
  // A local name that is no Bellcore entry: the built-in ringer by name.
  gui->calls_component().alert_info_uri = "http://localhost/Ringer4";
  gui->audio_component().set_synth_mode(5, gui_audio::kAudioSpeaker, false);
  EXPECT_TRUE(take().ends_with(str("SYNTH ") + gui->audio_component().ringer_melody(3)));
  // "Bellcore-dr9" names nothing and plays nothing.
  gui->calls_component().alert_info_uri = "http://127.0.0.1/Bellcore-dr9";
  gui->audio_component().set_synth_mode(5, gui_audio::kAudioSpeaker, false);
  EXPECT_FALSE(take().contains("| SYNTH"));
}

// A RIFF/WAVE file of the given samples (16-bit little-endian); `declared`
// overrides the data chunk's size.
str wav(const str& samples, int declared = -1) {
  auto le = [](uint32_t v) {
    str s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
  };
  str fmt = str("fmt ") + le(16) + str('\x01', 1) + str('\0', 1) + str('\x01', 1) + str('\0', 1) + le(8000) +
            le(16000) + str('\x02', 1) + str('\0', 1) + str('\x10', 1) + str('\0', 1);
  str data = str("data") + le(declared < 0 ? samples.length() : declared) + samples;
  return str("RIFF") + le(4 + fmt.length() + data.length()) + "WAVE" + fmt + data;
}

TEST_F(audio, WavSamplesAreSwappedAndCutToTheFile) {
  EXPECT_EQ(gui_audio::extract_wav_samples(wav("abcd")), "badc");
  EXPECT_EQ(gui_audio::extract_wav_samples(wav("abcd", 400)), "badc");
  EXPECT_EQ(gui_audio::extract_wav_samples("RIFX0000WAVEdata"), "");
  EXPECT_EQ(gui_audio::extract_wav_samples("RIFF"), "");
}

TEST_F(audio, AlertInfoMelodyIsFetchedOnlyFromTrustedHosts) {
  call(1, line_status::ringing);
  // An address the call's sender chose, on a host nobody configured.
  gui->calls_component().alert_info_uri = "http://melodies.example.org/ring.wav";
  gui->audio_component().set_synth_mode(5, gui_audio::kAudioSpeaker, false);
  EXPECT_TRUE(fetches.empty());
  EXPECT_TRUE(take().ends_with("STORE 16000 | SYNTH FILE RINGER\nPLAY 1000 0 0\nLOOP 2 0 0\n"));
  EXPECT_TRUE(logged("Melody from untrusted host melodies.example.org refused"));
  // The identity's registrar, or a host of mb_trusted_hosts, may serve it.
  set(aid::user_host, 1, "melodies.example.org:5060");
  gui->audio_component().set_synth_mode(5, gui_audio::kAudioSpeaker, false);
  ASSERT_EQ(fetches.count(), 1);
  EXPECT_TRUE(WebUri(fetches.front()) == WebUri("http://melodies.example.org/ring.wav"));
  EXPECT_FALSE(take().contains("| SYNTH"));
  set(aid::user_host, 1, "");
  set(sid::mb_trusted_hosts, "10.1.1.1 melodies.example.org");
  EXPECT_TRUE(gui->audio_component().melody_host_trusted(WebUri("http://melodies.example.org/x.wav")));
  EXPECT_FALSE(gui->audio_component().melody_host_trusted(WebUri("http://evil.example.org/x.wav")));
  // The answer is cached, stored as the ringer file and played.
  gui->audio_component().custom_melody_received(WebUri("http://melodies.example.org/ring.wav"), 200, wav("abcdef"));
  EXPECT_EQ(take(), "STORE 6 | SYNTH FILE RINGER\nPLAY 25 0 0\nLOOP 2 0 0\n");
  EXPECT_FALSE(gui->audio_component().melody_fetch_timer.armed());
  // The next ring plays from the cache without a download.
  fetches.clear();
  gui->audio_component().set_synth_mode(5, gui_audio::kAudioSpeaker, false);
  EXPECT_TRUE(fetches.empty());
  EXPECT_TRUE(take().ends_with("STORE 6 | SYNTH FILE RINGER\nPLAY 1000 0 0\nLOOP 2 0 0\n"));
}

TEST_F(audio, MelodyDownloadFallsBackAndCacheKeepsFive) {
  call(1, line_status::ringing);
  set(sid::mb_trusted_hosts, "m.example.org");
  gui->audio_component().ringer_script = gui->audio_component().ringer_melody(4);
  gui->calls_component().alert_info_uri = "http://m.example.org/slow.wav";
  gui->audio_component().set_synth_mode(5, gui_audio::kAudioSpeaker, false);
  take();
  advance(3000);
  EXPECT_EQ(take(), str("STORE 16000 | SYNTH ") + gui->audio_component().ringer_melody(4));
  // A late answer is still cached but plays nothing.
  gui->audio_component().custom_melody_received(WebUri("http://m.example.org/slow.wav"), 200, wav("ab"));
  EXPECT_EQ(take(), "");
  // An error answer is not cached.
  gui->audio_component().custom_melody_received(WebUri("http://m.example.org/err.wav"), 404, "nope");
  EXPECT_FALSE(gui->audio_component().melody_cache[0].uri == WebUri("http://m.example.org/err.wav"));
  for (int i = 0; i < 5; ++i)
    gui->audio_component().custom_melody_received(WebUri(str("http://m.example.org/") + str(i, 0) + ".wav"), 200,
                                                  wav("cd"));
  EXPECT_TRUE(gui->audio_component().melody_cache[0].uri == WebUri("http://m.example.org/4.wav"));
  for (const melody_cache_entry& e : gui->audio_component().melody_cache) EXPECT_FALSE(e.uri == WebUri("http://m.example.org/slow.wav"));
}

TEST_F(audio, ReplayAndPreviewOfConfiguredMelodies) {
  // The identity's custom melody: the preview fetches it (its host is
  // configured) and plays nothing until it is cached.
  set(aid::user_ringer, 1, "Custom");
  set(aid::user_custom, 1, "http://tones.example.net/mine.wav");
  gui->audio_component().set_synth_mode(7, gui_audio::kAudioSpeaker, false);
  ASSERT_EQ(fetches.count(), 1);
  EXPECT_FALSE(take().contains("| SYNTH"));
  gui->audio_component().custom_melody_received(WebUri("http://tones.example.net/mine.wav"), 200, wav("wxyz"));
  take();
  gui->audio_component().set_synth_mode(7, gui_audio::kAudioSpeaker, true);
  EXPECT_TRUE(take().ends_with("STORE 4 | SYNTH FILE RINGER\nPLAY 1000 0 0\nLOOP 2 0 0\n"));
  // The web page's replay of that melody plays it from the cache.
  gui->audio_component().custom_melody_uri = WebUri();
  gui->calls_component().ringer_source.custom_melody = WebUri("http://tones.example.net/mine.wav");
  gui->audio_component().set_synth_mode(6, gui_audio::kAudioSpeaker, false);
  EXPECT_TRUE(take().ends_with("STORE 4 | SYNTH FILE RINGER\nPLAY 1000 0 0\nLOOP 2 0 0\n"));
  // Without a melody the replay is the ringer of last resort.
  gui->audio_component().custom_melody_uri = WebUri();
  gui->calls_component().ringer_source.custom_melody = WebUri();
  gui->audio_component().ringer_script = gui->audio_component().ringer_melody(2);
  gui->audio_component().set_synth_mode(6, gui_audio::kAudioSpeaker, false);
  EXPECT_TRUE(take().ends_with(str("SYNTH ") + gui->audio_component().ringer_melody(2)));
}

// ---- key tones -------------------------------------------------------------------

TEST_F(audio, LocalKeyToneWaitsForAPlayingTone) {
  gui->calls_component().key_tones_on = true;
  gui->state_machine().state = gui_state::edit_number;
  gui->audio_component().current_synth_mode = 0;
  gui->keys_component().key_tone_and_dtmf("5", true);
  gui->keys_component().key_tone_and_dtmf("5", false);
  EXPECT_EQ(take(), "");
  gui->audio_component().current_synth_mode = 1;
  gui->keys_component().key_tone_and_dtmf("5", true);
  gui->keys_component().key_tone_and_dtmf("5", false);
  EXPECT_EQ(take(), "DOWN 5 | UP 5");
  // Not in the menu, and not while the keyboard is locked.
  gui->state_machine().state = gui_state::menu;
  gui->keys_component().key_tone_and_dtmf("5", true);
  EXPECT_EQ(take(), "");
}

TEST_F(audio, DigitsGoToTheFarEndWithTheHeldTimeInFrames) {
  sip_world peer{world->sip};
  calls_take_dtmf_info(peer);
  call(1, line_status::connected);
  call(2, line_status::ringback);
  call(3, line_status::holding);
  gui->state_machine().state = gui_state::connected;
  struct {
    const char* key;
    int held_ms;
    const char* sent;
  } cases[] = {{"5", 350, "UP 5 | INFO 1 5 320 | INFO 2 5 320"},  // the local key tone ends first
               {"#", 100, "UP # | INFO 1 # 160 | INFO 2 # 160"},
               {"*", 480, "UP * | INFO 1 * 480 | INFO 2 * 480"},
               {"ENTER", 350, ""}};
  for (const auto& c : cases) {
    gui->keys_component().key_tone_and_dtmf(c.key, true);
    advance(c.held_ms);
    gui->keys_component().key_tone_and_dtmf(c.key, false);
    EXPECT_EQ(take(), c.sent) << c.key;
  }
  // A fixed key of type dtmf sends its digits at the release, 160 ms each,
  // also during a conference.
  set(sid::dkey_redial, "dtmf 12#");
  gui->keys_component().key_tone_and_dtmf("REDIAL", true);
  advance(700);
  gui->keys_component().key_tone_and_dtmf("REDIAL", false);
  EXPECT_EQ(take(), "INFO 1 1 160 | INFO 1 2 160 | INFO 1 # 160 | INFO 2 1 160 | INFO 2 2 160 | INFO 2 # 160");
  gui->call_features_component().conference_active = 1;
  gui->keys_component().key_tone_and_dtmf("REDIAL", true);
  gui->keys_component().key_tone_and_dtmf("REDIAL", false);
  EXPECT_EQ(take(), "INFO 1 1 160 | INFO 1 2 160 | INFO 1 # 160 | INFO 2 1 160 | INFO 2 2 160 | INFO 2 # 160");
  gui->call_features_component().conference_active = 0;
  // Nothing while ringing, nothing while the keyboard is locked.
  gui->state_machine().state = gui_state::ringing;
  gui->keys_component().key_tone_and_dtmf("5", true);
  gui->keys_component().key_tone_and_dtmf("5", false);
  gui->state_machine().state = gui_state::connected;
  set(sid::keyboard_lock, "on");
  gui->keys_component().key_tone_and_dtmf("5", true);
  gui->keys_component().key_tone_and_dtmf("5", false);
  EXPECT_EQ(take(), "UP 5 | UP 5");  // releases still end the local key tone
}

TEST_F(audio, VolumeKeysOpenTheVolumeScreenForTheDeviceInUse) {
  struct {
    gui_state state;
    int device;
    bool dual;
    int target;
  } cases[] = {
      {gui_state::connected, gui_audio::kAudioSpeaker, false, 5},
      {gui_state::connected, gui_audio::kAudioHandset, true, 5},  // dual audio counts as loudspeaker
      {gui_state::connected, gui_audio::kAudioHandset, false, 3},
      {gui_state::connected, gui_audio::kAudioHeadset, false, 4},
      {gui_state::ringing, gui_audio::kAudioSpeaker, false, 8},
      {gui_state::ringing, gui_audio::kAudioHandset, false, 3},
      {gui_state::idle, gui_audio::kAudioHeadset, false, 7},
      {gui_state::menu, gui_audio::kAudioSpeaker, false, 2},
      {gui_state::menu, gui_audio::kAudioHandset, false, 0},
      {gui_state::menu, gui_audio::kAudioHeadset, false, 1},
  };
  for (const auto& c : cases) {
    gui->state_machine().state = c.state;
    gui->audio_component().audio_device = c.device;
    gui->audio_component().speaker_forced = c.dual ? 1 : 0;
    gui->keys_component().update_audio_after_key("VOLUME_UP");
    EXPECT_EQ(gui->screens_component().volume_target, c.target) << gui_state_number(c.state) << " " << c.device;
    EXPECT_EQ(gui->keys_component().return_state, c.state) << gui_state_number(c.state);
    EXPECT_EQ(gui->state_machine().state, gui_state::change_volume);
  }
  // Idle with the handset lifted: the loudspeaker first, and its idle target.
  gui->state_machine().state = gui_state::idle;
  gui->audio_component().audio_device = gui_audio::kAudioHandset;
  gui->calls_component().handset_off_hook = 1;
  gui->keys_component().update_audio_after_key("VOLUME_DOWN");
  EXPECT_EQ(gui->audio_component().audio_device, gui_audio::kAudioSpeaker);
  EXPECT_EQ(gui->screens_component().volume_target, 8);
}

}  // namespace

// The call audio controller: a digit pressed while the tone generator was
// silent sounds at the end of the run; the partner of a pending transfer
// that rings alone gets no ringer, another ringing call does.
TEST_F(audio, CallAudioControllerKeyToneAndTransferPartner) {
  world->host.audio = true;
  gui->keys_component().pending_dtmf_key = "5";
  gui->calls_component().update_audio_state();
  EXPECT_TRUE(take().contains(str("DOWN 5")));
  EXPECT_TRUE(gui->keys_component().pending_dtmf_key.empty());

  gui_calls::channel_iterator partner = call(1, line_status::ringing);
  gui->calls_component().marks.transfer_source = partner;
  gui->state_machine().state = gui_state::transfer;
  gui->calls_component().update_audio_state();
  EXPECT_NE(gui->audio_component().current_synth_mode, 5);
  gui->state_machine().state = gui_state::ringing;
  gui->calls_component().marks.transfer_source = gui_calls::channel_iterator();
  gui->calls_component().update_audio_state();
  EXPECT_EQ(gui->audio_component().current_synth_mode, 5);
}

// A document that owns the screen decides whether digits sound as key
// tones: its dtmf attribute wins over the call, none leaves it to the call.
TEST_F(audio, DocumentOnTheScreenChoosesTheKeyTones) {
  world->host.audio = true;
  call(-1, line_status::connected);
  gui->calls_component().update_audio_state();
  EXPECT_TRUE(gui->calls_component().key_tones_on);
  struct {
    const char* document;
    bool key_tones;
  } cases[] = {
      {"<QeltIPPhoneText dtmf='off'><Text>t</Text></QeltIPPhoneText>", false},
      {"<QeltIPPhoneText dtmf='on'><Text>t</Text></QeltIPPhoneText>", true},
      {"<QeltIPPhoneText><Text>t</Text></QeltIPPhoneText>", true},  // the call's
  };
  for (const auto& c : cases) {
    gui->MbOpenUrl(c.document, true, WebUri());
    ASSERT_TRUE(gui->minibrowser_owns_screen()) << c.document;
    gui->calls_component().update_audio_state();
    EXPECT_EQ(gui->calls_component().key_tones_on, c.key_tones) << c.document;
    gui->MbClose();
  }
  gui->calls_component().update_audio_state();
  EXPECT_TRUE(gui->calls_component().key_tones_on);
}
