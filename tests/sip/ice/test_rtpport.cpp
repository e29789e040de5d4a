// Media ports against a recording media interface (a fake lid): the
// requests they make, and the counted handle.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/encode.h"
#include "core/log.h"
#include "device/media_interface.h"
#include "sip/ice/rtpport.h"
#include "sip/sdp/sdp.h"
#include "tests/sip/ice/test_port_owner.h"

namespace {

// Copies the text into a std::string, which gtest can compare and print. The copy matters because
// the argument is often a temporary whose view would not outlive the expression.
std::string S(const str& s) { return std::string(s.view()); }

// Writes each request as one line of its arguments.
class RecordingMedia : public MediaInterface {
 public:
  // The lines are kept in the order of the requests, so tests can check sequence as well as
  // content. SetupStream also stores the whole description, for fields that its line leaves out.
  std::vector<std::string> calls;
  std::vector<stream_description> streams;

  void add(const str& line) { calls.push_back(S(line)); }

  int Init(const str&) override { return 1; }
  // The requests with empty bodies leave no trace, so a count of calls covers only the kinds that
  // are recorded below.
  void Shutdown(int) override {}
  void AllowRtpOnMute(bool) override {}
  void ReloadMohFile() override {}
  void StoreRinger(const str&) override {}
  void DeleteFile(const str&) override {}
  void SetSpeakerVolume(int, const str&) override {}
  void SetDefaultDestination(int) override {}
  void SetSpeakerDestination(int, int) override {}
  void SetSpeakerMixer(int) override {}
  void SetLogLevel(int) override {}
  void SetMicSource(int) override {}
  void SetMicGain(int, int, const str&) override {}
  void PlayLocalDtmf(int, int, bool) override {}
  void PlayOnSpeakerMixer(const str&) override {}
  void DtmfKey(bool, char) override {}
  void GenerateKeys(const str&) override {}
  void SpeakerSynth(const str&) override {}
  void RingOrEarlyMedia(const str&, const str&, const str&) override {}
  void SendTcpPdu(const str& name, const str& data) override {
    add(str::format("TCP_PDU %s %s", name, hex_encode(data)));
  }
  void SendUdpPdu(const str& name, const str& remote, const str& data) override {
    add(str::format("UDP_PDU %s %s %s", name, remote, hex_encode(data)));
  }
  void RtpSetup(const str& protocol, const str&, uint16_t rtp_port, uint16_t rtcp_port, const str& rtp_name,
                const str&, const str& rtcp_name) override {
    // The ports are widened to unsigned to match %u.
    add(str::format("RTP_SETUP %s %u %u %s %s", protocol, static_cast<unsigned>(rtp_port),
                    static_cast<unsigned>(rtcp_port), rtp_name, rtcp_name));
  }
  void MulticastSetup(const str&, const str&, const str&, const str&) override {}
  void TcpSetup(const str&, const str& name, const str& remote, const str&) override {
    add(str::format("TCP_SETUP %s %s", name, remote));
  }
  void CloseTunnel(const str& protocol, const str& name) override {
    add(str::format("CLOSE %s %s", protocol, name));
  }
  void SetSymmetricRtp(const str& name, bool on) override {
    add(str::format("SYMRTP %s %s", name, on ? "on" : "off"));
  }
  void GetCallStats(const str& protocol, const str&, const str& name, int stream, const str& index,
                    const str&) override {
    add(str::format("GET_CALL_STATS %s %s %d %s", protocol, name, stream, index));
  }
  bool SetupStream(const stream_description& d) override {
    streams.push_back(d);
    add(str::format("STREAM %s %s read=%s write=%s remote=%s rtcp=%s/%s type=%d frame=%d srtp=%s", d.protocol,
                    d.rtp_name, d.read ? "1" : "0", d.write ? "1" : "0", d.remote, d.rtcp_name, d.rtcp_remote,
                    d.payload_type, d.frame_length, d.srtp ? "1" : "0"));
    return true;
  }
  void HoldStream(const str& protocol, int stream, const str& rtp_name, const str&, int hold) override {
    add(str::format("HOLD %s %d %s %d", protocol, stream, rtp_name, hold));
  }
  void CloseStream(const str& ssrc, const int* hold) override {
    // A null hold is written as -1 to tell it from a hold value of 0.
    add(str::format("STREAM_CLOSE %s %d", hex_encode(ssrc), hold != nullptr ? *hold : -1));
  }
};

class RtpPortTest : public ::testing::Test {
 protected:
  // The setting outlasts the fixture object, so TearDown has to turn the output on again for the
  // tests that follow.
  void SetUp() override { log_set_stderr(false); }
  void TearDown() override { log_set_stderr(true); }

  // A UDP port with PCMU and telephone-event whose ports lid reported.
  void open(rtp_port& port) {
    sdp_media remote;
    remote.formats = "0 101";
    remote.attributes.push_back("rtpmap:101 telephone-event/8000");
    payload_format_map formats;
    negotiate_codecs(formats, remote, "pcmu,telephone-event");
    port.set_payload_formats(formats);
    port.set_port("RP7", "RC7", 16384, 16482, 7, list<str>(), false);
    port.set_local_rtp_port(16390);
    port.set_local_rtcp_port(16391);
  }

  RecordingMedia media;
  // The ports send through the test's media.
  test_port_owner owner{&media};
};

TEST_F(RtpPortTest, AllocationAndStreamRequests) {
  rtp_port port(&owner, "call-1");
  open(port);
  // Reporting the local ports sends nothing, so the request from set_port is the only one.
  ASSERT_EQ(media.calls.size(), 1u);
  EXPECT_EQ(media.calls[0], "RTP_SETUP UDP 16384 16482 RP7 RC7");
  // Starts as true to show that the call resets it. The result and this flag together tell three
  // outcomes apart: complete, failed, and still waiting when both are false.
  bool failed = true;
  EXPECT_TRUE(port.allocation_complete(failed));
  EXPECT_FALSE(failed);
  EXPECT_EQ(owner.allocated_leg, 7);
  EXPECT_EQ(port.get_rtp_port(), 16390);
  EXPECT_EQ(port.get_rtcp_port(), 16391);

  port.set_destination("10.0.0.5:5000");
  port.set_rtcp_destination("10.0.0.5:5001");
  // The first flag is receiving, the second sending. The destinations set before it cause no
  // request of their own; they travel with the stream.
  port.set_audible(true, true);
  ASSERT_EQ(media.calls.size(), 2u);
  // frame counts samples: 160 is 20 ms at 8000 Hz. The packet time of 30 ms set below gives 8000 *
  // 0.030 = 240.
  EXPECT_EQ(media.calls[1], "STREAM UDP RP7 read=1 write=1 remote=10.0.0.5:5000 rtcp=RC7/10.0.0.5:5001 type=0 "
                            "frame=160 srtp=0");
  const stream_description& d = media.streams.back();
  EXPECT_TRUE(d.dtmf_outband);
  EXPECT_FALSE(d.dtmf_inband);
  EXPECT_EQ(d.ssrc.length(), 4);
  // The explicit length is needed because the literal begins with a zero byte.
  EXPECT_EQ(S(stream_body(d.formats)), std::string("\x00\x00\x0e\x01\x65\x65\x0e\x01", 8));
  EXPECT_TRUE(port->audibility_changed);

  // Nothing changed: nothing sent. A new packet time is sent again.
  port.set_audible(true, true);
  EXPECT_EQ(media.calls.size(), 2u);
  port.set_ptime(30);
  port.update_stream();
  ASSERT_EQ(media.calls.size(), 3u);
  EXPECT_EQ(media.streams.back().frame_length, 240);

  // Receive only; an empty destination stops sending.
  port.set_destination("");
  port.set_audible(true, true);
  // Sending was asked for again, but without a destination the write side is off all the same.
  EXPECT_FALSE(media.streams.back().write);

  // Switching off asks for the statistics first, then stops the stream.
  media.calls.clear();
  port.set_audible(false, false);
  ASSERT_EQ(media.calls.size(), 2u);
  EXPECT_EQ(media.calls[0], "GET_CALL_STATS UDP RP7 -1 ");
  // rfind with position 0 tests for a prefix, as the rest of the line does not matter here.
  EXPECT_EQ(media.calls[1].rfind("STREAM UDP RP7 read=0 write=0", 0), 0u);
}

TEST_F(RtpPortTest, LastReleaseClosesThePort) {
  str ssrc;
  {
    rtp_port port(&owner);
    open(port);
    port.set_audible(true, false);
    // Kept aside because the port is gone by the time the closing request is compared.
    ssrc = port->ssrc;
    media.calls.clear();
    {
      rtp_port copy = port;
      rtp_port other(&owner);
      other = port;
      EXPECT_TRUE(other.same_port(port));
      // The handles port, copy and other share one port, which gives three. The port that other
      // held before the assignment is released there; it was never opened, so it sends nothing.
      EXPECT_EQ(port->refs, 3);
    }
    EXPECT_TRUE(media.calls.empty());  // copies gone, the port stays
    EXPECT_EQ(port->refs, 1);
  }
  // The last handle to go stops the stream, closes it, and then closes the RTP and RTCP ports, in
  // that order. The 0 is a hold value that was passed, not the -1 written for none.
  ASSERT_EQ(media.calls.size(), 4u);
  EXPECT_EQ(media.calls[0].rfind("STREAM UDP RP7 read=0 write=0", 0), 0u);
  EXPECT_EQ(media.calls[1], "STREAM_CLOSE " + S(hex_encode(ssrc)) + " 0");
  EXPECT_EQ(media.calls[2], "CLOSE UDP RP7");
  EXPECT_EQ(media.calls[3], "CLOSE UDP RC7");
}

TEST_F(RtpPortTest, ClosedPortAndUnopenedPortSendNoStream) {
  rtp_port port(&owner);
  // Audibility may be set at any time, but no stream is requested until the port has been opened.
  port.set_audible(true, true);  // not open yet: kept for later
  EXPECT_TRUE(media.calls.empty());
  port.close();
  EXPECT_TRUE(media.calls.empty());

  open(port);
  port.close();
  // Drops the requests of the first close, so that only those of the second one would show.
  media.calls.clear();
  port.close();  // twice is harmless
  EXPECT_TRUE(media.calls.empty());
}

TEST_F(RtpPortTest, BadRangeAndBadLocalPortFail) {
  rtp_port port(&owner);
  // The range runs backwards, and the port fails at once without asking the media side for
  // anything.
  port.set_port("RP1", "RC1", 20000, 10000, 3, list<str>(), false);
  bool failed = false;
  EXPECT_FALSE(port.allocation_complete(failed));
  EXPECT_TRUE(failed);
  EXPECT_TRUE(media.calls.empty());

  rtp_port second(&owner);
  second.set_port("RP2", "", 10000, 10100, 4, list<str>(), false);
  // A local port of 0 stands for an allocation that did not succeed.
  second.set_local_rtp_port(0);
  EXPECT_FALSE(second.allocation_complete(failed));
  EXPECT_TRUE(failed);
  // A failure is not reported to the owner as an allocation, so the leg keeps its initial 0.
  EXPECT_EQ(owner.allocated_leg, 0);
}

TEST_F(RtpPortTest, StunResultsDelayCompletion) {
  rtp_port port(&owner);
  list<str> servers;
  servers.push_back("stun1.example");
  servers.push_back("stun2.example");
  port.set_port("RP1", "RC1", 10000, 10100, 5, servers, true);
  // The first server is taken out of the list for the binding request, and the remaining one stays
  // in ice_servers.
  EXPECT_EQ(S(port->stun_server), "stun1.example");
  EXPECT_EQ(port->ice_servers.count(), 1);
  EXPECT_FALSE(port->stun_done);
  port.set_local_rtp_port(10002);
  port->stun_done = false;  // the binding results are still to come
  bool failed = false;
  // Not complete and not failed means that the port is still waiting, so a caller has to look at
  // both values.
  EXPECT_FALSE(port.allocation_complete(failed));
  EXPECT_FALSE(failed);
  port->stun_done = true;
  EXPECT_TRUE(port.allocation_complete(failed));
  // Completion does not promise a public address: the text stays empty until a mapped address is
  // known.
  EXPECT_EQ(S(port.get_public_address()), "");
  port->mapped_rtp = host_port(ip_from_text("198.51.100.7"), 41000);
  EXPECT_EQ(S(port.get_public_address()), "198.51.100.7:41000");
}

TEST_F(RtpPortTest, SrtpKeysMustBeMasterKeyAndSalt) {
  rtp_port port(&owner);
  open(port);
  // 30 bytes is a 16-byte master key followed by a 14-byte salt.
  const str key(static_cast<char>(7), 30);
  port.set_srtp_keys(true, key, key, 4, 1, 1, -1, -1);
  port.set_audible(true, true);
  // This reference points into the vector and is valid only until the next stream is recorded, so
  // the loop below asks for back() again.
  const stream_description& on = media.streams.back();
  EXPECT_TRUE(on.srtp);
  EXPECT_TRUE(on.ssrtp);
  EXPECT_EQ(on.auth_tag, 4);
  EXPECT_EQ(on.mki_rx_length, 1);
  // The length of -1 passed for the sending side becomes 0, which means no MKI.
  EXPECT_EQ(on.mki_tx_length, 0);
  EXPECT_EQ(on.rx_key.length(), 30);

  struct key_case {
    str rx;
    str tx;
    int tag;
  };
  // One byte too few, one too many, one key absent, a negative tag, and nothing at all. A fault in
  // either direction switches SRTP off for both, and the keys are left out of the description.
  const key_case off_cases[] = {
      {key.left(29), key, 10}, {key, key + "x", 10}, {str(), key, 10}, {key, key, -1}, {str(), str(), -1}};
  for (const key_case& c : off_cases) {
    port.set_srtp_keys(false, c.rx, c.tx, c.tag, -1, -1, -1, -1);
    port.update_stream();
    EXPECT_FALSE(media.streams.back().srtp);
    EXPECT_TRUE(media.streams.back().rx_key.empty());
  }
}

TEST_F(RtpPortTest, SymmetricRtpAndDtmf) {
  rtp_port port(&owner);
  port.set_symmetric_rtp(true);  // not open: nothing to tell
  EXPECT_TRUE(media.calls.empty());
  open(port);
  port.set_symmetric_rtp(false);
  EXPECT_EQ(media.calls.back(), "SYMRTP RP7 off");

  port.set_dtmf_off();
  port.set_audible(true, true);
  EXPECT_FALSE(media.streams.back().dtmf_outband);
  EXPECT_FALSE(media.streams.back().dtmf_inband);
  port.set_dtmf_on();
  // Payload type 0 means that the peer takes no telephone events, so the digits go into the audio
  // instead.
  port.set_dtmf_payload_type(0);
  port.update_stream();
  EXPECT_TRUE(media.streams.back().dtmf_inband);  // no event payload: in band
}

TEST_F(RtpPortTest, TcpPacketsReassembled) {
  struct chunk_case {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> packets;
  };
  // Each packet is preceded by its length in two bytes, high byte first. The literals are split
  // because a hex escape would take a following a, b or c as another digit, and they carry a
  // length because of their zero bytes.
  const chunk_case cases[] = {
      {"two packets in one chunk", {std::string("\x00\x02" "ab" "\x00\x01" "c", 7)}, {"ab", "c"}},
      {"length split across chunks", {std::string("\x00", 1), std::string("\x03" "ab", 3), "c"}, {"abc"}},
      {"empty frame skipped", {std::string("\x00\x00\x00\x01" "z", 5)}, {"z"}},
      {"incomplete packet waits", {std::string("\x00\x05" "abc", 5)}, {}},
  };
  for (const chunk_case& c : cases) {
    SCOPED_TRACE(c.name);
    rtp_port port(&owner);
    std::vector<std::string> got;
    for (const std::string& chunk : c.chunks) {
      port.append_tcp_data(str(chunk.data(), static_cast<int>(chunk.size())), true);
      // An empty result means that no whole packet is there yet. That is why an empty frame has to
      // be skipped inside take_tcp_packet: returned as it is, it would end this loop before the
      // "z" behind it.
      for (str p = port.take_tcp_packet(true); !p.empty(); p = port.take_tcp_packet(true)) got.push_back(S(p));
    }
    EXPECT_EQ(got, c.packets);
    EXPECT_TRUE(port.take_tcp_packet(false).empty());  // the RTCP buffer is separate
  }

  rtp_port port(&owner);
  // The first two bytes read as length 65535, and 2 + 65535 = 65537, so each block is exactly one
  // frame of the largest size. Five of them without any being taken exceed the bound, and the
  // whole buffer is emptied, not just the newest block.
  str big(static_cast<char>(0xff), 65537);
  for (int i = 0; i < 4; ++i) port.append_tcp_data(big, true);
  port.append_tcp_data(big, true);  // past the bound: dropped
  EXPECT_TRUE(port->rtp_tcp_buffer.empty());
}

TEST_F(RtpPortTest, TcpPortAndFraming) {
  rtp_port port(&owner);
  // The role comes first because it decides what setup_tcp_port does: the active side connects to
  // the address given.
  port.set_setup_role(kSetupActive);
  list<str> addresses;
  addresses.push_back("10.0.0.5:9000");
  port.setup_tcp_port("RPT1", 0, 0, 2, addresses);
  EXPECT_EQ(media.calls.back(), "TCP_SETUP RPT1 10.0.0.5:9000");
  EXPECT_EQ(port.get_tcp_state(), kTcpConnecting);
  // The connection report brings the local port, which is the only source for it here since the
  // range was given as 0.
  port.on_rtp_tcp_connected(40000);
  EXPECT_EQ(port.get_tcp_state(), kTcpConnected);
  EXPECT_EQ(port.get_rtp_port(), 40000);

  port.send_rtp_pdu("hi", host_port());
  // After two leading bytes comes the length 0002 and then 6869, the text itself. The connection
  // fixes the receiver, so the address argument may stay empty.
  EXPECT_EQ(media.calls.back(), "TCP_PDU RPT1 020000026869");
  // A second accepted connection is refused while one is up.
  port.on_rtp_tcp_accept("RPT1-2", "10.0.0.6:1");
  // The newcomer is closed under its own name, and the connection already up is left alone.
  EXPECT_EQ(media.calls.back(), "CLOSE TCP RPT1-2");

  port.rename("RPT9");
  EXPECT_EQ(S(port->rtp_name), "RPT9");
  // Renaming a TCP port also resets its state, so it no longer counts as connected.
  EXPECT_EQ(port.get_tcp_state(), kTcpIdle);

  rtp_port udp(&owner);
  open(udp);
  udp.rename("other");
  EXPECT_EQ(S(udp->rtp_name), "RP7");  // only TCP ports are renamed
  udp.send_rtcp_pdu("x", host_port(ip_from_text("10.0.0.5"), 5001));
  // RTCP goes out under the second port name, and over UDP the destination is taken from the call,
  // not from the stream.
  EXPECT_EQ(media.calls.back(), "UDP_PDU RC7 10.0.0.5:5001 78");
}

TEST_F(RtpPortTest, HoldStreamByName) {
  media_hold_stream(&owner, "call-9", 1);
  media_hold_stream(&owner, "", 1);
  // Two calls leave one request: a hold without a stream name is not sent. The protocol and the
  // stream number -1 are filled in by the function.
  ASSERT_EQ(media.calls.size(), 1u);
  EXPECT_EQ(media.calls[0], "HOLD UDP -1 call-9 1");
}

}  // namespace
