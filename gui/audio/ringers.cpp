// Ringers: the choice of an incoming call's ringer (Alert-Info text,
// phone-book group, ring class, the identity's settings), the built-in
// ringers and distinctive-ring melodies, and melodies downloaded as WAV
// files, cached and stored in lid as the file "RINGER".

#include <cmath>

#include "core/log.h"
#include "core/url_fetch.h"
#include "gui/audio/audio.h"
#include "phone/device/media_interface.h"
#include "settings/settings.h"

namespace {

gui_audio* self(void* audio) { return static_cast<gui_audio*>(audio); }

constexpr int kSynthRinger = 5;
constexpr int kSynthRingerReplay = 6;
constexpr unsigned kMaxDelaySecs = 1209600;
constexpr int kMaxMelodyBytes = 300000;
constexpr int kMelodyCacheSize = 5;

struct named_script {
  int text;
  const char* name;
  const char* script;
};

const named_script kBuiltinRingers[] = {
    {233, "Ringer1", "FILE RINGER\nPLAY 1000 0 0\nLOOP 2 0 0\n"},
    {234, "Ringer2",
     "PLAY 50 20 523\nPLAY 50 20 880\nLOOP 2 6 0\nPLAY 50 0 0\nPLAY 50 20 659\nPLAY 50 20 1046\nLOOP 2 6 1\n"
     "PLAY 50 0 0\nPLAY 50 20 523\nPLAY 50 20 880\nLOOP 2 6 2\nPLAY 1000 0 0\nLOOP 12 2 3\nPLAY 2000 0 0\n"
     "LOOP 14 0 4\n"},
    {235, "Ringer3",
     "PLAY 30 20 659\nPLAY 30 20 1328\nPLAY 30 20 880\nPLAY 27 20 1760\nLOOP 4 6 0\nPLAY 280 0 0\nLOOP 6 2 1\n"
     "PLAY 2000 0 0\nLOOP 8 0 2\n"},
    {236, "Ringer4",
     "PLAY 200 20 349\nPLAY 200 20 440\nPLAY 200 20 523\nPLAY 200 20 392\nPLAY 200 20 494\nPLAY 200 20 587\n"
     "PLAY 200 20 440\nPLAY 200 20 523\nPLAY 200 20 659\nPLAY 700 0 0\nLOOP 10 2 0\nPLAY 1400 0 0\n"
     "PLAY 200 20 659\nPLAY 200 20 523\nPLAY 200 20 440\nLOOP 15 0 1\n"},
    {237, "Ringer5",
     "PLAY 15 20 262\nPLAY 130 20 523\nPLAY 10 0 0\nPLAY 15 20 294\nPLAY 130 20 587\nPLAY 10 0 0\n"
     "PLAY 15 20 330\nPLAY 130 20 659\nPLAY 10 0 0\nPLAY 15 20 392\nPLAY 130 20 784\nPLAY 140 0 0\n"
     "PLAY 15 20 330\nPLAY 180 20 659\nPLAY 10 0 0\nPLAY 15 20 392\nPLAY 400 20 784\nPLAY 3000 0 0\n"
     "LOOP 18 0 0\n"},
    {238, "Ringer6",
     "PLAY 50 20 659\nPLAY 50 20 880\nLOOP 2 8 0\nPLAY 1000 0 0\nLOOP 4 2 1\nPLAY 2000 0 0\nLOOP 6 0 2\n"},
    {239, "Ringer7",
     "PLAY 50 20 440\nPLAY 50 20 330\nPLAY 50 20 392\nLOOP 3 2 0\nPLAY 200 0 0\nLOOP 5 2 1\nPLAY 2000 0 0\n"
     "LOOP 7 0 2\n"},
    {240, "Ringer8",
     "PLAY 150 20 659\nPLAY 150 20 784\nPLAY 150 20 988\nPLAY 150 20 1175\nPLAY 150 20 1328\nPLAY 150 20 1568\n"
     "PLAY 150 20 1760\nPLAY 150 20 1568\nPLAY 150 20 1328\nPLAY 150 20 1175\nPLAY 150 20 988\nPLAY 150 20 880\n"
     "PLAY 150 20 784\nPLAY 150 20 659\nPLAY 150 20 587\nPLAY 150 20 494\nPLAY 150 20 440\nPLAY 150 20 392\n"
     "PLAY 150 20 330\nPLAY 150 20 392\nPLAY 150 20 440\nPLAY 150 20 392\nPLAY 150 20 330\nPLAY 150 20 294\n"
     "PLAY 150 20 245\nPLAY 150 20 220\nPLAY 150 20 196\nPLAY 250 20 165\nPLAY 2000 0 0\nLOOP 29 0 0\n"},
    {241, "Ringer9",
     "PLAY 50 20 440\nPLAY 50 20 523\nPLAY 50 20 392\nLOOP 2 4 0\nPLAY 500 0 0\nLOOP 4 2 1\nPLAY 2000 0 0\n"
     "LOOP 6 0 2\n"},
    {242, "Ringer10", "DING 300 20 880\nPLAY 200 0 0\nDING 500 20 659\nPLAY 2500 0 0\nLOOP 4 0 0\n"},
    {745, "Silent", ""},
    {746, "Custom", ""},
};

const named_script kBellcoreMelodies[] = {
    {0, "Bellcore-dr2",
     "PLAY 50 50 775\nPLAY 50 50 555\nLOOP 2 8 0\nPLAY 400 0 0\nPLAY 50 50 775\nPLAY 50 50 555\nLOOP 2 8 0\n"
     "PLAY 4000 0 0\nLOOP 8 0 1\n"},
    {0, "Bellcore-dr3",
     "PLAY 50 50 775\nPLAY 50 50 555\nLOOP 2 4 0\nPLAY 200 0 0\nLOOP 4 2 1\nPLAY 50 50 775\nPLAY 50 50 555\n"
     "LOOP 2 8 0\nPLAY 4000 0 0\nLOOP 9 0 2\n"},
    {0, "Bellcore-dr4",
     "PLAY 50 50 775\nPLAY 50 50 555\nLOOP 2 3 0\nPLAY 200 0 0\nPLAY 50 50 775\nPLAY 50 50 555\nLOOP 2 10 0\n"
     "PLAY 200 0 0\nPLAY 50 50 775\nPLAY 50 50 555\nLOOP 2 3 0\nPLAY 4000 0 0\nLOOP 12 0 1\n"},
    {0, "Bellcore-dr5", "PLAY 50 50 775\nPLAY 50 50 555\nLOOP 2 10 0\n"},
};

const char kRingerFileScript[] = "FILE RINGER\nPLAY 1000 0 0\nLOOP 2 0 0\n";
const char kFreshRingerFileScript[] = "FILE RINGER\nPLAY 25 0 0\nLOOP 2 0 0\n";

// The built-in ringer sample: a warbling ring of 16-bit big-endian samples
// at 8000 Hz, made once.
const str& builtin_ringer_sample() {
  static str sample;
  if (!sample.empty()) return sample;
  constexpr int kRate = 8000;
  constexpr int kSamples = kRate;  // one second
  for (int i = 0; i < kSamples; ++i) {
    double t = static_cast<double>(i) / kRate;
    bool high = (i / (kRate / 20)) % 2 == 0;
    double f = high ? 1000.0 : 1250.0;
    auto v = static_cast<int16_t>(std::lround(8000.0 * std::sin(2 * M_PI * f * t)));
    sample += static_cast<char>((static_cast<uint16_t>(v) >> 8) & 0xff);
    sample += static_cast<char>(static_cast<uint16_t>(v) & 0xff);
  }
  return sample;
}

uint32_t le32(const str& d, int at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(d[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(d[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(d[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(d[at + 3])) << 24;
}

// The audio whose melody download is on its way (one phone, one GUI).
gui_audio* melody_requester = nullptr;

void melody_fetched(const WebUri& uri, const str&, int code, const str& body) {
  if (melody_requester != nullptr) melody_requester->custom_melody_received(uri, code, body);
}

// The host of a configured URL or server address ("host", "host:port",
// "sip:host;transport=tcp", "http://host/path").
str host_of(const str& text) {
  str value = text.trim();
  if (value.empty()) return str();
  if (value.contains("://")) return WebUri(value).GetHost();
  int colon = value.find(':');
  if (value.left(4).equals(str("sip:")) || value.left(5).equals(str("sips:"))) value = value.substr(colon + 1);
  int at = value.find('@');
  if (at >= 0) value = value.substr(at + 1);
  value = value.field(0, ';');
  if (!value.empty() && value[0] == '[') return value.substr(1).field(0, ']');
  return value.field(0, ':');
}

}  // namespace

gui_audio::gui_audio(gui_audio_host& host) : host_(host) { ringer_script = ringer_melody(0); }

gui_audio::~gui_audio() {
  // A download that ends after this audio is gone finds nobody to tell.
  if (melody_requester == this) melody_requester = nullptr;
}

str gui_audio::ringer_name(int index) {
  return index >= 0 && index < ringer_count() ? str(kBuiltinRingers[index].name) : str();
}

int gui_audio::ringer_text_item(int index) {
  return index >= 0 && index < ringer_count() ? kBuiltinRingers[index].text : 0;
}

str gui_audio::ringer_melody(int index) {
  return index >= 0 && index < ringer_count() ? str(kBuiltinRingers[index].script) : str();
}

str gui_audio::bellcore_name(int index) {
  return index >= 0 && index < bellcore_count() ? str(kBellcoreMelodies[index].name) : str();
}

str gui_audio::bellcore_melody(int index) {
  return index >= 0 && index < bellcore_count() ? str(kBellcoreMelodies[index].script) : str();
}

void gui_audio::store_ringer_file(const str& data) {
  if (media_interface != nullptr) media_interface->StoreRinger(data.empty() ? builtin_ringer_sample() : data);
}

void gui_audio::play_ringer() {
  audio_ringing_call channel;
  if (!host_.ringing_call(channel)) return;
  int n = channel.identity;
  int delay = setting(aid::ring_after_delay, n).to_int(0);
  if (channel.ring_delay_started && ring_delay_timer.armed()) return;
  if (delay > 0 && !channel.ring_delay_started) {
    host_.mark_ring_delay_started();
    unsigned secs = static_cast<unsigned>(delay);
    if (secs > kMaxDelaySecs) {
      log_printf(LOG_FATAL, LOG_MOD_GUI, "Time of %u is too long for a callback, limit it to %u\n", secs,
                 kMaxDelaySecs);
      secs = kMaxDelaySecs;
    }
    TIMEOUT_START(ring_delay_timer, static_cast<int>(secs * 1000), ring_delay_timeout, 0, this, nullptr);
    return;
  }
  const str alert_info_param = host_.alert_info_param();
  if (!alert_info_param.empty()) {
    bool played = false;
    if (alert_info_param.equals(setting(sid::alert_internal_ring_text)))
      played = play_ringer_by_name(setting(sid::alert_internal_ring_sound));
    else if (alert_info_param.equals(setting(sid::alert_external_ring_text)))
      played = play_ringer_by_name(setting(sid::alert_external_ring_sound));
    else if (alert_info_param.equals(setting(sid::alert_group_ring_text)))
      played = play_ringer_by_name(setting(sid::alert_group_ring_sound));
    else if (is_internal_ringer_text(alert_info_param))
      played = play_ringer_by_name(internal_ringer_file(alert_info_param));
    if (played) return;
  }
  str group, category;
  if (host_.phone_book_caller(channel.remote, group, category)) {
    str sound;
    if (group.equals(str("friend"))) sound = setting(sid::friends_ring_sound);
    else if (group.equals(str("family"))) sound = setting(sid::family_ring_sound);
    else if (group.equals(str("colleague"))) sound = setting(sid::colleagues_ring_sound);
    else if (group.equals(str("work"))) sound = setting(sid::work_ring_sound);
    else if (category.equals(str("vip"))) sound = setting(sid::vip_ring_sound);
    if (!sound.empty() && play_ringer_by_name(sound)) return;
  }
  int ring_class = channel.ring_class;
  str selected = ring_class >= 1 && ring_class <= 4 ? setting(aid::user_ringer_forwarded_calls, n)
                 : ring_class == 5                  ? setting(aid::user_ringer_private_line, n)
                                                    : setting(aid::user_ringer, n);
  if (selected.equals(str("Custom"))) {
    str custom = setting(aid::user_custom, n);
    if (!custom.empty()) {
      play_custom_melody(WebUri(custom), WebUri(), 10000);
      return;
    }
  } else if (play_ringer_by_name(selected)) {
    return;
  }
  play_synth(ringer_script);
}

bool gui_audio::play_ringer_by_name(const str& name) {
  if (name.empty()) return false;
  if (name == "Silent") {
    play_synth(str("PLAY 0 0 0\n"));
    return true;
  }
  if (name == "Custom") {
    str url = setting(sid::custom_melody_url);
    if (url.empty()) return false;
    play_custom_melody(WebUri(url), WebUri(), 10000);
    return true;
  }
  for (int i = 0; i < ringer_count(); ++i) {
    if (!(name == kBuiltinRingers[i].name)) continue;
    if (i == 0) store_ringer_file(str());
    play_synth(str(kBuiltinRingers[i].script));
    return true;
  }
  return false;
}

void gui_audio::play_bellcore_melody(const str& name) {
  for (const named_script& m : kBellcoreMelodies) {
    if (!name.equals(str(m.name))) continue;
    play_synth(str(m.script));
    return;
  }
}

bool gui_audio::is_internal_ringer_text(const str& text) {
  for (int i = 0; i <= 10; ++i)
    if (text.equals(setting(aid::internal_ringer_text, i))) return true;
  return false;
}

str gui_audio::internal_ringer_file(const str& text) {
  for (int i = 0; i <= 10; ++i)
    if (text.equals(setting(aid::internal_ringer_text, i))) return setting(aid::internal_ringer_file, i);
  log_printf(LOG_NOTICE, LOG_MOD_GUI, "Could not find Dozur/Dazuze custom internal ringer texts\n");
  return str();
}

str gui_audio::cached_melody() {
  WebUri alert(host_.alert_info_uri());
  for (const melody_cache_entry& entry : melody_cache) {
    if (!entry.uri.IsSet()) continue;
    if ((alert.IsSet() && entry.uri == alert) || (custom_melody_uri.IsSet() && entry.uri == custom_melody_uri))
      return entry.text;
  }
  return str();
}

bool gui_audio::melody_host_trusted(const WebUri& uri) {
  str host = uri.GetHost();
  if (host.empty()) return false;
  auto same = [&host](const str& configured) {
    str other = host_of(configured);
    return !other.empty() && other.equals(host);
  };
  for (const str& name : setting(sid::mb_trusted_hosts).tokenize(str(" "), str(), true))
    if (same(name)) return true;
  if (same(setting(sid::custom_melody_url))) return true;
  for (int n = 1; n <= kIdentities; ++n) {
    if (same(setting(aid::user_custom, n)) || same(setting(aid::user_host, n)) || same(setting(aid::user_outbound, n)))
      return true;
  }
  return false;
}

void gui_audio::play_custom_melody(const WebUri& uri, const WebUri& alternative, int fallback_ms) {
  const WebUri& melody = alternative.IsSet() ? alternative : uri;
  if (!melody.IsSet()) return;
  custom_melody_uri = melody;
  str data = cached_melody();
  if (!data.empty()) {
    store_ringer_file(data);
    play_synth(str(kRingerFileScript));
    return;
  }
  // A melody from a host nobody configured is never fetched: the call's
  // sender does not decide where the phone connects to.
  if (!melody_host_trusted(melody)) {
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "Melody from untrusted host %s refused, playing default ringer\n",
               melody.GetHost().c_str());
    store_ringer_file(str());
    play_synth(ringer_script);
    return;
  }
  melody_requester = this;
  // Refused as it arrives once it is too large to be kept.
  url_fetch_capped(melody, melody_fetched, str("ringer"), kMaxMelodyBytes - 1);
  TIMEOUT_START(melody_fetch_timer, fallback_ms, custom_melody_timeout, 0, this, nullptr);
  melody_fetch_pending = true;
}

void gui_audio::custom_melody_received(const WebUri& uri, int status, const str& body) {
  if (status >= 200 && status <= 299 && body.length() > 0 && body.length() < kMaxMelodyBytes) {
    for (int i = kMelodyCacheSize - 1; i > 0; --i) melody_cache[i] = melody_cache[i - 1];
    melody_cache[0].uri = uri;
    melody_cache[0].text = extract_wav_samples(body);
  }
  if (!melody_fetch_pending || (current_synth_mode != kSynthRinger && current_synth_mode != kSynthRingerReplay))
    return;
  melody_fetch_pending = false;
  melody_fetch_timer.stop();
  str data = cached_melody();
  if (data.empty()) {
    store_ringer_file(str());
    play_synth(ringer_script);
    return;
  }
  store_ringer_file(data);
  play_synth(str(kFreshRingerFileScript));
}

void gui_audio::custom_melody_timeout(void* audio, void*) {
  gui_audio* g = self(audio);
  g->melody_fetch_pending = false;
  if (g->current_synth_mode != kSynthRinger && g->current_synth_mode != kSynthRingerReplay) return;
  g->store_ringer_file(str());
  g->play_synth(g->ringer_script);
}

void gui_audio::ring_delay_timeout(void* audio, void*) {
  gui_audio* g = self(audio);
  if (g->current_synth_mode == kSynthRinger) g->play_ringer();
}

str gui_audio::extract_wav_samples(const str& data) {
  int length = data.length();
  if (length < 12 || !data.left(4).equals(str("RIFF"), true) || !data.substr(8, 4).equals(str("WAVE"), true)) return str();
  bool have_format = false;
  bool have_data = false;
  int64_t data_start = 0;
  int64_t data_size = 0;
  if (length >= 20) {
    int64_t at = 12;
    while (at + 8 <= length && !(have_format && have_data)) {
      str id = data.substr(static_cast<int>(at), 4);
      int64_t size = le32(data, static_cast<int>(at) + 4);
      if (id.equals(str("fmt "), true)) have_format = true;
      if (id.equals(str("data"), true)) {
        have_data = true;
        data_start = at + 8;
        data_size = size;
      }
      if (at + 8 + size > length) break;
      at += 8 + size;
    }
  }
  str out;
  if (!have_data) return out;
  int64_t end = data_start + data_size;
  if (end > length) end = length;
  for (int64_t i = data_start; i + 1 < end; i += 2) {
    out += data[static_cast<int>(i) + 1];
    out += data[static_cast<int>(i)];
  }
  return out;
}
