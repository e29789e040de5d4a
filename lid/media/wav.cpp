/*
 * Converts between WAV bytes and 8 kHz mono samples. Decoding walks the chunks first, then mixes
 * the channels down and resamples if the rate differs. Encoding in memory and the incremental
 * writer share one header builder, so both produce the same layout.
 */
#include "lid/media/wav.h"

#include "lid/media/g711.h"

namespace {

uint16_t le16(const char* p) {
  // Read as unsigned, since a signed char of 0x80 or more would spread its sign over the higher
  // bits.
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(u[0] | (u[1] << 8));
}

uint32_t le32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return uint32_t(u[0]) | (uint32_t(u[1]) << 8) | (uint32_t(u[2]) << 16) | (uint32_t(u[3]) << 24);
}

void put16(str& out, uint16_t v) {
  out.append(char(v));
  out.append(char(v >> 8));
}

void put32(str& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.append(char(v >> (8 * i)));
}

str header(uint32_t samples) {
  str h("RIFF");
  // The RIFF size leaves out its own first 8 bytes, so 44 - 8 = 36 plus the data; 8000 samples
  // give 16036.
  put32(h, 36 + samples * 2);
  h += "WAVEfmt ";
  put32(h, 16);
  put16(h, 1);
  put16(h, 1);
  put32(h, 8000);
  put32(h, 16000);
  put16(h, 2);
  put16(h, 16);
  h += "data";
  put32(h, samples * 2);
  return h;
}

}  // namespace

// out is assigned only on success. Samples are converted after the chunk walk, so the order of the
// chunks does not matter.
bool wav_decode(const str& file, pcm_samples& out) {
  int n = file.length();
  const char* p = file.data();
  if (n < 12 || !file.left(4).equals("RIFF", 4, true) || !file.substr(8, 4).equals("WAVE", 4, true)) return false;
  int format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  int offset = 12;
  str data;
  bool have_fmt = false, have_data = false;
  while (offset + 8 <= n) {
    str id = file.substr(offset, 4);
    uint32_t size = le32(p + offset + 4);
    // The loop condition ensures body <= n, so n - body below cannot go negative.
    int body = offset + 8;
    // A data chunk longer than the file (a file still being written) is
    // cut at the end; any other chunk must fit.
    if (size > static_cast<uint32_t>(n - body)) {
      if (!id.equals("data", 4, true)) return false;
      size = static_cast<uint32_t>(n - body);
    }
    if (id.equals("fmt ", 4, true)) {
      if (size < 16) return false;
      format = le16(p + body);
      channels = le16(p + body + 2);
      rate = le32(p + body + 4);
      bits = le16(p + body + 14);
      // The real format code opens the subformat field at offset 24, hence the minimum of 26
      // bytes.
      if (format == 0xfffe && size >= 26) format = le16(p + body + 24);  // extensible
      have_fmt = true;
    } else if (id.equals("data", 4, true)) {
      data = file.substr(body, static_cast<int>(size));
      have_data = true;
    }
    // Chunks are padded to even length: a body at 20 of size 5 puts the next chunk at 26.
    offset = body + static_cast<int>(size) + (size & 1);
  }
  if (!have_fmt || !have_data || channels < 1 || channels > 8 || rate < 1000 || rate > 192000) return false;
  int bytes_per_sample;
  if (format == 1 && bits == 16) bytes_per_sample = 2;
  else if ((format == 1 && bits == 8) || format == 6 || format == 7) bytes_per_sample = 1;
  else return false;
  int frame = bytes_per_sample * channels;
  // An incomplete last frame is dropped.
  int frames = data.length() / frame;
  pcm_samples mono;
  mono.reserve(static_cast<size_t>(frames));
  const char* d = data.data();
  for (int i = 0; i < frames; ++i) {
    int sum = 0;
    for (int c = 0; c < channels; ++c) {
      const char* s = d + i * frame + c * bytes_per_sample;
      auto b = static_cast<uint8_t>(*s);
      // 8-bit PCM is unsigned around 128, so 0 becomes -32768 and 255 becomes 32512.
      int v;
      if (bytes_per_sample == 2) v = static_cast<int16_t>(le16(s));
      else if (format == 7) v = ulaw_to_linear(b);
      else if (format == 6) v = alaw_to_linear(b);
      else v = (b - 128) << 8;
      sum += v;
    }
    // Dividing by the channel count keeps the sum within 16 bits.
    mono.push_back(static_cast<int16_t>(sum / channels));
  }
  if (rate == 8000) {
    out = mono;
    return true;
  }
  // Linear interpolation onto the 8 kHz grid.
  pcm_samples resampled;
  double step = double(rate) / 8000.0;
  // Stopping at at + 1 keeps mono[i + 1] in range; at 16000 Hz the step is 2, so four samples
  // yield two.
  for (double at = 0; at + 1 < mono.size(); at += step) {
    size_t i = static_cast<size_t>(at);
    double f = at - double(i);
    resampled.push_back(static_cast<int16_t>(mono[i] * (1 - f) + mono[i + 1] * f));
  }
  out = resampled;
  return true;
}

str wav_encode(const pcm_samples& samples) {
  str out = header(static_cast<uint32_t>(samples.size()));
  for (int16_t s : samples) put16(out, static_cast<uint16_t>(s));
  return out;
}

bool wav_writer::open(const std::string& path) {
  close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  samples_ = 0;
  // A zero-length header makes the file valid before any audio arrives.
  str h = header(0);
  std::fwrite(h.data(), 1, static_cast<size_t>(h.length()), file_);
  std::fflush(file_);
  return true;
}

void wav_writer::append(const int16_t* samples, int count) {
  if (!file_ || count <= 0) return;
  str bytes;
  for (int i = 0; i < count; ++i) put16(bytes, static_cast<uint16_t>(samples[i]));
  // The previous call left the position just after the header, so without this seek new samples
  // would overwrite old ones.
  std::fseek(file_, 0, SEEK_END);
  std::fwrite(bytes.data(), 1, static_cast<size_t>(bytes.length()), file_);
  samples_ += static_cast<uint32_t>(count);
  str h = header(samples_);
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(h.data(), 1, static_cast<size_t>(h.length()), file_);
  std::fflush(file_);
}

void wav_writer::close() {
  if (file_) std::fclose(file_);
  // Clearing the pointer makes a repeated close or a later append do nothing.
  file_ = nullptr;
}
