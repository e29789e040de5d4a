// Media streams through lid: RTP both ways on real loopback sockets, RTCP
// reports, statistics, timeouts, SRTP and refused descriptions.

#include <netinet/tcp.h>

#include "lid/timer_queue.h"
#include "media_fixture.h"

namespace {

// Gives the value of one header of an LPCP message, so the checks below can compare it as text.
std::string header_of(const std::string& m, const std::string& name) { return fake_phoneapp::header(m, name); }

}  // namespace

// Takes one call through its whole life on a single record: description, voice both ways, reports,
// statistics, stop and close. The later steps build on the figures of the earlier ones, so the 25
// packets sent here come back in Rx_Statistics and in RTCP_STATS.
TEST_F(MediaTest, PcmuStreamSendsReceivesReportsAndEndsWithBye) {
  pcm_samples tone = sine(1000, 8000);
  start_dsp(tone);
  connect();
  request("RTCP ON", {"Value: on"});
  int lid_rtp = rtp_setup();
  std::vector<std::string> with_xr = stream_headers();
  // Goes in before the last header, so that the one stream_headers() ends with stays last.
  with_xr.insert(with_xr.end() - 1, "RTCP-XR: voip-metrics");
  request("TUNNEL UDP STREAM", with_xr, pcmu_body());
  run_ms(200);
  EXPECT_EQ(fake.count("LPCP/1.1"), 0);  // a good description is not answered

  // Packets go out every 20 ms: payload type 0, 160 bytes, our SSRC, one
  // sequence number and 160 timestamp units apart, carrying the microphone.
  std::vector<str> sent = drain(rtp_fd_);
  // 200 ms at 20 ms a packet makes 10; one more or less is allowed for where the first frame
  // falls.
  ASSERT_GE(sent.size(), 9u);
  ASSERT_LE(sent.size(), 11u);
  rtp_header first, h;
  ASSERT_TRUE(rtp_decode(sent[0], first));
  pcm_samples decoded;
  for (size_t i = 0; i < sent.size(); ++i) {
    ASSERT_TRUE(rtp_decode(sent[i], h));
    EXPECT_EQ(h.payload_type, 0);
    EXPECT_EQ(h.payload_length, 160);
    EXPECT_EQ(h.ssrc, 0x11223344u);
    // The cast keeps the difference modulo 65536, so the check holds when the random start of a
    // sequence wraps: from 65534 to 1 is 3, not -65533.
    EXPECT_EQ(static_cast<uint16_t>(h.sequence - first.sequence), i);
    EXPECT_EQ(h.timestamp - first.timestamp, 160 * i);
    // The voice begins at byte 12, after the fixed RTP header; this offset is right only while the
    // packets carry no contributing sources and no extension.
    for (int k = 0; k < h.payload_length; ++k) decoded.push_back(ulaw_to_linear(static_cast<uint8_t>(sent[i][12 + k])));
  }
  // The marker bit on the first packet tells the receiver that a stretch of speech begins.
  EXPECT_TRUE(first.marker);
  EXPECT_GT(best_correlation(tone, decoded, 0, decoded.size(), 4), 0.99);

  // What the far end sends is played into speaker.wav.
  pcm_samples far = sine(440, 25 * 160, 6000);
  // The sequence numbers begin at 100, yet the statistics further down must show no loss: counting
  // starts from the first packet seen, not from zero.
  for (int i = 0; i < 25; ++i) {
    send_to_lid(lid_rtp, pcmu_packet(far.substr(static_cast<size_t>(i) * 160, 160), static_cast<uint16_t>(100 + i),
                                     static_cast<uint32_t>(i * 160)));
    run_ms(20);
  }
  pcm_samples heard = speaker();
  // The sizes are unsigned, so a recording shorter than the tone would make the subtraction below
  // wrap to a huge number of offsets to try.
  ASSERT_GE(heard.size(), far.size());
  // The start of the far end's voice in the recording isn't fixed, so each offset where the tone
  // still fits is tried: a recording 800 samples longer than the tone has 801 of them.
  EXPECT_GT(best_correlation(far, heard, 0, far.size(), heard.size() - far.size() + 1), 0.95);

  // The RTCP report after 5 s: a sender report of our SSRC with a block
  // about the far end's source, and a CNAME.
  drain(rtcp_fd_);
  run_ms(5000);
  std::vector<str> reports = drain(rtcp_fd_);
  // Emptying the socket first and then running one report interval leaves exactly one report to
  // look at.
  ASSERT_EQ(reports.size(), 1u);
  rtcp_parsed r;
  ASSERT_TRUE(rtcp_parse(reports[0], r));
  EXPECT_TRUE(r.has_sr);
  EXPECT_EQ(r.ssrc, 0x11223344u);
  ASSERT_EQ(r.blocks.count(), 1);
  // This is the SSRC that pcmu_packet() puts in the packets sent above.
  EXPECT_EQ(r.blocks.front().ssrc, 0x55667788u);
  EXPECT_EQ(r.blocks.front().cumulative_lost, 0);
  EXPECT_FALSE(r.cname.empty());
  EXPECT_TRUE(r.has_voip_metrics);  // the RTCP-XR block asked for
  EXPECT_EQ(fake.count("WARNING_INDICATOR"), 3);

  // The far end's own report reaches the figures: its loss of our packets
  // and its sent count.
  rtcp_sender_info info;
  info.packets = 25;
  rtcp_report_block about_us;
  // A report block names the source it judges. With lid's own SSRC here, the 7 lost packets are
  // lid's and must show up as Remote_Rx_Pkts_Lost=7, while the 25 in the sender info becomes
  // Remote_Tx_Pkts=25.
  about_us.ssrc = 0x11223344;
  about_us.cumulative_lost = 7;
  list<rtcp_report_block> blocks;
  blocks.push_back(about_us);
  str far_report = rtcp_build_sr(0x55667788, info, blocks);
  // The sender report and the CNAME travel as one compound RTCP packet, so they are joined before
  // the single send.
  far_report.append(rtcp_build_sdes_cname(0x55667788, "far"));
  // RTCP has the port one above the RTP port that rtp_setup() returned.
  send_to_lid(lid_rtp + 1, far_report, rtcp_fd_);
  run_ms(20);

  // GET_CALL_STATS carries the figures and the report.
  fake.clear();
  request("TUNNEL UDP GET_CALL_STATS", {"Name: RP1", "Stream: 0", "CSeq: 30", "Call_ID: abc@host"});
  ASSERT_TRUE(wait_message("LPCP/1.1 200"));
  std::string stats = fake.starting_with("LPCP/1.1 200")[0];
  EXPECT_EQ(header_of(stats, "CSeq"), "30");
  EXPECT_EQ(header_of(stats, "Rx_Statistics"), "Total_Rx_Pkts=25,Rx_Pkts=25,Rx_Pkts_Lost=0,Remote_Rx_Pkts_Lost=7");
  EXPECT_NE(header_of(stats, "Tx_Statistics").find(",Remote_Tx_Pkts=25"), std::string::npos);
  EXPECT_EQ(header_of(stats, "local_ssrc"), "11223344");
  EXPECT_EQ(header_of(stats, "remote_ssrc"), "55667788");
  std::string body = fake_phoneapp::body(stats);
  EXPECT_NE(body.find("PD=PCMU"), std::string::npos);
  EXPECT_NE(body.find("CallID: abc@host"), std::string::npos);

  // Stopping the stream reports the totals and stops the packets.
  fake.clear();
  request("TUNNEL UDP STREAM", {"Name: RP1", "RTCP-Name: RC1", "Stream: 0", "Read: false", "Write: false"});
  ASSERT_TRUE(wait_message("RTCP_STATS"));
  // A search that may match only at position 0 is a test for the prefix; the figures after it are
  // left open.
  EXPECT_EQ(header_of(fake.starting_with("RTCP_STATS")[0], "Rx_Statistics").rfind("Total_Rx_Pkts=25,", 0), 0u);
  // Throws away what was sent before the stop, which would otherwise be taken for packets sent
  // after it.
  drain(rtp_fd_);
  run_ms(200);
  EXPECT_TRUE(drain(rtp_fd_).empty());

  // STREAM CLOSE of the kept record ends it with an RTCP BYE.
  drain(rtcp_fd_);
  // The stopped stream is still kept under its SSRC, and the close finds it by that number in
  // hexadecimal instead of by its name.
  request("TUNNEL STREAM CLOSE", {"SSRC: 11223344", "CSeq: 31", "Hold: 0"});
  run_ms(20);
  std::vector<str> bye = drain(rtcp_fd_);
  ASSERT_EQ(bye.size(), 1u);
  ASSERT_TRUE(rtcp_parse(bye[0], r));
  EXPECT_TRUE(r.bye);
  EXPECT_EQ(r.bye_reason, "Call ended");
  EXPECT_EQ(kept_streams().count(), 0);
  EXPECT_EQ(fake.count("LPCP/1.1"), 0);
}

// The far end's one packet comes at about 20 s, after four silent checks. The checks at about 25,
// 30, 35 and 40 s are then four of a new count, and the one at 45 s is the fifth, which reports
// the timeout.
TEST_F(MediaTest, RtpTimeoutAfterFiveSilentChecksOnceOnly) {
  start_dsp();
  connect();
  request("RTCP ON", {"Value: on"});
  int lid_rtp = rtp_setup();
  request("TUNNEL UDP STREAM", stream_headers(), pcmu_body());
  run_ms(20);
  // Four silent checks, then a packet: the count starts again.
  run_ms(4 * 5000);
  EXPECT_EQ(fake.count("RTP_TIMEOUT"), 0);
  send_to_lid(lid_rtp, pcmu_packet(pcm_samples(160, 0), 1, 0));
  run_ms(4 * 5000);
  EXPECT_EQ(fake.count("RTP_TIMEOUT"), 0);
  run_ms(5000);
  ASSERT_EQ(fake.count("RTP_TIMEOUT"), 1);
  EXPECT_EQ(header_of(fake.starting_with("RTP_TIMEOUT")[0], "Name"), "RP1");
  // The silence goes on for three more checks, which must not repeat the message.
  run_ms(3 * 5000);
  EXPECT_EQ(fake.count("RTP_TIMEOUT"), 1);
  // RTCP went out on every check.
  EXPECT_EQ(drain(rtcp_fd_).size(), 12u);
}

// The once-a-second packet counts go out while a record names a stream;
// without one no timer is left to wake lid.
TEST_F(MediaTest, PeriodicStatsOnlyWhileAStreamIsNamed) {
  start_dsp();
  connect();
  run_ms(3000);
  EXPECT_TRUE(lid::timeout::empty());
  rtp_setup();
  request("TUNNEL UDP STREAM", stream_headers(), pcmu_body());
  run_ms(3000);
  std::vector<std::string> stats = fake.starting_with("PERIODIC_RTP_STATS");
  ASSERT_EQ(stats.size(), 3u);
  EXPECT_EQ(header_of(stats.back(), "Name"), "RP1");
  // Three seconds at 50 packets a second make about 150, so more than 100 shows that the count is
  // a running total and not that of the last second.
  EXPECT_GT(std::stoi(header_of(stats.back(), "Total_Tx_Pkts")), 100);
  // The call ends: its sockets close.
  request("TUNNEL UDP CLOSE", {"Name: RP1"});
  request("TUNNEL UDP CLOSE", {"Name: RC1"});
  run_ms(20);
  // Cleared only after the closes have been handled, so the count below covers nothing but the
  // time after the call.
  fake.clear();
  run_ms(3000);
  EXPECT_EQ(fake.count("PERIODIC_RTP_STATS"), 0);
  EXPECT_TRUE(lid::timeout::empty());
}

// The far end is played by two SRTP contexts of the test, so lid's packets are opened, and its
// input sealed, by keys that cross over.
TEST_F(MediaTest, SrtpBothWaysWithTamperedPacketsDropped) {
  start_dsp(sine(700, 8000));
  connect();
  request("RTCP ON", {"Value: on"});
  int lid_rtp = rtp_setup();
  // 30-byte keys: 16 of key, 14 of salt.
  std::string tx_key = "E1F97A0D3E018BE0D64FA32C06DE41390EC675AD498AFEEBB6960B3AABE6";
  std::string rx_key = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789AB";
  std::vector<std::string> h = stream_headers();
  for (std::string& line : h) {
    if (line == "Tx-SRTP: false") line = "Tx-SRTP: true";
    if (line == "Rx-SRTP: false") line = "Rx-SRTP: true";
  }
  h.insert(h.end() - 1, {"Tx-Key: " + tx_key, "Rx-Key: " + rx_key, "Auth-Tag: 10", "MKI-Rx: 0 0", "MKI-tx: 0 0"});
  request("TUNNEL UDP STREAM", h, pcmu_body());
  run_ms(100);
  EXPECT_EQ(fake.count("LPCP/1.1"), 0);

  // The far end's contexts: it receives with lid's Tx-Key, sends with its Rx-Key.
  auto params = [](const std::string& hex) {
    srtp_params p;
    str bytes = str(hex.c_str()).from_hex();
    p.master_key = bytes.left(16);
    // The remainder after the 16 key bytes is the salt; 60 hexadecimal digits give 30 bytes, which
    // leaves 14.
    p.master_salt = bytes.substr(16);
    return p;
  };
  srtp_context far_rx, far_tx;
  far_rx.init(params(tx_key));
  far_tx.init(params(rx_key));
  std::vector<str> sent = drain(rtp_fd_);
  ASSERT_GE(sent.size(), 4u);
  // Each packet is copied, because unprotecting changes it in place: it goes in with its tag and
  // is decoded without it.
  for (str p : sent) {
    // 182 bytes: the RTP header, 160 bytes of voice and the 10-byte tag that Auth-Tag asks for.
    EXPECT_EQ(p.length(), 12 + 160 + 10);
    ASSERT_EQ(far_rx.unprotect_rtp(p), srtp_status::ok);
    rtp_header rh;
    ASSERT_TRUE(rtp_decode(p, rh));
    EXPECT_EQ(rh.ssrc, 0x11223344u);
    EXPECT_EQ(rh.payload_type, 0);
  }

  // Protected packets play; a packet with a broken tag is dropped and counted.
  pcm_samples far = sine(300, 20 * 160, 6000);
  for (int i = 0; i < 20; ++i) {
    str p = pcmu_packet(far.substr(static_cast<size_t>(i) * 160, 160), static_cast<uint16_t>(i), static_cast<uint32_t>(i * 160));
    ASSERT_TRUE(far_tx.protect_rtp(p));
    // The damaged copy has one bit of its tag flipped and goes out before the intact packet of the
    // same sequence number. It must not mark that number as seen, or replay protection would
    // refuse the good packet and only 19 would be counted.
    if (i == 10) {
      str bad = p;
      bad.set_at(bad.length() - 1, static_cast<char>(bad[bad.length() - 1] ^ 1));
      send_to_lid(lid_rtp, bad);
    }
    send_to_lid(lid_rtp, p);
    run_ms(20);
  }
  EXPECT_EQ(media_record(0).media.srtp_rx_counters().auth_failed, 1u);
  EXPECT_EQ(media_record(0).media.packets_received(), 20u);
  pcm_samples heard = speaker();
  // The subtraction is made only when the recording is longer than the tone; otherwise a single
  // offset is tried, as the unsigned difference would wrap.
  EXPECT_GT(best_correlation(far, heard, 0, far.size(), heard.size() > far.size() ? heard.size() - far.size() + 1 : 1), 0.95);

  // The RTCP report is SRTCP: it only parses once unprotected.
  drain(rtcp_fd_);
  run_ms(5000);
  std::vector<str> reports = drain(rtcp_fd_);
  ASSERT_EQ(reports.size(), 1u);
  str report = reports[0];
  // The context that opened the RTP packets opens the report too, since lid seals both with its
  // Tx-Key.
  ASSERT_EQ(far_rx.unprotect_rtcp(report), srtp_status::ok);
  rtcp_parsed r;
  EXPECT_TRUE(rtcp_parse(report, r));
  EXPECT_EQ(r.ssrc, 0x11223344u);
}

// Each case spoils one thing in a description that would otherwise run: either a header is
// replaced or the codec list in the body is changed. All of them must get the same answer and send
// no packet.
TEST_F(MediaTest, DescriptionsThatCannotRunAreRefusedAndNotStarted) {
  start_dsp();
  connect();
  rtp_setup();
  struct refusal {
    const char* what;
    std::string replace;  // "Name: value" put in place of the header of that name
    std::string body;
  } cases[] = {
      {"short key", "Tx-SRTP: true", pcmu_body()},
      {"G.723 has no host codec", "", std::string("\x04\x04\x0e\x01", 4)},
      {"no codec at all", "", ""},
      {"bad frame length", "Frame-Length: 100", pcmu_body()},
      {"bad remote port", "Remote: 127.0.0.1:70000", pcmu_body()},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts with no stream running, so one case can't hide or cause the result of the
    // next.
    media_engine_stop();
    std::vector<std::string> h = stream_headers();
    if (!c.replace.empty()) {
      // The name is the part before the first colon: "Frame-Length: 100" gives "Frame-Length". The
      // colon is put back for the match, so a header whose name is merely longer isn't replaced.
      std::string name = c.replace.substr(0, c.replace.find(':'));
      for (std::string& line : h)
        if (line.rfind(name + ":", 0) == 0) line = c.replace;
      // Turning SRTP on isn't an error in itself; the key of 4 bytes in place of 30 is what must
      // be refused.
      if (c.replace == "Tx-SRTP: true") h.insert(h.end() - 1, {"Tx-Key: 00112233", "Auth-Tag: 10"});
    }
    fake.clear();
    request("TUNNEL UDP STREAM", h, c.body);
    ASSERT_TRUE(wait_message("LPCP/1.1"));
    // The whole reply is compared, so CSeq must repeat the number of the request and nothing may
    // follow the blank line.
    EXPECT_EQ(fake.starting_with("LPCP/1.1")[0], "LPCP/1.1 500 Bad Request\r\nCSeq: 2\r\n\r\n");
    EXPECT_FALSE(media_record(0).media.running());
    drain(rtp_fd_);
    // Five packet times, in which a stream started by mistake would have sent something.
    run_ms(100);
    EXPECT_TRUE(drain(rtp_fd_).empty());
  }
}

// The test connects to lid as the far end would. The accepted connection gets a name of its own
// from lid, and the stream is then described by that name instead of the listener's.
TEST_F(MediaTest, TcpMediaIsFramedBothWays) {
  pcm_samples tone = sine(1000, 8000);
  start_dsp(tone);
  connect();
  request("RTCP ON", {"Value: on"});
  request("TUNNEL TCP RTP_SETUP", {"Name: RPT", "Port: 30000 40000", "CSeq: 1"});
  ASSERT_TRUE(wait_message("LPCP/1.1 200"));
  int port = std::stoi(header_of(fake.starting_with("LPCP/1.1 200")[0], "Local-Port"));
  int c = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  ASSERT_EQ(::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  int one = 1;
  // Without this the kernel could hold back a small write and join it to the next, and the split
  // packets further down would arrive whole.
  setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ASSERT_TRUE(wait_message("TUNNEL TCP ACCEPT"));
  std::string name = header_of(fake.starting_with("TUNNEL TCP ACCEPT")[0], "Name");
  std::vector<std::string> h = stream_headers();
  for (std::string& line : h) {
    if (line == "Name: RP1") line = "Name: " + name;
    if (line == "RTCP-Name: RC1") line = "RTCP-Name: " + name;  // RTP and RTCP on one connection
  }
  fake.clear();
  request("TUNNEL TCP STREAM", h, pcmu_body());
  run_ms(100);
  EXPECT_EQ(fake.count("LPCP/1.1"), 0);

  // Each packet comes with its 16-bit length in front.
  fcntl(c, F_SETFL, O_NONBLOCK);
  std::string in;
  char buf[4096];
  for (ssize_t n; (n = recv(c, buf, sizeof buf, 0)) > 0;) in.append(buf, static_cast<size_t>(n));
  int packets = 0;
  size_t at = 0;
  while (at + 2 <= in.size()) {
    // The length is in network order, high byte first: 0x00 0xAC is 172, a 12-byte header and 160
    // bytes of voice.
    size_t len = (static_cast<uint8_t>(in[at]) << 8) | static_cast<uint8_t>(in[at + 1]);
    ASSERT_LE(at + 2 + len, in.size());
    rtp_header rh;
    ASSERT_TRUE(rtp_decode(str(in.data() + at + 2, static_cast<int>(len)), rh));
    EXPECT_EQ(rh.ssrc, 0x11223344u);
    EXPECT_EQ(rh.payload_length, 160);
    at += 2 + len;
    ++packets;
  }
  EXPECT_GE(packets, 4);

  // Packets sent back in pieces are joined and played; bytes that are not
  // framed media go to phoneapp.
  pcm_samples far = sine(440, 10 * 160, 6000);
  for (int i = 0; i < 10; ++i) {
    std::string framed(rfc4571_frame(pcmu_packet(far.substr(static_cast<size_t>(i) * 160, 160), static_cast<uint16_t>(i),
                                                 static_cast<uint32_t>(i * 160))).view());
    // The first piece holds the two length bytes and only three bytes of the RTP header. The pump
    // after it lets lid read that much alone, so it has to keep the fragment until the rest comes.
    ASSERT_EQ(send(c, framed.data(), 5, 0), 5);
    pump(5);
    ASSERT_EQ(send(c, framed.data() + 5, framed.size() - 5, 0), static_cast<ssize_t>(framed.size() - 5));
    pump(20);
    run_ms(20);
  }
  EXPECT_EQ(media_record(0).received, 10u);
  pcm_samples heard = speaker();
  EXPECT_GT(best_correlation(far, heard, 0, far.size(), heard.size() - far.size() + 1), 0.95);
  // Taken as a length, the first two letters would be 0x4745 or 18245; the text must reach
  // phoneapp unchanged instead of waiting for that many bytes.
  ASSERT_EQ(send(c, "GET / HTTP/1.0\r\n", 16, 0), 16);
  ASSERT_TRUE(wait_message("TUNNEL TCP PDU"));
  EXPECT_EQ(fake_phoneapp::body(fake.starting_with("TUNNEL TCP PDU")[0]), "GET / HTTP/1.0\r\n");
  close(c);
}

// No STREAM request is made here: the arriving packets start the playing, and their absence ends
// it.
TEST_F(MediaTest, PagingStreamPlaysWithoutDescriptionAndStopsAfterASecond) {
  start_dsp();
  connect();
  request("TUNNEL UDP MULTICAST_SETUP", {"MC_Local_Port: 0", "MC_IP: ", "Name: mc_name1", "CSeq: 3"});
  ASSERT_TRUE(wait_message("LPCP/1.1 200"));
  int port = std::stoi(header_of(fake.starting_with("LPCP/1.1 200")[0], "Multicast-Port"));
  fake.clear();
  pcm_samples page = sine(600, 20 * 160, 6000);
  for (int i = 0; i < 20; ++i) {
    send_to_lid(port, pcmu_packet(page.substr(static_cast<size_t>(i) * 160, 160), static_cast<uint16_t>(i),
                                  static_cast<uint32_t>(i * 160)));
    pump(5);
    run_ms(20);
  }
  // Twenty packets give one start message, so only the first of them begins the page.
  EXPECT_EQ(fake.count("MCPA START"), 1);
  EXPECT_EQ(media_dsp().audio_device(), kAudioPaging);
  EXPECT_TRUE(media_record(0).media.running());
  pcm_samples heard = speaker();
  EXPECT_GT(best_correlation(page, heard, 0, page.size(), heard.size() > page.size() ? heard.size() - page.size() + 1 : 1),
            0.95);
  // A little over a second without a packet, so that the stop is due whatever the exact moment of
  // the last one.
  run_ms(1100);
  EXPECT_EQ(fake.count("MCPA STOP"), 1);
  EXPECT_FALSE(media_record(0).media.running());
}

// The packets go out in swapped pairs, 1 0 3 2 and so on, and the recording must still match the
// tone in its proper order.
TEST_F(MediaTest, JitterBufferPutsReorderedPacketsBackInOrder) {
  jitter_buffer_on = 1;
  start_dsp();
  connect();
  int lid_rtp = rtp_setup();
  request("TUNNEL UDP STREAM", stream_headers(), pcmu_body());
  run_ms(20);
  pcm_samples far = sine(440, 20 * 160, 6000);
  auto packet = [&](int i) {
    return pcmu_packet(far.substr(static_cast<size_t>(i) * 160, 160), static_cast<uint16_t>(i), static_cast<uint32_t>(i * 160));
  };
  for (int i = 0; i < 20; i += 2) {
    send_to_lid(lid_rtp, packet(i + 1));
    send_to_lid(lid_rtp, packet(i));
    for (int k = 0; k < 4; ++k) lid_loop_pass(dhcp, 1);  // both arrive before the next frame
    // Each pair carries 40 ms of voice, so sending and playing keep the same pace and the buffer
    // neither runs dry nor overflows.
    run_ms(40);
  }
  // Time for what the buffer still holds to be played before the recording is read.
  run_ms(40);
  pcm_samples heard = speaker();
  EXPECT_GT(best_correlation(far, heard, 0, far.size(), heard.size() > far.size() ? heard.size() - far.size() + 1 : 1), 0.95);
  EXPECT_EQ(media_record(0).jitter.dropped(), 0u);
  jitter_buffer_on = 0;
}

// First a key is pressed and released in a call with telephone events, then the same stream is
// described again without them and a second key is tried.
TEST_F(MediaTest, DialKeysInACallGoOutAsTelephoneEvents) {
  start_dsp(sine(1000, 8000));
  connect();
  rtp_setup();
  EXPECT_FALSE(media_dtmf_key(true, '5'));  // no call: the caller plays the local tone
  std::vector<std::string> h = stream_headers();
  for (std::string& line : h) {
    if (line == "Dtmf-Type: 0") line = "Dtmf-Type: 2";
    if (line == "Dtmf-Outband-Codec: 0") line = "Dtmf-Outband-Codec: 101";
  }
  request("TUNNEL UDP STREAM", h, pcmu_body() + std::string("\x65\x65\x0e\x01", 4));
  run_ms(40);
  drain(rtp_fd_);
  EXPECT_TRUE(media_dtmf_key(true, '5'));
  run_ms(100);
  EXPECT_TRUE(media_dtmf_key(false, '5'));
  run_ms(100);
  int events = 0, ends = 0, voice_after = 0;
  // Declared outside the loop because the header of the last packet read is needed afterwards.
  rtp_header rh;
  for (const str& p : drain(rtp_fd_)) {
    ASSERT_TRUE(rtp_decode(p, rh));
    if (rh.payload_type == 101) {
      ASSERT_EQ(rh.payload_length, 4);
      // The first payload byte is the event number, which for a digit is the digit itself and not
      // its character code.
      EXPECT_EQ(p[12], 5);
      ++events;
      // The top bit of the second byte marks the end of the event.
      if (static_cast<uint8_t>(p[13]) & 0x80) ++ends;
      // No voice may have come between two events: once the key's packets begin, they run unbroken
      // to the last one.
      EXPECT_EQ(voice_after, 0);
    } else {
      EXPECT_EQ(rh.payload_type, 0);
      if (events > 0) ++voice_after;
    }
  }
  EXPECT_GE(events, 7);
  // The end is sent three times, so that losing one packet doesn't leave the tone sounding at the
  // far end.
  EXPECT_EQ(ends, 3);
  EXPECT_GE(voice_after, 1);

  // The same stream described without DTMF (a code is typed): a key sends
  // no event, and the stream runs on where it was, not started anew.
  uint16_t last_sequence = rh.sequence;
  std::vector<std::string> quiet = h;
  for (std::string& line : quiet)
    if (line == "Dtmf-Type: 2") line = "Dtmf-Type: 0";
  request("TUNNEL UDP STREAM", quiet, pcmu_body() + std::string("\x65\x65\x0e\x01", 4));
  media_dtmf_key(true, '7');
  run_ms(100);
  media_dtmf_key(false, '7');
  run_ms(100);
  bool first = true;
  for (const str& p : drain(rtp_fd_)) {
    ASSERT_TRUE(rtp_decode(p, rh));
    EXPECT_EQ(rh.payload_type, 0);
    if (first) {
      // Only the first packet is compared with the last one before the change. A stream started
      // anew would take another sequence number, and the cast lets 65535 be followed by 0.
      EXPECT_EQ(static_cast<uint16_t>(rh.sequence - last_sequence), 1);
    }
    first = false;
  }
  // Fails when no packet came at all, in which case the loop above would have checked nothing.
  EXPECT_FALSE(first);
}

// The description names one socket as the peer while the packets come from another, so the two can
// be told apart by which of them receives lid's voice.
TEST_F(MediaTest, SymmetricRtpAnswersWhereThePacketsComeFrom) {
  start_dsp();
  connect();
  int lid_rtp = rtp_setup();
  int other_port = 0;
  int other = loopback_udp_socket(other_port);
  fcntl(other, F_SETFL, O_NONBLOCK);
  std::vector<std::string> h = stream_headers();
  h.insert(h.end() - 1, "SymRTP: on");
  for (std::string& line : h)
    if (line.rfind("Remote: ", 0) == 0) line = "Remote: 127.0.0.1:" + std::to_string(other_port);
  request("TUNNEL UDP STREAM", h, pcmu_body());
  run_ms(60);
  EXPECT_FALSE(drain(other).empty());  // the configured peer, until a packet comes
  send_to_lid(lid_rtp, pcmu_packet(pcm_samples(160, 0), 1, 0));  // from the peer's RTP socket
  run_ms(20);
  // Both sockets are emptied after the switch, so packets sent to the configured peer before it
  // don't count against lid.
  drain(other);
  drain(rtp_fd_);
  run_ms(100);
  EXPECT_TRUE(drain(other).empty());
  // 100 ms holds five packets, and four are enough to allow for the edges.
  EXPECT_GE(drain(rtp_fd_).size(), 4u);
  close(other);
}
