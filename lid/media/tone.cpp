/*
 * Generates 16-bit samples at 8 kHz from tone scripts, cadenced tones and DTMF keys, and keeps the
 * stored files that scripts can play. A script is parsed into commands and given to the player's
 * start; after that each next_sample call yields one sample, and enter moves between commands,
 * following loops and skipping files with nothing to play. The player shares the stored-file list,
 * whose version number tells it when to look a file up again, and the sample fifo, from which it
 * removes the samples it plays.
 */
#include "lid/media/tone.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kRate = 8000;

// Phase advance per sample in radians: 1000 Hz gives a quarter of pi, or 8 samples a period.
double step_of(int frequency) { return 2 * M_PI * frequency / kRate; }

int16_t clip(double v) {
  // Summed tones can leave the 16-bit range, and converting such a double to int16_t would be
  // undefined.
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int16_t>(v);
}

}  // namespace

// --- stored files -----------------------------------------------------------

namespace {

list<stored_file>& files() {
  static list<stored_file> all;
  return all;
}

unsigned files_version = 1;  // a player starts without a file found

}  // namespace

const list<stored_file>& stored_files() { return files(); }

unsigned stored_files_version() { return files_version; }

// Searches from the front, where add_stored_file inserts, so the newest of several files with one
// name is found. The pointer must not be used after that file is deleted; a changed version number
// is the signal to search again.
stored_file* find_stored_file(const str& name) {
  for (stored_file& f : files())
    if (f.name == name) return &f;
  return nullptr;
}

// Does not replace a file of the same name but hides it: delete_stored_file removes the newer one
// first, and the older is then found again. Only the name is set here.
stored_file& add_stored_file(const str& name) {
  stored_file f;
  f.name = name;
  files().push_front(f);
  ++files_version;
  return *files().begin();
}

bool delete_stored_file(const str& name) {
  auto& all = files();
  for (auto it = all.begin(); it.valid(); ++it) {
    if (it->name == name) {
      // A player still reading the file finds it gone by name.
      all.erase(it);
      ++files_version;
      return true;
    }
  }
  return false;
}

void clear_stored_files() {
  files().clear();
  ++files_version;
}

sample_fifo& media_sample_fifo() {
  static sample_fifo fifo;
  return fifo;
}

// --- tone scripts -----------------------------------------------------------

int tone_script::parse(const str& body) {
  // One command a line; the line is trimmed of blanks, tabs and CR, empty
  // lines are skipped, and fields are separated by runs of blanks.
  commands_.clear();
  const char* d = body.data();
  const int n = body.length();
  // Ten fields hold the longest command: the word, a duration and four pairs of level and
  // frequency.
  constexpr int kFields = 10;
  int field_begin[kFields], field_end[kFields];
  bool any = false;
  for (int from = 0; from < n;) {
    const void* lf = memchr(d + from, '\n', static_cast<size_t>(n - from));
    int b = from, e = lf != nullptr ? static_cast<int>(static_cast<const char*>(lf) - d) : n;
    // Set before the line can be skipped, so the loop always advances. A last line without LF ends
    // at n, and n + 1 ends the loop.
    from = e + 1;
    while (b < e && (d[b] == ' ' || d[b] == '\t' || d[b] == '\r')) ++b;
    while (e > b && (d[e - 1] == ' ' || d[e - 1] == '\t' || d[e - 1] == '\r')) --e;
    if (b == e) continue;
    int fields = 0;
    for (int i = b; i < e && fields < kFields;) {
      while (i < e && d[i] == ' ') ++i;
      if (i >= e) break;
      field_begin[fields] = i;
      while (i < e && d[i] != ' ') ++i;
      field_end[fields++] = i;
    }
    auto field = [&](int k) { return k < fields ? body.substr(field_begin[k], field_end[k] - field_begin[k]) : str(); };
    str word = field(0);
    tone_command c;
    if (word == "PLAY" || word == "DING") {
      c.kind = word == "PLAY" ? tone_command::play : tone_command::ding;
      c.duration_ms = field(1).to_int();
      // "PLAY 500 50 440 50 480" gives 500 ms of two tones, 440 and 480 Hz, each at level 50. The
      // first pair with both fields missing ends the list.
      for (int t = 0; t < 4; ++t) {
        str level = field(2 + 2 * t);
        str freq = field(3 + 2 * t);
        if (level.empty() && freq.empty()) break;
        c.levels[t] = level.to_int();
        c.frequencies[t] = freq.to_int();
        c.tone_count = t + 1;
      }
    } else if (word == "LOOP") {
      c.kind = tone_command::loop;
      c.loop_lines = field(1).to_int();
      c.loop_count = field(2).to_int();
      c.loop_counter = field(3).to_int();
      // The counter number indexes loop_done_ in the player, so a number outside 0 to 9 falls back
      // to 0.
      if (c.loop_counter < 0 || c.loop_counter > 9) c.loop_counter = 0;
    } else if (word == "FILE") {
      c.kind = tone_command::file;
      // The name runs to the end of the line, so it may contain blanks.
      if (fields > 1) c.file_name = body.substr(field_begin[1], e - field_begin[1]).trim();
    } else if (word == "FIFO") {
      c.kind = tone_command::fifo;
    } else {
      // One unknown word rejects the whole script, including the lines already read.
      commands_.clear();
      return 0;
    }
    commands_.push_back(c);
    any = true;
  }
  return any ? 1 : 0;
}

tone_player& media_tone_player() {
  static tone_player player;
  return player;
}

// The level is a percentage of full scale: 50 gives 16383.5. Zero and below are silent, and above
// 100 counts as 100.
double tone_amplitude(int level) {
  if (level <= 0) return 0;
  if (level > 100) level = 100;
  return 32767.0 * level / 100.0;
}

void tone_player::start(const tone_script& script) {
  count_ = 0;
  for (const tone_command& c : script.commands()) {
    // Commands after the 64th are dropped.
    if (count_ == 64) break;
    commands_[count_++] = c;
  }
  for (int& d : loop_done_) d = 0;
  playing_ = enter(0);
}

void tone_player::stop() {
  playing_ = false;
  file_ = nullptr;
}

bool tone_player::enter(int index) {
  // LOOP lines are taken at once; a script of loops only cannot spin for
  // ever, as each pass through a command without samples is counted.
  for (int guard = 0; guard < 1000; ++guard) {
    if (index < 0 || index >= count_) return false;
    const tone_command& c = commands_[index];
    if (c.kind != tone_command::loop) {
      index_ = index;
      sample_in_command_ = 0;
      for (double& p : phase_) p = 0;
      // 250 ms gives 2000 samples. The product is taken in 64 bits so that a long duration does
      // not overflow.
      samples_of_command_ = int64_t(c.duration_ms) * kRate / 1000;
      if (c.kind == tone_command::file) {
        file_ = find_stored_file(c.file_name);
        file_version_ = stored_files_version();
        file_name_ = c.file_name;
        file_position_ = 0;
        if (!file_ || file_->data.length() < 2) {
          ++index;  // nothing to play: next line
          continue;
        }
      }
      return true;
    }
    if (c.loop_lines == 0) return false;  // 0 lines back ends the script
    int& done = loop_done_[c.loop_counter];
    // loop_count is the number of jumps back, so with 2 the lines before the LOOP are played three
    // times. A count of 0 repeats without end. The jump is relative to the LOOP line itself: 1
    // means the line just above it.
    if (c.loop_count == 0 || done < c.loop_count) {
      ++done;
      index -= c.loop_lines;
      if (index < 0) index = 0;
    } else {
      done = 0;  // an enclosing loop runs this one afresh
      ++index;
    }
  }
  return false;
}

int16_t tone_player::tone_sample(const tone_command& c) {
  double v = 0;
  for (int t = 0; t < c.tone_count; ++t) {
    if (c.frequencies[t] <= 0 || c.levels[t] <= 0) continue;
    v += tone_amplitude(c.levels[t]) * std::sin(phase_[t]);
    phase_[t] += step_of(c.frequencies[t]);
    // Keeps the phase small, so sin does not lose precision in a long tone.
    if (phase_[t] > 2 * M_PI) phase_[t] -= 2 * M_PI;
  }
  if (c.kind == tone_command::ding && samples_of_command_ > 0) {
    // A chime: struck at full level, dying away over the duration.
    v *= std::exp(-4.0 * double(sample_in_command_) / double(samples_of_command_));
  }
  return clip(v);
}

int16_t tone_player::next_sample() {
  if (!playing_) return 0;
  const tone_command& c = commands_[index_];
  int16_t sample = 0;
  bool finished = false;
  switch (c.kind) {
    case tone_command::play:
    case tone_command::ding:
      sample = tone_sample(c);
      ++sample_in_command_;
      // A duration of 0 never finishes; the tone sounds until stop or another start.
      finished = samples_of_command_ > 0 && sample_in_command_ >= samples_of_command_;
      break;
    case tone_command::file: {
      // The file may have been deleted or replaced meanwhile.
      if (file_version_ != stored_files_version()) {
        file_ = find_stored_file(file_name_);
        file_version_ = stored_files_version();
      }
      // A sample needs two bytes, so an odd last byte is not played. After a new lookup the old
      // position still applies, and a shorter file may already be past its end.
      if (!file_ || file_position_ + 1 >= file_->data.length()) {
        finished = true;
        break;
      }
      const str& d = file_->data;
      // Stored files are high byte first, while the fifo below is low byte first.
      sample = static_cast<int16_t>((static_cast<unsigned char>(d[file_position_]) << 8) |
                                    static_cast<unsigned char>(d[file_position_ + 1]));
      file_position_ += 2;
      finished = file_position_ + 1 >= d.length();
      break;
    }
    case tone_command::fifo: {
      sample_fifo& f = media_sample_fifo();
      // Without a buffer or a full sample the player gives silence and stays on this command,
      // which does not end by itself.
      if (!f.buffer) return 0;
      str& buffer = *f.buffer;
      int before = buffer.length();
      if (before < 2) return 0;
      sample = static_cast<int16_t>(static_cast<unsigned char>(buffer[0]) |
                                    (static_cast<unsigned char>(buffer[1]) << 8));
      buffer.cut(2);
      int after = buffer.length();
      int low = f.low_mark ? *f.low_mark : 0;
      // Fires only on crossing the mark: with a mark of 320, going from 320 to 318 bytes calls
      // on_low, and 318 to 316 does not until the buffer has been refilled. Without a mark, low is
      // 0 and the callback is not called.
      if (before >= low && after < low && f.on_low) f.on_low(after, f.arg);
      break;
    }
    case tone_command::loop:
      break;
  }
  // Moves on as soon as the last sample is taken, so the next call starts the following command
  // without a gap.
  if (finished) playing_ = enter(index_ + 1);
  return sample;
}

// --- cadenced tone ----------------------------------------------------------

void cadence_tone::start(int frequency, int on_ms, int frequency2, int off_ms, int level) {
  f1_ = frequency;
  f2_ = frequency2;
  on_samples_ = on_ms > 0 ? on_ms * kRate / 1000 : 0;
  off_samples_ = off_ms > 0 ? off_ms * kRate / 1000 : 0;
  level_ = level;
  n_ = 0;
  on_ = true;
}

int16_t cadence_tone::next_sample() {
  if (!on_) return 0;
  // 200 ms on and 300 ms off make 1600 + 2400 = 4000 samples: sample 1700 is silent and 4000
  // sounds again. An on time of 0 sounds continuously.
  int64_t period = on_samples_ + off_samples_;
  int64_t at = period > 0 ? n_ % period : 0;
  double v = 0;
  if (on_samples_ == 0 || at < on_samples_) {
    double t = double(n_) / kRate;
    double a = tone_amplitude(level_);
    if (f1_ > 0) v += a * std::sin(2 * M_PI * f1_ * t);
    if (f2_ > 0) v += a * std::sin(2 * M_PI * f2_ * t);
  }
  ++n_;
  return clip(v);
}

// --- DTMF -------------------------------------------------------------------

bool dtmf_frequencies(char key, int& low, int& high) {
  static const char kKeys[] = "123A456B789C*0#D";
  static const int kLow[] = {697, 770, 852, 941};
  static const int kHigh[] = {1209, 1336, 1477, 1633};
  char k = key;
  // W to Z stand for A to D, the form dtmf_filter_keys produces.
  if (k >= 'W' && k <= 'Z') k = static_cast<char>('A' + (k - 'W'));
  if (k >= 'w' && k <= 'z') k = static_cast<char>('A' + (k - 'w'));
  if (k >= 'a' && k <= 'd') k = static_cast<char>(k - 'a' + 'A');
  for (int i = 0; i < 16; ++i) {
    if (kKeys[i] == k) {
      // The index gives row and column: '6' is at 6, so row 1 and column 2, 770 and 1477 Hz. An
      // unknown key leaves both outputs unchanged.
      low = kLow[i / 4];
      high = kHigh[i % 4];
      return true;
    }
  }
  return false;
}

bool dtmf_tone::start(char key, int volume) {
  // A key without frequencies returns before any state changes, so a tone already sounding goes
  // on.
  if (!dtmf_frequencies(key, low_, high_)) return false;
  if (volume < 0) volume = 0;
  if (volume > 15) volume = 15;
  // Volume 15 is about -6 dBFS per tone, each step 2 dB less.
  amplitude_ = volume == 0 ? 0 : 16384.0 * std::pow(10.0, -(15 - volume) * 2 / 20.0);
  n_ = 0;
  on_ = true;
  return true;
}

int16_t dtmf_tone::next_sample() {
  if (!on_) return 0;
  double t = double(n_++) / kRate;
  // At volume 15 the two sines can add up to 32768; dividing by 1.2 brings that to about 27307,
  // below the clipping limit.
  return clip(amplitude_ * (std::sin(2 * M_PI * low_ * t) + std::sin(2 * M_PI * high_ * t)) / 1.2);
}

void dtmf_sequence::start(const str& keys, int64_t now_ms) {
  keys_ = keys;
  position_ = 0;
  pressed_ = false;
  next_ms_ = now_ms;
}

void dtmf_sequence::stop() {
  keys_ = str();
  position_ = 0;
  pressed_ = false;
}

str dtmf_filter_keys(const str& value) {
  str out;
  for (int i = 0; i < value.length(); ++i) {
    char c = static_cast<char>(value[i] & 0x7f);
    // A to D are stored as W to Z, which dtmf_frequencies turns back. Lower-case letters are
    // dropped, while '!' and '^' are kept although they have no tone pair.
    if (c >= 'A' && c <= 'D') c = static_cast<char>('W' + (c - 'A'));
    bool keep = (c >= '0' && c <= '9') || c == '*' || c == '#' || c == '!' || (c >= 'W' && c <= 'Z') || c == '^';
    if (keep) out.append(c);
  }
  return out;
}
