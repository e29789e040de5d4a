// The audio component without a GUI: what it asks of the calls on its
// events (the ringing call, its ring delay, the phone book, key presses,
// lid's headset link), a melody download that outlives it, and melodies
// from a real web server.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/url_fetch.h"
#include "gui/audio/audio.h"
#include "gui/state/state_machine.h"
#include "contacts/mwi.h"
#include "settings/settings.h"
#include "support/headset_link.h"
#include "support/spin.h"
#include "support/unlinked_media.h"
#include "webclient/client_fixture.h"

namespace {

// One settings store and one optional ringing call that answer the
// audio's questions; what the audio asks it to do, and the events it
// raises, are recorded.
class fake_host : public gui_settings_view, public audio_events {
 public:
  str setting(sid::setting_name id) override { return db.get_value(id); }
  str setting(aid::array_setting_name id, int index) override { return db.get_array_value(id, index); }
  bool setting_bool(int id, int index) override { return db.get_bool(id, index < 0 ? -1 : index); }
  settings* store() override { return &db; }

  void calls_state(audio_calls_state& state) override {
    state.has_calls = ringing;
    state.ringing_calls = ringing ? 1 : 0;
  }
  void ringing_call(audio_ringing_call& call) override {
    if (!ringing) return;
    call.found = true;
    call.identity = 1;
    call.ring_delay_started = delay_started;
    call.remote = "sip:200@pbx.example.com";
  }
  void ring_delay_started() override {
    delay_started = true;
    log.push_back("MARK");
  }

  void ringer_sources(audio_ringer_sources& sources) override {
    sources.alert_info_uri = alert_uri;
    sources.preview_melody = preview_melody;
  }
  void phone_book_caller(const str& remote, audio_phone_book_caller& caller) override {
    log.push_back("LOOKUP " + remote);
    if (phone_book_group.empty()) return;
    caller.found = true;
    caller.group = phone_book_group;
  }
  void preview_melody_set(const WebUri& uri) override {
    preview_melody = uri;
    log.push_back("MELODY " + uri.ToString());
  }

  void headset_key(const str& key) override { log.push_back("KEY " + key); }
  void ringer_preview_started() override { log.push_back("RINGTONE"); }
  void ringer_preview_ended() override { log.push_back("SCREEN CANCEL"); }

  settings db;
  bool ringing = false;
  bool delay_started = false;
  str alert_uri;
  str phone_book_group;
  WebUri preview_melody;
  timeout ring;
  list<str> log;
};

class recording_media : public unlinked_media {
 public:
  void SpeakerSynth(const str& script) override { log->push_back("SYNTH " + script.field(0, '\n')); }
  void StoreRinger(const str&) override { log->push_back("STORE"); }
  list<str>* log = nullptr;
};

fetch_callback pending_fetch = nullptr;
WebUri pending_uri;
void keep_fetch(const WebUri& uri, fetch_callback callback, const str&, int) {
  pending_uri = uri;
  pending_fetch = callback;
}

class audio_component : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    clock_set_manual(true);
    clock_set_ms(1000000);
    host.db.reset_to_defaults(str());
    media.log = &host.log;
    pending_fetch = nullptr;
    fetcher.whole = &keep_fetch;
    lid.log = &host.log;
    audio = std::make_unique<gui_audio>(host, media, lid, mwi, machine, host.ring, fetcher);
    subscription.emplace(audio->events, host);
  }
  void TearDown() override {
    subscription.reset();
    audio.reset();
    clock_set_manual(false);
  }
  void advance(int ms) {
    for (int t = 0; t < ms; t += 10) {
      clock_advance_ms(ms - t < 10 ? ms - t : 10);
      timeout::runDue();
    }
  }
  // The recorded requests joined by " | "; emptied.
  str take() {
    str out = str::join(host.log, " | ");
    host.log.clear();
    return out;
  }

  // The screen the audio reads: Idle unless a test says otherwise.
  void show(gui_state s) { machine.state = s; }

  fake_host host;
  recording_media media;
  headset_link lid;
  Mwi mwi;
  url_fetcher fetcher;
  gui_screen_stack screens;
  gui_state_machine machine{screens};
  std::unique_ptr<gui_audio> audio;
  std::optional<audio_events_registration> subscription;
};

TEST_F(audio_component, RingerWaitsForTheRingDelayTheHostKeepsPerCall) {
  host.ringing = true;
  host.db.set_array_value(aid::ring_after_delay, 1, "2", true);
  host.db.set_array_value(aid::user_ringer, 1, "Ringer3", true);
  audio->play_ringer();
  EXPECT_EQ(take(), "MARK");
  // Asked again while the delay runs: still silent, the call is not marked twice.
  audio->play_ringer();
  EXPECT_EQ(take(), "");
  advance(1990);
  EXPECT_EQ(take(), "");
  audio->set_synth_mode(5, gui_audio::kAudioHandset, false);
  host.log.clear();
  advance(20);
  EXPECT_EQ(take(), "LOOKUP sip:200@pbx.example.com | SYNTH " + audio->ringer_melody(2).field(0, '\n'));
}

TEST_F(audio_component, PhoneBookGroupChoosesTheSound) {
  host.ringing = true;
  host.phone_book_group = "family";
  host.db.set_value(sid::family_ring_sound, "Ringer6", true);
  host.db.set_array_value(aid::user_ringer, 1, "Ringer3", true);
  audio->play_ringer();
  EXPECT_EQ(take(), "LOOKUP sip:200@pbx.example.com | SYNTH " + audio->ringer_melody(5).field(0, '\n'));
  // Not in the phone book: the identity's ringer.
  host.phone_book_group = str();
  audio->play_ringer();
  EXPECT_EQ(take(), "LOOKUP sip:200@pbx.example.com | SYNTH " + audio->ringer_melody(2).field(0, '\n'));
}

TEST_F(audio_component, HeadsetHookButtonBecomesAKeyAndTheHookGoesToLid) {
  audio->OnWirelessMessage("Offhook", 0);
  EXPECT_EQ(take(), "KEY HEADSET_OFFHOOK");
  audio->audio_device = gui_audio::kAudioHeadset;
  audio->OnWirelessMessage("Onhook", 0);
  EXPECT_EQ(take(), "KEY HEADSET_ONHOOK");
  // Only a change of the headset's hook goes to lid.
  audio->send_wireless_headset("Offhook");
  audio->send_wireless_headset("Offhook");
  audio->send_wireless_headset("Onhook");
  EXPECT_EQ(take(), "HS Offhook | HS Onhook");
}

// While a multicast page plays the synthesizer stays on it: off is refused
// and the call's audio plays as the page's.
TEST_F(audio_component, MulticastPageHoldsTheSynthesizer) {
  const struct {
    int mcpa;
    int asked;
    int left;
  } cases[] = {{0, 0, 0}, {0, 3, 3}, {1, 0, 9}, {1, 3, 4}};
  for (const auto& c : cases) {
    audio->current_synth_mode = 9;
    audio->mcpa_active = c.mcpa;
    audio->set_synth_mode(c.asked, gui_audio::kAudioHandset, true);
    EXPECT_EQ(audio->current_synth_mode, c.left) << "page " << c.mcpa << ", mode " << c.asked;
  }
}

// A download still on its way when the GUI (and its audio) is rebuilt
// reaches nobody: it once wrote into the freed object.
TEST_F(audio_component, MelodyArrivingAfterTheAudioIsGoneIsDropped) {
  host.db.set_value(sid::custom_melody_url, "http://m.example.org/ring.wav", true);
  EXPECT_TRUE(audio->play_ringer_by_name("Custom"));
  ASSERT_NE(pending_fetch, nullptr);
  subscription.reset();
  audio.reset();
  pending_fetch(pending_uri, "ringer", 200, "RIFF....WAVEdata");
  SUCCEED();
}

// Melodies from the web client's Python peer, fetched by a real web client
// while the ringer waits for them.
class melody_from_a_server : public audio_component {
 protected:
  void SetUp() override {
    audio_component::SetUp();
    clock_set_manual(false);
    store.reset_to_defaults(str());
    client = std::make_unique<webclient>();
    links.store = &store;
    client->set_links(links);
    fetcher = url_fetches(*client);
    port = http_peer::get().port();
    ASSERT_NE(port, 0) << "the Python HTTP peer did not start";
    host.ringing = true;
  }
  void TearDown() override {
    fetcher = url_fetcher();
    client.reset();
    audio_component::TearDown();
  }
  // The ringer asks for the melody at `path` and waits for it; false when
  // nothing was played within 30 s.
  bool ring_with(const char* path) {
    host.db.set_value(sid::custom_melody_url, str::format("http://127.0.0.1:%d%s", port, path), true);
    audio->current_synth_mode = 5;
    if (!audio->play_ringer_by_name("Custom")) return false;
    return spin([&] { return host.log.count() > 0 && host.log.back().starts_with("SYNTH"); }, 30000);
  }

  settings store;
  std::unique_ptr<webclient> client;
  webclient_links links;
  int port = 0;
};

// The samples are taken as the file's pieces arrive, whatever their
// bounds (the peer's end inside the header and inside samples). The whole
// file is never asked for: the web client hands each piece on.
TEST_F(melody_from_a_server, MelodyIsTakenAsItsPiecesArrive) {
  constexpr int kSamples = 290000;
  ASSERT_TRUE(ring_with("/wav/290000"));
  EXPECT_EQ(take(), "STORE | SYNTH FILE RINGER");
  const str& samples = audio->melody_cache[0].text;
  ASSERT_EQ(samples.length(), kSamples);
  int wrong = 0;
  for (int i = 0; i < kSamples; ++i)
    if (static_cast<unsigned char>(samples[i]) != ((i ^ 1) & 0xff)) ++wrong;
  EXPECT_EQ(wrong, 0);
}

// A melody cut short, or too large to be kept, is not cached: the cached
// one stays and the ringer plays instead.
TEST_F(melody_from_a_server, CutOrOversizedMelodyKeepsTheCache) {
  ASSERT_TRUE(ring_with("/wav/1000"));
  take();
  const WebUri kept = audio->melody_cache[0].uri;
  for (const char* path : {"/wav-cut/200000", "/wav/400000"}) {
    SCOPED_TRACE(path);
    audio->ringer_script = audio->ringer_melody(3);
    ASSERT_TRUE(ring_with(path));
    EXPECT_EQ(take(), "STORE | SYNTH " + audio->ringer_melody(3).field(0, '\n'));
    EXPECT_TRUE(audio->melody_cache[0].uri == kept);
    EXPECT_EQ(audio->melody_cache[0].text.length(), 1000);
    EXPECT_FALSE(audio->melody_cache[1].uri.IsSet());
  }
}

}  // namespace

// The web pages' ringer preview: only on an idle phone, the Ringtone screen
// first, then the ringer in the synthesizer's ringer mode; five seconds
// later the screen gets CANCEL. An identity's custom melody is the preview's
// source only while it starts.
TEST_F(audio_component, WebRingerPreviewPlaysForFiveSecondsOnlyWhenIdle) {
  host.ringing = true;
  show(gui_state::ringing);
  audio->play_web_ringer(2, false);
  EXPECT_EQ(take(), "");
  EXPECT_FALSE(host.ring.armed());

  host.ringing = false;
  show(gui_state::idle);
  audio->play_web_ringer(2, false);
  EXPECT_EQ(audio->ringer_script, audio->ringer_melody(2));
  EXPECT_EQ(audio->current_synth_mode, 6);
  str seen = take();
  EXPECT_TRUE(seen.starts_with("RINGTONE")) << seen.c_str();
  advance(4990);
  EXPECT_EQ(take(), "");
  advance(20);
  EXPECT_EQ(take(), "SCREEN CANCEL");

  host.db.set_array_value(aid::user_ringer, 3, audio->ringer_name(4), true);
  audio->play_web_ringer(3, true);
  EXPECT_EQ(audio->ringer_script, audio->ringer_melody(4));
  take();

  host.db.set_array_value(aid::user_ringer, 3, "Custom", true);
  host.db.set_array_value(aid::user_custom, 3, "http://tones.example.net/mine.wav", true);
  audio->play_web_ringer(3, true);
  seen = take();
  EXPECT_TRUE(seen.starts_with("MELODY http://tones.example.net:80/mine.wav | RINGTONE")) << seen.c_str();
  EXPECT_TRUE(seen.ends_with("MELODY ")) << seen.c_str();
  EXPECT_TRUE(host.preview_melody.IsEmpty());
  EXPECT_TRUE(host.ring.armed());
}

// The corner's audio icon: none on screens without calls, in a process
// that drives no audio or with the indicator off; the headset on every
// call screen and Idle, the handset or loudspeaker off Idle only.
TEST_F(audio_component, TheDeviceIconShowsTheDeviceOnlyWhereItMeansSomething) {
  using icon = canvas_owner::audio_icon;
  struct {
    bool non_call, drives, indicator;
    int device;
    bool idle;
    icon shown;
  } cases[] = {{false, true, true, 1, true, icon::headset},   {false, true, true, 2, false, icon::handset},
               {false, true, true, 0, false, icon::speaker},  {false, true, true, 2, true, icon::none},
               {true, true, true, 1, false, icon::none},      {false, false, true, 1, false, icon::none},
               {false, true, false, 1, false, icon::none}};
  for (const auto& c : cases) {
    host.db.set_value(sid::audio_device_indicator, c.indicator ? "on" : "off", true);
    audio->audio_device = c.device;
    EXPECT_EQ(audio->device_icon(c.non_call, c.drives, c.idle), c.shown) << c.device << c.idle;
  }
}
