/*
 * Feeds random and damaged packets to the RTP, RTCP, SRTP, jitter buffer, TCP split, WAV and tone
 * script parsers. Return values are ignored in the loop, since surviving the input is the point.
 * The channels, SRTP context and jitter buffer live across all rounds, so state left by one bad
 * packet meets the next. The generator has a fixed seed, which makes a failing round repeat on the
 * next run.
 */
#include <gtest/gtest.h>

#include <random>

#include "lid/media/channel.h"
#include "lid/media/jitter_buffer.h"
#include "lid/media/rtcp.h"
#include "lid/media/rtp_packet.h"
#include "lid/media/srtp.h"
#include "lid/media/tone.h"
#include "lid/media/wav.h"

namespace {

// Random and mutated packets through every parser of received bytes; run
// under the sanitizers, any read past a buffer fails the test.
TEST(Robustness, ParsersSurviveRandomInput) {
  std::mt19937 rng(12345);
  srtp_params k;
  str error;
  ASSERT_TRUE(srtp_params_from_headers("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d", "4", "2 9", k, error));
  media_config cfg;
  cfg.srtp_rx = true;
  cfg.rx_key = k;
  media_channel secure, plain;
  ASSERT_TRUE(secure.start(cfg, error));
  ASSERT_TRUE(plain.start(media_config(), error));
  srtp_context rtcp_rx;
  rtcp_rx.init(k);
  jitter_buffer jb;
  // Valid seeds to mutate: an RTCP compound and an RTP packet.
  str seed_rtcp = rtcp_build_rr(1, list<rtcp_report_block>(rtcp_report_block())) + rtcp_build_sdes_cname(1, "x") +
                  rtcp_build_bye(1, "bye");
  rtp_header h;
  str seed_rtp = rtp_encode(h, str(char(1), 40));
  int codecs[] = {kCodecPcmu, kCodecGsm, kCodecG722, kCodecG726, kCodecG729, kCodecTelephoneEvent, kCodecCn};
  for (int round = 0; round < 20000; ++round) {
    str p;
    if (round % 3 == 0) {
      int n = static_cast<int>(rng() % 80);
      for (int i = 0; i < n; ++i) p.append(char(rng()));
      // Keeps the low six bits and forces the top two to 10, so 0xff becomes 0xbf. Without this
      // most random input would stop at the version check.
      if (n > 1 && round % 2) p.set_at(0, char(0x80 | (p[0] & 0x3f)));  // version 2 often
    } else {
      p = round % 3 == 1 ? seed_rtcp : seed_rtp;
      int flips = 1 + static_cast<int>(rng() % 4);
      for (int i = 0; i < flips; ++i) p.set_at(static_cast<int>(rng() % p.length()), char(rng()));
      // The + 1 lets the cut keep the whole packet as well as leave nothing, so empty input is
      // covered.
      p = p.left(static_cast<int>(rng() % (p.length() + 1)));
    }
    rtp_header out;
    (void)rtp_decode(p, out);
    rtcp_parsed parsed;
    (void)rtcp_parse(p, parsed);
    (void)plain.receive_rtcp(p, round);
    (void)secure.receive_rtcp(p, round);
    // Unprotecting works on its argument, so it gets a copy and the calls below still see the same
    // bytes.
    str copy = p;
    (void)rtcp_rx.unprotect_rtcp(copy);
    pcm_buffer samples;
    int event;
    int codec = codecs[round % 7];
    (void)plain.receive_rtp(p, codec, round, samples, event);
    (void)secure.receive_rtp(p, codec, round, samples, event);
    jb.push(p);
    str played;
    (void)jb.pop(played);
    str tcp = p;
    list<str> media;
    str other;
    tcp_media_split(tcp, media, other);
    pcm_samples wav;
    (void)wav_decode(str("RIFF\x10\x00\x00\x00WAVE", 12) + p, wav);
    tone_script script;
    (void)script.parse(p);
  }
  EXPECT_EQ(secure.packets_received(), 0u);  // nothing got past SRTP
}

}  // namespace
