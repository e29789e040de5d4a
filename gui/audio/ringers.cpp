// Ringers: the choice of an incoming call's ringer (Alert-Info text,
// phone-book group, ring class, the identity's settings), the built-in
// ringers and distinctive-ring melodies, and melodies downloaded as WAV
// files, cached and stored in lid as the file "RINGER".

#include <cmath>
#include <memory>

#include "core/list.h"
#include "core/log.h"
#include "core/url_fetch.h"
#include "device/media_interface.h"
#include "gui/audio/audio.h"
#include "gui/base/synth_modes.h"
#include "gui/state/state_machine.h"
#include "settings/settings.h"

namespace {

// The timer callbacks get their object as void*, and the cast checks nothing, so a timer using
// them must be started with a gui_audio pointer.
gui_audio* self(void* audio) { return static_cast<gui_audio*>(audio); }

// This is 14 days; in milliseconds it is 1,209,600,000, which still fits a 32-bit int.
constexpr unsigned kMaxDelaySecs = 1209600;
// The limit is exclusive: 299,999 bytes are accepted and 300,000 are not, hence the "- 1" passed
// to the fetches.
constexpr int kMaxMelodyBytes = 300000;
constexpr int kMelodyCacheSize = 5;

// One shape serves both tables below; text is what ringer_text_item returns, and the Bellcore
// entries leave it 0.
struct named_script {
  int text;
  const char* name;
  const char* script;
};

// The position is the ringer's index, so reordering changes what an index means. Entry 0 is the
// default and plays the stored file, which play_ringer_by_name relies on. "Silent" and "Custom"
// have empty scripts because that method handles both names before it searches the table.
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
// Used when a melody has just been downloaded, with a PLAY value of 25 where the script for a
// cached or built-in file has 1000.
const char kFreshRingerFileScript[] = "FILE RINGER\nPLAY 25 0 0\nLOOP 2 0 0\n";

// The built-in ringer sample: a warbling ring of 16-bit big-endian samples
// at 8000 Hz, made once.
const str& builtin_ringer_sample() {
  // Filled at the first call and kept for the program's life, so the returned reference stays
  // valid.
  static str sample;
  if (!sample.empty()) return sample;
  constexpr int kRate = 8000;
  constexpr int kSamples = kRate;  // one second
  for (int i = 0; i < kSamples; ++i) {
    double t = static_cast<double>(i) / kRate;
    // Each tone lasts 8000 / 20 = 400 samples, or 50 ms: samples 0 to 399 are at 1000 Hz, 400 to
    // 799 at 1250 Hz. In that time the tones run 50 and 62.5 cycles, so each switch falls on a
    // zero crossing and the waveform does not jump.
    bool high = (i / (kRate / 20)) % 2 == 0;
    double f = high ? 1000.0 : 1250.0;
    auto v = static_cast<int16_t>(std::lround(8000.0 * std::sin(2 * M_PI * f * t)));
    // The high byte goes first. Going through uint16_t keeps negative samples well defined: -2
    // becomes 0xFFFE and is stored as FF FE.
    sample += static_cast<char>((static_cast<uint16_t>(v) >> 8) & 0xff);
    sample += static_cast<char>(static_cast<uint16_t>(v) & 0xff);
  }
  return sample;
}

// The caller must guarantee four bytes from at. The unsigned char casts keep a byte of 0x80 or
// more from being sign-extended into the higher bytes.
uint32_t le32(const str& d, int at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(d[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(d[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(d[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(d[at + 3])) << 24;
}

// The samples of a RIFF/WAVE file taken as its bytes come: the chunks are
// walked until both "fmt " and "data" were seen (a later data chunk before
// any format replaces an earlier one), a data chunk cut short ends at the
// end of the file, and each 16-bit word is turned big-endian.
class wav_samples {
 public:
  // max_bytes: the most the file can hold (the samples' room is taken once).
  explicit wav_samples(int64_t max_bytes) : max_bytes_(max_bytes) {}
  // Blocks may be cut anywhere, even inside a header or a sample, because the progress is held in
  // members. total_ also counts bytes that come after the parser is done, so bytes() gives the
  // full size for the limit check.
  void feed(const char* bytes, int n) {
    for (int i = 0; i < n && state_ != state::done; ++i) take(bytes[i]);
    total_ += n;
  }
  int64_t bytes() const { return total_; }
  str samples() const { return have_data_ ? out_ : str(); }

 private:
  // riff collects 12 bytes and chunk_header 8; skip and data count left_ down; done ignores the
  // rest of the input.
  enum class state { riff, chunk_header, skip, data, done };

  void take(char c) {
    if (state_ == state::riff || state_ == state::chunk_header) {
      head_ += c;
      // start_chunks empties head_, so the test for 8 bytes on the next line cannot fire for the
      // same byte.
      if (state_ == state::riff && head_.length() == 12) start_chunks();
      if (state_ == state::chunk_header && head_.length() == 8) start_chunk();
      return;
    }
    if (state_ == state::data) {
      // The low byte waits in low_ until its partner arrives: 34 12 is written as 12 34. A single
      // byte left at the end is never written.
      if (odd_) {
        out_ += c;
        out_ += low_;
      } else {
        low_ = c;
      }
      odd_ = !odd_;
    }
    if (--left_ == 0) end_chunk();
  }
  void start_chunks() {
    // Bytes 0 to 3 and 8 to 11 are checked; the size in between is not used. Anything else goes
    // straight to done and yields no samples.
    bool wave = head_.left(4).equals(str("RIFF"), true) && head_.substr(8, 4).equals(str("WAVE"), true);
    head_ = str();
    state_ = wave ? state::chunk_header : state::done;
  }
  void start_chunk() {
    str id = head_.left(4);
    // The size is unsigned 32-bit and left_ is 64-bit, so even 4,294,967,295 stays positive.
    left_ = le32(head_, 4);
    head_ = str();
    bool data = id.equals(str("data"), true);
    if (id.equals(str("fmt "), true)) have_format_ = true;
    if (data) {
      have_data_ = true;
      out_ = str();
      // The size in the header is only a claim, so the reservation is capped by max_bytes_; a
      // header announcing 4 GB reserves no more than that.
      out_.reserve(static_cast<int>(left_ < max_bytes_ ? left_ : max_bytes_));
      odd_ = false;
    } else if (have_format_ && have_data_) {
      state_ = state::done;
      return;
    }
    state_ = data ? state::data : state::skip;
    // An empty chunk must be closed here, because take() decrements before it compares and would
    // step from 0 to -1. The state is set first since end_chunk overwrites it.
    if (left_ == 0) end_chunk();
  }
  // Format followed by data finishes at the end of the data; data alone returns to the headers to
  // look for the format.
  void end_chunk() { state_ = have_format_ && have_data_ ? state::done : state::chunk_header; }

  int64_t max_bytes_;
  state state_ = state::riff;
  str head_;
  int64_t left_ = 0;
  int64_t total_ = 0;
  bool have_format_ = false;
  bool have_data_ = false;
  bool odd_ = false;
  char low_ = 0;
  str out_;
};

// Declared early because melody_fetched needs it; the definition follows in a later unnamed
// namespace, which within one source file is the same namespace.
void melody_arrived(gui_audio& g, const WebUri& uri, bool whole, const str& samples);

void melody_fetched(gui_audio& g, const WebUri& uri, int code, const str& body,
                    const std::shared_ptr<wav_samples>& wav) {
  // No sample parser, or a body that is not empty, means the melody came as one piece and has yet
  // to be parsed. Otherwise the blocks have already been turned into samples.
  if (wav == nullptr || !body.empty()) {
    g.custom_melody_received(uri, code, body);
    return;
  }
  // A melody is whole with a 2xx status and 1 to 299,999 bytes; in other cases no samples are
  // passed on.
  bool whole = code >= 200 && code <= 299 && wav->bytes() > 0 && wav->bytes() < kMaxMelodyBytes;
  melody_arrived(g, uri, whole, whole ? wav->samples() : str());
}

// The host of a configured URL or server address ("host", "host:port",
// "sip:host;transport=tcp", "http://host/path").
str host_of(const str& text) {
  // Strips from the outside in: "sips:user@pbx:5061;transport=tcp" loses the scheme, then "user@",
  // then the parameters, and finally the port, leaving "pbx".
  str value = text.trim();
  if (value.empty()) return str();
  if (value.contains("://")) return WebUri(value).GetHost();
  int colon = value.find(':');
  if (value.left(4).equals(str("sip:")) || value.left(5).equals(str("sips:"))) value = value.substr(colon + 1);
  int at = value.find('@');
  if (at >= 0) value = value.substr(at + 1);
  value = value.field(0, ';');
  // A bracketed IPv6 host contains colons itself, so it has to be taken out before the cut at the
  // first colon.
  if (!value.empty() && value[0] == '[') return value.substr(1).field(0, ']');
  return value.field(0, ':');
}

}  // namespace

gui_audio::gui_audio(gui_settings_view& settings, MediaInterface& media, lpcp_link& lpcp, Mwi& mwi,
                     gui_state_machine& machine, timeout& ring_timer, const url_fetcher& fetches)
    : settings_(settings),
      fetches_(fetches),
      media_(media),
      lpcp_(lpcp),
      mwi_(mwi),
      machine_(machine),
      ring_timer_(ring_timer),
      machine_subscription_(machine.events, machine_answers_) {
  // Ringer 0 is the initial fallback that play_ringer uses when no other choice yields a ringer.
  ringer_script = ringer_melody(0);
  // A phone whose tone_scheme was never set still has its call-progress
  // tones; the local key tones stay off until a scheme asks for them.
  for (int which = 0; which < 5; ++which) tone_scheme_texts[which] = str(tone_scheme_script(0, which));
}

gui_audio::~gui_audio() = default;

str gui_audio::ringer_name(int index) {
  return index >= 0 && index < ringer_count() ? str(kBuiltinRingers[index].name) : str();
}

int gui_audio::ringer_text_item(int index) {
  return index >= 0 && index < ringer_count() ? kBuiltinRingers[index].text : 0;
}

// An index out of range gives an empty script, as do "Silent" and "Custom", so an empty result
// alone does not show that the index was wrong.
str gui_audio::ringer_melody(int index) {
  return index >= 0 && index < ringer_count() ? str(kBuiltinRingers[index].script) : str();
}

str gui_audio::bellcore_name(int index) {
  return index >= 0 && index < bellcore_count() ? str(kBellcoreMelodies[index].name) : str();
}

str gui_audio::bellcore_melody(int index) {
  return index >= 0 && index < bellcore_count() ? str(kBellcoreMelodies[index].script) : str();
}

// Empty data selects the built-in sample, which is why the fallback paths pass an empty string.
void gui_audio::store_ringer_file(const str& data) {
  media_.StoreRinger(data.empty() ? builtin_ringer_sample() : data);
}

// Works through the choices in order: ring delay, Alert-Info text, phone-book entry, the
// identity's ringer, then ringer_script. The first one that can be played ends the search. It runs
// again from ring_delay_timeout, so it must tell a delay that is over from one not yet begun.
void gui_audio::play_ringer() {
  audio_ringing_call channel;
  events.raise(&audio_events::ringing_call, channel);
  if (!channel.found) return;
  int n = channel.identity;
  int delay = setting(aid::ring_after_delay, n).to_int(0);
  // Calls made during the wait must neither ring early nor restart the delay.
  if (channel.ring_delay_started && ring_delay_timer.armed()) return;
  if (delay > 0 && !channel.ring_delay_started) {
    // A subscriber has to record this event in the call's ring_delay_started; otherwise the run
    // after the timeout would begin the delay again.
    events.raise(&audio_events::ring_delay_started);
    unsigned secs = static_cast<unsigned>(delay);
    if (secs > kMaxDelaySecs) {
      log_printf(LOG_FATAL, LOG_MOD_GUI, "Time of %u is too long for a callback, limit it to %u\n", secs,
                 kMaxDelaySecs);
      secs = kMaxDelaySecs;
    }
    TIMEOUT_START(ring_delay_timer, static_cast<int>(secs * 1000), ring_delay_timeout, 0, this, nullptr);
    return;
  }
  const str alert_info_param = ringer_sources().alert_info_param;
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
    // A matching text whose sound cannot be played does not end the search; the phone book and the
    // identity still get their turn.
    if (played) return;
  }
  audio_phone_book_caller caller;
  events.raise(&audio_events::phone_book_caller, channel.remote, caller);
  if (caller.found) {
    const str& group = caller.group;
    str sound;
    // The group takes precedence over the category: a "family" caller who is also "vip" gets the
    // family sound, and if that is empty the identity's ringer, not the VIP one.
    if (group.equals(str("friend"))) sound = setting(sid::friends_ring_sound);
    else if (group.equals(str("family"))) sound = setting(sid::family_ring_sound);
    else if (group.equals(str("colleague"))) sound = setting(sid::colleagues_ring_sound);
    else if (group.equals(str("work"))) sound = setting(sid::work_ring_sound);
    else if (caller.category.equals(str("vip"))) sound = setting(sid::vip_ring_sound);
    if (!sound.empty() && play_ringer_by_name(sound)) return;
  }
  int ring_class = channel.ring_class;
  // Class 3 reads the ringer for forwarded calls, 5 the one for the private line, and 0 or any
  // other value the identity's normal ringer.
  str selected = ring_class >= 1 && ring_class <= 4 ? setting(aid::user_ringer_forwarded_calls, n)
                 : ring_class == 5                  ? setting(aid::user_ringer_private_line, n)
                                                    : setting(aid::user_ringer, n);
  // Tested before play_ringer_by_name, which would take the phone-wide custom_melody_url for this
  // name instead of the identity's own URL. An empty URL leads to ringer_script.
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

// False tells the caller to try its next choice. For "Custom", true may mean only that a download
// was started or a fallback ringer was played.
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
    // The stored file may still hold a downloaded melody, so the built-in sample is put back
    // before the script plays it.
    if (i == 0) store_ringer_file(str());
    play_synth(str(kBuiltinRingers[i].script));
    return true;
  }
  return false;
}

// An unknown name plays nothing, and the caller is not told.
void gui_audio::play_bellcore_melody(const str& name) {
  for (const named_script& m : kBellcoreMelodies) {
    if (!name.equals(str(m.name))) continue;
    play_synth(str(m.script));
    return;
  }
}

// Checks slots 0 to 10; internal_ringer_file must cover the same range, or a text accepted here
// would not be found there.
bool gui_audio::is_internal_ringer_text(const str& text) {
  for (int i = 0; i <= 10; ++i)
    if (text.equals(setting(aid::internal_ringer_text, i))) return true;
  return false;
}

// The first match wins: a text in slots 3 and 7 gives the file of slot 3. Without a match the
// empty result makes play_ringer_by_name return false.
str gui_audio::internal_ringer_file(const str& text) {
  for (int i = 0; i <= 10; ++i)
    if (text.equals(setting(aid::internal_ringer_text, i))) return setting(aid::internal_ringer_file, i);
  log_printf(LOG_NOTICE, LOG_MOD_GUI, "Could not find Dozur/Dazuze custom internal ringer texts\n");
  return str();
}

// Searches from the newest entry and accepts the current Alert-Info URI as well as
// custom_melody_uri. An entry without samples returns the same empty string as a miss, so callers
// treat both alike.
str gui_audio::cached_melody() {
  WebUri alert(ringer_sources().alert_info_uri);
  for (const melody_cache_entry& entry : melody_cache) {
    if (!entry.uri.IsSet()) continue;
    if ((alert.IsSet() && entry.uri == alert) || (custom_melody_uri.IsSet() && entry.uri == custom_melody_uri))
      return entry.text;
  }
  return str();
}

// Compares hosts only, so a different port or path does not matter. The candidates are the
// space-separated mb_trusted_hosts, the host of the phone-wide melody URL, and each identity's
// melody URL, host and outbound setting.
bool gui_audio::melody_host_trusted(const WebUri& uri) {
  str host = uri.GetHost();
  if (host.empty()) return false;
  auto same = [&host](const str& configured) {
    str other = host_of(configured);
    // An unset setting gives an empty host and must not count as a match.
    return !other.empty() && other.equals(host);
  };
  for (const str& name : setting(sid::mb_trusted_hosts).tokenize(str(" "), str(), true))
    if (same(name)) return true;
  if (same(setting(sid::custom_melody_url))) return true;
  // Identities are numbered from 1, so the last one is included.
  for (int n = 1; n <= kIdentities; ++n) {
    if (same(setting(aid::user_custom, n)) || same(setting(aid::user_host, n)) || same(setting(aid::user_outbound, n)))
      return true;
  }
  return false;
}

// A set alternative replaces uri. The melody then comes from the cache, or from a fetch that has
// fallback_ms to finish before the default ringer plays; 10000 gives it ten seconds.
void gui_audio::play_custom_melody(const WebUri& uri, const WebUri& alternative, int fallback_ms) {
  const WebUri& melody = alternative.IsSet() ? alternative : uri;
  if (!melody.IsSet()) return;
  // Must be set before cached_melody runs, since that method looks the entry up by this member.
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
  // Refused as it arrives once it is too large to be kept; taken into
  // samples block by block, never held whole.
  // The samples ride with the fetch and go with it (null: fetched whole).
  auto wav = std::make_shared<wav_samples>(kMaxMelodyBytes);
  auto sink = [wav](const char* bytes, int n) {
    // A null block starts the samples over. The object is reset in place, so the callback holding
    // the same pointer sees the new content.
    if (bytes == nullptr) *wav = wav_samples(kMaxMelodyBytes);
    else wav->feed(bytes, n);
    return true;
  };
  auto answered = [this](std::shared_ptr<wav_samples> samples) -> fetch_callback {
    return [deliver = alive_.wrap(melody_fetched), samples](const WebUri& uri, const str&, int code,
                                                            const str& body) { deliver(uri, code, body, samples); };
  };
  // If the block-wise fetch is not accepted, the body is fetched in one piece; the null samples
  // make melody_fetched parse it afterwards.
  if (!fetches_.fetch_in_blocks(melody, sink, answered(wav), str("ringer"), kMaxMelodyBytes - 1))
    fetches_.fetch_capped(melody, answered(nullptr), str("ringer"), kMaxMelodyBytes - 1);
  // The melody and this timer race. An arrival while ringing stops the timer; a timeout clears the
  // pending flag, so a melody that comes later is cached but not played.
  TIMEOUT_START(melody_fetch_timer, fallback_ms, custom_melody_timeout, 0, this, nullptr);
  melody_fetch_pending = true;
}

void gui_audio::custom_melody_received(const WebUri& uri, int status, const str& body) {
  bool whole = status >= 200 && status <= 299 && body.length() > 0 && body.length() < kMaxMelodyBytes;
  melody_arrived(*this, uri, whole, whole ? extract_wav_samples(body) : str());
}

namespace {

// A whole melody is cached; a ringer that waits for it plays it.
void melody_arrived(gui_audio& g, const WebUri& uri, bool whole, const str& samples) {
  if (whole) {
    // Shifts from the end so that no entry is overwritten before it is copied: 3 to 4, 2 to 3, 1
    // to 2, 0 to 1. The oldest drops out, and of two entries with the same URI the newer is found
    // first.
    for (int i = kMelodyCacheSize - 1; i > 0; --i) g.melody_cache[i] = g.melody_cache[i - 1];
    g.melody_cache[0].uri = uri;
    g.melody_cache[0].text = samples;
  }
  // The cache was filled above regardless, so a melody that arrives after ringing ended is there
  // for the next call.
  if (!g.melody_fetch_pending ||
      (g.current_synth_mode != synth_mode::ringer && g.current_synth_mode != synth_mode::ringer_replay))
    return;
  g.melody_fetch_pending = false;
  g.melody_fetch_timer.stop();
  str data = g.cached_melody();
  // Reached after a failed fetch with nothing cached, or when a complete file held no samples; the
  // default ringer then plays without waiting for the timer.
  if (data.empty()) {
    g.store_ringer_file(str());
    g.play_synth(g.ringer_script);
    return;
  }
  g.store_ringer_file(data);
  g.play_synth(str(kFreshRingerFileScript));
}

}  // namespace

void gui_audio::custom_melody_timeout(void* audio, void*) {
  gui_audio* g = self(audio);
  // Cleared before the mode is checked, so the wait ends even if the phone no longer rings.
  g->melody_fetch_pending = false;
  if (g->current_synth_mode != synth_mode::ringer && g->current_synth_mode != synth_mode::ringer_replay) return;
  g->store_ringer_file(str());
  g->play_synth(g->ringer_script);
}

void gui_audio::ring_delay_timeout(void* audio, void*) {
  gui_audio* g = self(audio);
  // The call may have ended or been answered during the delay, so the ringer starts only if that
  // mode still holds; play_ringer then asks for the ringing call again.
  if (g->current_synth_mode == synth_mode::ringer) g->play_ringer();
}

str gui_audio::extract_wav_samples(const str& data) {
  // The samples cannot outgrow the input, so its length serves as the limit for the reservation.
  wav_samples wav(data.length());
  wav.feed(data.data(), data.length());
  return wav.samples();
}
