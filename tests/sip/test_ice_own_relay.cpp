// The leg's own (older-dialect) ICE path through a real relay: two legs
// of the stack whose ports are UDP sockets on loopback allocate relays at
// coturn; their host addresses cannot reach each other, so only checks
// through the relay succeed, and the caller's chosen pair uses it.

#include <gtest/gtest.h>

#include <string>

#include "core_fixture.h"
#include "coturn_fixture.h"
#include "sip/ice/ice_engine.h"
#include "socket_media.h"

namespace {

class IceOwnRelay : public SipCoreTest {
 protected:
  void SetUp() override {
    stack_media = &media;
    SipCoreTest::SetUp();
    std::string why;
    if (!server.start("100", "secret", why)) {
      if (access("/usr/bin/turnserver", X_OK) != 0) GTEST_SKIP() << why;
      FAIL() << why;
    }
    store->set_array_value(aid::user_ice, 1, str("on"));
    store->set_array_value(aid::user_pass, 1, str("secret"));
    store->set_array_value(aid::stun_server, 1, str(("127.0.0.1:" + std::to_string(server.port())).c_str()));
  }
  // lid's reply for the leg's port: its two tunnels become sockets.
  void open_ports(connection& leg) {
    const int rtp_port_number = media.open(leg.rtp->rtp_name.c_str()).port;
    const int rtcp_port_number = media.open(leg.rtp->rtcp_name.c_str()).port;
    media.unreachable.push_back(rtp_port_number);
    media.unreachable.push_back(rtcp_port_number);
    leg.rtp.set_local_rtcp_port(rtcp_port_number);
    leg.rtp.set_local_rtp_port(rtp_port_number);
  }
  // What arrived on the sockets goes to the stack as lid delivers it; the
  // clock moves 10 ms a round (slower than real time, so a loaded
  // machine still answers in time). Until done() or 15 s of the clock.
  template <typename Done>
  void pump(Done done) {
    for (int round = 0; round < 1500 && !done(); ++round) {
      for (const socket_media::tunnel& t : media.tunnels) {
        str data;
        int from = 0;
        while (socket_media::receive(t, 5, data, from)) {
          const str name(t.name.c_str());
          const str sender = str("127.0.0.1:") + str(from, 0);
          if (name.starts_with(str("RC"))) stack->on_media_rtcp_data(name, sender, data);
          else stack->on_media_rtp_data(name, sender, data);
        }
      }
      advance(10);
    }
  }
  std::string body(const wire_packet& p) { return S(p.parsed().body); }

  coturn_server server;
  socket_media media;
};

TEST_F(IceOwnRelay, OnlyTheRelayedPairsSucceedAndTheCallerUsesOne) {
  stack->make_call(str("1"), str("<sip:200@127.0.0.1:5062>"), str(), str(), str(), 0, false);
  const int a_id = stack->connections.find_by_call_id(str("1"))->id;
  open_ports(*stack->connections.find_by_id(a_id));
  pump([&] { return !requests("INVITE").empty(); });
  ASSERT_FALSE(requests("INVITE").empty()) << "no relay allocated";
  connection* a = stack->connections.find_by_id(a_id);
  ASSERT_GT(a->rtp->relayed_rtp.port, 0);
  ASSERT_EQ(a->local_candidates.count(), 2);  // host and relay (no NAT here)
  const std::string invite = body(requests("INVITE").back());
  const size_t at = invite.find("v=0", invite.find("ms-proxy-2007fallback"));
  const std::string offer = invite.substr(at, invite.find("\r\n--", at) + 2 - at);

  receive(peer_request("INVITE", "", offer, "in-1"));
  const int b_id = stack->connections.find_by_sip_call_id(str("in-1"))->id;
  open_ports(*stack->connections.find_by_id(b_id));
  // The candidates are set once both relays (RTP and RTCP) have answered.
  pump([&] { return stack->connections.find_by_id(b_id)->local_candidates.count() == 2; });
  connection* b = stack->connections.find_by_id(b_id);
  ASSERT_GT(b->rtp->relayed_rtp.port, 0);
  ASSERT_EQ(b->local_candidates.count(), 2);
  stack->answer_call(b->call_id);
  ASSERT_FALSE(with_status(200).empty());
  const std::string answer = body(with_status(200).back());

  sip_message first = requests("INVITE").front().parsed();
  receive("SIP/2.0 200 OK\r\nVia: " + S(first.via.front()) + "\r\nFrom: " + S(first.from.content()) +
          "\r\nTo: <sip:200@127.0.0.1:5062>;tag=callee\r\nCall-ID: " + S(first.call_id) +
          "\r\nCSeq: 1 INVITE\r\nContact: <sip:200@127.0.0.1:5062>\r\nContent-Type: application/sdp\r\n"
          "Content-Length: " + std::to_string(answer.size()) + "\r\n\r\n" + answer);
  a = stack->connections.find_by_id(a_id);
  ASSERT_EQ(a->remote_ice, 0);
  EXPECT_EQ(a->candidate_pairs.count(), 4);
  pump([&] { return stack->connections.find_by_id(a_id)->check_phase_over != 0; });

  a = stack->connections.find_by_id(a_id);
  ASSERT_EQ(a->check_phase_over, 1);
  ASSERT_EQ(a->candidate_pair_activated, 1);
  const TransportAddressPair* chosen = a->selected_pair();
  ASSERT_NE(chosen, nullptr);
  EXPECT_TRUE(chosen->is_valid());
  EXPECT_TRUE(chosen->local->relayed || chosen->remote->rtp_address == b->rtp->relayed_rtp);
  // A pair between the two host addresses could not have succeeded.
  for (const TransportAddressPair& p : a->candidate_pairs) {
    if (!p.local->relayed && p.remote->rtp_address == b->rtp.local_rtp_address()) {
      EXPECT_FALSE(p.is_valid());
    }
  }
}

}  // namespace
