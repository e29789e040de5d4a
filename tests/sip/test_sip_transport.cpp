/*
 * Exercises the SIP stack's TCP, TLS and UDP transport with the test playing the LPCP side.
 * Requests go in through send_over or sip_interface::send_pdu, the resulting LPCP messages are
 * read back from lpcp.sent, and answers and events return through on_lid_command, so no real TCP
 * connection is needed. A setup answer has to echo the CSeq of its RSETUP, while later events find
 * their connection by Name. SIP packets the stack takes from the network land in received. The
 * tests look at transport_connections.front() right after an action, which works because new
 * records are put at the front.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "sip_stack_fixture.h"

namespace {

class SipTransportTest : public SipStackTest {
 protected:
  void SetUp() override {
    SipStackTest::SetUp();
    // The observer is a plain function with a context pointer, so the fixture passes itself and
    // on_received casts it back. The base SetUp has to come first because stack is used here.
    stack->receive_observer = &on_received;
    stack->receive_context = this;
  }
  static void on_received(void* ctx, const str& packet, const str& transport, const str& host, int port) {
    auto* t = static_cast<SipTransportTest*>(ctx);
    t->received.push_back(S(packet));
    t->received_from = S(transport) + ":" + S(host) + ":" + std::to_string(port);
  }
  // The plan, transport then host then port, is put straight into route_plan, so the test decides
  // where the request goes. A fresh Call-ID per call (cid-1, cid-2) keeps two requests to the same
  // target apart.
  void send_over(const char* plan, const char* method = "OPTIONS") {
    sip_message m = request(method, "sip:bob@b.example");
    m.call_id = str(("cid-" + std::to_string(++calls)).c_str());
    m.route_plan = str(plan);
    stack->send_packet(m);
  }
  static std::string header(const std::string& message, const char* name) {
    return S(str::header_value(str(message.c_str()), str(name)));
  }
  // Builds an LPCP reply without a body. The CSeq selects the request being answered; an empty
  // local_port leaves the Local-Port header out, as a refusal or a statistics answer needs.
  void answer(const std::string& cseq, const char* status, const char* local_port) {
    std::string m = std::string("LPCP/1.1 ") + status + "\r\nCSeq: " + cseq + "\r\n";
    if (*local_port) m += std::string("Local-Port: ") + local_port + "\r\n";
    m += "\r\n";
    stack->on_lid_command(str(m.c_str()));
  }
  // Feeds one LPCP event to the stack. Content-Length comes from the real body size, and the text
  // is passed with its length, so a body may hold zero bytes, which a C string conversion would
  // cut off.
  void lid(const std::string& first, const std::string& headers, const std::string& body = std::string()) {
    std::string m = first + " LPCP/1.1\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
                    "\r\n\r\n" + body;
    stack->on_lid_command(str(m.data(), static_cast<int>(m.size())));
  }
  std::vector<std::string> received;
  std::string received_from;
  int calls = 0;
};

// The Content-Length of 4 must match "body": StreamFraming sends copies back to back, and a wrong
// count would move the border between them. The text must also stay longer than 40 bytes, as that
// test splits it there.
const char kMsg[] =
    "SIP/2.0 200 OK\r\nVia: SIP/2.0/TCP h;branch=z9hG4bK1\r\nFrom: <sip:a@h>;tag=1\r\nTo: <sip:p@h>\r\n"
    "Call-ID: s1\r\nCSeq: 1 OPTIONS\r\nContent-Length: 4\r\n\r\nbody";

// Two requests to one target while its setup is unanswered share a single record and a single
// RSETUP. Both wait in waiting_packets and leave together when the 200 arrives.
TEST_F(SipTransportTest, ConnectingRecordCollectsPackets) {
  send_over("tcp 127.0.0.1 5070");
  send_over("tcp 127.0.0.1 5070");
  auto setups = lpcp.starting("TUNNEL TCP RSETUP");
  ASSERT_EQ(setups.size(), 1u);
  EXPECT_EQ(header(setups[0], "Remote"), "127.0.0.1:5070");
  // The keep-alive headers appear only when tcp_failover is on, which StatusAndKeepaliveHeaders
  // checks.
  EXPECT_TRUE(header(setups[0], "TCP_KEEPIDLE").empty());
  ASSERT_EQ(stack->transport_connections.count(), 1);
  EXPECT_EQ(stack->transport_connections.front().waiting_packets.count(), 2);
  EXPECT_TRUE(sent.empty());
  stack->tcp_listener_allocated = 1;
  answer(header(setups[0], "CSeq"), "200 Ok", "40001");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].transport, "tcp");
  EXPECT_EQ(S(stack->transport_connections.front().local_address), "192.0.2.5:5060");
  // This request was queued before the connection had a local address, yet its Via names that
  // address, so the Via cannot be final until the setup is answered.
  sip_message wire{str(sent[1].data.c_str())};
  EXPECT_TRUE(wire.via.front().starts_with(str("SIP/2.0/TCP 192.0.2.5:5060;branch=")));
  // Every request over a stream has its transaction time-out.
  for (const pending_packet& p : stack->pending_packets) EXPECT_TRUE(p.retransmit_timer.armed());
  // Nothing answers the requests, so they run into their final time-out. With the RFC 3261 default
  // T1 of 500 ms that is 64 * 500 = 32000 ms.
  run_until(32000);
  EXPECT_TRUE(logged("SIP: final transaction timeout"));
}

// Without a stored address of its own (the loopback lid puts in its place
// on a host) the Via and Contact over a connection carry the address of
// the interface that reaches the far end, which can answer there.
TEST_F(SipTransportTest, ConnectionAddressWithoutAStoredAddress) {
  store->set_value(sid::ip_adr, str("127.0.0.1"));
  send_over("tcp 192.0.2.1 5070");
  answer(header(lpcp.starting("TUNNEL TCP RSETUP")[0], "CSeq"), "200 Ok", "40004");
  ASSERT_EQ(sent.size(), 1u);
  // No listener is marked here, so the port is the reply's Local-Port 40004 instead of 5060. The
  // Via has to show the same address and port as the record.
  EXPECT_EQ(S(stack->transport_connections.front().local_address), "192.0.2.1:40004");
  sip_message wire{str(sent[0].data.c_str())};
  EXPECT_TRUE(wire.via.front().starts_with(str("SIP/2.0/TCP 192.0.2.1:40004;branch="))) << S(wire.via.front());
}

TEST_F(SipTransportTest, TlsRecordsAreSeparateAndNeverPlain) {
  stack->tcp_listener_allocated = 1;
  send_over("tcp 127.0.0.1 5061");
  answer(header(lpcp.starting("TUNNEL TCP RSETUP")[0], "CSeq"), "200 Ok", "40002");
  ASSERT_EQ(sent.size(), 1u);
  // A TLS packet to the same host and port does not use the TCP record.
  send_over("tls 127.0.0.1 5061");
  auto setups = lpcp.starting("TUNNEL TCP RSETUP");
  ASSERT_EQ(setups.size(), 2u);
  // Still 1: the TLS request waits for its own setup although a TCP connection to that address is
  // already up.
  EXPECT_EQ(sent.size(), 1u);
  answer(header(setups[1], "CSeq"), "200 Ok", "40003");
  // Unlike plain TCP, the TLS record keeps the reply's port 40003 even with the listener marked.
  EXPECT_EQ(S(stack->transport_connections.front().local_address), "192.0.2.5:40003");
  // Sending "tls" finds only the TLS record; with no TLS session nothing
  // leaves as plain text.
  stack->loopback_allowed = true;
  lpcp.sent.clear();
  sip_interface::send_pdu(stack.get(), nullptr, str("secret"), str("tls"), str("127.0.0.1"), 5061);
  for (const std::string& m : lpcp.sent) EXPECT_EQ(m.find("secret"), std::string::npos);
  // Only the plain TCP record to the same host and port is left after this. A lookup that ignored
  // the transport would find it and send "secret" in the clear; instead the packet is dropped and
  // the missing connection logged.
  stack->transport_connections.pop_front();  // the TLS record
  lpcp.sent.clear();
  sip_interface::send_pdu(stack.get(), nullptr, str("secret"), str("tls"), str("127.0.0.1"), 5061);
  EXPECT_TRUE(lpcp.sent.empty());
  EXPECT_TRUE(logged("Connection 127.0.0.1:5061 not found"));
  sip_interface::send_pdu(stack.get(), nullptr, str("plain"), str("tcp"), str("127.0.0.1"), 5061);
  ASSERT_EQ(lpcp.sent.size(), 1u);
  // The first 22 characters stop just before the minor version digit. The last 5 are the length of
  // "plain", so the payload must end the message with nothing after it.
  EXPECT_EQ(lpcp.sent[0].substr(0, 22), "TUNNEL TCP PDU LPCP/1.");
  EXPECT_EQ(lpcp.sent[0].substr(lpcp.sent[0].size() - 5), "plain");
}

TEST_F(SipTransportTest, CloseConnectionByLocalAddress) {
  stack->tcp_listener_allocated = 1;
  send_over("tcp 127.0.0.1 5074");  // still coming up: no local address
  lid("TUNNEL TCP ACCEPT", "Name: SIP 4\r\nRemote: 127.0.0.1:5075\r\n");
  ASSERT_EQ(stack->transport_connections.count(), 2);
  lpcp.sent.clear();
  // A connection still being set up has an empty local address too, so an empty argument must
  // match nothing; a simple comparison would close the record for port 5074.
  stack->close_connection(str());
  EXPECT_EQ(stack->transport_connections.count(), 2);
  stack->close_connection(str("192.0.2.5:5060"));
  ASSERT_EQ(stack->transport_connections.count(), 1);
  EXPECT_EQ(S(stack->transport_connections.front().local_address), "");
  auto closes = lpcp.starting("TUNNEL TCP CLOSE");
  ASSERT_EQ(closes.size(), 1u);
  // The CLOSE names the connection as the ACCEPT did, since that name is what both sides know it
  // by.
  EXPECT_EQ(header(closes[0], "Name"), "SIP 4");
}

// A refused setup removes the record and fails the requests queued on it at once: pending_packets
// goes from 2 to 0 without the clock being moved.
TEST_F(SipTransportTest, RefusedConnectionIsErased) {
  send_over("tcp 127.0.0.1 5072");
  send_over("tcp 127.0.0.1 5072");
  ASSERT_EQ(stack->pending_packets.count(), 2);
  answer(header(lpcp.starting("TUNNEL TCP RSETUP")[0], "CSeq"), "500 Bad Request", "");
  EXPECT_TRUE(logged("could not be opened"));
  EXPECT_EQ(stack->transport_connections.count(), 0);
  EXPECT_TRUE(sent.empty());
  // Both waiting packets fail now, not only the last one.
  EXPECT_EQ(stack->pending_packets.count(), 0);
}

// The setup is never answered, so this covers a record that is still connecting: by 60000 it has
// been closed with one CLOSE and erased.
TEST_F(SipTransportTest, IdleConnectionClosed) {
  send_over("tcp 127.0.0.1 5073");
  lpcp.sent.clear();
  run_until(60000);
  auto closes = lpcp.starting("TUNNEL TCP CLOSE");
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(stack->transport_connections.count(), 0);
}

TEST_F(SipTransportTest, StreamFraming) {
  lid("TUNNEL TCP ACCEPT", "Name: SIP 7\r\nRemote: 127.0.0.1:5090\r\n");
  EXPECT_EQ(stack->transport_connections.count(), 0);  // no listener yet
  stack->allocate_tcp_listener();
  EXPECT_EQ(lpcp.starting("TUNNEL TCP RSETUP").size(), 1u);
  // "SIPX 8" merely begins like the stack's own names, so it has to be ignored. The count of 1
  // after the next line shows that only "SIP 7" made a record.
  lid("TUNNEL TCP ACCEPT", "Name: SIPX 8\r\nRemote: 127.0.0.1:5091\r\n");
  lid("TUNNEL TCP ACCEPT", "Name: SIP 7\r\nRemote: 127.0.0.1:5090\r\n");
  ASSERT_EQ(stack->transport_connections.count(), 1);
  EXPECT_EQ(S(stack->transport_connections.front().local_address), "192.0.2.5:5060");
  std::string msg = kMsg;
  // Bare line ends between messages are keep-alives on a SIP stream. They are swallowed and must
  // not be delivered as an empty packet.
  lid("TUNNEL TCP PDU", "Name: SIP 7\r\n", "\r\n\r\n");
  EXPECT_TRUE(received.empty());
  // One chunk holds a stray line end, two whole messages and the first 40 bytes of a third. The
  // two are delivered at once; the 40 bytes wait in receive_buffer until the next PDU brings the
  // rest from offset 40.
  std::string two = "\r\n" + msg + msg + msg.substr(0, 40);
  lid("TUNNEL TCP PDU", "Name: SIP 7\r\n", two);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0], msg);
  EXPECT_EQ(received_from, "tcp:127.0.0.1:5090");
  lid("TUNNEL TCP PDU", "Name: SIP 7\r\n", msg.substr(40));
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[2], msg);
  // Nothing may stay behind after a complete message, or it would become the start of the next
  // one.
  EXPECT_TRUE(stack->transport_connections.front().receive_buffer.empty());
  lid("TUNNEL TCP PDU", "Name: SIP 99\r\n", msg);
  EXPECT_TRUE(logged("Did not find connection SIP 99"));
  // The far end closes it.
  lid("TUNNEL TCP CLOSE", "Name: SIP 7\r\n");
  EXPECT_EQ(stack->transport_connections.count(), 0);
}

TEST_F(SipTransportTest, StreamBufferIsCapped) {
  stack->tcp_listener_allocated = 1;
  lid("TUNNEL TCP ACCEPT", "Name: SIP 9\r\nRemote: 127.0.0.1:5092\r\n");
  // No blank line ends the headers, so no message can be completed, and the 8 characters of
  // "X-Junk: " take the data past kMaxStreamBuffer. The stack then closes the connection instead
  // of storing more.
  std::string junk = "X-Junk: " + std::string(sip_interface::kMaxStreamBuffer, 'a');
  lpcp.sent.clear();
  lid("TUNNEL TCP PDU", "Name: SIP 9\r\n", junk);
  EXPECT_EQ(stack->transport_connections.count(), 0);
  ASSERT_EQ(lpcp.starting("TUNNEL TCP CLOSE").size(), 1u);
  EXPECT_TRUE(received.empty());
}

TEST_F(SipTransportTest, UdpThroughTunnelAndStun) {
  lid("TUNNEL UDP PDU", "Name: SIP\r\nHost: 127.0.0.1:5099\r\n", kMsg);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received_from, "udp:127.0.0.1:5099");
  // The bytes 01 01 are the type of a STUN binding response, which must not be handed up as SIP.
  // The explicit length 4 keeps the two zero bytes.
  lid("TUNNEL UDP PDU", "Name: SIP\r\nHost: 127.0.0.1:5099\r\n", std::string("\x01\x01\x00\x00", 4));
  // A valid SIP message, but for a socket name that is not the stack's, so the count below stays
  // at 1.
  lid("TUNNEL UDP PDU", "Name: SIPX\r\nHost: 127.0.0.1:5099\r\n", kMsg);
  EXPECT_EQ(received.size(), 1u);
}

TEST_F(SipTransportTest, UdpPeerRecordsAndIcmp) {
  stack->loopback_allowed = true;
  // The context pointer carries just a packet number. The second send to the same peer reuses the
  // UDP record and replaces 42 with 43, so an ICMP error is matched to the latest packet.
  sip_interface::send_pdu(stack.get(), reinterpret_cast<void*>(42), str("x"), str("udp"), str("127.0.0.1"), 5300);
  sip_interface::send_pdu(stack.get(), reinterpret_cast<void*>(43), str("x"), str("udp"), str("127.0.0.1"), 5300);
  ASSERT_EQ(stack->transport_connections.count(), 1);
  EXPECT_EQ(stack->transport_connections.front().pending_packet_id, 43);
  EXPECT_TRUE(S(stack->transport_connections.front().name).rfind("UDP-", 0) == 0);
  // send_pdu was called directly, so no pending packet has the number 43 and the error can only be
  // logged.
  lid("TUNNEL UDP ICMP", "Name: SIP\r\nRemote: 127.0.0.1:5300\r\n", "3 3");
  EXPECT_TRUE(logged("SIP: recv ICMP error, but no pending packet"));
  stack->loopback_allowed = false;
  // Clears earlier lines so the checks below can match only what the next calls log.
  log_clear();
  sip_interface::send_pdu(stack.get(), nullptr, str("x"), str("udp"), str("127.0.0.1"), 5300);
  EXPECT_TRUE(logged("Did not send packet to 127.0.0.1"));
  // The lookup includes the transport: only a UDP record exists for port 5300, so "TCP" finds
  // nothing, while the "UDP" call stores its interval of 30 in the record.
  sip_interface::keep_con_alive(stack.get(), str("TCP"), str("127.0.0.1"), 5300, 30, 0);
  EXPECT_TRUE(logged("Keep alive: Connection to 127.0.0.1:5300 not found"));
  sip_interface::keep_con_alive(stack.get(), str("UDP"), str("127.0.0.1"), 5300, 30, 0);
  EXPECT_EQ(stack->transport_connections.front().keepalive_interval, 30);
}

// A UDP socket of the test on a loopback address; its port, and what it got.
struct udp_peer {
  int fd = -1;
  int port = 0;
  explicit udp_peer(const char* ip, int want_port = 0) {
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(want_port));
    inet_pton(AF_INET, ip, &a.sin_addr);
    // On failure port stays 0, which the tests check before using the peer. With want_port 0 the
    // system picks a free port, and getsockname reads it back.
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~udp_peer() { close(fd); }
  // The destructor closes fd, so a copy would close the same descriptor twice.
  udp_peer(const udp_peer&) = delete;
  udp_peer& operator=(const udp_peer&) = delete;
  // Waits at most 2000 ms for one datagram; a lost one gives an empty string and a failed
  // comparison instead of a hanging test.
  std::string next() {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 2000) != 1) return std::string();
    char buf[256];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }
};

// Each datagram reaches the host and port it was sent to, also when the
// destination changes from one packet to the next.
TEST_F(SipTransportTest, UdpDatagramsReachEachDestination) {
  store->set_value(sid::network_id_port, str("0"));
  ASSERT_GT(stack->open_udp_port(), 0);
  stack->loopback_allowed = true;
  udp_peer a("127.0.0.1"), b("127.0.0.1");
  ASSERT_GT(a.port, 0);
  ASSERT_GT(b.port, 0);
  udp_peer c("127.0.0.2", a.port);  // the same port on another host
  ASSERT_EQ(c.port, a.port);
  struct step {
    udp_peer* to;
    const char* host;
    const char* text;
  };
  // The order matters: the same target twice, then only the port changes, then host and port, and
  // at last only the host.
  const step steps[] = {{&a, "127.0.0.1", "one"}, {&a, "127.0.0.1", "two"}, {&b, "127.0.0.1", "three"},
                        {&c, "127.0.0.2", "four"}, {&a, "127.0.0.1", "five"}};
  for (const step& s : steps)
    sip_interface::send_pdu(stack.get(), nullptr, str(s.text), str("udp"), str(s.host), s.to->port);
  // All packets are sent before any is read. Each socket queues its own in order, so a returns
  // "one", "two" and "five".
  for (const step& s : steps) EXPECT_EQ(s.to->next(), s.text);
}

TEST_F(SipTransportTest, RecordIdsAndNames) {
  stack->tcp_listener_allocated = 1;
  lid("TUNNEL TCP ACCEPT", "Name: SIP 1\r\nRemote: 127.0.0.1:5094\r\n");
  int accepted = stack->transport_connections.front().id;
  stack->loopback_allowed = true;
  sip_interface::send_pdu(stack.get(), reinterpret_cast<void*>(7), str("x"), str("udp"), str("127.0.0.1"), 5095);
  // Skips the four characters of "UDP-" to get the number.
  int udp_number = std::stoi(S(stack->transport_connections.front().name).substr(4));
  EXPECT_EQ(stack->transport_connections.front().id, accepted + 1);
  send_over("tcp 127.0.0.1 5096");
  EXPECT_EQ(stack->transport_connections.front().id, accepted + 2);
  // Ids and name numbers both run on across transports: after a record named UDP-5 the next TCP
  // setup would be named "SIP-6 1".
  EXPECT_EQ(S(stack->transport_connections.front().name), "SIP-" + std::to_string(udp_number + 1) + " 1");
  // DSCP goes to the accepted connection only.
  lpcp.sent.clear();
  stack->update_dscp();
  auto dscp = lpcp.starting("TUNNEL TCP DSCP");
  ASSERT_EQ(dscp.size(), 1u);
  EXPECT_EQ(header(dscp[0], "Name"), "SIP 1");
  // The TOS byte holds the DSCP in its upper six bits, so 160 stands for DSCP 40 (40 * 4).
  EXPECT_EQ(header(dscp[0], "Tos"), "160");
}

TEST_F(SipTransportTest, StatusAndKeepaliveHeaders) {
  EXPECT_TRUE(stack->connections_text().equals(str("remote_connections: 0<br>\r\n"), true));
  store->set_array_value(aid::tcp_failover, 1, str("on"));
  send_over("tcp 127.0.0.1 5097");
  auto setups = lpcp.starting("TUNNEL TCP RSETUP");
  ASSERT_EQ(setups.size(), 1u);
  EXPECT_EQ(header(setups[0], "TCP_KEEPIDLE"), "5");
  EXPECT_EQ(header(setups[0], "TCP_KEEPINTVL"), "5");
}

// A statistics answer finds its call by comparing the CSeq with stats_request. A live call just
// has the request cleared, while an ended one is removed once its answer is in.
TEST_F(SipTransportTest, CallStatisticsAnswers) {
  connection& live = stack->connections.add_new();
  live.stats_request = str("77");
  live.dialog_state = dialog_phase::confirmed;
  answer("77", "200 Ok", "");  // no statistics header: not a statistics answer
  EXPECT_EQ(S(live.stats_request), "77");
  stack->on_lid_command(str("LPCP/1.1 200 Ok\r\nCSeq: 77\r\nRx_Statistics: rx1\r\nTx_Statistics: tx1\r\n\r\n"));
  EXPECT_TRUE(live.stats_request.empty());
  EXPECT_TRUE(live.rtp_rx_stat.empty());  // a live call keeps no copy
  EXPECT_TRUE(logged("SIP: Response CallStats 77 (1) state"));
  connection& ended = stack->connections.add_new();
  ended.stats_request = str("78");
  ended.dialog_state = dialog_phase::terminated;
  ended.stats_state = 0;
  int before = stack->connections.count(false);
  // Rx_Statistics alone is enough to count as a statistics answer. The call had already
  // terminated, so the answer takes it off the list.
  stack->on_lid_command(str("LPCP/1.1 200 Ok\r\nCSeq: 78\r\nRx_Statistics: rx\r\n\r\n"));
  EXPECT_EQ(stack->connections.count(false), before - 1);
  stack->on_lid_command(str("LPCP/1.1 200 Ok\r\nCSeq: 79\r\nRx_Statistics: rx\r\n\r\n"));
  EXPECT_TRUE(logged("SIP: Response CallStats 79 not found"));
}

}  // namespace
