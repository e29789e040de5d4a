/*
 * Checks the media path from single packets up to whole streams. The first tests pin the RTP, RTCP
 * and TCP framing formats with hand-written bytes, including truncated and contradictory ones. The
 * later ones drive media_channel: a sender's next_rtp or build_rtcp output goes to a peer's
 * receive call, directly or over loopback sockets, and counters, decoded sound and events are
 * compared. Sender and receiver keep running state such as sequence numbers and SRTP keys, so
 * packets have to be produced and consumed in the order shown. Time is passed in as an argument or
 * comes from a manual clock.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/clock.h"
#include "core/smap.h"
#include "lid/media/channel.h"
#include "media_test_util.h"
#include "lid/media/rtcp.h"
#include "lid/media/rtp_packet.h"
#include "lid/media/udp_io.h"

namespace {

str hex(const char* text) { return str(text).from_hex(); }

TEST(RtpPacket, DecodeTable) {
  // The header length covers everything before the payload: two CSRCs give 12 + 2 * 4 = 20, and a
  // one-word extension gives 12 + 4 + 4 = 20. Padding is taken off the payload instead: five bytes
  // after the header with a last byte of 3 leave 2.
  struct {
    const char* packet;
    bool ok;
    int pt;
    int header;
    int payload;
  } cases[] = {
      {"80000001000000a0cafebabe0102", true, 0, 12, 2},
      {"80e00001000000a0cafebabe", true, 96, 12, 0},           // marker, no payload
      {"82000001000000a0cafebabe1111111122222222ff", true, 0, 20, 1},  // two CSRCs
      {"90000001000000a0cafebabebede000101020304aa", true, 0, 20, 1},  // extension of one word
      {"a0000001000000a0cafebabe0102030003", true, 0, 12, 2},  // three bytes of padding
      {"80000001000000a0cafeba", false, 0, 0, 0},              // 11 bytes
      {"40000001000000a0cafebabe", false, 0, 0, 0},            // version 1
      {"83000001000000a0cafebabe11111111", false, 0, 0, 0},    // CSRC list past the end
      {"90000001000000a0cafebabebede0002010203", false, 0, 0, 0},  // extension past the end
      {"a0000001000000a0cafebabe0109", false, 0, 0, 0},        // padding larger than payload
      {"a0000001000000a0cafebabe0100", false, 0, 0, 0},        // padding count 0
  };
  for (const auto& c : cases) {
    rtp_header h;
    ASSERT_EQ(rtp_decode(hex(c.packet), h), c.ok) << c.packet;
    // For a refused packet only the verdict counts; the zeros in its row are fillers.
    if (!c.ok) continue;
    EXPECT_EQ(h.payload_type, c.pt) << c.packet;
    EXPECT_EQ(h.header_length, c.header) << c.packet;
    EXPECT_EQ(h.payload_length, c.payload) << c.packet;
    EXPECT_EQ(h.ssrc, 0xcafebabeu);
  }
  rtp_header h;
  h.marker = true;
  h.payload_type = 101;
  h.sequence = 0xfffe;
  h.timestamp = 0x01020304;
  h.ssrc = 0x0a0b0c0d;
  // The second byte joins the marker bit and the payload type: 0x80 | 101 = 0xE5. The other fields
  // go out with the high byte first.
  EXPECT_EQ(rtp_encode(h, "xy").to_hex(), str("80E5FFFE010203040A0B0C0D7879"));
}

TEST(RtpPacket, Rfc4571Framing) {
  str stream = rfc4571_frame("abc") + rfc4571_frame(str()) + rfc4571_frame("defgh");
  // Two length bytes and two of the three payload bytes. A failed call has to leave them in place,
  // because the rest of the packet is appended to the same buffer later.
  str part = stream.left(4);  // incomplete first packet
  str packet;
  EXPECT_FALSE(rfc4571_next(part, packet));
  EXPECT_EQ(part.length(), 4);
  list<str> got;
  while (rfc4571_next(stream, packet)) got.push_back(packet);
  // The empty packet counts as one of the three, so a caller must go by the return value and not
  // by whether the packet is empty.
  ASSERT_EQ(got.size(), 3);
  EXPECT_EQ(*got.begin(), str("abc"));
  EXPECT_TRUE(got.back() == "defgh");
  EXPECT_TRUE(stream.empty());
}

TEST(RtpPacket, TcpMediaSplit) {
  // The RTP packet is 14 bytes, 16 when framed, and the RTCP packet is 8 bytes, 10 when framed.
  // Cutting the first to 10 therefore leaves an incomplete frame. The STUN-like row would also be
  // incomplete if read as a frame, with a length of 12 and only 6 bytes following, but it is
  // handed over at once because its content does not start like RTP or RTCP.
  str rtp = hex("80000001000000a0cafebabe0102");
  str rtcp = hex("80c90001cafebabe");
  struct {
    str buffer;
    int media;
    int left;
    int other;
  } cases[] = {
      {rfc4571_frame(rtp) + rfc4571_frame(rtcp), 2, 0, 0},
      {rfc4571_frame(rtp) + rfc4571_frame(rtcp).left(5), 1, 5, 0},  // under 6 bytes: wait
      {rfc4571_frame(rtp).left(10), 0, 10, 0},                      // incomplete packet: wait
      {rfc4571_frame(rtp) + str("GET / HTTP/1.1\r\n"), 1, 0, 16},   // not media: to phoneapp
      {str("\x00\x0c\x00\x01\x00\x01\x00\x00", 8), 0, 0, 8},         // STUN-like bytes
  };
  // Not const, because the split removes from the buffer what it hands out; the length left over
  // is part of the result.
  for (auto& c : cases) {
    list<str> media;
    str other;
    tcp_media_split(c.buffer, media, other);
    EXPECT_EQ(media.size(), c.media);
    EXPECT_EQ(c.buffer.length(), c.left);
    EXPECT_EQ(other.length(), c.other);
  }
}

TEST(Rtcp, BuildAndParse) {
  rtcp_report_block b;
  b.ssrc = 0x11223344;
  b.fraction_lost = 64;
  // The field is a signed 24-bit number on the wire, and duplicates can push it below zero. A
  // reader that forgot to extend the sign would return 16777213 here.
  b.cumulative_lost = -3;
  b.extended_max = 70000;
  b.jitter = 12;
  rtcp_sender_info info;
  info.ntp_seconds = 3900000000u;
  info.ntp_fraction = 0x80000000u;
  info.packets = 250;
  info.octets = 40000;
  list<rtcp_report_block> blocks(b);
  rtp_receive_stats stats;
  for (int i = 0; i < 10; ++i) stats.update(static_cast<uint16_t>(100 + i), 160u * i, 160 * i + (i % 2) * 8);
  // The string mixes comma, space and semicolon as separators and gives one item a value, so the
  // parser has to accept all of these forms.
  rtcp_xr_config xr = rtcp_xr_parse_config("rcvr-rtt=all, stat-summary;voip-metrics");
  EXPECT_TRUE(xr.rcvr_rtt && xr.stat_summary && xr.voip_metrics);
  rtcp_voip_metrics m;
  m.mos_lq = 41;
  str parts[] = {rtcp_build_sr(0xcafebabe, info, blocks), rtcp_build_sdes_cname(0xcafebabe, "lid@phone"),
                 rtcp_build_xr(0xcafebabe, xr, 1, 2, 0x11223344, stats, m), rtcp_build_bye(0xcafebabe, "Call ended")};
  str compound;
  // Holds the compound's length after each part, which are the only places where a cut leaves
  // whole packets. Zero is not among them, so the empty prefix has to be refused too.
  sset<int> boundaries;
  for (const str& part : parts) {
    compound += part;
    boundaries.insert(compound.length());
  }
  EXPECT_EQ(compound.length() % 4, 0);
  rtcp_parsed r;
  ASSERT_TRUE(rtcp_parse(compound, r));
  EXPECT_TRUE(r.has_sr);
  EXPECT_EQ(r.ssrc, 0xcafebabeu);
  EXPECT_EQ(r.sender.packets, 250u);
  ASSERT_EQ(r.blocks.size(), 1);
  EXPECT_EQ(r.blocks.begin()->cumulative_lost, -3);
  EXPECT_EQ(r.blocks.begin()->extended_max, 70000u);
  EXPECT_EQ(r.cname, str("lid@phone"));
  EXPECT_TRUE(r.bye);
  EXPECT_EQ(r.bye_reason, str("Call ended"));
  EXPECT_TRUE(r.has_voip_metrics);
  EXPECT_EQ(r.remote_metrics.mos_lq, 41);

  // Every cut inside a packet is refused (and never read past the end);
  // cuts between packets leave a shorter valid compound.
  for (int n = 0; n < compound.length(); ++n) {
    rtcp_parsed t;
    EXPECT_EQ(rtcp_parse(compound.left(n), t), boundaries.contains(n)) << n;
  }
  // The length word counts 32-bit words less one: 7 claims 32 bytes where 8 are present. The SR is
  // 28 bytes long by its own length, but one report block would need 24 more. The BYE reason
  // claims 9 characters with 3 left in its packet.
  struct {
    const char* packet;
    bool ok;
  } cases[] = {
      {"81c90007cafebabe", false},                                         // length word past the end
      {"80c90001cafebabe", true},                                          // empty RR
      {"80ca0001cafebabe", false},                                         // SDES first
      {"81c80006cafebabe0000000000000000000000000000000000000000", false},  // SR claims one block
      {"80c90001cafebabe81cb0000", false},                                 // BYE without its SSRC
      {"80c90001cafebabe81cb0002cafebabe09414243", false},                 // BYE reason past its packet
      {"00c90001cafebabe", false},                                         // version 0
  };
  for (const auto& c : cases) {
    rtcp_parsed t;
    EXPECT_EQ(rtcp_parse(hex(c.packet), t), c.ok) << c.packet;
  }
}

TEST(Rtcp, ReceiveStatistics) {
  rtp_receive_stats s;
  // 0..9 with 4 and 5 lost, 7 duplicated, then a wrap of the sequence.
  for (int seq : {65530, 65531, 65532, 65533, 65536, 65537, 65538, 65538, 65539}) {
    // The cast drops the upper bits, so 65536 arrives as 0 and the statistics have to notice the
    // wrap themselves.
    s.update(static_cast<uint16_t>(seq), 0, 0);
  }
  EXPECT_EQ(s.extended_max(), 65536u + 3);
  // From 65530 to 65539 is 10 packets. Eight different ones arrived, and the duplicate is counted
  // apart; otherwise it would hide one of the two losses.
  EXPECT_EQ(s.expected(), 10u);
  EXPECT_EQ(s.received, 8u);
  EXPECT_EQ(s.duplicates, 1u);
  EXPECT_EQ(s.cumulative_lost(), 2);
  // The fraction is in 256ths, 512 / 10 = 51 here. Taking it starts a new interval, so the second
  // call finds no loss although the cumulative count stays at 2.
  EXPECT_EQ(s.take_fraction_lost(), 2 * 256 / 10);
  EXPECT_EQ(s.take_fraction_lost(), 0);
  // Jitter of packets arriving alternately 0 and 80 timestamp units late
  // converges towards 80.
  rtp_receive_stats j;
  // The delay changes by 80 units between any two neighbours, so the running average is pulled
  // towards 80. It moves a small part of the way with each packet, hence the long run and the
  // tolerance.
  for (int i = 0; i < 400; ++i) j.update(static_cast<uint16_t>(i), 160u * i, 160 * i + (i % 2) * 80);
  EXPECT_NEAR(j.jitter, 80, 3);
}

TEST(Rtcp, DecodesInTshark) {
  if (std::system("command -v tshark >/dev/null 2>&1") != 0) GTEST_SKIP() << "tshark not installed";
  media_channel ch;
  media_config cfg;
  cfg.ssrc = 0x01020304;
  cfg.xr = rtcp_xr_parse_config("rcvr-rtt stat-summary voip-metrics");
  str error;
  ASSERT_TRUE(ch.start(cfg, error));
  int16_t samples[160] = {};
  pcm_buffer out;
  int event;
  for (int i = 0; i < 20; ++i) {
    str p;
    ASSERT_TRUE(ch.next_rtp(samples, 160, p));
    rtp_header h;
    // Sequence numbers 0 to 38 in steps of two make 39 expected and 20 received. The timestamp
    // moves 320 units per packet and the arrival time 40 ms, which is the same span at 8 kHz, so
    // the gaps count as loss and not as jitter.
    h.sequence = static_cast<uint16_t>(i * 2);  // every other one lost
    h.timestamp = 320u * i;
    h.ssrc = 0x0a0b0c0d;
    ch.receive_rtp(rtp_encode(h, str(char(0xff), 160)), kCodecPcmu, 40 * i, out, event);
  }
  str compound = ch.build_rtcp(1000, true, "Call ended");
  // One UDP datagram in a pcap file (Ethernet, IPv4, UDP).
  char path[] = "/tmp/lid_media_rtcpXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  str file = hex("d4c3b2a1020004000000000000000000ffff000001000000");
  // The lengths nest: the UDP length includes its own 8-byte header, and the IP length adds 20
  // more. Both have to match the compound exactly, or the dissector would see a cut or padded
  // packet.
  int udp_length = 8 + compound.length();
  int ip_length = 20 + udp_length;
  str frame = hex("0200000000010200000000020800");
  frame += hex("4500");
  // Network fields go high byte first, and the cast keeps just the low eight bits of each part.
  // The pcap record lengths below are little-endian instead, to match the file header.
  frame.append(char(ip_length >> 8));
  frame.append(char(ip_length));
  frame += hex("000040004011") + hex("0000") + hex("7f0000017f000001");
  // Source and destination port are both 5001, the port that the tshark command maps to RTCP.
  frame += hex("13891389");
  frame.append(char(udp_length >> 8));
  frame.append(char(udp_length));
  // A UDP checksum of zero means "not computed" over IPv4, so none has to be worked out here.
  frame += hex("0000") + compound;
  str record = hex("0000000000000000");
  auto le32 = [](str& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.append(char(v >> (8 * i)));
  };
  // Captured length and original length are equal, which marks the frame as not truncated.
  le32(record, static_cast<uint32_t>(frame.length()));
  le32(record, static_cast<uint32_t>(frame.length()));
  file += record + frame;
  ASSERT_EQ(write(fd, file.data(), file.length()), file.length());
  close(fd);
  str cmd = str::format("tshark -n -r %S -d udp.port==5001,rtcp -V -o rtcp.heuristic_rtcp:FALSE 2>&1", path);
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_TRUE(pipe);
  str text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, static_cast<int>(n));
  // The output is read to its end before this wait, so tshark cannot block on a full pipe, and the
  // capture file is removed after tshark has finished with it.
  pclose(pipe);
  unlink(path);
  EXPECT_TRUE(text.contains("Sender Report")) << text.c_str();
  EXPECT_TRUE(text.contains("Goodbye")) << text.c_str();
  EXPECT_TRUE(text.contains("VoIP Metrics")) << text.c_str();
  EXPECT_TRUE(text.contains("Statistics Summary")) << text.c_str();
  EXPECT_FALSE(text.contains("Malformed")) << text.c_str();
  EXPECT_FALSE(text.contains("[Expert Info (Error")) << text.c_str();
}

TEST(Channel, RtcpTimerAndSilentChecksOnTheManualClock) {
  // The manual clock is global to the process, so the test has to switch it off again at its end
  // or later tests would run on frozen time.
  clock_set_manual(true);
  clock_set_ms(1000000);
  media_channel ch;
  media_config cfg;
  str error;
  ASSERT_TRUE(ch.start(cfg, error));
  int reports = 0;
  for (int step = 0; step < 30 * 50; ++step) {  // 30 s in 20 ms steps
    clock_advance_ms(20);
    if (ch.rtcp_due(clock_now_ms())) ++reports;
  }
  EXPECT_EQ(reports, 5);  // at 5, 10, 15, 20 and 25 s (30 s is the step after)
  // Four silent checks pass; the fifth raises the time-out, once.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(ch.silent_check());
  EXPECT_TRUE(ch.silent_check());
  // The time-out is reported on a single check and not on every one after it, so a caller can act
  // on true without remembering that it already did.
  EXPECT_FALSE(ch.silent_check());
  // A packet clears the count.
  rtp_header h;
  pcm_buffer out;
  int event;
  EXPECT_EQ(ch.receive_rtp(rtp_encode(h, str(char(0xff), 160)), kCodecPcmu, clock_now_ms(), out, event),
            rx_result::played);
  EXPECT_EQ(ch.silent_checks(), 0);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(ch.silent_check());
  // The packet also re-arms the time-out: it takes five silent checks again, and the fifth reports
  // once more.
  EXPECT_TRUE(ch.silent_check());
  clock_set_manual(false);
}

TEST(Channel, RefusesBadStreams) {
  struct {
    int codec;
    int samples;
    bool srtp;
  } cases[] = {{kCodecG723, 240, false}, {kCodecPcmu, 160, true}, {kCodecGsm, 80, false}, {55, 160, false}};
  // One reason for refusal per row: a codec the channel does not stream, SRTP switched on without
  // a key, half a GSM frame (80 of 160 samples) and an unknown codec number. Each has to leave an
  // error text and a channel that is not running.
  for (const auto& c : cases) {
    media_channel ch;
    media_config cfg;
    cfg.codec = c.codec;
    cfg.packet_samples = c.samples;
    cfg.srtp_tx = c.srtp;
    str error;
    EXPECT_FALSE(ch.start(cfg, error)) << c.codec;
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(ch.running());
  }
}

// Two channels stream to each other over real sockets on 127.0.0.1: voice
// with SRTP, a DTMF key as telephone events, then RTCP both ways.
TEST(Channel, StreamOverUdpWithSrtpEventsAndRtcp) {
  int port_a = 0, port_b = 0;
  int fd_a = loopback_udp_socket(port_a), fd_b = loopback_udp_socket(port_b);
  ASSERT_GE(fd_a, 0);
  ASSERT_GE(fd_b, 0);
  // One key per direction, so a mix-up of tx_key and rx_key would fail authentication instead of
  // passing unnoticed.
  srtp_params k1, k2;
  str error;
  ASSERT_TRUE(srtp_params_from_headers("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d", "10", "", k1, error));
  ASSERT_TRUE(srtp_params_from_headers("1d1c1b1a191817161514131211100f0e0d0c0b0a09080706050403020100", "4", "", k2, error));
  // The sockets are shared by all codecs. This works because each datagram sent is received before
  // the next is sent, so nothing is left queued for the following round.
  for (int codec : {kCodecPcmu, kCodecPcma, kCodecGsm, kCodecG722}) {
    media_config a, b;
    a.codec = b.codec = codec;
    a.payload_type = b.payload_type = codec;
    a.dtmf_type = b.dtmf_type = 2;
    a.ssrc = 0xaaaa0001;
    b.ssrc = 0xbbbb0002;
    a.srtp_tx = b.srtp_rx = true;
    a.tx_key = b.rx_key = k1;
    b.srtp_tx = a.srtp_rx = true;
    b.tx_key = a.rx_key = k2;
    a.xr = rtcp_xr_parse_config("voip-metrics");
    media_channel ca, cb;
    ASSERT_TRUE(ca.start(a, error)) << error.c_str();
    ASSERT_TRUE(cb.start(b, error)) << error.c_str();
    pcm_buffer source;
    for (int i = 0; i < 160 * 25; ++i) source.push_back(static_cast<int16_t>(6000 * std::sin(2 * M_PI * 500 * i / 8000.0)));
    pcm_buffer heard;
    int events = 0, last_event = -1;
    for (int frame = 0; frame < 25; ++frame) {
      // The key goes down before frame 20 and up before frame 22, but an event lasts at least five
      // packets. Frames 20 to 24 are therefore all event packets, and the loop ends before an end
      // packet is sent.
      if (frame == 20) ca.dtmf_key(true, '5');
      if (frame == 22) ca.dtmf_key(false, '5');
      str packet;
      if (!ca.next_rtp(source.data() + 160 * frame, 160, packet)) continue;
      ASSERT_TRUE(media_udp_send(fd_a, "127.0.0.1", port_b, packet));
      ASSERT_TRUE(wait_readable(fd_b));
      str got, from;
      ASSERT_TRUE(media_udp_receive(fd_b, got, from));
      EXPECT_EQ(from, str::format("127.0.0.1:%d", port_a));
      rtp_header h;
      // The header stays in clear under SRTP; the payload type picks the codec.
      ASSERT_TRUE(rtp_decode(got.left(12), h));
      // Reset for each packet, so a value of 0 or more means that this very packet reported a key.
      // The repeats of one press must leave it at -1, which is why one event is expected from five
      // packets.
      int event = -1;
      rx_result r = cb.receive_rtp(got, h.payload_type == 101 ? kCodecTelephoneEvent : codec, 20 * frame, heard, event);
      EXPECT_TRUE(r == rx_result::played || r == rx_result::event) << frame;
      if (event >= 0) {
        ++events;
        last_event = event;
      }
    }
    EXPECT_EQ(events, 1) << codec;
    EXPECT_EQ(last_event, 5);
    EXPECT_EQ(cb.packets_received(), 25u);
    EXPECT_EQ(cb.packets_lost(), 0);
    // Only the 20 voice frames before the key have to give samples.
    ASSERT_GE(heard.size(), 160u * 20) << codec;
    // The decoded tone follows the source (codec delay allowed).
    EXPECT_GT(best_correlation(source, heard, 800, 2400, 200), 0.8) << codec;

    // RTCP: b reports what it received; a learns the loss and the peer's SSRC.
    str report = cb.build_rtcp(1000);
    ASSERT_TRUE(media_udp_send(fd_b, "127.0.0.1", port_a, report));
    ASSERT_TRUE(wait_readable(fd_a));
    str got, from;
    ASSERT_TRUE(media_udp_receive(fd_a, got, from));
    ASSERT_TRUE(ca.receive_rtcp(got, 1000));
    EXPECT_EQ(ca.remote_lost(), 0);
    EXPECT_EQ(ca.last_remote_report().ssrc, 0xbbbb0002u);
    // A tampered report is refused under SRTCP.
    str bad = cb.build_rtcp(1100);
    // Byte 10 lies behind the 8 bytes that SRTCP leaves in clear, so this flips one encrypted bit.
    // The report is newly built and not a resend, so a replay check cannot be what refuses it. The
    // BYE that follows must still be accepted.
    bad.set_at(10, char(bad[10] ^ 1));
    EXPECT_FALSE(ca.receive_rtcp(bad, 1100));
    str bye = cb.build_rtcp(1200, true, "Call ended");
    ASSERT_TRUE(ca.receive_rtcp(bye, 1200));
    EXPECT_TRUE(ca.remote_bye());
    EXPECT_EQ(ca.last_remote_report().bye_reason, str("Call ended"));
  }
  close(fd_a);
  close(fd_b);
}

TEST(Channel, SrtpFailuresAreDroppedAndCounted) {
  srtp_params k;
  str error;
  ASSERT_TRUE(srtp_params_from_headers("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d", "10", "", k, error));
  media_config cfg;
  cfg.srtp_rx = true;
  cfg.rx_key = k;
  media_channel ch;
  ASSERT_TRUE(ch.start(cfg, error));
  rtp_header h;
  pcm_buffer out;
  int event;
  // Ten zero bytes stand where the authentication tag belongs, so the length is plausible and only
  // the check of the tag can fail. The single byte below is too short to be checked at all. Both
  // are dropped alike, and just the counters tell the two causes apart.
  str plain = rtp_encode(h, str(char(0xff), 160)) + str(char(0), 10);  // a tag that does not verify
  EXPECT_EQ(ch.receive_rtp(plain, kCodecPcmu, 0, out, event), rx_result::dropped);
  EXPECT_EQ(ch.receive_rtp(str("\x80"), kCodecPcmu, 0, out, event), rx_result::dropped);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(ch.srtp_rx_counters().auth_failed, 1u);
  EXPECT_EQ(ch.srtp_rx_counters().malformed, 1u);
  // Refused packets stay out of the receive statistics, or they would distort the loss figures
  // reported to the peer.
  EXPECT_EQ(ch.packets_received(), 0u);
}

}  // namespace

namespace {

// RTP over a real TCP connection on 127.0.0.1: framed packets written in
// odd-sized pieces come out whole and in order.
TEST(RtpPacket, FramingOverTcp) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t n = sizeof a;
  // The port was left at 0, so the system chose one at bind; it has to be read back before the
  // client can connect.
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
  ASSERT_EQ(listen(listener, 1), 0);
  int client = socket(AF_INET, SOCK_STREAM, 0);
  // The system completes the connection from the listen queue, so connect returns before accept is
  // called and one thread can play both sides.
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  int server = accept(listener, nullptr, nullptr);
  ASSERT_GE(server, 0);
  media_channel ch;
  media_config cfg;
  str error;
  ASSERT_TRUE(ch.start(cfg, error));
  str wire;
  list<str> sent;
  int16_t samples[160] = {};
  for (int i = 0; i < 10; ++i) {
    str p;
    ASSERT_TRUE(ch.next_rtp(samples, 160, p));
    sent.push_back(p);
    wire += rfc4571_frame(p);
  }
  // With pieces of 37 bytes the packets and their length prefixes fall across write boundaries.
  // Nothing is read until all is written, so the stream has to stay small enough for the socket
  // buffers; otherwise write would block with no reader.
  for (int at = 0; at < wire.length(); at += 37) {
    str piece = wire.substr(at, 37);
    ASSERT_EQ(write(client, piece.data(), piece.length()), piece.length());
  }
  // Closing first lets the read loop end with 0 after the last byte. With the client open, the
  // final read would wait forever.
  close(client);
  str buffer;
  list<str> got;
  char buf[512];
  ssize_t r;
  while ((r = read(server, buf, sizeof buf)) > 0) {
    buffer.append(buf, static_cast<int>(r));
    str packet;
    while (rfc4571_next(buffer, packet)) got.push_back(packet);
  }
  close(server);
  close(listener);
  ASSERT_EQ(got.size(), sent.size());
  auto g = got.begin();
  for (const str& s : sent) {
    EXPECT_TRUE(g->equals(s, true));
    ++g;
  }
  EXPECT_TRUE(buffer.empty());
}

}  // namespace

namespace {

// A kept copy of a channel (a parked stream) goes on where the original
// stopped: its next packet and its BYE pass the peer's SRTP checks, and
// music-on-hold payload goes out as it is.
TEST(Channel, KeptCopyContinuesTheStream) {
  srtp_params k;
  str error;
  ASSERT_TRUE(srtp_params_from_headers("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d", "10", "", k, error));
  media_config a, b;
  a.srtp_tx = b.srtp_rx = true;
  a.tx_key = b.rx_key = k;
  a.ssrc = 7;
  media_channel tx, rx;
  ASSERT_TRUE(tx.start(a, error));
  ASSERT_TRUE(rx.start(b, error));
  int16_t samples[160] = {};
  pcm_buffer out;
  int event;
  for (int i = 0; i < 3; ++i) {
    str p;
    ASSERT_TRUE(tx.next_rtp(samples, 160, p));
    ASSERT_EQ(rx.receive_rtp(p, kCodecPcmu, i * 20, out, event), rx_result::played);
  }
  // Only the copy sends from here on. If both went on from the same sequence number, the peer
  // would see two packets with one number under the same key and refuse the second as a replay.
  media_channel kept = tx;
  str moh(char(0x7f), 160);
  str p;
  // The payload is already mu-law, one byte per sample, so 160 bytes have to come out as 160
  // samples.
  ASSERT_TRUE(kept.next_rtp_raw(moh, p));
  pcm_buffer heard;
  ASSERT_EQ(rx.receive_rtp(p, kCodecPcmu, 60, heard, event), rx_result::played);
  EXPECT_EQ(heard.size(), 160u);
  EXPECT_EQ(rx.packets_lost(), 0);
  // Three packets sent by the original plus one by the copy: the counters were carried over, which
  // the sender figures in the final report rely on.
  EXPECT_EQ(kept.packets_sent(), 4u);
  ASSERT_TRUE(rx.receive_rtcp(kept.build_rtcp(100, true, "Call ended"), 100));
  EXPECT_TRUE(rx.remote_bye());
}

}  // namespace

namespace {

// One RTP packet as the far end reads it.
struct wire_packet {
  int payload_type;
  bool marker;
  uint32_t timestamp;
  // The end bit and the duration are read from telephone events alone; for voice they stay false
  // and 0.
  bool end;
  int duration;
};

wire_packet read_packet(const str& packet) {
  rtp_header h;
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used in
  // a function that returns one.
  EXPECT_TRUE(rtp_decode(packet, h));
  wire_packet w{h.payload_type, h.marker, h.timestamp, false, 0};
  const str payload = packet.substr(h.header_length, h.payload_length);
  if (h.payload_type == 101 && payload.length() >= 4) {
    w.end = (static_cast<unsigned char>(payload[1]) & 0x80) != 0;
    // The casts matter once a byte is above 0x7f. A duration of 960 is 0x03c0, and with a signed
    // char the 0xc0 would turn the result negative.
    w.duration = (static_cast<unsigned char>(payload[2]) << 8) | static_cast<unsigned char>(payload[3]);
  }
  return w;
}

}  // namespace

// RFC 4733 2.5.1: however short the press, the event sounds 100 ms in
// packets without the end bit, then three end packets repeat its final
// duration; a held key sounds as long as it is held. A key pressed while
// an event ends starts a new event at a later timestamp.
TEST(Channel, TelephoneEventsLastTheMinimumAndEndThreeTimes) {
  struct {
    const char* what;
    int release_after;  // packets sent before the release
    int starts;         // non-end packets expected
    int final_duration;
  } cases[] = {
      {"a tap", 0, 5, 800},
      {"a press of two packets", 2, 5, 800},
      {"a key held for 10 packets", 10, 10, 1600},
  };
  for (const auto& c : cases) {
    media_config config;
    config.dtmf_type = 2;
    media_channel ch;
    str error;
    ASSERT_TRUE(ch.start(config, error)) << error.c_str();
    const int16_t silence[160] = {};
    str packet;
    ASSERT_TRUE(ch.next_rtp(silence, 160, packet));
    // The voice packet sent first gives the timestamp that the event has to follow directly.
    const uint32_t voice_ts = read_packet(packet).timestamp;
    ch.dtmf_key(true, '7');
    // Released before any packet is built, so the channel has to remember a press that is already
    // over.
    if (c.release_after == 0) ch.dtmf_key(false, '7');
    list<wire_packet> sent;
    // The longest case needs 10 event packets, 3 end packets and one voice packet. The bound of 40
    // just stops the loop if the event never ends.
    for (int i = 0; i < 40; ++i) {
      ASSERT_TRUE(ch.next_rtp(silence, 160, packet));
      sent.push_back(read_packet(packet));
      if (i + 1 == c.release_after) ch.dtmf_key(false, '7');
      if (sent.back().payload_type != 101) break;
    }
    int starts = 0, ends = 0, n = 0;
    uint32_t event_ts = 0;
    for (const wire_packet& w : sent) {
      // End packets take up time on the stream as well, although they do not add to the duration:
      // after a tap, voice resumes 8 * 160 = 1280 units past the start of the event.
      if (w.payload_type != 101) {
        // Voice again, after the time the event took.
        EXPECT_EQ(w.timestamp, event_ts + static_cast<uint32_t>(160 * (starts + ends))) << c.what;
        EXPECT_TRUE(w.marker) << c.what;
        continue;
      }
      if (n == 0) event_ts = w.timestamp;
      // All packets of one event carry the timestamp of its start, so the marker on the first is
      // what shows the receiver a new event.
      EXPECT_EQ(w.marker, n == 0) << c.what << " packet " << n;
      EXPECT_EQ(w.timestamp, event_ts) << c.what;
      if (w.end) {
        ++ends;
        EXPECT_EQ(w.duration, c.final_duration) << c.what << " packet " << n;
      } else {
        EXPECT_EQ(ends, 0) << c.what << ": a packet without the end bit after the end";
        ++starts;
        // The duration counts from the start of the event and not per packet: 160, 320, up to 800
        // for a tap. A receiver that loses some packets still learns the full length from a later
        // one.
        EXPECT_EQ(w.duration, 160 * starts) << c.what;
      }
      ++n;
    }
    EXPECT_EQ(event_ts, voice_ts + 160) << c.what;
    EXPECT_EQ(starts, c.starts) << c.what;
    EXPECT_EQ(ends, 3) << c.what;
  }

  // The next key during the end packets: a new event, one packet later.
  media_config config;
  config.dtmf_type = 2;
  media_channel ch;
  str error;
  ASSERT_TRUE(ch.start(config, error));
  const int16_t silence[160] = {};
  str packet;
  ch.dtmf_key(true, '1');
  ch.dtmf_key(false, '1');
  // Five packets for the minimum duration and the first end packet, so two repeats are still due
  // when the next key is pressed.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(ch.next_rtp(silence, 160, packet));
  const wire_packet first = read_packet(packet);
  ASSERT_TRUE(first.end);
  ch.dtmf_key(true, '2');
  ASSERT_TRUE(ch.next_rtp(silence, 160, packet));
  const wire_packet second = read_packet(packet);
  EXPECT_TRUE(second.marker);
  EXPECT_FALSE(second.end);
  // Six packets of 160 units have gone by since the first event began. The new timestamp has to
  // differ from the old one, or the receiver would take the second key for more of the first.
  EXPECT_EQ(second.timestamp, first.timestamp + 6 * 160);
}
