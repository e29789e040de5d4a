#pragma once
// The tone and sample sequencer: tone scripts (PLAY, DING, LOOP, FILE,
// FIFO), the stored sound files they play by name, the sample FIFO, the
// cadenced tone of the DSP tone generator (knocking tone), and DTMF tones
// and sequences. Everything produces 8 kHz 16-bit samples on request.

#include <cstdint>

#include "core/list.h"
#include "core/str.h"

// --- stored files -----------------------------------------------------------
struct stored_file {
  str name;
  str data;
  int read_position = 0;
};

// The global list, newest first; files come and go by the calls below.
const list<stored_file>& stored_files();
// The file of that name (ASCII case ignored) or null.
stored_file* find_stored_file(const str& name);
// A new empty file at the head of the list.
stored_file& add_stored_file(const str& name);
// Removes the file of that name; false when there is none.
bool delete_stored_file(const str& name);
void clear_stored_files();
// Changes each time a file is added or removed, so that a player finds
// its file by name again only then.
unsigned stored_files_version();

// --- sample FIFO ------------------------------------------------------------
// The FIFO of 16-bit little-endian samples that FILE FIFO feeds is lid's
// state; the player is pointed at it. The callback runs when the player's
// consumption takes the fill level from the low mark or more to below it.
struct sample_fifo {
  str* buffer = nullptr;
  const int* low_mark = nullptr;
  void (*on_low)(int level, void* arg) = nullptr;
  void* arg = nullptr;
};
sample_fifo& media_sample_fifo();

// --- tone scripts -----------------------------------------------------------
struct tone_command {
  enum kind_t { play, ding, loop, file, fifo } kind = play;
  int duration_ms = 0;
  int tone_count = 0;
  int levels[4] = {};
  int frequencies[4] = {};
  int loop_lines = 0;
  int loop_count = 0;
  int loop_counter = 0;
  str file_name;
};

class tone_script {
 public:
  void clear() { commands_.clear(); }
  // 1 when every line holds one of the commands; 0 for an empty body or a
  // line whose command word is not one of them (the script is then empty).
  int parse(const str& body);
  const list<tone_command>& commands() const { return commands_; }

 private:
  list<tone_command> commands_;
};

class tone_player {
 public:
  // Loads the script and starts it from its first line.
  void start(const tone_script& script);
  void stop();
  bool playing() const { return playing_; }
  // The next sample (0 once the script has ended).
  int16_t next_sample();
  void fill(int16_t* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = next_sample();
  }

 private:
  bool enter(int index);  // starts the command at index; false at the end
  int16_t tone_sample(const tone_command& c);

  tone_command commands_[64];
  int count_ = 0;
  int index_ = 0;
  bool playing_ = false;
  int64_t sample_in_command_ = 0;
  int64_t samples_of_command_ = 0;  // 0: without end
  int loop_done_[10] = {};
  double phase_[4] = {};
  stored_file* file_ = nullptr;
  unsigned file_version_ = 0;  // of the list when file_ was found
  str file_name_;
  int file_position_ = 0;
};

tone_player& media_tone_player();

// Sample level of a script level (0 to 100, percent of full scale).
double tone_amplitude(int level);

// --- cadenced tone (DSP tone generator) -------------------------------------
// Frequency (and an optional second one) on for on_ms, off for off_ms,
// repeated until stopped.
class cadence_tone {
 public:
  void start(int frequency, int on_ms, int frequency2, int off_ms, int level = 20);
  void stop() { on_ = false; }
  bool active() const { return on_; }
  int16_t next_sample();

 private:
  bool on_ = false;
  int f1_ = 0, f2_ = 0, on_samples_ = 0, off_samples_ = 0, level_ = 20;
  int64_t n_ = 0;
};

// --- DTMF -------------------------------------------------------------------
// The two frequencies of a DTMF key (0-9, *, #, A-D or W-Z); false for others.
bool dtmf_frequencies(char key, int& low, int& high);

// A DTMF key tone at a volume of 0 to 15 (8 the default).
class dtmf_tone {
 public:
  bool start(char key, int volume);
  void stop() { on_ = false; }
  bool active() const { return on_; }
  int16_t next_sample();

 private:
  bool on_ = false;
  int low_ = 0, high_ = 0;
  double amplitude_ = 0;
  int64_t n_ = 0;
};

// Plays a DTMF string: each key 100 ms pressed, then 100 ms released; "^"
// waits 100 ms. tick() reports the key presses and releases that fall due.
class dtmf_sequence {
 public:
  // Replaces any sequence still being played; starts at once.
  void start(const str& keys, int64_t now_ms);
  void stop();
  bool active() const { return position_ < keys_.length() || pressed_; }
  // Calls key_event(press, key) for each step due at now_ms.
  template <typename F>
  void tick(int64_t now_ms, F&& key_event) {
    while (active() && now_ms >= next_ms_) step(key_event);
  }

 private:
  template <typename F>
  void step(F& key_event) {
    if (pressed_) {
      key_event(false, keys_[position_ - 1]);
      pressed_ = false;
      next_ms_ += 100;
      return;
    }
    char c = keys_[position_++];
    if (c != '^') {
      key_event(true, c);
      pressed_ = true;
    }
    next_ms_ += 100;
  }

  str keys_;
  int position_ = 0;
  bool pressed_ = false;
  int64_t next_ms_ = 0;
};

// KEYS GENERATE: top bit cleared, A-D to W-Z, and only 0-9 * # ! W-Z ^ kept.
str dtmf_filter_keys(const str& value);
