// Tunnels relayed to real peers on 127.0.0.1, media port pairs, and the
// flow-control rule for tunnel reads.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <vector>

#include "lid_fixture.h"
#include "peer.h"

namespace {

// A port of the type that nothing uses right now.
int free_port(int type) {
  int s = socket(AF_INET, type, 0);
  sockaddr_in a = {};
  // sin_port stays 0 from the empty initialiser, so the kernel picks an unused loopback port at
  // bind, and getsockname reads back which one it was.
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  // Closing gives the port back, so that lid or the test itself can bind it next. Nothing reserves
  // the number from here on.
  close(s);
  return ntohs(a.sin_port);
}
int free_udp_port() { return free_port(SOCK_DGRAM); }
int free_tcp_port() { return free_port(SOCK_STREAM); }

// True when the port can no longer be bound (lid holds it).
bool udp_port_taken(int port) {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a = {};
  // sin_addr stays 0, the wildcard address, so the bind collides with a plain socket on this port
  // whichever local address that one is bound to.
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  bool taken = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0;
  // The probe must give up its own bind before it returns. Otherwise a port found free would count
  // as taken at the next call, and lid could not use it.
  close(s);
  return taken;
}

class TunnelTest : public LidTest {
 protected:
  // Replies begin with the protocol version, while the requests lid sends carry it at the end of
  // their first line, as in "TUNNEL TCP CLOSE LPCP/1.1". The prefix therefore picks out replies
  // alone. The newest one is returned, or an empty string when there is none, so tests wait for a
  // reply before they call this.
  std::string last_reply() {
    auto r = fake.starting_with("LPCP/1.1");
    return r.empty() ? "" : r.back();
  }
};

TEST_F(TunnelTest, UdpDatagramsRelayBothWaysAndIcmpIsReported) {
  python_peer peer({"udp-echo"});
  ASSERT_GT(peer.port(), 0);
  connect();
  // Port 0 leaves the choice to lid, and the reply names the port it bound in Local-Port. In this
  // reply Local-Port comes before CSeq; the TCP reply has them the other way round.
  fake.send_request("TUNNEL UDP SETUP", {"Name: DNS", "Port: 0", "Tos: 16", "CSeq: 4"});
  ASSERT_TRUE(wait_message("LPCP/1.1"));
  std::string reply = last_reply();
  EXPECT_EQ(reply.find("LPCP/1.1 200 Ok\r\nLocal-Port: "), 0u) << reply;
  EXPECT_NE(reply.find("\r\nCSeq: 4\r\n\r\n"), std::string::npos);
  int local = std::stoi(fake_phoneapp::header(reply, "Local-Port"));
  EXPECT_GE(local, 1025);
  EXPECT_LE(local, 65534);

  // The request says "dns" although the tunnel was set up as "DNS". Names are matched without
  // regard to case, and what lid sends back carries the spelling of the SETUP.
  fake.send_request("TUNNEL UDP PDU", {"Name: dns", "Remote: 127.0.0.1:" + std::to_string(peer.port())}, "query");
  ASSERT_TRUE(wait_message("TUNNEL UDP PDU"));
  std::string pdu = fake.starting_with("TUNNEL UDP PDU")[0];
  EXPECT_EQ(fake_phoneapp::header(pdu, "Name"), "DNS");
  EXPECT_EQ(fake_phoneapp::header(pdu, "Host"), "127.0.0.1:" + std::to_string(peer.port()));
  EXPECT_EQ(fake_phoneapp::header(pdu, "Time").size(), 16u);
  // The peer puts "echo:" before what it received, which proves that the datagram went out and
  // came back rather than being returned by lid itself.
  EXPECT_EQ(fake_phoneapp::body(pdu), "echo:query");

  // A datagram to a port nobody listens on comes back as an ICMP error
  // (sent again while the kernel's ICMP rate limit holds it back).
  int closed = free_udp_port();
  // The loop ends with the first ICMP report or after 20 tries. More than one report may have
  // arrived by then, so the check below asks for at least one, not exactly one.
  for (int i = 0; i < 20 && fake.count("TUNNEL UDP ICMP") == 0; ++i) {
    fake.send_request("TUNNEL UDP PDU", {"Name: DNS", "Remote: 127.0.0.1:" + std::to_string(closed)}, "lost");
    wait_message("TUNNEL UDP ICMP", 1, 300);
  }
  ASSERT_GE(fake.count("TUNNEL UDP ICMP"), 1);
  std::string icmp = fake.starting_with("TUNNEL UDP ICMP")[0];
  EXPECT_EQ(fake_phoneapp::header(icmp, "Name"), "DNS");
  EXPECT_EQ(fake_phoneapp::header(icmp, "Remote"), "127.0.0.1:" + std::to_string(closed));
  // The body is the ICMP type and code as decimal text: type 3 is destination unreachable, and its
  // code 3 is port unreachable.
  EXPECT_EQ(fake_phoneapp::body(icmp), "3 3");

  // Refusals.
  fake.clear();
  // Eight requests follow and five replies are expected, so three of them pass without an answer.
  // The replies are compared by position, which makes the order of these requests part of the
  // test.
  fake.send_request("TUNNEL UDP PDU", {"Name: DNS", "Remote: 127.0.0.1"}, "x");
  fake.send_request("TUNNEL UDP PDU", {"Name: NONE", "Remote: 127.0.0.1:9"}, "x");
  fake.send_request("TUNNEL UDP PDU", {"Name: DNS", "Remote: localhost:9"}, "x");
  fake.send_request("TUNNEL UDP CLOSE", {"Name: DNS"});
  fake.send_request("TUNNEL UDP CLOSE", {"Name: DNS"});
  fake.send_request("TUNNEL UDP NOPE");
  fake.send_request("TUNNEL SCTP SETUP");
  fake.send_request("TUNNEL ICMP OTHER");
  ASSERT_TRUE(wait_message("LPCP/1.1", 5));
  // The fifth reply may not be the last. This extra time lets a surplus reply arrive, so that the
  // exact count below would catch it.
  pump(30);
  auto replies = fake.starting_with("LPCP/1.1");
  ASSERT_EQ(replies.size(), 5u);
  EXPECT_EQ(fake_phoneapp::first_line(replies[0]), "LPCP/1.1 404 Not found");
  EXPECT_EQ(fake_phoneapp::first_line(replies[1]), "LPCP/1.1 404 Not found");
  EXPECT_EQ(fake_phoneapp::first_line(replies[2]), "LPCP/1.1 404 Not found");
  EXPECT_EQ(fake_phoneapp::first_line(replies[3]), "LPCP/1.1 503 Not implemented");
  EXPECT_EQ(fake_phoneapp::first_line(replies[4]), "LPCP/1.1 503 Not implemented");
  EXPECT_TRUE(udp_streams().empty());
}

TEST_F(TunnelTest, UdpSetupOnABusyPortIsAnError) {
  int port = free_udp_port();
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  // The test holds the port until the end of the case, because lid has to find it in use when it
  // handles the SETUP. A refused SETUP must also leave no stream behind in udp_streams().
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  connect();
  fake.send_request("TUNNEL UDP SETUP", {"Name: NTP", "Port: " + std::to_string(port), "CSeq: 2"});
  ASSERT_TRUE(wait_message("LPCP/1.1"));
  EXPECT_EQ(last_reply(), "LPCP/1.1 404 No free port found\r\nCSeq: 2\r\n\r\n");
  EXPECT_TRUE(udp_streams().empty());
  close(s);
}

TEST_F(TunnelTest, UdpStreamWithTtlGoesAway) {
  // With the clock set by hand the TTL runs out without real waiting. At 4900 ms the stream of
  // 5000 ms must still be there; 200 ms later, at 5100 ms, it must be gone. Each pump lets lid act
  // on the new time.
  clock_set_manual(true);
  connect();
  fake.send_request("TUNNEL UDP SETUP", {"Name: SNMP", "Port: 0", "TTL: 5000"});
  ASSERT_TRUE(wait_message("LPCP/1.1 200"));
  clock_advance_ms(4900);
  pump(20);
  EXPECT_EQ(udp_streams().count(), 1);
  clock_advance_ms(200);
  pump(20);
  EXPECT_TRUE(udp_streams().empty());
}

TEST_F(TunnelTest, TcpConnectionRelaysAndCloses) {
  python_peer peer({"tcp-echo"});
  connect();
  fake.send_request("TUNNEL TCP SETUP",
                    {"Name: TC1", "Remote: 127.0.0.1:" + std::to_string(peer.port()), "TCP_KEEPIDLE: 30",
                     "TCP_KEEPCNT: 3", "TCP_KEEPINTVL: 10", "CSeq: 6"});
  ASSERT_TRUE(wait_message("LPCP/1.1"));
  std::string reply = last_reply();
  // The whole start of the reply is compared, so the order of the headers counts: CSeq first, then
  // Local-Port.
  EXPECT_EQ(reply.find("LPCP/1.1 200 Ok\r\nCSeq: 6\r\nLocal-Port: "), 0u) << reply;
  EXPECT_GT(std::stoi(fake_phoneapp::header(reply, "Local-Port")), 0);

  // A TCP name in use is refused, even with another Remote, and the first connection goes on
  // working, as the echo below shows. UDP SETUP differs: there a repeated name replaces the
  // stream.
  fake.send_request("TUNNEL TCP SETUP", {"Name: TC1", "Remote: 127.0.0.1:1", "CSeq: 7"});
  fake.send_request("TUNNEL TCP PDU", {"Name: TC1"}, "REGISTER");
  // A PDU with an empty body draws no reply, nor does the one before it that is relayed. The three
  // replies counted below are thus the 200 for the first SETUP, the 500 for the second and the 404
  // for the unknown TC9.
  fake.send_request("TUNNEL TCP PDU", {"Name: TC1"});
  fake.send_request("TUNNEL TCP PDU", {"Name: TC9"}, "x");
  ASSERT_TRUE(wait_message("TUNNEL TCP PDU"));
  pump(30);
  std::string pdu = fake.starting_with("TUNNEL TCP PDU")[0];
  EXPECT_EQ(fake_phoneapp::header(pdu, "Name"), "TC1");
  EXPECT_EQ(fake_phoneapp::header(pdu, "ClientIP"), "127.0.0.1");
  EXPECT_EQ(fake_phoneapp::body(pdu), "echo:REGISTER");
  auto replies = fake.starting_with("LPCP/1.1");
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(fake_phoneapp::first_line(replies[1]), "LPCP/1.1 500 Already Setup");
  EXPECT_EQ(fake_phoneapp::first_line(replies[2]), "LPCP/1.1 404 Not Found");

  // FLOW with "FALSE" stops reading; CLOSE without pending output sends
  // nothing back.
  fake.clear();
  // The flag is read directly from the stream, since a FLOW request that succeeds gives no message
  // to wait for.
  fake.send_request("TUNNEL TCP FLOW", {"Name: TC1", "Active: FALSE"});
  pump(30);
  EXPECT_EQ(find_tcp_stream("TC1")->active, 0);
  fake.send_request("TUNNEL TCP CLOSE", {"Name: TC1"});
  // The first CLOSE removes the connection silently, and the second no longer finds the name. Its
  // 404 is thus also the sign that the first has been handled, as requests on the link are served
  // in order.
  fake.send_request("TUNNEL TCP CLOSE", {"Name: TC1"});
  ASSERT_TRUE(wait_message("LPCP/1.1"));
  pump(30);
  EXPECT_EQ(fake.count("TUNNEL TCP CLOSE"), 0);
  EXPECT_EQ(fake_phoneapp::first_line(last_reply()), "LPCP/1.1 404 Not found");
  EXPECT_TRUE(tcp_streams().empty());
}

TEST_F(TunnelTest, RefusedConnectIsReported) {
  // The port was just released and has no listener, so the kernel refuses the connection at once
  // and no time-out is involved.
  int port = free_tcp_port();
  connect();
  fake.send_request("TUNNEL TCP SETUP", {"Name: TLS1", "Remote: 127.0.0.1:" + std::to_string(port)});
  ASSERT_TRUE(wait_message("TUNNEL TCP CLOSE"));
  auto m = fake.messages();
  // Two messages report the failure, in a fixed order: CONN_REFUSED gives the reason and the
  // remote address, then CLOSE ends the tunnel. Waiting for the CLOSE above therefore guarantees
  // that both are there.
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(fake_phoneapp::first_line(m[1]), "TUNNEL TCP CONN_REFUSED LPCP/1.1");
  EXPECT_EQ(fake_phoneapp::header(m[1], "Remote"), "127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(fake_phoneapp::header(m[1], "Name"), "TLS1");
  EXPECT_EQ(fake_phoneapp::first_line(m[2]), "TUNNEL TCP CLOSE LPCP/1.1");
  EXPECT_TRUE(tcp_streams().empty());
}

TEST_F(TunnelTest, ListeningTunnelAcceptsAndNumbersConnections) {
  int port = free_tcp_port();
  // The counter is global and supplies the number in the names of accepted connections. Starting
  // it at 1 makes the first one "TR69 1" whatever ran before, and it must stand at 2 afterwards.
  accepted_connection_count = 1;
  connect();
  fake.send_request("TUNNEL TCP SETUP", {"Name: TR69", "Port: " + std::to_string(port), "CSeq: 2"});
  // A listening SETUP that succeeds is not answered. The only reply is the refusal of this second
  // one, which is why its CSeq, 3, is the one expected.
  fake.send_request("TUNNEL TCP SETUP", {"Name: TR69", "Port: " + std::to_string(port), "CSeq: 3"});
  ASSERT_TRUE(wait_message("LPCP/1.1"));
  EXPECT_EQ(last_reply(), "LPCP/1.1 500 Already Setup\r\nCSeq: 3\r\n\r\n");
  EXPECT_EQ(fake.count("LPCP/1.1"), 1);

  python_peer client({"tcp-send", std::to_string(port), "GET / HTTP/1.0"});
  ASSERT_TRUE(wait_message("TUNNEL TCP PDU"));
  std::string accept = fake.starting_with("TUNNEL TCP ACCEPT")[0];
  EXPECT_EQ(fake_phoneapp::header(accept, "Name"), "TR69 1");
  EXPECT_EQ(fake_phoneapp::header(accept, "Remote"), "127.0.0.1:" + std::to_string(client.port()));
  std::string pdu = fake.starting_with("TUNNEL TCP PDU")[0];
  EXPECT_EQ(fake_phoneapp::header(pdu, "Name"), "TR69 1");
  EXPECT_EQ(fake_phoneapp::body(pdu), "GET / HTTP/1.0");
  // Data for an accepted connection is addressed to its numbered name. "TR69" alone is the name of
  // the listener.
  fake.send_request("TUNNEL TCP PDU", {"Name: TR69 1"}, "HTTP/1.0 204 No Content");
  // lid moves data only while the test runs its loop, so the answer has to be relayed here before
  // the client is asked for the line it received.
  pump(100);
  EXPECT_EQ(client.line(), "HTTP/1.0 204 No Content");
  ASSERT_TRUE(wait_message("TUNNEL TCP CLOSE"));
  EXPECT_EQ(fake_phoneapp::header(fake.starting_with("TUNNEL TCP CLOSE")[0], "Name"), "TR69 1");
  EXPECT_EQ(accepted_connection_count, 2);
}

TEST_F(TunnelTest, RtpSetupOpensRealPortPairs) {
  connect();
  // Name holds two names, the RTP stream and then the RTCP stream, and Port holds the first and
  // last port of the range to search. The reply has both ports in one header, for example "20004
  // 20005".
  fake.send_request("TUNNEL UDP RTP_SETUP", {"Name: RP1 RC1", "Port: 20000 20100", "Tos: 184", "CSeq: 9"});
  ASSERT_TRUE(wait_message("LPCP/1.1"));
  std::string reply = last_reply();
  std::string ports = fake_phoneapp::header(reply, "Local-Port");
  // stoi stops at the space and so reads the first port; the second is read from the text after
  // the space.
  int rtp = std::stoi(ports);
  int rtcp = std::stoi(ports.substr(ports.find(' ') + 1));
  EXPECT_EQ(rtp % 2, 0);
  EXPECT_EQ(rtcp, rtp + 1);
  EXPECT_GE(rtp, 20000);
  // RTP takes an even port and RTCP the odd one above it. Within this range the highest possible
  // pair is 20098 and 20099, so the RTP port stays below 20100.
  EXPECT_LT(rtp, 20100);
  EXPECT_TRUE(udp_port_taken(rtp));
  EXPECT_TRUE(udp_port_taken(rtcp));
  // The kind tells the two halves apart: 1 for RTP and 2 for RTCP.
  EXPECT_EQ(find_udp_stream("RP1")->socket.state()->kind, 1);
  EXPECT_EQ(find_udp_stream("RC1")->socket.state()->kind, 2);

  // Over TCP without an RTCP name the second port is 0.
  fake.clear();
  fake.send_request("TUNNEL TCP RTP_SETUP", {"Name: RPT", "Port: 21000 21100", "CSeq: 10"});
  ASSERT_TRUE(wait_message("LPCP/1.1"));
  ports = fake_phoneapp::header(last_reply(), "Local-Port");
  EXPECT_EQ(std::stoi(ports) % 2, 0);
  EXPECT_EQ(ports.substr(ports.find(' ') + 1), "0");

  // A single even port whose neighbour is taken: no pair.
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  // Port 22000 itself is not taken by the test, but its partner 22001 is, and the range offers no
  // other even port. lid must refuse the whole request instead of handing out half a pair.
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(22001);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  fake.clear();
  fake.send_request("TUNNEL UDP RTP_SETUP", {"Name: RP2 RC2", "Port: 22000 22000", "CSeq: 11"});
  ASSERT_TRUE(wait_message("LPCP/1.1"));
  EXPECT_EQ(last_reply(), "LPCP/1.1 404 No free port found\r\nCSeq: 11\r\n\r\n");
  close(s);
}

// A pair that no media reached stays bound after its CLOSE and serves the
// next RTP_SETUP in its range; a pair that carried a stream, or a kept one
// that something reached, is closed for good.
TEST_F(TunnelTest, AnUnusedMediaPairServesTheNextSetup) {
  connect();
  rtcp_enabled = 1;
  // Clearing the messages first makes last_reply() the answer to this very request. The lambda
  // returns the RTP port; the RTCP port is that number plus one.
  auto setup = [&](const std::string& names, const std::string& range) {
    fake.clear();
    fake.send_request("TUNNEL UDP RTP_SETUP", {"Name: " + names, "Port: " + range, "Tos: 184", "CSeq: 1"});
    EXPECT_TRUE(wait_message("LPCP/1.1"));
    return std::stoi(fake_phoneapp::header(last_reply(), "Local-Port"));
  };
  // The two halves are closed by separate requests. The wait watches the stream table until both
  // names are gone, so the ports are examined only after lid has handled both.
  auto close_pair = [&](const std::string& rtp, const std::string& rtcp) {
    fake.send_request("TUNNEL UDP CLOSE", {"Name: " + rtp});
    fake.send_request("TUNNEL UDP CLOSE", {"Name: " + rtcp});
    EXPECT_TRUE(fake.wait_for([&] { return !find_udp_stream(rtp.c_str()).valid() && !find_udp_stream(rtcp.c_str()).valid(); }, 3000,
                              [this] { lid_loop_pass(dhcp, 2); }));
  };

  int first = setup("RP1 RC1", "24000 24100");
  close_pair("RP1", "RC1");
  EXPECT_TRUE(udp_port_taken(first));
  EXPECT_TRUE(udp_port_taken(first + 1));
  // The kept pair lies outside 24200 to 24300, so it must not be given to this request although it
  // is idle.
  int outside = setup("RP9 RC9", "24200 24300");
  EXPECT_GE(outside, 24200);
  // Getting the same port number back shows that the kept pair was used again, and not a new one
  // opened beside it.
  EXPECT_EQ(setup("RP2 RC2", "24000 24100"), first);
  // The sockets are old but the stream is new: neither reading nor writing may be left on, and
  // each half must still have its kind.
  udp_state* rtp = find_udp_stream("RP2")->socket.state();
  EXPECT_EQ(rtp->kind, 1);
  EXPECT_EQ(rtp->read, 0);
  EXPECT_EQ(rtp->write, 0);
  EXPECT_EQ(find_udp_stream("RC2")->socket.state()->kind, 2);
  EXPECT_EQ(find_udp_stream("RC2")->socket.local_port(), first + 1);
  // RP9 and RC9 have carried nothing, so this close leaves them bound. They wait for the stray
  // datagram at the end of the test.
  close_pair("RP9", "RC9");

  // Starting a stream is what makes this pair count as used. No wait is needed before the close,
  // because lid takes the requests in the order they were sent.
  fake.send_request("TUNNEL UDP STREAM",
                    {"Name: RP2", "RTCP-Name: RC2", "Stream: 0", "Read: true", "Write: true", "Ssrc: 0A0B0C0F",
                     "Remote: 127.0.0.1:40004"},
                    std::string("\0\0\x0e\x01", 4));
  close_pair("RP2", "RC2");
  EXPECT_FALSE(udp_port_taken(first));
  EXPECT_FALSE(udp_port_taken(first + 1));

  // The kept RP9/RC9 pair: a datagram to it closes it.
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<uint16_t>(outside));
  // One datagram from a stranger is enough to spoil a kept pair: a later call must not inherit it.
  // The loop runs until lid has read the datagram and released the port.
  ASSERT_EQ(sendto(s, "late", 4, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 4);
  close(s);
  EXPECT_TRUE(fake.wait_for([&] { return !udp_port_taken(outside); }, 3000, [this] { lid_loop_pass(dhcp, 2); }));
}

TEST_F(TunnelTest, StreamRequestsSetTheSocketsAndRefuseUnknownChannels) {
  connect();
  rtcp_enabled = 1;
  fake.send_request("TUNNEL UDP RTP_SETUP", {"Name: RP1 RC1", "Port: 23000 23100", "CSeq: 1"});
  ASSERT_TRUE(wait_message("LPCP/1.1"));
  fake.clear();
  // Stream 5 is not a channel lid has. The refusal must come before anything is changed, so the
  // RTP socket still has reading off afterwards.
  fake.send_request("TUNNEL UDP STREAM", {"Name: RP1", "RTCP-Name: RC1", "Stream: 5", "Read: true", "CSeq: 2"});
  ASSERT_TRUE(wait_message("LPCP/1.1"));
  EXPECT_EQ(last_reply(), "LPCP/1.1 500 Bad Request\r\nCSeq: 2\r\n\r\n");
  EXPECT_EQ(find_udp_stream("RP1")->socket.state()->read, 0);

  fake.clear();
  // "true" and "TRUE" both count as on. The body is built with an explicit length of 4, since it
  // begins with zero bytes and would otherwise end up empty.
  fake.send_request("TUNNEL UDP STREAM",
                    {"Name: RP1", "RTCP-Name: RC1", "Stream: 1", "Read: true", "Write: TRUE", "Ssrc: 0A0B0C0D",
                     "Remote: 127.0.0.1:40000", "SymRTP: on"},
                    std::string("\0\0\x0e\x01", 4));
  // A STREAM request that succeeds is not answered, so there is no message to wait for; lid is
  // given time instead, and no reply at all may have arrived.
  pump(50);
  EXPECT_EQ(fake.count("LPCP/1.1"), 0);
  udp_state* rtp = find_udp_stream("RP1")->socket.state();
  udp_state* rtcp = find_udp_stream("RC1")->socket.state();
  EXPECT_EQ(rtp->read, 1);
  EXPECT_EQ(rtp->write, 1);
  EXPECT_EQ(rtp->voice_channel, 1);
  EXPECT_EQ(rtp->symmetric, 1);
  EXPECT_STREQ(rtp->configured_peer.c_str(), "127.0.0.1:40000");
  // Remote names just the RTP address. The RTCP peer is derived as the next port up: 40000 gives
  // 40001.
  EXPECT_STREQ(rtcp->configured_peer.c_str(), "127.0.0.1:40001");
  EXPECT_STREQ(media_record(1).stream_name.c_str(), "RP1");
  EXPECT_STREQ(media_record(1).local_ssrc.to_hex().c_str(), "0A0B0C0D");

  // Call statistics: UDP by stream name, TCP by channel (answered in full
  // also when no connection has the name).
  fake.send_request("TUNNEL UDP GET_CALL_STATS", {"Name: RP1", "CSeq: 7", "vq-report-index: 2"});
  // An unknown UDP name gets a bare 404, whereas the TCP request below gets a 404 that still
  // carries the statistics of channel 1.
  fake.send_request("TUNNEL UDP GET_CALL_STATS", {"Name: RP7", "CSeq: 8"});
  fake.send_request("TUNNEL TCP GET_CALL_STATS", {"Name: RPT", "Stream: 1", "CSeq: 9"});
  ASSERT_TRUE(wait_message("LPCP/1.1", 3));
  auto stats = fake.starting_with("LPCP/1.1");
  EXPECT_EQ(fake_phoneapp::first_line(stats[0]), "LPCP/1.1 200 Ok");
  // The statistics write the SSRC in lower case, though the request and the media record have it
  // in upper case.
  EXPECT_EQ(fake_phoneapp::header(stats[0], "local_ssrc"), "0a0b0c0d");
  EXPECT_EQ(fake_phoneapp::header(stats[0], "CSeq"), "7");
  EXPECT_EQ(fake_phoneapp::header(stats[0], "vq-report-index"), "2");
  std::string body = fake_phoneapp::body(stats[0]);
  EXPECT_EQ(fake_phoneapp::header(stats[0], "Content-Length"), std::to_string(body.size()));
  EXPECT_NE(body.find("RemoteAddr: IP=127.0.0.1 PORT=40000"), std::string::npos);
  EXPECT_EQ(stats[1], "LPCP/1.1 404 Not found\r\nCSeq: 8\r\n\r\n");
  EXPECT_EQ(fake_phoneapp::first_line(stats[2]), "LPCP/1.1 404 Not found");
  EXPECT_NE(stats[2].find("Rx_Statistics: "), std::string::npos);
  fake.clear();

  // Stopping the channel keeps the record and reports its statistics.
  fake.send_request("TUNNEL UDP STREAM", {"Name: RP1", "RTCP-Name: RC1", "Stream: 1", "Read: false", "Write: false"});
  ASSERT_TRUE(wait_message("RTCP_STATS"));
  EXPECT_EQ(kept_streams().count(), 1);
  fake.clear();
  // The record is found by its SSRC, here in lower case though it was set in upper case. The first
  // CLOSE removes it without a reply, and the second finds nothing and gets the 404 with CSeq 4.
  fake.send_request("TUNNEL STREAM CLOSE", {"SSRC: 0a0b0c0d", "Hold: 0", "CSeq: 3"});
  fake.send_request("TUNNEL STREAM CLOSE", {"SSRC: 0a0b0c0d", "Hold: 0", "CSeq: 4"});
  ASSERT_TRUE(wait_message("LPCP/1.1"));
  EXPECT_EQ(last_reply(), "LPCP/1.1 404 Not found\r\nCSeq: 4\r\n\r\n");
  EXPECT_EQ(kept_streams().count(), 0);
}

// phoneapp describes its streams with Stream -1 (no number of its own):
// they run on channel 0 and stop like numbered ones.
TEST_F(TunnelTest, StreamMinusOneRunsOnChannelZero) {
  connect();
  rtcp_enabled = 1;
  fake.send_request("TUNNEL UDP RTP_SETUP", {"Name: RP1 RC1", "Port: 23200 23300", "CSeq: 1"});
  ASSERT_TRUE(wait_message("LPCP/1.1"));
  fake.clear();
  // Unlike Stream 5 in the test above, -1 is accepted: no error comes back although the request
  // has a CSeq that a refusal would repeat.
  fake.send_request("TUNNEL UDP STREAM",
                    {"Name: RP1", "RTCP-Name: RC1", "Stream: -1", "Read: true", "Write: true", "Ssrc: 0A0B0C0E",
                     "Remote: 127.0.0.1:40002", "Frame-Length: 160", "Type: 0", "CSeq: 2"},
                    std::string("\0\0\x0e\x01", 4));
  pump(50);
  EXPECT_EQ(fake.count("LPCP/1.1"), 0);
  EXPECT_EQ(find_udp_stream("RP1")->socket.state()->voice_channel, 0);
  EXPECT_STREQ(media_record(0).stream_name.c_str(), "RP1");
  EXPECT_TRUE(media_record(0).media.running());

  // The stop also says -1 and has to reach the same channel 0; otherwise the media would run on
  // and no record would be kept.
  fake.send_request("TUNNEL UDP STREAM", {"Name: RP1", "RTCP-Name: RC1", "Stream: -1", "Read: false", "Write: false"});
  ASSERT_TRUE(wait_message("RTCP_STATS"));
  EXPECT_EQ(kept_streams().count(), 1);
  EXPECT_FALSE(media_record(0).media.running());
}

TEST_F(TunnelTest, TunnelsWaitForRoomButMediaIsAlwaysRead) {
  python_peer peer({"udp-echo"});
  connect();
  fake.send_request("TUNNEL UDP SETUP", {"Name: DNS", "Port: 0"});
  // Both streams are made by the same kind of request, so the name is all that sets the media
  // stream RP9 apart from the DNS tunnel.
  fake.send_request("TUNNEL UDP SETUP", {"Name: RP9", "Port: 0"});
  ASSERT_TRUE(wait_message("LPCP/1.1 200", 2));
  fake.clear();
  // From here lid has no room on the link to phoneapp. Requests from phoneapp are still served,
  // but answers arriving on ordinary tunnels have to wait.
  lpcp_room_disable();
  fake.send_request("TUNNEL UDP PDU", {"Name: DNS", "Remote: 127.0.0.1:" + std::to_string(peer.port())}, "a");
  fake.send_request("TUNNEL UDP PDU", {"Name: RP9", "Remote: 127.0.0.1:" + std::to_string(peer.port())}, "b");
  ASSERT_TRUE(wait_message("TUNNEL UDP PDU"));
  // RP9 has already delivered. The further time would let the DNS answer slip through if lid did
  // not hold it back, and the size check would then see two messages.
  pump(100);
  auto pdus = fake.starting_with("TUNNEL UDP PDU");
  ASSERT_EQ(pdus.size(), 1u);
  EXPECT_EQ(fake_phoneapp::header(pdus[0], "Name"), "RP9");
  // This message opens the link again, and the DNS answer that was held back is delivered late,
  // not lost.
  fake.send_request("PHONE INIT DONE");
  ASSERT_TRUE(wait_message("TUNNEL UDP PDU", 2));
  EXPECT_EQ(fake_phoneapp::body(fake.starting_with("TUNNEL UDP PDU")[1]), "echo:a");
}

TEST_F(TunnelTest, TurnDataIndicationsAndNtpReferences) {
  struct datagram_case {
    std::string name;
    int kind;
    std::string data;
    bool to_phoneapp;
    int channel = 0;  // the stream's TURN channel
  };
  // An RTP header is 12 bytes. The first string is 4 + 9 = 13 bytes, a header with one byte of
  // payload, and is taken as media; the second is 4 + 8 = 12 bytes, has no payload and goes to
  // phoneapp. The lengths are given explicitly because the data contains zero bytes.
  std::string rtp13 = std::string("\x80\x00\x00\x01", 4) + std::string(9, 'r');
  std::string rtp12 = std::string("\x80\x00\x00\x01", 4) + std::string(8, 'r');
  // Builds a 20-byte STUN-style header, 2 bytes of type and 18 zero bytes, then one attribute
  // 0x0013 with a big-endian length and the value. A value of 13 bytes has the length bytes 00 0d
  // and gives 20 + 4 + 13 = 37 bytes in all.
  auto turn = [](const std::string& value) {
    std::string d = std::string("\x01\x15", 2) + std::string(18, '\0');
    d += std::string("\x00\x13", 2);
    d += static_cast<char>(value.size() >> 8);
    d += static_cast<char>(value.size() & 0xff);
    return d + value;
  };
  // The same message with the type 0x0017, the Data indication of the TURN standard. Both types
  // must be unwrapped alike.
  auto rfc_turn = [&](const std::string& value) {
    std::string d = turn(value);
    d[0] = 0x00;
    d[1] = 0x17;
    return d;
  };
  // The short TURN framing: a 2-byte channel number, here 0x4000, a 2-byte big-endian length, then
  // the value.
  auto channel = [](const std::string& value) {
    std::string d = std::string("\x40\x00", 2);
    d += static_cast<char>(value.size() >> 8);
    d += static_cast<char>(value.size() & 0xff);
    return d + value;
  };
  const std::string stun = std::string("\x01\x01\x00\x00", 4) + std::string(16, 's');
  // What is inside a wrapper decides: wrapped RTP is kept as media, and anything else goes to
  // phoneapp with its wrapper intact. The channel framing is recognised only on a stream that has
  // that channel set, so the same bytes with channel 0 are passed on as an unknown datagram.
  const datagram_case cases[] = {
      {"RP1", 1, rtp13, false},
      {"RP1", 1, rtp12, true},
      {"RP1", 1, turn(rtp13), false},
      {"RP1", 1, turn("12345678"), true},
      {"RP1", 1, rfc_turn(rtp13), false},
      {"RP1", 1, rfc_turn(stun), true},
      {"RP1", 1, channel(rtp13), false, 0x4000},
      {"RP1", 1, channel(stun), true, 0x4000},
      {"RP1", 1, channel(rtp13), true},
      {"RP1", 1, "STUN binding response", true},
      {"RC1", 2, std::string("\x80\xc8\x00\x06", 4) + std::string(5, 'c'), false},
  };
  connect();
  for (const datagram_case& c : cases) {
    // A fresh stream for each case, handed straight to the handler. It is never entered in
    // udp_streams(), so no port or real sender is needed and no state carries over from one case
    // to the next.
    udp_stream s;
    s.name = c.name.c_str();
    s.socket.state()->kind = c.kind;
    s.socket.state()->turn_channel = c.channel;
    fake.clear();
    tunnel_handle_datagram(s, str(c.data.data(), static_cast<int>(c.data.size())), "127.0.0.1:5004");
    pump(20);
    EXPECT_EQ(fake.count("TUNNEL UDP PDU"), c.to_phoneapp ? 1 : 0) << c.data.size();
    if (c.to_phoneapp) {
      EXPECT_EQ(fake_phoneapp::body(fake.messages()[0]), c.data);
    }
  }
  udp_stream ntp;
  ntp.name = "ntp";
  // In an NTP packet of 48 bytes the seconds of the transmit time are bytes 40 to 43, highest
  // first. The bytes 12 00 00 34 must therefore be read as 0x12000034.
  std::string reply(48, '\0');
  reply[40] = 0x12;
  reply[43] = 0x34;
  tunnel_handle_datagram(ntp, str(reply.data(), 48), "127.0.0.1:123");
  EXPECT_EQ(media_ntp_seconds(), 0x12000034u);
}

// Each phoneapp connection sets up its tunnels and media ports anew: lid
// used to keep every socket of a connection that had ended, and to add a
// second stream for each repeated UDP SETUP (two more descriptors per
// phoneapp restart, two per unanswered call).
TEST_F(TunnelTest, TunnelsAndMediaPortsEndWithTheirConnection) {
  // A child stands in for a running phoneapp, so none is started.
  pid_t child = fork();
  if (child == 0) {
    pause();
    // _exit ends the child without running the test program's exit handlers or flushing output
    // buffers copied by the fork.
    _exit(0);
  }
  phoneapp_pid = child;
  boot_delay_over = 1;
  int listen_port = free_tcp_port();
  connect();
  fake.send_request("TUNNEL UDP SETUP", {"Name: NTP", "Port: 0", "CSeq: 2"});
  fake.send_request("TUNNEL TCP SETUP", {"Name: TR69", "Port: " + std::to_string(listen_port)});
  fake.send_request("TUNNEL UDP RTP_SETUP", {"Name: RP1 RC1", "Port: 20000 20100", "CSeq: 3"});
  // Three requests but two replies, because the listening SETUP succeeds silently. Index 0 is
  // therefore NTP and index 1 the media pair.
  ASSERT_TRUE(wait_message("LPCP/1.1 200", 2));
  int ntp = std::stoi(fake_phoneapp::header(fake.starting_with("LPCP/1.1 200")[0], "Local-Port"));
  int rtp = std::stoi(fake_phoneapp::header(fake.starting_with("LPCP/1.1 200")[1], "Local-Port"));
  EXPECT_TRUE(udp_port_taken(ntp));
  EXPECT_TRUE(udp_port_taken(rtp));
  // The three streams are NTP, RP1 and RC1; the listener is counted in its own list.
  EXPECT_EQ(udp_streams().count(), 3);
  EXPECT_EQ(tcp_listeners().count(), 1);

  // The same name set up again replaces the stream.
  fake.clear();
  fake.send_request("TUNNEL UDP SETUP", {"Name: NTP", "Port: 0", "CSeq: 4"});
  ASSERT_TRUE(wait_message("LPCP/1.1 200"));
  int again = std::stoi(fake_phoneapp::header(fake.starting_with("LPCP/1.1 200")[0], "Local-Port"));
  EXPECT_EQ(udp_streams().count(), 3);
  // The new stream may happen to get the old port number again. The old port is expected to be
  // free only when the two differ.
  if (again != ntp) {
    EXPECT_FALSE(udp_port_taken(ntp));
  }
  EXPECT_TRUE(udp_port_taken(again));

  fake.close_connection();
  // A second accepted connection shows that lid has noticed the end of the first and connected
  // again, so the cleanup can be checked from here on.
  ASSERT_TRUE(fake.wait_for([&] { return fake.accepted_count() == 2; }, 2000, [this] { lid_loop_pass(dhcp, 2); }));
  EXPECT_TRUE(udp_streams().empty());
  EXPECT_TRUE(tcp_streams().empty());
  EXPECT_TRUE(tcp_listeners().empty());
  EXPECT_FALSE(udp_port_taken(again));
  // This pair carried no media, and a CLOSE would have kept it bound for reuse. The end of the
  // connection releases it all the same.
  EXPECT_FALSE(udp_port_taken(rtp));
  EXPECT_FALSE(udp_port_taken(rtp + 1));
  // The new connection may listen on the same port again.
  fake.clear();
  fake.send_request("TUNNEL TCP SETUP", {"Name: TR69", "Port: " + std::to_string(listen_port), "CSeq: 5"});
  pump(50);
  // Silence means success here: a listener left over from the first connection would have caused
  // an error reply with CSeq 5.
  EXPECT_EQ(fake.count("LPCP/1.1"), 0);
  EXPECT_EQ(tcp_listeners().count(), 1);
  // The child is killed and reaped before phoneapp_pid goes back to -9999, the value for no
  // phoneapp, so later tests in this process start without one.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  phoneapp_pid = -9999;
}

// select() cannot watch a descriptor from FD_SETSIZE on: a lid with many
// sockets open stopped serving the newer ones.
TEST_F(TunnelTest, SocketsPastTheSelectLimitAreServed) {
  rlimit lim{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
  // The fillers run up to FD_SETSIZE + 8, and the 64 leaves space above them for the sockets of
  // lid and the test. With an FD_SETSIZE of 1024 the hard limit must be at least 1088.
  if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < FD_SETSIZE + 64) GTEST_SKIP() << "descriptor limit too low";
  rlimit raised = lim;
  raised.rlim_cur = lim.rlim_max == RLIM_INFINITY ? FD_SETSIZE + 256 : lim.rlim_max;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
  std::vector<int> fillers;
  // The kernel hands out the lowest free descriptor, so once one reaches FD_SETSIZE + 8 all lower
  // numbers are in use and the sockets opened next land above the limit. O_CLOEXEC keeps the
  // fillers out of programs started later.
  for (;;) {
    int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    fillers.push_back(fd);
    if (fd >= FD_SETSIZE + 8) break;
  }
  python_peer peer({"udp-echo"});
  connect();
  fake.send_request("TUNNEL UDP SETUP", {"Name: DNS", "Port: 0"});
  ASSERT_TRUE(wait_message("LPCP/1.1 200"));
  // Makes sure the test has its point: with a descriptor below FD_SETSIZE the echo would prove
  // nothing.
  EXPECT_GE(find_udp_stream("DNS")->socket.fd(), FD_SETSIZE);
  fake.send_request("TUNNEL UDP PDU", {"Name: DNS", "Remote: 127.0.0.1:" + std::to_string(peer.port())}, "query");
  EXPECT_TRUE(wait_message("TUNNEL UDP PDU"));
  for (int fd : fillers) close(fd);
  // The limit belongs to the whole process, so the old one is put back for the tests that follow.
  setrlimit(RLIMIT_NOFILE, &lim);
}

}  // namespace
