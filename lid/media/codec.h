#pragma once
// The software DSP's voice codecs, named by the phone's internal codec
// numbers. G.711 is our own; GSM 06.10 is libgsm, G.722 and G.726-32
// spandsp, G.729 bcg729. All work on 8 kHz 16-bit linear samples (G.722
// in its 8 kHz interworking mode).

#include <cstdint>
#include <memory>

#include "core/str.h"

enum codec_number : int {
  kCodecPcmu = 0,
  kCodecGsm = 3,
  kCodecG723 = 4,
  kCodecPcma = 8,
  kCodecG722 = 9,
  kCodecCn = 13,
  kCodecG729 = 18,
  kCodecG726 = 99,
  kCodecTelephoneEvent = 101,
  kCodecAal2G726 = 108,
};

class voice_codec {
 public:
  virtual ~voice_codec() = default;
  // Appends the payload for the samples (a whole number of frames).
  virtual void encode(const int16_t* samples, int count, str& out) = 0;
  // Appends the decoded samples; false for a payload that is not a whole
  // number of frames or that the codec rejects (nothing appended then).
  [[nodiscard]] virtual bool decode(const str& payload, std::basic_string<int16_t>& out) = 0;
  // Samples per frame and payload bytes per frame.
  virtual int frame_samples() const = 0;
  virtual int frame_bytes() const = 0;
};

// The codec of an internal number, or null with a reason when the host has
// none (G.723, and numbers that are no voice codec). `rfc3551_packing`
// selects the G.726 bit order of the G726-Type header (AAL2 otherwise);
// codec 108 is always AAL2. `vad` switches on G.729 Annex B: silent frames
// then give a 2-byte SID frame or nothing.
std::unique_ptr<voice_codec> codec_open(int codec, bool rfc3551_packing, str& reason, bool vad = false);

// Payload bytes for a packet of `samples` 8 kHz samples; 0 when unknown.
int codec_payload_bytes(int codec, int samples);
// Samples carried by a payload of that many bytes; 0 when unknown.
int codec_payload_samples(int codec, int bytes);
