#pragma once
// The GUI's audio: which device carries a call or a tone (loudspeaker,
// headset, handset) with its volume and microphone gain, the tone
// synthesizer's modes, the ringers and downloaded melodies, the country
// tone schemes and the wireless headset link. It owns the audio state,
// its flags and timers. It reads the settings, the screen state machine
// and the waiting messages, sends its media requests to the media
// interface and the headset's to lid; what it needs of the calls it asks
// on `events`, where it also raises what the components above it must do
// (a headset key, the ringer preview's screen).
//
// Its operations live in one file per facet:
//   audio_devices.cpp device choice and routes
//   synth.cpp         tone synthesizer modes
//   ringers.cpp       ringers, Bellcore melodies, downloaded melodies
//   headset.cpp       the wireless headset link
//   tone_schemes.cpp  the country tone schemes
//   web_ringer.cpp    the web pages' ringer preview, local DTMF playback
//   device_icon.cpp   the audio device's icon in the canvas corner
//   audio_machine_answers.cpp the DTMF steps the state machine asks for

#include "Common/eventloop/timer.h"
#include "core/alive_guard.h"
#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"
#include "device/canvas.h"
#include "gui/audio/audio_events.h"
#include "gui/base/services.h"
#include "gui/state/state_events.h"
#include "settings/setting_ids.h"

class MediaInterface;
class Mwi;
class gui_state_machine;
class settings;

// A downloaded custom melody and the text kept with it.
struct melody_cache_entry {
  WebUri uri;
  str text;
};

class gui_audio {
 public:
  static constexpr int kAudioSpeaker = 0;
  static constexpr int kAudioHeadset = 1;
  static constexpr int kAudioHandset = 2;
  static constexpr int kAudioIgnore = 3;
  static constexpr int kIdentities = 12;

  // Media requests go to `media`, the headset's to lid over `lpcp`; the
  // waiting messages are read from `mwi` and the screen from `machine`.
  // The ringer preview runs on `ring_timer`, the one the incoming call's
  // ring time runs on, so that a ringing call or the Ringtone screen ends it.
  // Custom melodies are fetched with `fetches`.
  gui_audio(gui_settings_view& settings, MediaInterface& media, lpcp_link& lpcp, Mwi& mwi, gui_state_machine& machine,
            timeout& ring_timer, const url_fetcher& fetches);

  // ---- The canvas corner's icon (device_icon.cpp) ----
  // The audio device's icon: none on a screen without calls, when this
  // process drives no audio or audio_device_indicator is off, and for the
  // loudspeaker or handset on Idle.
  canvas_owner::audio_icon device_icon(bool non_call_screen, bool drives_audio, bool idle);
  ~gui_audio();
  gui_audio(const gui_audio&) = delete;
  gui_audio& operator=(const gui_audio&) = delete;
  // The GUI starts: no headset in use, no synthesizer mode toggled or forced.
  void start() {
    set_headset_inactive(true);
    synth_toggle = synth_forced = 0;
  }

  // ---- Devices and routes (audio_devices.cpp) ----
  bool headset_preferred();
  void set_audio_device(int device);
  void select_default_audio_device();
  void set_intercom_audio_device(bool intercom);
  void toggle_speaker();
  void toggle_headset();
  void route_to_earpiece(bool dual);
  void route_tone_audio(bool loudspeaker, bool dual);
  void route_ringer_audio(bool loudspeaker, bool dual);
  // Destination with its volume and microphone gain (routes 0..8).
  void set_speaker_dest(int route);
  void set_speaker_volume(int level);
  void set_mic_gain(int level);
  void set_speaker_mixer(int source);
  bool audio_in_use();
  // The hook and audio keys during a call (SPEAKER, HEADSET, OFFHOOK,
  // HEADSET_OFFHOOK): true when the key switched the device.
  bool handle_audio_key(const str& key);
  bool headset_inactive() const { return headset_inactive_flag != 0; }
  void set_headset_inactive(bool inactive) { headset_inactive_flag = inactive ? 1 : 0; }

  // ---- Tone synthesizer (synth.cpp) ----
  void set_synth_mode(int mode, int audio, bool force);
  // 0 the call's progress tone, 1 call waiting, 2 long call waiting, 3 ringer.
  void play_call_progress_tone(int which);
  // One tone script, one knocking tone (mixed over the call audio).
  void play_synth(const str& script);
  void play_knocking_tone(const str& text);
  // The setting's value, or empty when it names no usable knocking tone.
  str knocking_tone_setting(sid::setting_name id);
  static void stutter_timeout(void* audio, void*);
  static void mwi_beep_timeout(void* audio, void*);
  static void mwi_reminder_timeout(void* audio, void*);
  static void delayed_knocking_tone(void* audio, void*);

  // ---- Ringers (ringers.cpp) ----
  static int ringer_count() { return 12; }
  str ringer_name(int index);
  // The language item that shows ringer `index` (0 outside the table).
  int ringer_text_item(int index);
  str ringer_melody(int index);
  static str bellcore_name(int index);
  static str bellcore_melody(int index);
  static int bellcore_count() { return 4; }
  void play_ringer();
  bool play_ringer_by_name(const str& name);
  void play_bellcore_melody(const str& name);
  void play_custom_melody(const WebUri& uri, const WebUri& alternative, int fallback_ms);
  bool is_internal_ringer_text(const str& text);
  str internal_ringer_file(const str& text);
  str cached_melody();
  // The samples of a RIFF/WAVE file, 16-bit words turned big-endian.
  static str extract_wav_samples(const str& data);
  // Stores the ringer file; empty data stores the built-in sample.
  void store_ringer_file(const str& data);
  // Whether a melody may be fetched from the URI's host: a configured
  // server or melody host of the phone, or one of `mb_trusted_hosts`.
  bool melody_host_trusted(const WebUri& uri);
  void custom_melody_received(const WebUri& uri, int status, const str& body);
  static void custom_melody_timeout(void* audio, void*);
  static void ring_delay_timeout(void* audio, void*);

  // ---- Wireless headset (headset.cpp) ----
  // Sends a value when it changes the headset's state.
  void send_wireless_headset(const str& value);
  // lid's report of the headset's hook button; `dialing`: a number is
  // being typed, which an on-hook report does not end.
  void OnWirelessMessage(const str& value, bool dialing);
  // The headset's own hook key stands for the headset put down while it
  // carries the audio ("HEADSET_ONHOOK"), else for it taken up
  // ("HEADSET_OFFHOOK").
  str headset_hook_event();
  static void headset_reoffhook(void* audio, void*);
  static void HeadsetRinging(void* audio, void*);

  // ---- Ringer preview and local DTMF (web_ringer.cpp) ----
  // Local DTMF playback on or off with the DTMF volume and delay settings.
  void send_dtmf_settings(bool on);
  // On when the tone scheme plays DTMF locally and the device's setting
  // allows it.
  void update_local_dtmf();
  // Plays ringer `index` (by_identity: identity `index`'s ringer or custom
  // melody) on the Ringtone screen for five seconds; only when idle.
  void play_web_ringer(int index, bool by_identity);
  static void web_ringer_timeout(void* audio, void*);

  // ---- Tone schemes (tone_schemes.cpp) ----
  // The tone scheme of a key of the country table; -1 when none matches.
  static int tone_scheme_row(const str& key);
  static int tone_scheme_count();
  static const char* tone_scheme_key(int row);
  // which: 0 dial, 1 stutter dial, 2 ringback, 3 busy, 4 congestion.
  static const char* tone_scheme_script(int row, int which);
  static int tone_scheme_country_text(int row);
  static int tone_scheme_ring_cycle_ms(int row);
  static int tone_scheme_local_dtmf_flag(int row);
  void apply_tone_scheme(const str& value);
  int ringback_cycle_ms(const str& tone_scheme);

  // The calls' answers to the audio's questions on `events`.
  audio_calls_state calls_state();
  audio_ringer_sources ringer_sources();
  // The host's settings, read as the GUI reads them.
  str setting(sid::setting_name id) { return settings_.setting(id); }
  str setting(aid::array_setting_name id, int index) { return settings_.setting(id, index); }
  bool setting_bool(int id, int index = -1) { return settings_.setting_bool(id, index); }
  settings* store() { return settings_.store(); }
  int current_identity() { return settings_.current_identity(); }
  // The outgoing identity has messages waiting, or a mailbox.
  bool has_new_messages();

  // What the audio tells the components above it.
  audio_event_list events;

  // ---- State ----
  int audio_device = 0;  // 0 loudspeaker, 1 headset, 2 handset
  int speaker_forced = 0;
  int headset_inactive_flag = 0;
  int wireless_headset_offhook = 0;
  bool mixer_rtp = false;
  bool tone_active = false;
  int current_synth_mode = 0;
  int tone_start_mode = 0;
  bool synth_request_quiet = false;    // the negated loudspeaker flag
  bool synth_request_headset = false;  // of the last accepted request
  // Headset inactive, muted, dual audio; as an idle phone's first request
  // finds them, so that lid, silent at start, is not told to be silent.
  int synth_device_flags[3] = {1, 0, 0};
  // The tones of the scheme in use: the first row's until a scheme is set.
  str tone_scheme_texts[5];
  int tone_scheme_local_dtmf = 0;
  bool tone_scheme_chosen = false;
  str ringer_script;
  str hold_stream;
  str auto_connect_tone_text;
  bool headset_rang_once = false;
  melody_cache_entry melody_cache[5];
  WebUri custom_melody_uri;
  bool melody_fetch_pending = false;
  timeout stutter_timer;
  timeout mwi_beep_timer;
  timeout mwi_reminder_timer;
  timeout auto_connect_tone_timer;
  timeout headset_reoffhook_timer;
  timeout headset_ring_timer;
  timeout melody_fetch_timer;
  timeout ring_delay_timer;
  int synth_toggle = 0;
  int synth_forced = 0;
  int mcpa_active = 0;  // a multicast page plays
  int ringer_muted = 0;

 private:
  bool multicast_screen() const;
  // The Idle screen or one that belongs to no call.
  bool idle_or_non_call_screen() const;

  gui_settings_view& settings_;
  const url_fetcher& fetches_;
  MediaInterface& media_;
  lpcp_link& lpcp_;
  Mwi& mwi_;
  gui_state_machine& machine_;
  timeout& ring_timer_;
  // A melody download that ends after this audio is gone finds nobody.
  alive_guard<gui_audio> alive_{*this};
  // The DTMF mode and settings a state asks for (audio_machine_answers.cpp).
  class machine_answers final : public state_machine_events {
   public:
    explicit machine_answers(gui_audio& audio) : audio_(audio) {}
    void local_dtmf_due() override;
    void dtmf_settings_due(bool on) override;

   private:
    gui_audio& audio_;
  };
  machine_answers machine_answers_{*this};
  state_machine_events_registration machine_subscription_;
};
