// ICE on a call leg of the SIP stack: the leg's instance, its port list and
// diagnostics, and a check failure that ends the call.

#include <gtest/gtest.h>

#include "core_fixture.h"
#include "sip/ice_engine.h"

namespace {

class IceCallLegTest : public SipCoreTest {
 protected:
  connection& incoming_call() {
    receive(peer_request("INVITE", "", offer(), "ice-1"));
    connection* leg = stack->connections.find_by_sip_call_id(str("ice-1"));
    EXPECT_NE(leg, nullptr);
    ports_allocated(*leg);
    return *leg;
  }
  // The leg on ICE with one local and one peer candidate whose checks
  // nobody answers; the peer, its check list formed.
  IcePeer* peer_nobody_answers(connection& leg) {
    leg.ice = 1;
    leg.remote_ice = 1;
    leg.ice_owner = IceInstanceHandle::make();
    leg.ice_instance = leg.ice_owner.get();
    IceInstance& in = *leg.ice_instance;
    in.Initialize(0, 0, leg.rtp->rtp_name, leg.rtp->stream_name, 0, 1, 0, 0, 0);
    in.ports_.push_back(leg.rtp);
    in.AddCandidate(str("1"), 1, 1, 0, in.CandidatePriority(1, 0, 0, 1), leg.rtp.local_rtp_address(), 0,
                    leg.rtp.local_rtp_address(), 1);
    list<str> lines;
    lines.push_back(str("candidate:7 1 UDP 2130706431 127.0.0.1 30000 typ host"));
    IcePeer* peer = IceEngine::PopulatePeerCandidates(in, leg.remote_party.tag, str("peer"), str("peerpassword"),
                                                      lines, str("127.0.0.1:30000"));
    if (peer == nullptr) return nullptr;
    IceEngine::FormCheckList(in, *peer);
    EXPECT_EQ(peer->check_list_.count(), 1);
    return peer;
  }
};

TEST_F(IceCallLegTest, UnansweredChecksEndTheCallWith488After8100ms) {
  connection& leg = incoming_call();
  const int id = leg.id;
  IcePeer* peer = peer_nobody_answers(leg);
  ASSERT_NE(peer, nullptr);
  sent.clear();
  peer->StartConnectivityCheck(id, false);
  advance(8099);
  EXPECT_TRUE(with_status(488).empty());
  EXPECT_EQ(peer->state, 0);
  advance(1);
  ASSERT_EQ(with_status(488).size(), 1u);
  EXPECT_EQ(with_status(488)[0].first_line(), "SIP/2.0 488 Media Connectivity Failure");
  // The leg goes (its instance with it).
  connection* again = stack->connections.find_by_id(id);
  EXPECT_TRUE(again == nullptr || again->deleting != 0);
}

TEST_F(IceCallLegTest, ChecksThatFailAfterTheAnswerEndTheCallWithBye) {
  connection& leg = incoming_call();
  const int id = leg.id;
  IcePeer* peer = peer_nobody_answers(leg);
  ASSERT_NE(peer, nullptr);
  leg.sent_ok = 1;  // answered without reliable provisional responses
  sent.clear();
  peer->StartConnectivityCheck(id, false);
  advance(8100);
  EXPECT_TRUE(with_status(488).empty());
  const std::vector<wire_packet> byes = requests("BYE");
  ASSERT_EQ(byes.size(), 1u);
  EXPECT_NE(byes[0].text.find("Reason: SIP;cause=488;text=\"Media Connectivity Failure\""), std::string::npos)
      << byes[0].text;
}

TEST_F(IceCallLegTest, PortListAndDiagnostics) {
  connection& leg = incoming_call();
  leg.ice_owner = IceInstanceHandle::make();
  leg.ice_instance = leg.ice_owner.get();
  rtp_port other1{str("s")}, other2{str("s")};
  other1->name = other1->rtp_name = str("X1");
  other2->name = other2->rtp_name = str("X2");
  leg.ice_instance->ports_.push_back(other1);
  leg.ice_instance->ports_.push_back(leg.rtp);
  leg.ice_instance->ports_.push_back(other2);
  EXPECT_EQ(leg.find_port_by_name(str("x2")), &leg.ice_instance->ports_.back());
  EXPECT_EQ(leg.find_port_by_name(str("nothing")), nullptr);
  leg.remove_inactive_ports();
  ASSERT_EQ(leg.ice_instance->ports_.count(), 1);
  EXPECT_TRUE(leg.ice_instance->ports_.front().same_port(leg.rtp));

  // A copy of the leg shares the instance; it lives until the last copy.
  {
    connection copy = leg;
    EXPECT_EQ(copy.ice_owner.get(), leg.ice_owner.get());
    EXPECT_EQ(leg.ice_instance->ref_count_, 2);
  }
  EXPECT_EQ(leg.ice_instance->ref_count_, 1);

  // One diagnostics header per pair once the check phase is over.
  media_candidate l(1, str("UDP"), host_port(ip_from_text(str("127.0.0.1")), 4000), host_port(), str("1"), 1, 0);
  media_candidate r(1, str("UDP"), host_port(ip_from_text(str("127.0.0.1")), 5000), host_port(), str("1"), 0, 0);
  leg.candidate_pairs.push_back(TransportAddressPair(&l, &r, 3, str()));
  sip_message m(1, leg.local_party, leg.remote_party, leg.sip_call_id, str("1"), str("INFO"));
  leg.add_ice_diagnostics(m);
  EXPECT_TRUE(m.get_header(str("P-qelt-diag-ice"), str()).empty());
  store->set_value(sid::ice_diagnostics, str("1"));
  leg.check_phase_over = 1;
  leg.add_ice_diagnostics(m);
  EXPECT_TRUE(m.get_header(str("P-qelt-diag-ice"), str()).starts_with(str("key=3;state1=1;state2=0;lip=127.0.0.1")));
  leg.candidate_pairs.clear();
}

TEST_F(IceCallLegTest, TcpConnectionsAndEveryPortAllocated) {
  connection& leg = incoming_call();
  leg.ice = 1;
  leg.remote_ice = 1;
  leg.ice_owner = IceInstanceHandle::make();
  leg.ice_instance = leg.ice_owner.get();
  IceInstance& in = *leg.ice_instance;
  in.ports_.push_back(leg.rtp);
  EXPECT_TRUE(leg.all_ports_allocated());
  // A second port still waiting holds the leg back.
  rtp_port relay{str("s")};
  relay->rtp_name = str("RELAY");
  in.ports_.push_back(relay);
  EXPECT_FALSE(leg.all_ports_allocated());
  in.ports_.pop_back();

  // A connection the phone opened becomes an active TCP candidate of the peer.
  leg.on_rtp_tcp_connect(41000);
  ASSERT_EQ(in.candidates_.count(), 1);
  const IceCandidate& c = in.candidates_.front();
  EXPECT_EQ(c.transport, 2);
  EXPECT_EQ(c.tcp_type, 1);
  EXPECT_EQ(c.component, 0);
  EXPECT_EQ(c.address.port, 41000);
  EXPECT_TRUE(c.tag == leg.remote_party.tag);

  // Its closing fails the peer's active TCP pairs on it.
  list<str> lines;
  lines.push_back(str("candidate:7 1 TCP-PASS 2130706431 127.0.0.1 30000 typ host"));
  IcePeer* peer = IceEngine::PopulatePeerCandidates(in, leg.remote_party.tag, str("peer"), str("pw"), lines,
                                                    str("127.0.0.1:30000"));
  ASSERT_NE(peer, nullptr);
  IceCandidatePair pair(&in.candidates_.front(), &peer->candidates_.front(), str("TCP-1"), false, 1);
  pair.valid = pair.companion_valid = true;
  pair.state = IceCandidatePair::Succeeded;
  peer->InsertIntoCheckList(pair);
  peer->connection_id_ = leg.id;
  leg.on_rtp_tcp_close(str("TCP-1"));
  EXPECT_EQ(peer->check_list_.front().state, IceCandidatePair::FailedIcmp);
  EXPECT_FALSE(peer->check_list_.front().valid);
}

}  // namespace
