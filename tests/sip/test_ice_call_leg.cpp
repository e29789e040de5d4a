// ICE on a call leg of the SIP stack: the leg's instance, its port list and
// diagnostics, and a check failure that ends the call.

#include <gtest/gtest.h>

#include <functional>

#include "core_fixture.h"
#include "sip/ice/ice_engine.h"

namespace {

// Exercises ICE on one incoming call inside the test process, where advance() moves the time and
// sent packets are inspected directly. Each test starts from incoming_call() and then builds the
// ICE state by hand on that leg. ice_owner holds the shared reference to the instance and
// ice_instance is the plain pointer taken from it, so the owner is set first. Once there is an
// instance, its ports_ list stands for the leg's ports, which is why leg.rtp is put into it too.
// The tests cover failing checks, lookups over that list, and ports that are restarted, dropped or
// opened for TCP.
class IceCallLegTest : public SipCoreTest {
 protected:
  // Feeds in an INVITE with the Call-ID ice-1, finds the leg by it and completes the port
  // allocation, so tests get a leg whose own port is already open.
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
    leg.ice_owner = IceInstanceHandle::make(false, &stack->media_ports);
    leg.ice_instance = leg.ice_owner.get();
    IceInstance& in = *leg.ice_instance;
    in.Initialize(0, 0, leg.rtp->rtp_name, leg.rtp->stream_name, 0, 1, 0, 0, 0);
    in.ports_.push_back(leg.rtp);
    // The local candidate uses the leg's own RTP address; with the one peer candidate below it
    // gives the single pair that the count further down expects.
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
  // The id is copied because the leg may be gone after the failure, and the reference with it.
  const int id = leg.id;
  IcePeer* peer = peer_nobody_answers(leg);
  ASSERT_NE(peer, nullptr);
  // Forgets the answers to the INVITE, so the counts below see just what comes after the checks
  // start.
  sent.clear();
  peer->StartConnectivityCheck(id, false);
  // 8099 and then 1 pin the limit to the millisecond: nothing at 8099, exactly one 488 at 8100.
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
  // SIP allows one final response to an INVITE, and the 200 counts as sent, so the failure can't
  // go out as a 488. The code travels in the Reason header of a BYE instead.
  EXPECT_TRUE(with_status(488).empty());
  const std::vector<wire_packet> byes = requests("BYE");
  ASSERT_EQ(byes.size(), 1u);
  EXPECT_NE(byes[0].text.find("Reason: SIP;cause=488;text=\"Media Connectivity Failure\""), std::string::npos)
      << byes[0].text;
}

TEST_F(IceCallLegTest, PortListAndDiagnostics) {
  connection& leg = incoming_call();
  leg.ice_owner = IceInstanceHandle::make(false, &stack->media_ports);
  leg.ice_instance = leg.ice_owner.get();
  rtp_port other1{&stack->media_ports, str("s")}, other2{&stack->media_ports, str("s")};
  other1->name = other1->rtp_name = str("X1");
  other2->name = other2->rtp_name = str("X2");
  // The leg's own port stands between two others, so remove_inactive_ports() has to drop the first
  // and the last entry and keep the middle one.
  leg.ice_instance->ports_.push_back(other1);
  leg.ice_instance->ports_.push_back(leg.rtp);
  leg.ice_instance->ports_.push_back(other2);
  // The port is named X2 and the search is for x2: case doesn't matter, and the result points into
  // the list.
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
  // The pair is made from the addresses of two locals, so candidate_pairs is cleared at the end of
  // the test, before they go out of scope while the leg lives on.
  leg.candidate_pairs.push_back(TransportAddressPair(&l, &r, 3, str()));
  sip_message m(1, leg.local_party, leg.remote_party, leg.sip_call_id, str("1"), str("INFO"));
  // With the setting not yet on and the check phase not yet marked as over, no header is added;
  // both are set before the second call.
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
  leg.ice_owner = IceInstanceHandle::make(false, &stack->media_ports);
  leg.ice_instance = leg.ice_owner.get();
  IceInstance& in = *leg.ice_instance;
  in.ports_.push_back(leg.rtp);
  EXPECT_TRUE(leg.all_ports_allocated());
  // A second port still waiting holds the leg back.
  rtp_port relay{&stack->media_ports, str("s")};
  relay->rtp_name = str("RELAY");
  in.ports_.push_back(relay);
  EXPECT_FALSE(leg.all_ports_allocated());
  in.ports_.pop_back();

  // A connection the phone opened becomes an active TCP candidate of the peer.
  leg.on_rtp_tcp_connect(41000, leg.rtp);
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
  // The pair starts out valid and succeeded, so the close has to undo a working pair.
  pair.valid = pair.companion_valid = true;
  pair.state = IceCandidatePair::Succeeded;
  peer->InsertIntoCheckList(pair);
  peer->connection_id_ = leg.id;
  leg.on_rtp_tcp_close(str("TCP-1"), leg.rtp);
  EXPECT_EQ(peer->check_list_.front().state, IceCandidatePair::FailedIcmp);
  EXPECT_FALSE(peer->check_list_.front().valid);
}

}  // namespace

namespace {

// A further media port of the leg: its names, request numbers and ports.
rtp_port extra_port(rtp_port_owner& owner, const char* name, int udp_cseq, int tcp_cseq) {
  // The RTCP and TCP names are derived from the RTP name: RPX gives RPX-c and RPX-tcp. The two
  // request numbers let a port be found by the number of its UDP or TCP request.
  rtp_port p{&owner, str("s")};
  p->name = p->rtp_name = str(name);
  p->rtcp_name = str(name) + "-c";
  p->rtp_tcp_name = str(name) + "-tcp";
  p->udp_cseq = udp_cseq;
  p->tcp_cseq = tcp_cseq;
  p->first_port = 50000;
  p->last_port = 50010;
  return p;
}

TEST_F(IceCallLegTest, LookupsWalkTheLegsPortList) {
  connection& leg = incoming_call();
  // Without an instance the leg's one port is its list.
  connection* found = nullptr;
  rtp_port* port = nullptr;
  ASSERT_TRUE(stack->find_port_by_stream_name(leg.rtp->rtp_name, found, port));
  EXPECT_EQ(port, &leg.rtp);
  EXPECT_FALSE(stack->find_port_by_cseq(str("7777"), found, port));

  leg.ice_owner = IceInstanceHandle::make(false, &stack->media_ports);
  leg.ice_instance = leg.ice_owner.get();
  // The leg's own port comes first, so each lookup has to walk past it to reach the extra one.
  leg.ice_instance->ports_.push_back(leg.rtp);
  leg.ice_instance->ports_.push_back(extra_port(stack->media_ports, "RPX", 7777, 7778));
  rtp_port& extra = leg.ice_instance->ports_.back();
  // One table runs four lookups through the same checks, with closures that write to found and
  // port by reference. The search for rpx-C matches the RTCP name RPX-c in spite of its case, and
  // the space before 7778 is ignored.
  struct {
    const char* name;
    std::function<bool()> find;
  } lookups[] = {
      {"stream name", [&] { return stack->find_port_by_stream_name(str("rpx-C"), found, port); }},
      {"TCP name", [&] { return stack->find_port_by_tcp_name(str("RPX-TCP"), found, port); }},
      {"UDP-open CSeq", [&] { return stack->find_port_by_cseq(str("7777"), found, port); }},
      {"TCP-connect CSeq", [&] { return stack->find_port_by_cseq(str(" 7778"), found, port); }},
  };
  for (const auto& l : lookups) {
    SCOPED_TRACE(l.name);
    // Cleared each round, so a lookup that fills in nothing can't pass with the previous result.
    found = nullptr;
    port = nullptr;
    ASSERT_TRUE(l.find());
    EXPECT_EQ(found, &leg);
    EXPECT_EQ(port, &extra);
  }
  EXPECT_FALSE(stack->find_port_by_tcp_name(str(""), found, port));

  // lid's reply for the further port opens that port, not the leg's own.
  const int own_rtp = leg.rtp.get_rtp_port();
  stack->on_media_port_reply(str("7777"), str("41000 41001"));
  EXPECT_EQ(extra.get_rtp_port(), 41000);
  EXPECT_EQ(extra.get_rtcp_port(), 41001);
  EXPECT_EQ(leg.rtp.get_rtp_port(), own_rtp);
  leg.ice_instance->ports_.clear();
}

TEST_F(IceCallLegTest, FailingFurtherPortIsRestartedThenGivenUp) {
  connection& leg = incoming_call();
  leg.ice_owner = IceInstanceHandle::make(false, &stack->media_ports);
  leg.ice_instance = leg.ice_owner.get();
  IceInstance& in = *leg.ice_instance;
  in.ports_.push_back(leg.rtp);
  in.ports_.push_back(extra_port(stack->media_ports, "RPX", 0, 0));
  // A copy of the handle shares the port's state, so a flag set through it is seen by the leg's
  // list.
  rtp_port extra = in.ports_.back();
  // Three failures each bring a new request: the restart count goes 1, 2, 3, the failed flag is
  // cleared and the leg keeps waiting. The fourth failure below drops the port, and the leg is
  // complete with its own port alone.
  for (int restart = 1; restart <= 3; ++restart) {
    SCOPED_TRACE(restart);
    extra->allocation_failed = true;  // lid gave no port
    EXPECT_FALSE(leg.all_ports_allocated());
    EXPECT_FALSE(extra->allocation_failed);  // lid was asked again
    EXPECT_EQ(extra->allocation_restarts, restart);
  }
  extra->allocation_failed = true;
  EXPECT_TRUE(leg.all_ports_allocated());
  EXPECT_TRUE(logged("connection::all_ports_allocated: dropping RPX"));
  ASSERT_EQ(in.ports_.count(), 1);
  EXPECT_TRUE(in.ports_.front().same_port(leg.rtp));
  in.ports_.clear();
}

TEST_F(IceCallLegTest, TcpConnectionOfAPairIsMadeOnce) {
  connection& leg = incoming_call();
  leg.ice_owner = IceInstanceHandle::make(false, &stack->media_ports);
  leg.ice_instance = leg.ice_owner.get();
  IceInstance& in = *leg.ice_instance;
  in.Initialize(0, 0, str("RP1"), str("s"), 0, 1, 0, 0, 0);
  const host_port peer(ip_from_text(str("127.0.0.1")), 30000);
  // Without the relay port there is none.
  EXPECT_TRUE(IceEngine::AddTcpConnection(in, peer, str("7")).empty());
  EXPECT_EQ(in.ports_.count(), 0);
  in.relay_port_name_ = str("RELAY");
  in.ports_.push_back(extra_port(stack->media_ports, "RELAY", 0, 0));
  const str name = IceEngine::AddTcpConnection(in, peer, str("7"));
  // The name is the instance's RP1 with the given text appended: RP1 and 7 give RP17. The second
  // call passes 8 but the same address, and gets RP17 back instead of RP18.
  EXPECT_EQ(S(name), "RP17");
  EXPECT_EQ(S(IceEngine::AddTcpConnection(in, peer, str("8"))), "RP17");
  // Two entries: the relay port and the one TCP port that both calls share.
  ASSERT_EQ(in.ports_.count(), 2);
  const rtp_port& tcp = in.ports_.back();
  EXPECT_EQ(tcp.get_transport_mode(), kTransportTcp);
  EXPECT_EQ(tcp.get_setup_role(), kSetupActive);
  EXPECT_EQ(S(tcp->remote_tcp_address), "127.0.0.1:30000");
  in.ports_.clear();
}

}  // namespace
