/*
 * Converts between 8 kHz 16-bit samples and RTP payload bytes, with one class per codec behind the
 * voice_codec interface. codec_open picks the class from the codec number. Apart from G.711, an
 * object holds an encoder state and a separate decoder state that run on from call to call, so one
 * object serves one stream and its packets must pass through in order. The two size functions at
 * the end repeat the frame sizes of the classes as plain arithmetic and have to change with them.
 */
#include "lid/media/codec.h"

#include <dlfcn.h>

#include <string>

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
#include <gsm.h>
#include <spandsp/telephony.h>
#include <spandsp/bitstream.h>
#include <spandsp/g722.h>
#include <spandsp/g726.h>
}

#include "lid/media/g711.h"

namespace {

using pcm = std::basic_string<int16_t>;

// G.722 and G.726 come from libspandsp, loaded on the first call that needs
// them: the library brings a chain of image libraries that would otherwise
// stay resident in lid for nothing.
struct spandsp_api {
  // decltype takes each pointer type from the spandsp header without using the symbol itself, so
  // these fields follow the header and add no link-time need for the library.
  decltype(&::g722_encode_init) g722_enc_init = nullptr;
  decltype(&::g722_decode_init) g722_dec_init = nullptr;
  decltype(&::g722_encode_free) g722_enc_free = nullptr;
  decltype(&::g722_decode_free) g722_dec_free = nullptr;
  decltype(&::g722_encode) g722_enc = nullptr;
  decltype(&::g722_decode) g722_dec = nullptr;
  decltype(&::g726_init) g726_open = nullptr;
  decltype(&::g726_free) g726_close = nullptr;
  decltype(&::g726_encode) g726_enc = nullptr;
  decltype(&::g726_decode) g726_dec = nullptr;
};

template <typename F>
bool resolve(void* library, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(library, name));
  return f != nullptr;
}

// The library's functions, or null when it is not there (kept loaded).
const spandsp_api* spandsp() {
  // The lambda runs once and its result stays for the life of the process, so a failed load is not
  // tried again. C++ guards this initialisation when several threads arrive together.
  static const spandsp_api* api = [] () -> const spandsp_api* {
    // RTLD_NOW binds the symbols here, so an unresolved dependency shows up as a null handle and
    // not in the middle of a call.
    void* library = dlopen("libspandsp.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    // Static because the codec objects keep a reference to this table for as long as they live.
    static spandsp_api loaded;
    // One missing name makes the whole result null, so a partly filled table is not handed out.
    bool ok = resolve(library, "g722_encode_init", loaded.g722_enc_init) &&
              resolve(library, "g722_decode_init", loaded.g722_dec_init) &&
              resolve(library, "g722_encode_free", loaded.g722_enc_free) &&
              resolve(library, "g722_decode_free", loaded.g722_dec_free) &&
              resolve(library, "g722_encode", loaded.g722_enc) &&
              resolve(library, "g722_decode", loaded.g722_dec) &&
              resolve(library, "g726_init", loaded.g726_open) && resolve(library, "g726_free", loaded.g726_close) &&
              resolve(library, "g726_encode", loaded.g726_enc) &&
              resolve(library, "g726_decode", loaded.g726_dec);
    return ok ? &loaded : nullptr;
  }();
  return api;
}

// Keeps no state between calls and uses one byte per sample, so a payload of any length decodes,
// the empty one included.
class g711_codec : public voice_codec {
 public:
  explicit g711_codec(bool alaw) : alaw_(alaw) {}
  void encode(const int16_t* s, int n, str& out) override {
    for (int i = 0; i < n; ++i) out.append(char(alaw_ ? linear_to_alaw(s[i]) : linear_to_ulaw(s[i])));
  }
  bool decode(const str& payload, pcm& out) override {
    const auto* p = reinterpret_cast<const uint8_t*>(payload.data());
    for (int i = 0; i < payload.length(); ++i) out.push_back(alaw_ ? alaw_to_linear(p[i]) : ulaw_to_linear(p[i]));
    return true;
  }
  int frame_samples() const override { return 1; }
  int frame_bytes() const override { return 1; }

 private:
  bool alaw_;
};

class gsm_codec : public voice_codec {
 public:
  gsm_codec() : enc_(gsm_create()), dec_(gsm_create()) {}
  ~gsm_codec() override {
    gsm_destroy(enc_);
    gsm_destroy(dec_);
  }
  void encode(const int16_t* s, int n, str& out) override {
    // Only whole frames are encoded: 400 samples give two frames, 66 bytes, and the last 80
    // samples are left out.
    for (int i = 0; i + 160 <= n; i += 160) {
      gsm_signal frame[160];
      for (int k = 0; k < 160; ++k) frame[k] = s[i + k];
      gsm_byte bytes[33];
      gsm_encode(enc_, frame, bytes);
      out.append(reinterpret_cast<const char*>(bytes), 33);
    }
  }
  bool decode(const str& payload, pcm& out) override {
    if (payload.length() % 33 != 0) return false;
    // Collected apart from out, so a frame that libgsm refuses halfway leaves the caller's buffer
    // as it was.
    pcm decoded;
    for (int i = 0; i < payload.length(); i += 33) {
      gsm_byte bytes[33];
      for (int k = 0; k < 33; ++k) bytes[k] = static_cast<gsm_byte>(payload[i + k]);
      gsm_signal frame[160];
      if (gsm_decode(dec_, bytes, frame) < 0) return false;
      decoded.append(reinterpret_cast<const int16_t*>(frame), 160);
    }
    out += decoded;
    return true;
  }
  int frame_samples() const override { return 160; }
  int frame_bytes() const override { return 33; }

 private:
  gsm enc_;
  gsm dec_;
};

class g722_codec : public voice_codec {
 public:
  // The null first argument makes spandsp allocate the state, which the destructor gives back. In
  // the 8000 Hz mode at 64 kbit/s one byte stands for one sample, so 160 samples make 160 bytes.
  explicit g722_codec(const spandsp_api& api)
      : api_(api),
        enc_(api.g722_enc_init(nullptr, 64000, G722_SAMPLE_RATE_8000)),
        dec_(api.g722_dec_init(nullptr, 64000, G722_SAMPLE_RATE_8000)) {}
  ~g722_codec() override {
    api_.g722_enc_free(enc_);
    api_.g722_dec_free(dec_);
  }
  void encode(const int16_t* s, int n, str& out) override {
    std::basic_string<uint8_t> bytes(static_cast<size_t>(n), 0);
    int made = api_.g722_enc(enc_, bytes.data(), s, n);
    out.append(reinterpret_cast<const char*>(bytes.data()), made);
  }
  bool decode(const str& payload, pcm& out) override {
    pcm samples(static_cast<size_t>(payload.length()) * 2 + 2, 0);
    int made = api_.g722_dec(dec_, samples.data(), reinterpret_cast<const uint8_t*>(payload.data()),
                           payload.length());
    out.append(samples.data(), static_cast<size_t>(made));
    return true;
  }
  int frame_samples() const override { return 1; }
  int frame_bytes() const override { return 1; }

 private:
  const spandsp_api& api_;
  g722_encode_state_t* enc_;
  g722_decode_state_t* dec_;
};

class g726_codec : public voice_codec {
 public:
  // At 32 kbit/s a sample takes 4 bits. The packing decides which half of the byte holds the first
  // sample: the low one with RIGHT, the high one with LEFT. A peer that uses the other order would
  // hear noise.
  g726_codec(const spandsp_api& api, bool rfc3551)
      : api_(api),
        enc_(api.g726_open(nullptr, 32000, G726_ENCODING_LINEAR, rfc3551 ? G726_PACKING_RIGHT : G726_PACKING_LEFT)),
        dec_(api.g726_open(nullptr, 32000, G726_ENCODING_LINEAR, rfc3551 ? G726_PACKING_RIGHT : G726_PACKING_LEFT)) {}
  ~g726_codec() override {
    api_.g726_close(enc_);
    api_.g726_close(dec_);
  }
  void encode(const int16_t* s, int n, str& out) override {
    std::basic_string<uint8_t> bytes(static_cast<size_t>(n) / 2 + 1, 0);
    // An odd last sample is dropped so that the call ends on a full byte: 161 samples are encoded
    // as 160, giving 80 bytes.
    int made = api_.g726_enc(enc_, bytes.data(), s, n - n % 2);
    out.append(reinterpret_cast<const char*>(bytes.data()), made);
  }
  bool decode(const str& payload, pcm& out) override {
    pcm samples(static_cast<size_t>(payload.length()) * 2 + 2, 0);
    int made = api_.g726_dec(dec_, samples.data(), reinterpret_cast<const uint8_t*>(payload.data()),
                           payload.length());
    out.append(samples.data(), static_cast<size_t>(made));
    return true;
  }
  int frame_samples() const override { return 2; }
  int frame_bytes() const override { return 1; }

 private:
  const spandsp_api& api_;
  g726_state_t* enc_;
  g726_state_t* dec_;
};

class g729_codec : public voice_codec {
 public:
  explicit g729_codec(bool vad) : enc_(initBcg729EncoderChannel(vad ? 1 : 0)), dec_(initBcg729DecoderChannel()) {}
  ~g729_codec() override {
    closeBcg729EncoderChannel(enc_);
    closeBcg729DecoderChannel(dec_);
  }
  void encode(const int16_t* s, int n, str& out) override {
    // Voice frames first; a SID frame (Annex B) may only end the payload.
    str sid;
    for (int i = 0; i + 80 <= n; i += 80) {
      uint8_t bytes[10];
      uint8_t length = 0;
      // With vad on, length comes back as 10 for speech, 2 for a SID frame and 0 for silence that
      // needs no update. A later SID replaces an earlier one, so at most one is sent.
      bcg729Encoder(enc_, s + i, bytes, &length);
      if (length == 10) {
        out.append(reinterpret_cast<const char*>(bytes), 10);
      } else if (length == 2) {
        sid = str(reinterpret_cast<const char*>(bytes), 2);
      }
    }
    out.append(sid);
  }
  bool decode(const str& payload, pcm& out) override {
    // 10-byte frames, optionally followed by one 2-byte Annex B SID frame.
    int n = payload.length();
    // Lengths such as 2, 20 or 22 pass; 15 is refused before the decoder state is touched.
    if (n % 10 != 0 && n % 10 != 2) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(payload.data());
    for (int i = 0; i < n;) {
      int16_t frame[80];
      // True only when the last two bytes are left: 22 bytes are taken as 10, 10 and 2, and give 3
      // * 80 = 240 samples.
      bool sid = n - i == 2;
      bcg729Decoder(dec_, p + i, sid ? 2 : 10, 0, sid ? 1 : 0, 0, frame);
      out.append(frame, 80);
      i += sid ? 2 : 10;
    }
    return true;
  }
  int frame_samples() const override { return 80; }
  int frame_bytes() const override { return 10; }

 private:
  bcg729EncoderChannelContextStruct* enc_;
  bcg729DecoderChannelContextStruct* dec_;
};

}  // namespace

std::unique_ptr<voice_codec> codec_open(int codec, bool rfc3551_packing, str& reason, bool vad) {
  switch (codec) {
    case kCodecPcmu:
      return std::make_unique<g711_codec>(false);
    case kCodecPcma:
      return std::make_unique<g711_codec>(true);
    case kCodecGsm:
      return std::make_unique<gsm_codec>();
    case kCodecG722:
    case kCodecG726:
    case kCodecAal2G726: {
      const spandsp_api* api = spandsp();
      if (api == nullptr) {
        reason = "G.722 and G.726 need libspandsp.so.2, which did not load";
        return nullptr;
      }
      if (codec == kCodecG722) return std::make_unique<g722_codec>(*api);
      return std::make_unique<g726_codec>(*api, codec == kCodecG726 && rfc3551_packing);
    }
    case kCodecG729:
      return std::make_unique<g729_codec>(vad);
    case kCodecG723:
      reason = "G.723 has no host implementation";
      return nullptr;
    default:
      reason = str::format("codec %d is not a voice codec", codec);
      return nullptr;
  }
}

int codec_payload_bytes(int codec, int samples) {
  switch (codec) {
    case kCodecPcmu:
    case kCodecPcma:
    case kCodecG722:
      return samples;
    case kCodecGsm:
      return samples / 160 * 33;
    case kCodecG726:
    case kCodecAal2G726:
      return samples / 2;
    case kCodecG729:
      return samples / 8;
    default:
      return 0;
  }
}

// G.729 divides first, which leaves a trailing SID frame out of the count: 22 bytes give 160
// samples.
int codec_payload_samples(int codec, int bytes) {
  switch (codec) {
    case kCodecPcmu:
    case kCodecPcma:
    case kCodecG722:
      return bytes;
    case kCodecGsm:
      return bytes / 33 * 160;
    case kCodecG726:
    case kCodecAal2G726:
      return bytes * 2;
    case kCodecG729:
      return bytes / 10 * 80;
    default:
      return 0;
  }
}
