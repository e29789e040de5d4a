#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lid/media/codec.h"
#include "lid/media/g711.h"
#include "media_test_util.h"

namespace {

using pcm = std::basic_string<int16_t>;

// Values of the ITU-T G.711 tables (decoder output of selected codes).
TEST(G711, TableValues) {
  struct {
    uint8_t code;
    int ulaw;
    int alaw;
  } cases[] = {
      {0x00, -32124, -5504}, {0x80, 32124, 5504}, {0xff, 0, 848},  {0x7f, 0, -848},
      {0xd5, 716, 8},        {0x55, -716, -8},    {0x2a, -5372, -32256}, {0xaa, 5372, 32256},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ulaw_to_linear(c.code), c.ulaw) << int(c.code);
    EXPECT_EQ(alaw_to_linear(c.code), c.alaw) << int(c.code);
  }
  EXPECT_EQ(linear_to_ulaw(0), 0xff);
  EXPECT_EQ(linear_to_alaw(0), 0xd5);
  EXPECT_EQ(linear_to_ulaw(32767), 0x80);
  EXPECT_EQ(linear_to_ulaw(-32768), 0x00);
  EXPECT_EQ(linear_to_alaw(32767), 0xaa);
  EXPECT_EQ(linear_to_alaw(-32768), 0x2a);
}

// Every code decodes to a value that encodes back to the same code (the
// negative zero of mu-law, 0x7f, comes back as 0xff).
TEST(G711, EveryCodeRoundTrips) {
  for (int code = 0; code < 256; ++code) {
    uint8_t c = static_cast<uint8_t>(code);
    EXPECT_EQ(linear_to_ulaw(ulaw_to_linear(c)), code == 0x7f ? 0xff : code) << code;
    EXPECT_EQ(linear_to_alaw(alaw_to_linear(c)), code) << code;
  }
  // Encoding is monotonic: larger samples never give smaller decoded values.
  int last_u = -40000, last_a = -40000;
  for (int s = -32768; s <= 32767; s += 7) {
    int u = ulaw_to_linear(linear_to_ulaw(static_cast<int16_t>(s)));
    int a = alaw_to_linear(linear_to_alaw(static_cast<int16_t>(s)));
    EXPECT_GE(u, last_u);
    EXPECT_GE(a, last_a);
    last_u = u;
    last_a = a;
  }
}

pcm sine(int n, double freq, double amplitude) {
  pcm out;
  for (int i = 0; i < n; ++i) out.push_back(static_cast<int16_t>(amplitude * std::sin(2 * M_PI * freq * i / 8000.0)));
  return out;
}

// Each host codec carries a tone through encode and decode with the
// expected payload size, and the decoded tone matches the source.
TEST(Codec, RoundTripsKeepTheSignal) {
  struct {
    int codec;
    int bytes_per_20ms;
    double min_correlation;
  } cases[] = {
      {kCodecPcmu, 160, 0.99}, {kCodecPcma, 160, 0.99}, {kCodecGsm, 33, 0.8},
      {kCodecG722, 160, 0.9},  {kCodecG726, 80, 0.9},   {kCodecAal2G726, 80, 0.9},
      {kCodecG729, 20, 0.7},
  };
  pcm source = sine(8000, 440, 8000);
  for (const auto& c : cases) {
    str reason;
    auto codec = codec_open(c.codec, true, reason);
    ASSERT_TRUE(codec) << c.codec << " " << reason.c_str();
    pcm decoded;
    for (size_t i = 0; i + 160 <= source.size(); i += 160) {
      str payload;
      codec->encode(source.data() + i, 160, payload);
      ASSERT_EQ(payload.length(), c.bytes_per_20ms) << c.codec;
      EXPECT_EQ(codec_payload_bytes(c.codec, 160), c.bytes_per_20ms);
      EXPECT_EQ(codec_payload_samples(c.codec, payload.length()), 160);
      ASSERT_TRUE(codec->decode(payload, decoded)) << c.codec;
    }
    ASSERT_EQ(decoded.size(), source.size()) << c.codec;
    EXPECT_GT(best_correlation(source, decoded, 800, 4800, 200), c.min_correlation)
        << c.codec;
  }
}

// G.729 with Annex B: voice gives 10-byte frames; in low noise most
// packets carry only a SID frame (2 bytes) or nothing, and what comes out
// decodes.
TEST(Codec, G729AnnexBSilence) {
  str reason;
  auto c = codec_open(kCodecG729, false, reason, true);
  ASSERT_TRUE(c);
  pcm voice = sine(1600, 300, 8000);
  pcm noise;
  uint32_t seed = 1;
  for (int i = 0; i < 16000; ++i) {
    seed = seed * 1103515245u + 12345u;
    noise.push_back(static_cast<int16_t>(static_cast<int>((seed >> 16) % 21) - 10));
  }
  pcm out;
  str payload;
  c->encode(voice.data(), 160, payload);
  EXPECT_EQ(payload.length(), 20);
  int quiet = 0, packets = 0;
  for (size_t i = 1600; i + 160 <= noise.size(); i += 160, ++packets) {
    payload = str();
    c->encode(noise.data() + i, 160, payload);
    if (payload.length() <= 2) ++quiet;
    if (!payload.empty()) {
      EXPECT_TRUE(c->decode(payload, out));
    }
  }
  EXPECT_GT(quiet, packets * 2 / 3);
}

TEST(Codec, RefusedAndMalformed) {
  str reason;
  EXPECT_FALSE(codec_open(kCodecG723, false, reason));
  EXPECT_TRUE(reason.contains("G.723"));
  EXPECT_FALSE(codec_open(kCodecTelephoneEvent, false, reason));
  EXPECT_FALSE(codec_open(77, false, reason));
  pcm out;
  auto gsm = codec_open(kCodecGsm, false, reason);
  EXPECT_FALSE(gsm->decode(str(char(0xd0), 32), out));  // not a whole frame
  EXPECT_FALSE(gsm->decode(str(char(0x00), 33), out));  // wrong magic nibble
  EXPECT_TRUE(out.empty());
  auto g729 = codec_open(kCodecG729, false, reason);
  EXPECT_FALSE(g729->decode(str(char(1), 7), out));
}

}  // namespace
