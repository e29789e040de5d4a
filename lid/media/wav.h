#pragma once
// WAV files of the host audio stand-ins: the microphone file is read once
// and turned into 8 kHz mono samples; the speaker file is written as it
// plays, its header kept valid after every append.

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/str.h"

using pcm_samples = std::basic_string<int16_t>;

// Decodes a RIFF/WAVE file held in memory: PCM 8 or 16 bit, mu-law or
// A-law, any channel count (mixed down) and rate (resampled to 8000 Hz).
// False for anything else or a chunk running past the end.
[[nodiscard]] bool wav_decode(const str& file, pcm_samples& out);
// The 44-byte header and the samples of an 8 kHz mono 16-bit file.
str wav_encode(const pcm_samples& samples);

class wav_writer {
 public:
  wav_writer() = default;
  wav_writer(const wav_writer&) = delete;
  wav_writer& operator=(const wav_writer&) = delete;
  ~wav_writer() { close(); }
  // Creates (or empties) the file; false when it cannot be written.
  [[nodiscard]] bool open(const std::string& path);
  void append(const int16_t* samples, int count);
  void close();
  bool is_open() const { return file_ != nullptr; }
  uint32_t samples_written() const { return samples_; }

 private:
  FILE* file_ = nullptr;
  uint32_t samples_ = 0;
};
