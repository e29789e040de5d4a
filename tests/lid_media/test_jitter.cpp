#include <gtest/gtest.h>

#include "lid/media/jitter_buffer.h"
#include "lid/media/rtp_packet.h"

namespace {

str packet(int seq, int payload = 160) {
  rtp_header h;
  h.sequence = static_cast<uint16_t>(seq);
  h.timestamp = 160u * static_cast<uint32_t>(seq);
  return rtp_encode(h, str(char(seq), payload));
}

int seq_of(const str& p) {
  rtp_header h;
  return rtp_decode(p, h) ? h.sequence : -1;
}

TEST(JitterBuffer, FrameLength) {
  struct {
    int bytes;
    int ms;
  } cases[] = {{160, 20}, {80, 10}, {240, 30}, {20, 20}, {10, 10}, {33, 20}, {0, 20}, {400, 50}};
  for (const auto& c : cases) EXPECT_EQ(jitter_buffer::frame_ms(c.bytes), c.ms) << c.bytes;
}

TEST(JitterBuffer, ReordersDropsAndGrowsItsWait) {
  jitter_buffer jb;
  jb.configure(60, 80);  // 3 packets kept at most, wait up to 4
  str p;
  // Out of order with a duplicate, across the sequence wrap.
  for (int s : {65534, 0, 65535, 0}) jb.push(packet(s));
  list<int> order;
  while (jb.pop(p)) order.push_back(seq_of(p));
  EXPECT_EQ(order, (list<int>{65534, 65535, 0}));
  // Ran empty: the wait depth grows to 2, so one packet is not played yet.
  EXPECT_EQ(jb.wait_depth(), 2);
  jb.push(packet(1));
  EXPECT_FALSE(jb.pop(p));
  jb.push(packet(2));
  ASSERT_TRUE(jb.pop(p));
  EXPECT_EQ(seq_of(p), 1);
  // A packet whose turn has passed is dropped, not played late.
  jb.push(packet(1));
  ASSERT_TRUE(jb.pop(p));
  EXPECT_EQ(seq_of(p), 2);
  EXPECT_EQ(jb.dropped(), 1u);
  // A burst above the drop depth loses its oldest packets.
  for (int s = 3; s < 9; ++s) jb.push(packet(s));
  EXPECT_EQ(jb.size(), 3);
  ASSERT_TRUE(jb.pop(p));
  EXPECT_EQ(seq_of(p), 6);
  // Each time it runs empty the wait grows, never past the limit (80 ms
  // of 20 ms packets).
  int seq = 9;
  for (int round = 0; round < 5; ++round) {
    for (int k = 0; k < jb.wait_depth(); ++k) jb.push(packet(seq++));
    while (jb.pop(p)) {
    }
  }
  EXPECT_EQ(jb.wait_depth(), 4);
}

}  // namespace

#include "lid/media/channel.h"

namespace {

// SRTP packets arriving out of order: checked and unprotected on arrival,
// buffered plain, played in sequence order.
TEST(JitterBuffer, BetweenSrtpCheckAndPlayout) {
  srtp_params k;
  str error;
  ASSERT_TRUE(srtp_params_from_headers("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d", "10", "", k, error));
  media_config a, b;
  a.srtp_tx = b.srtp_rx = true;
  a.tx_key = b.rx_key = k;
  media_channel tx, rx;
  ASSERT_TRUE(tx.start(a, error));
  ASSERT_TRUE(rx.start(b, error));
  list<str> sent;
  for (int i = 0; i < 4; ++i) {
    int16_t s[160];
    for (int j = 0; j < 160; ++j) s[j] = static_cast<int16_t>(1000 * (i + 1));
    str p;
    ASSERT_TRUE(tx.next_rtp(s, 160, p));
    sent.push_back(p);
  }
  // Arrival order 1, 0, 3, 2.
  str arrivals[4];
  int order[4] = {1, 0, 3, 2};
  int i = 0;
  for (const str& p : sent) arrivals[i++] = p;
  jitter_buffer jb;
  jb.configure(100, 100);
  for (int n : order) {
    str p = arrivals[n];
    ASSERT_TRUE(rx.srtp_check(p));
    jb.push(p);
  }
  EXPECT_EQ(jitter_buffer::frame_ms(160), 20);
  pcm_buffer heard;
  str p;
  while (jb.pop(p)) {
    int event;
    ASSERT_EQ(rx.play_rtp(p, kCodecPcmu, 0, heard, event), rx_result::played);
  }
  ASSERT_EQ(heard.size(), 640u);
  for (int f = 0; f < 4; ++f) EXPECT_NEAR(heard[160 * f + 5], 1000 * (f + 1), 150) << f;  // mu-law steps
  EXPECT_EQ(rx.packets_lost(), 0);
}

}  // namespace
