// STUN against a real server: coturn on 127.0.0.1 answers the phone's own
// Binding Requests, read back with the phone's codec.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/encode.h"
#include "device/media_interface.h"
#include "sip/ice/ice_engine.h"
#include "sip/registrar.h"
#include "sip/sip.h"
#include "sip/ice/stun_codec.h"
#include "tests/sip/coturn_fixture.h"
#include "tests/sip/ice/test_port_owner.h"
#include "tests/sip/socket_media.h"

namespace {

// The address is four raw bytes in network order, not text. The explicit length is needed because
// the second byte is zero, so a C string would end after 0x7f.
const str kLoopback = str("\x7f\x00\x00\x01", 4);

TEST_F(CoturnTest, StunClientOfCoturnSeesItsReflexiveAddress) {
  const std::string cmd = "turnutils_stunclient -p " + std::to_string(port_) + " 127.0.0.1 2>&1";
  std::string out;
  // The command's 2>&1 puts the tool's error output into out as well, so a failed run prints its
  // reason. If popen itself fails, out stays empty and the expectation below fails.
  if (FILE* pipe = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, pipe) != nullptr) out += buf;
    pclose(pipe);
  }
  EXPECT_NE(out.find("UDP reflexive addr: 127.0.0.1:"), std::string::npos) << out;
}

TEST_F(CoturnTest, RegistrationBindingRequestIsAnswered) {
  const str id = make_stun_transaction_id();
  const str answer = exchange(stun_binding_request(id));
  ASSERT_FALSE(answer.empty());
  ASSERT_TRUE(stun_is_complete(answer));
  StunMessage m(answer);
  EXPECT_EQ(m.type, 0x0101);
  // The server echoes the request's transaction id, which ties this answer to this request.
  EXPECT_TRUE(m.transaction_id.equals(id, true));
  str ip;
  int port = 0;
  stun_decode_ipv4_address(m.mapped_address, ip, port);
  EXPECT_TRUE(ip.equals(kLoopback, true));
  // Nothing translates addresses on loopback, so the address the server saw must be the socket's
  // own, port included.
  EXPECT_EQ(port, local_port_);
}

TEST_F(CoturnTest, Rfc5389BindingRequestWithFingerprintIsAnswered) {
  StunMessage request(0x0001, stun_rfc5389_transaction_id());
  request.fingerprint = str("true");
  const str answer = exchange(request.Encode());
  ASSERT_FALSE(answer.empty());
  ASSERT_TRUE(stun_is_complete(answer));
  StunMessage m(answer);
  EXPECT_EQ(m.type, 0x0101);
  EXPECT_TRUE(m.transaction_id.equals(request.transaction_id, true));
  // Its SOFTWARE value is padded; the attributes after it still read.
  EXPECT_TRUE(m.CheckFingerprint());
  // The value travels XOR-masked, so it is decoded together with the transaction id of the message
  // that carried it. Family 1 is IPv4.
  StunAddress mapped(m.xor_mapped_address, m.transaction_id);
  EXPECT_EQ(mapped.family(), 1);
  EXPECT_TRUE(mapped.address().address.equals(kLoopback, true));
  EXPECT_EQ(mapped.port(), local_port_);
}

// A TURN allocation and a permission with the long-term credentials, the
// way a relay client of the phone talks to a standard server.
TEST_F(CoturnTest, RelayAllocationWithLongTermCredentials) {
  // The requested transport is an IP protocol number in the first byte, 0x11 = 17 for UDP,
  // followed by three reserved zero bytes. The length is given because those zeros would cut the
  // string short.
  const str kUdp = str("\x11\x00\x00\x00", 4);
  StunMessage first(0x0003, stun_rfc5389_transaction_id());
  first.AddExtraAttribute(0x0019, kUdp);
  // This Allocate carries no credentials on purpose: the 401 it provokes brings the realm and
  // nonce that every authenticated request below has to repeat.
  StunMessage challenge(exchange(first.Encode()));
  ASSERT_EQ(challenge.type, 0x0113);
  EXPECT_EQ(stun_error_code_of(challenge.error_code), 401);
  ASSERT_FALSE(challenge.nonce.empty());
  EXPECT_TRUE(challenge.realm == str(kRealm)) << hex_encode(challenge.raw).c_str();

  // The key depends on the realm, so it can only be made after the challenge. The same key signs
  // the requests and verifies the server's answers.
  const str key = stun_long_term_key(str(kUser), challenge.realm, str(kPassword));
  // The retry with credentials is a new transaction, not a retransmission, so it takes an id of
  // its own.
  StunMessage allocate(0x0003, stun_rfc5389_transaction_id());
  allocate.username = str(kUser);
  allocate.realm = challenge.realm;
  allocate.nonce = challenge.nonce;
  allocate.AddExtraAttribute(0x0019, kUdp);
  allocate.key = key;
  allocate.fingerprint = str("true");
  StunMessage granted(exchange(allocate.Encode()));
  ASSERT_EQ(granted.type, 0x0103) << stun_error_code_of(granted.error_code);
  EXPECT_TRUE(granted.CheckIntegrity(key));
  // The relayed address is masked like the mapped one. The server picks its port, so the test can
  // only require that it is not zero.
  StunAddress relayed(granted.ExtraAttribute(0x0016), granted.transaction_id);
  EXPECT_TRUE(relayed.address().address.equals(kLoopback, true));
  EXPECT_GT(relayed.port(), 0);
  StunAddress mapped(granted.xor_mapped_address, granted.transaction_id);
  EXPECT_EQ(mapped.port(), local_port_);

  // A permission towards a peer on loopback.
  StunMessage permit(0x0008, stun_rfc5389_transaction_id());
  permit.username = str(kUser);
  permit.realm = challenge.realm;
  permit.nonce = challenge.nonce;
  // The peer address is masked too and must be encoded with the id of the very message that
  // carries it. A TURN permission covers an IP address whatever the port, so nothing has to listen
  // on 40000.
  permit.AddExtraAttribute(0x0012, StunAddress(host_port(kLoopback, 40000), permit.transaction_id).payload());
  permit.key = key;
  StunMessage ok(exchange(permit.Encode()));
  EXPECT_EQ(ok.type, 0x0108) << stun_error_code_of(ok.error_code);
  EXPECT_TRUE(ok.CheckIntegrity(key));
}

TEST_F(CoturnTest, MediaPortLearnsItsReflexiveAddresses) {
  // coturn may still be starting: it answers once before the port asks,
  // since the port sends each request once here (its retries run on timers).
  ASSERT_FALSE(exchange(stun_binding_request(make_stun_transaction_id())).empty());
  // Declared before the owner and the port, which reach it by pointer, so that it is destroyed
  // after them.
  socket_media media;
  // The port sends through the media interface.
  test_port_owner owner{&media};
  // The real socket ports are kept because they differ from the 40000 and 40001 given to the port
  // below. The server sees the socket's port, so that is what the mapped addresses are compared
  // with.
  const int rtp_socket_port = media.open("t-rtp").port;
  const int rtcp_socket_port = media.open("t-rtcp").port;
  {
    rtp_port port{&owner, str("s")};
    port->rtp_name = str("t-rtp");
    port->rtcp_name = str("t-rtcp");
    port->leg_id = 7;
    port->ice = true;
    port->stun_server = str(("127.0.0.1:" + std::to_string(port_)).c_str());
    // There is no separate start call: names, leg id and server are filled in first because
    // setting the local ports gets the requests going.
    port.set_local_rtcp_port(40001);
    port.set_local_rtp_port(40000);
    bool failed = false;
    EXPECT_FALSE(port.allocation_complete(failed));
    for (const socket_media::tunnel& t : media.tunnels) {
      pollfd p{t.fd, POLLIN, 0};
      // The timeout turns a missing answer into a failed assertion; recv alone would block for
      // good.
      ASSERT_EQ(poll(&p, 1, 10000), 1) << t.name;
      char buf[1024];
      const ssize_t n = recv(t.fd, buf, sizeof buf, 0);
      ASSERT_GT(n, 0);
      // recv does not report the sender, so the server's address is passed in by hand as the
      // source of the answer.
      EXPECT_TRUE(IceEngine::HandlePortBindingResponse(port, str(buf, static_cast<int>(n)),
                                                       host_port(kLoopback, port_), true));
    }
    EXPECT_TRUE(port->mapped_rtp == host_port(kLoopback, rtp_socket_port));
    EXPECT_TRUE(port->mapped_rtcp == host_port(kLoopback, rtcp_socket_port));
    EXPECT_TRUE(port.allocation_complete(failed));
    EXPECT_EQ(owner.allocated_leg, 7);
  }
}

// The tunnels' datagrams handed to the port as the media dispatcher does,
// until `done` holds or about 20 s passed; `seen` collects their types.
template <typename Done>
void pump(socket_media& media, rtp_port& port, int server_port, std::vector<int>& seen, Done done) {
  // With two tunnels a quiet round takes 2 x 100 ms, so 100 rounds make the 20 s. The condition is
  // tested only between rounds, so the second tunnel is still read after the first has met it.
  // Running out of time is not reported: callers check their condition again afterwards.
  for (int i = 0; i < 100 && !done(); ++i) {
    for (const socket_media::tunnel& t : media.tunnels) {
      pollfd p{t.fd, POLLIN, 0};
      if (poll(&p, 1, 100) != 1) continue;
      char buf[2048];
      const ssize_t n = recv(t.fd, buf, sizeof buf, 0);
      if (n <= 0) continue;
      const str pdu(buf, static_cast<int>(n));
      const int type = stun_pdu_type(pdu);
      seen.push_back(type);
      // Binding successes and errors go to one handler, all other types to the relay handler. The
      // type was recorded before this, so refused requests count in seen too.
      if (type == 0x0101 || type == 0x0111)
        IceEngine::HandlePortBindingResponse(port, pdu, host_port(kLoopback, server_port), true);
      else IceEngine::HandlePortRelayAnswer(port, pdu, true);
    }
  }
}

bool has(const std::vector<int>& seen, int type) { return std::find(seen.begin(), seen.end(), type) != seen.end(); }

struct relay_port_setup {
  socket_media media;
  // The ports send through the media interface.
  test_port_owner owner{&media};
  // A port of the tunnels t-rtp and t-rtcp at coturn, with the credentials.
  void start(rtp_port& port, int server_port, const char* password) {
    // The RTP tunnel is opened first because the relay test reads tunnels[0] as the RTP path.
    media.open("t-rtp");
    media.open("t-rtcp");
    port->rtp_name = str("t-rtp");
    port->rtcp_name = str("t-rtcp");
    port->leg_id = 9;
    port->ice = true;
    port->relay_user = str("alice");
    port->relay_password = str(password);
    port->stun_server = str(("127.0.0.1:" + std::to_string(server_port)).c_str());
    port.set_local_rtcp_port(40001);
    port.set_local_rtp_port(40000);
  }
};

TEST_F(CoturnTest, MediaPortRelaysThroughCoturn) {
  ASSERT_FALSE(exchange(stun_binding_request(make_stun_transaction_id())).empty());
  relay_port_setup setup;
  rtp_port port{&setup.owner, str("s")};
  setup.start(port, port_, kPassword);
  bool failed = false;
  std::vector<int> seen;
  pump(setup.media, port, port_, seen, [&] { return port.allocation_complete(failed); });
  ASSERT_TRUE(port.allocation_complete(failed));
  EXPECT_EQ(setup.owner.allocated_leg, 9);
  EXPECT_TRUE(port->relayed_rtp.address.equals(kLoopback, true));
  EXPECT_GT(port->relayed_rtp.port, 0);
  EXPECT_GT(port->relayed_rtcp.port, 0);
  EXPECT_EQ(port->mapped_rtp.port, setup.media.tunnels[0].port);

  // A peer on loopback: the first wrapped send asks for its permission.
  int peer_port = 0;
  const int peer = bound_loopback_socket(SOCK_DGRAM, peer_port);
  ASSERT_GE(peer, 0);
  const host_port peer_address(kLoopback, peer_port);
  // A copy, since WrapForRelay rewrites its destination: the peer's address goes in and the relay
  // server's comes out. It is set again before the next wrap.
  host_port to = peer_address;
  str wrapper;
  // The wrapped result is dropped; the call is made for the permission request it triggers.
  // Without a permission the server would discard data for the peer.
  IceEngine::WrapForRelay(port, true, str("first"), to, wrapper);
  pump(setup.media, port, port_, seen, [&] { return has(seen, 0x0108); });
  EXPECT_TRUE(has(seen, 0x0108));
  // Returns the sender of the next datagram at the peer. Only the port is taken from the packet,
  // the IP being loopback here. On a timeout it returns an empty address and leaves data as it
  // was, so callers compare the address first.
  auto from_peer = [&](str& data) {
    pollfd p{peer, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1) return host_port();
    char buf[2048];
    sockaddr_in a{};
    socklen_t len = sizeof a;
    const ssize_t n = recvfrom(peer, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&a), &len);
    data = n > 0 ? str(buf, static_cast<int>(n)) : str();
    return host_port(kLoopback, ntohs(a.sin_port));
  };
  to = peer_address;
  const str send = IceEngine::WrapForRelay(port, true, str("hello"), to, wrapper);
  EXPECT_EQ(to.port, port_);
  port.send_rtp_pdu(send, to, str());
  str data;
  // The server unwraps the data and forwards it from the allocated address, so the peer must see
  // the relayed address as its source, not the tunnel's socket.
  EXPECT_TRUE(from_peer(data) == port->relayed_rtp);
  EXPECT_TRUE(data == str("hello"));

  // The peer's answer comes back as a Data indication naming the peer.
  sockaddr_in relayed{};
  relayed.sin_family = AF_INET;
  relayed.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  relayed.sin_port = htons(static_cast<uint16_t>(port->relayed_rtp.port));
  ASSERT_EQ(sendto(peer, "world", 5, 0, reinterpret_cast<sockaddr*>(&relayed), sizeof relayed), 5);
  // Read straight from the tunnel and not through pump, so that the indication can be decoded
  // here.
  pollfd p{setup.media.tunnels[0].fd, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  char buf[2048];
  const ssize_t n = recv(setup.media.tunnels[0].fd, buf, sizeof buf, 0);
  const StunMessage indication(str(buf, static_cast<int>(n)));
  EXPECT_EQ(indication.type, 0x0017);
  EXPECT_TRUE(indication.data == str("world"));
  EXPECT_TRUE(StunAddress(indication.remote_address, indication.transaction_id).address() == peer_address);

  // Media through a channel: the destination turns into the relay server.
  const str peer_text = ip_port_to_text(peer_address);
  ASSERT_TRUE(IceEngine::BindRelayChannel(port, true, peer_address));
  pump(setup.media, port, port_, seen, [&] { return has(seen, 0x0109); });
  EXPECT_TRUE(has(seen, 0x0109));
  const str server_text = ip_port_to_text(host_port(kLoopback, port_));
  EXPECT_TRUE(IceEngine::RelayedDestination(port, true, peer_text) == server_text);
  // Only the RTP path was bound to a channel, so the RTCP destination stays the peer itself.
  EXPECT_TRUE(IceEngine::RelayedDestination(port, false, peer_text) == peer_text);
  const int channel = IceEngine::RelayChannel(port, true, server_text);
  // TURN channel numbers start at 0x4000. Their leading bits 01 set channel frames apart from STUN
  // messages, which start with 00.
  EXPECT_GE(channel, 0x4000);
  str frame;
  // The channel header is the number and then the payload length, each two bytes, high byte first.
  // Channel 0x4000 gives 40 00 00 04, where 4 is the length of "rtp!"; the peer receives only
  // those four bytes.
  frame += static_cast<char>(channel >> 8);
  frame += static_cast<char>(channel & 0xff);
  frame += static_cast<char>(0);
  frame += static_cast<char>(4);
  port.send_rtp_pdu(frame + str("rtp!"), host_port(kLoopback, port_), str());
  EXPECT_TRUE(from_peer(data) == port->relayed_rtp);
  EXPECT_TRUE(data == str("rtp!"));
  // The renewal: the allocation, its permission and its channel again.
  seen.clear();
  IceEngine::RefreshPortRelays(port);
  // The list was emptied first, or the earlier permission and channel answers would satisfy this
  // at once. The three answers may come in any order.
  pump(setup.media, port, port_, seen, [&] { return has(seen, 0x0104) && has(seen, 0x0108) && has(seen, 0x0109); });
  EXPECT_TRUE(has(seen, 0x0104));
  EXPECT_TRUE(has(seen, 0x0108));
  EXPECT_TRUE(has(seen, 0x0109));
  EXPECT_FALSE(has(seen, 0x0114));
  IceEngine::UnbindRelayChannels(port);
  // No answer is pumped in between: unbinding changes the destination back immediately.
  EXPECT_TRUE(IceEngine::RelayedDestination(port, true, peer_text) == peer_text);
  close(peer);

  // Releasing the relays ends the allocations at the server.
  port.release_turn_resources();
  pump(setup.media, port, port_, seen, [&] { return has(seen, 0x0104); });
  EXPECT_TRUE(has(seen, 0x0104));
  EXPECT_EQ(port->relayed_rtp.port, 0);
}

TEST_F(CoturnTest, RelayWithWrongPasswordIsGivenUpAfterItsRetries) {
  ASSERT_FALSE(exchange(stun_binding_request(make_stun_transaction_id())).empty());
  relay_port_setup setup;
  rtp_port port{&setup.owner, str("s")};
  setup.start(port, port_, "wrong");
  bool failed = false;
  std::vector<int> seen;
  pump(setup.media, port, port_, seen, [&] { return port.allocation_complete(failed); });
  ASSERT_TRUE(port.allocation_complete(failed));
  // Giving up the relay still completes the allocation without failure, since the mapped address
  // was learned by a Binding Request that needs no credentials.
  EXPECT_FALSE(failed);
  EXPECT_EQ(port->relayed_rtp.port, 0);
  EXPECT_GT(port->mapped_rtp.port, 0);
  // Per path: the challenge and two refusals of the credentials, no more.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 0x0113), 6);
}

}  // namespace
