// ICE between agents on the manual clock: checks, nomination, roles,
// retransmission and failure.

#include <gtest/gtest.h>

#include "ice_net_fixture.h"
#include "tests/support/logged.h"

namespace {

// Adds nothing to IceNetTest; the class exists so that TEST_F can group these tests under their
// own suite name. The agents, the simulated wire, the clock loop run() and the collected reports
// are all inherited.
class IceEngineTest : public IceNetTest {};

TEST_F(IceEngineTest, TwoAgentsCompleteAndAgreeOnThePair) {
  agent a, b;
  make(a, "10.0.0.1", 4000, "a", true);
  make(b, "10.0.0.2", 5000, "b", false);
  IcePeer* pa = introduce(a, b, "tag-b");
  IcePeer* pb = introduce(b, a, "tag-a");
  ASSERT_NE(pa, nullptr);
  ASSERT_NE(pb, nullptr);
  // One local and one remote candidate for each of the two components give two pairs. Tests that
  // pass false as the last argument of make() have RTP only and so a single pair.
  EXPECT_EQ(pa->check_list_.count(), 2);
  // The first argument is the leg number that comes back in the reports, the second whether this
  // side controls. The leg has to differ between the agents, because the count below picks out the
  // reports of leg 1.
  pb->StartConnectivityCheck(2, false);
  pa->StartConnectivityCheck(1, true);
  // State 0 is running, 1 completed and 2 failed, so the predicate holds once both sides have
  // reached a result. The 20000 is a limit in milliseconds of the manual clock, not of real time.
  run({&a, &b}, 20000, [&] { return pa->state != 0 && pb->state != 0; });
  EXPECT_EQ(pa->state, 1);
  EXPECT_EQ(pb->state, 1);
  for (IcePeer* p : {pa, pb}) {
    IceCandidatePair* rtp = p->GetActivePair(1, true);
    IceCandidatePair* rtcp = p->GetActivePair(2, true);
    ASSERT_NE(rtp, nullptr);
    ASSERT_NE(rtcp, nullptr);
    EXPECT_EQ(rtp->local->component, 1);
    EXPECT_EQ(rtcp->local->component, 2);
  }
  EXPECT_TRUE(pa->GetActivePair(1, true)->remote->address == b.rtp);
  EXPECT_TRUE(pb->GetActivePair(2, true)->remote->address == a.rtcp);
  // Each side reported the start, one valid pair and the completion.
  int a_reports = 0;
  for (const ice_report& r : reports())
    if (r.leg == 1 && !r.start) ++a_reports;
  EXPECT_EQ(a_reports, 2);
  EXPECT_EQ(a.in.AggregateState(), 1);
  // The completed peer's SDP names the chosen pair.
  list<str> attrs;
  IceEngine::GetCredentialAttributes(a.in, attrs, str("tag-b"));
  ASSERT_EQ(attrs.count(), 5);
  EXPECT_TRUE(attrs.back().starts_with(str("remote-candidates:1 10.0.0.2 5000 2 10.0.0.2 5001")))
      << attrs.back().c_str();
  // The active candidate is the agent's own end of the chosen pair, here the local RTCP address,
  // while the SDP attribute checked above names the peer's end.
  EXPECT_TRUE(IceEngine::GetActiveCandidate(a.in, 2, str("tag-b")) == a.rtcp);
}

// The waits between transmissions are 100, 400, 400, 800 and then 1600 ms three times. After the
// last one at 6500 a further 1600 ms pass before the check is given up: 6500 + 1600 = 8100. A
// change to any wait moves both the list of times and the moment of failure.
TEST_F(IceEngineTest, UnansweredCheckIsRetransmittedAndFailsAt8100ms) {
  agent a, b;
  make(a, "10.0.0.1", 4000, "a", true, false);
  make(b, "10.0.0.2", 5000, "b", false, false);
  IcePeer* pa = introduce(a, b, "tag-b");
  ASSERT_NE(pa, nullptr);
  ASSERT_EQ(pa->check_list_.count(), 1);
  pa->alternate_fingerprint_ = false;
  const int64_t start = clock_now_ms();
  pa->StartConnectivityCheck(1, true);
  // The last lambda decides which datagrams are lost; returning true for each one keeps the agents
  // from ever hearing each other, though wire.all still records what was sent. The clock stops one
  // millisecond before the limit, so that the next two runs of checks catch both sides of the
  // boundary.
  run({&a, &b}, 8099, [] { return false; }, [](const ice_datagram&) { return true; });
  EXPECT_EQ(pa->state, 0);
  std::vector<int64_t> at;
  for (const ice_datagram& d : wire.all) at.push_back(d.at_ms - start);
  EXPECT_EQ(at, (std::vector<int64_t>{0, 100, 500, 900, 1700, 3300, 4900, 6500}));
  // Every transmission is the same transaction.
  for (const ice_datagram& d : wire.all) EXPECT_TRUE(d.data == wire.all.front().data);
  run({&a, &b}, 1, [] { return false; }, [](const ice_datagram&) { return true; });
  EXPECT_EQ(clock_now_ms() - start, 8100);
  EXPECT_EQ(pa->state, 2);
  EXPECT_EQ(pa->check_list_.front().state, IceCandidatePair::FailedTimeout);
  EXPECT_EQ(a.in.AggregateState(), 2);
  ASSERT_FALSE(reports().empty());
  EXPECT_EQ(reports().back().leg, 1);
  EXPECT_FALSE(reports().back().start);
}

// Each row sends one handmade request to b and looks at what b puts on the wire. The username is
// the receiver's fragment first, then the sender's, and the key is the receiver's password. Some
// faults are met with silence and others with an error: 401 without integrity, 431 when the
// integrity does not match.
TEST_F(IceEngineTest, RequestsAreAnsweredOnlyWhenAuthentic) {
  agent a, b;
  make(a, "10.0.0.1", 4000, "a", true, false);
  make(b, "10.0.0.2", 5000, "b", false, false);
  IcePeer* pb = introduce(b, a, "tag-a");
  ASSERT_NE(pb, nullptr);
  rtp_port& port = b.in.ports_.front();
  struct Case {
    const char* name;
    str username, key;
    bool fingerprint;
    int expect;  // 0 success, -1 no answer, else the error code
  } cases[] = {
      {"good", b.in.ufrag_ + ":" + a.in.ufrag_, b.in.password_, true, 0},
      {"no remote ufrag (strict: silent)", b.in.ufrag_, b.in.password_, true, -1},
      {"no integrity", b.in.ufrag_ + ":" + a.in.ufrag_, str(), true, 401},
      {"no fingerprint (strict: silent)", b.in.ufrag_ + ":" + a.in.ufrag_, b.in.password_, false, -1},
      {"wrong password", b.in.ufrag_ + ":" + a.in.ufrag_, str("not the password"), true, 431},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An answer left from the previous row would be counted as this row's, both by the check for
    // silence and by the check for exactly one answer.
    wire.queue.clear();
    StunMessage req(0x0001, str());
    req.username = stun_pad4(c.username);
    req.priority = u32_to_be_bytes(1);
    // The request claims the controlling role because b was made controlled; claiming the same
    // role as b would bring role conflict handling into a test about authentication.
    req.ice_controlling = str("zzzzzzzz");
    req.ms_implementation_version = u32_to_be_bytes(2);
    req.key = c.key;
    if (c.fingerprint) req.fingerprint = str("true");
    // The request is encoded and decoded again because integrity and fingerprint are checked
    // against the received bytes, which a message filled in by hand does not have.
    const StunMessage in(req.Encode());
    b.in.OnBindingRequest(in, b.rtp, a.rtp, port);
    if (c.expect < 0) {
      EXPECT_TRUE(wire.queue.empty());
      continue;
    }
    ASSERT_EQ(wire.queue.size(), 1u);  // version 2: answered once
    const StunMessage answer(wire.queue.front().data);
    EXPECT_TRUE(wire.queue.front().to == a.rtp);
    EXPECT_TRUE(answer.transaction_id == req.transaction_id);
    // Error answers are signed as well, with b's own password, so this holds for the 401 and 431
    // rows just as for the success.
    EXPECT_TRUE(answer.CheckIntegrity(b.in.password_));
    EXPECT_TRUE(answer.CheckFingerprint());
    if (c.expect == 0) {
      EXPECT_EQ(answer.type, 0x0101);
      // The address is XORed with the transaction id, so it can be read only with the id of the
      // same exchange. It must give back the source the request came from.
      StunAddress mapped(answer.xor_mapped_address, answer.transaction_id);
      EXPECT_TRUE(mapped.address() == a.rtp);
    } else {
      EXPECT_EQ(answer.type, 0x0111);
      EXPECT_EQ(stun_error_code_of(answer.error_code), c.expect);
    }
  }
  // The good request queued a triggered check for its pair.
  EXPECT_EQ(pb->triggered_checks_.count(), 1);
}

TEST_F(IceEngineTest, RoleConflictIsResolvedByTheTieBreaker) {
  agent a, b;
  make(a, "10.0.0.1", 4000, "a", true, false);
  make(b, "10.0.0.2", 5000, "b", true, false);  // both think they control
  IcePeer* pa = introduce(a, b, "tag-b");
  IcePeer* pb = introduce(b, a, "tag-a");
  // The instance and the peer each hold a tie-breaker, and the peer already has its own after
  // introduce(), so both are set, before any check goes out. The larger value keeps the
  // controlling role: "zzzzzzzz" beats "aaaaaaaa", so b is the side that switches.
  a.in.tie_breaker_ = pa->tie_breaker_ = str("zzzzzzzz");
  b.in.tie_breaker_ = pb->tie_breaker_ = str("aaaaaaaa");
  pa->StartConnectivityCheck(1, true);
  pb->StartConnectivityCheck(2, true);
  run({&a, &b}, 25000, [&] { return pa->state != 0 && pb->state != 0; });
  EXPECT_EQ(pa->controlling, 1);
  EXPECT_EQ(pb->controlling, 0);
  EXPECT_TRUE(pb->role_switched_);
  EXPECT_EQ(pa->state, 1);
  EXPECT_EQ(pb->state, 1);
}

TEST_F(IceEngineTest, LostAnswersStillCompleteThroughRetransmission) {
  agent a, b;
  make(a, "10.0.0.1", 4000, "a", true);
  make(b, "10.0.0.2", 5000, "b", false);
  IcePeer* pa = introduce(a, b, "tag-b");
  IcePeer* pb = introduce(b, a, "tag-a");
  pa->StartConnectivityCheck(1, true);
  pb->StartConnectivityCheck(2, false);
  int n = 0;
  // The counter runs over the datagrams of both directions and drops the third, sixth, ninth and
  // so on, so requests can be lost as well as answers.
  run({&a, &b}, 25000, [&] { return pa->state != 0 && pb->state != 0; },
      [&](const ice_datagram&) { return ++n % 3 == 0; });
  EXPECT_EQ(pa->state, 1);
  EXPECT_EQ(pb->state, 1);
}

TEST_F(IceEngineTest, CheckListOrderRedundancyAndDump) {
  agent a;
  make(a, "10.0.0.1", 4000, "a", true, false);
  IcePeer peer(&a.in, str("t"), str("uf"), str("pw"), false, true, str("tttttttt"));
  IceCandidate* l = &a.in.candidates_.front();
  IceCandidate* r5 = peer.AddCandidate(str("candidate:5 1 UDP 5 10.0.0.9 5 typ host"), host_port());
  IceCandidate* r9 = peer.AddCandidate(str("candidate:9 1 UDP 9 10.0.0.9 9 typ host"), host_port());
  IceCandidate* r7 = peer.AddCandidate(str("candidate:7 1 UDP 7 10.0.0.9 7 typ host"), host_port());
  // Set before the pairs are built, since a pair computes its priority in its constructor. With
  // 1000 above all remote priorities, the smaller value of each pair is the remote one, and the
  // order 9, 7, 5 follows from the remotes alone. They are inserted as 5, 9, 7 to show the
  // sorting.
  l->priority = 1000;
  for (IceCandidate* r : {r5, r9, r7}) peer.InsertIntoCheckList(IceCandidatePair(l, r, str("p"), true, 1));
  std::vector<unsigned> order;
  for (const IceCandidatePair& p : peer.check_list_) order.push_back(p.remote->priority);
  EXPECT_EQ(order, (std::vector<unsigned>{9, 7, 5}));
  // A pair redundant with a higher one is not inserted; the existing one
  // comes back.
  IceCandidatePair again(l, r7, str("p"), true, 1);
  // The key plays no part in finding a redundant pair. The odd value only marks this copy, so that
  // the key of the returned pair tells the existing entry from the new one.
  again.key = 9999;
  EXPECT_EQ(peer.InsertIntoCheckList(again)->key, ice_pair_key(l->key, r7->key));
  EXPECT_EQ(peer.check_list_.count(), 3);
  // A queued triggered check goes first, before waiting pairs of higher
  // priority; an unknown queued key is dropped and a waiting pair taken.
  peer.triggered_checks_.push_back(str(ice_pair_key(l->key, r5->key), 0));
  peer.triggered_checks_.push_back(str("77"));
  EXPECT_EQ(peer.GetWaitingPair()->remote, r5);
  EXPECT_EQ(peer.GetWaitingPair()->remote, r9);
  const str dump = peer.CheckListText();
  EXPECT_TRUE(dump.starts_with(str("  1: key:01"))) << dump.c_str();
  // The dump has one line for each pair, so three line ends match the three pairs.
  EXPECT_EQ(dump.count_char('\n'), 3);
  // A role switch recomputes priorities and keeps the pairs.
  peer.SwitchIceRole(false);
  EXPECT_EQ(peer.check_list_.count(), 3);
  // The argument is not the role to take: after a call with true the peer is no longer
  // controlling.
  peer.SwitchIceRole(true);
  EXPECT_EQ(peer.controlling, 0);
}

TEST_F(IceEngineTest, FoundationsOfLearntCandidates) {
  IceCandidateList list_(str("uf"), str("pw"));
  ASSERT_NE(list_.AddCandidate(str("candidate:3 1 UDP 1 10.0.0.1 1 typ host"), host_port()), nullptr);
  EXPECT_EQ(list_.AddCandidate(str("bad"), host_port()), nullptr);
  IceCandidate* c = list_.AddCandidate(str("candidate:12 1 UDP 1 10.0.0.1 2 typ host"), host_port());
  // This is the third call but only the second accepted candidate: the refused line used up a key
  // too, so keys are unique but not gapless.
  EXPECT_EQ(c->key, 3);
  list_.AddCandidate(str("candidate:abc 1 UDP 1 10.0.0.1 3 typ host"), host_port());
  // Only numeric foundations raise the maximum: 3 and 12 do, "abc" does not. The next mapped
  // foundation is therefore 12 + 1 = 13.
  EXPECT_EQ(list_.max_foundation_, 12);
  EXPECT_TRUE(list_.MapFoundation(str("1"), str("2"), str("abcd"), str()) == str("13"));
  // A repeated mapping returns the same foundation. The third argument matches in either case and
  // the fourth does not count, while another second argument, as in the next call, gets the new
  // number 14.
  EXPECT_TRUE(list_.MapFoundation(str("1"), str("2"), str("ABCD"), str("x")) == str("13"));
  EXPECT_TRUE(list_.MapFoundation(str("1"), str("3"), str("abcd"), str()) == str("14"));
  EXPECT_TRUE(list_.BaseFoundation(str("13")) == str("1"));
  // A foundation that was never mapped is its own base.
  EXPECT_TRUE(list_.BaseFoundation(str("99")) == str("99"));
  // Merging turns what was mapped to 14 into 13 and also lowers the maximum from 14 to 13, so the
  // number 14 can be given out again.
  list_.MergeFoundations(str("14"), str("13"));
  EXPECT_TRUE(list_.MapFoundation(str("1"), str("3"), str("abcd"), str()) == str("13"));
  EXPECT_EQ(list_.max_foundation_, 13);
  // TCP lines of both components become one candidate of component 0.
  IceCandidate* t1 = list_.AddCandidate(str("candidate:4 1 TCP-PASS 1 10.0.0.1 9 typ host"), host_port());
  IceCandidate* t2 = list_.AddCandidate(str("candidate:4 2 TCP-PASS 1 10.0.0.1 9 typ host"), host_port());
  EXPECT_EQ(t1, t2);
  EXPECT_EQ(t1->component, 0);
  EXPECT_NE(list_.AddCandidate(str("candidate:4 1 TCP-ACT 1 10.0.0.1 9 typ host"), host_port()), t1);
}

TEST_F(IceEngineTest, CandidatePrioritiesAndAggregateState) {
  IceInstance in;
  // The value is type preference * 2^24 + local preference * 2^8 + 256 - component. For a UDP host
  // with component 1: 126 * 16777216 + 61440 * 256 + 255 = 2129658111. The type preferences are
  // 126 for host, 110 for prflx, 100 for srflx and 0 for relay. TCP candidates have component 0,
  // so their last term is 256.
  EXPECT_EQ(in.CandidatePriority(1, 0, 0, 1), 2129658111u);
  EXPECT_EQ(in.CandidatePriority(1, 0, 0, 2), 2129658110u);
  EXPECT_EQ(in.CandidatePriority(1, 2, 0, 1), 1693450495u);
  EXPECT_EQ(in.CandidatePriority(1, 1, 0, 1), 1861222655u);
  EXPECT_EQ(in.CandidatePriority(1, 3, 0, 1), 15728895u);
  EXPECT_EQ(in.CandidatePriority(2, 0, 1, 0), 2120876288u);
  EXPECT_EQ(in.CandidatePriority(2, 3, 2, 0), 6553856u);
  EXPECT_EQ(in.AggregateState(), 0);
  // A completed peer outweighs a failed one, but a running peer keeps the whole instance at 0 even
  // next to a completed one. The result is 2 when both have failed.
  struct Case {
    std::vector<int> states;
    int expect;
  } cases[] = {{{2, 1}, 1}, {{1, 0}, 0}, {{2, 2}, 2}};
  for (const Case& c : cases) {
    // A new instance for each row, since the peers of the previous one would otherwise count in
    // the aggregate.
    IceInstance x;
    for (int s : c.states) {
      IcePeer& p = *x.peers_.emplace_back(&x, str(), str(), str(), false, false, str());
      p.state = s;
    }
    EXPECT_EQ(x.AggregateState(), c.expect);
  }
  EXPECT_TRUE(IcePeer().StateName() == str("running"));
  IcePeer odd;
  odd.state = 7;
  EXPECT_TRUE(odd.StateName() == str("7"));
}

TEST_F(IceEngineTest, UnansweredPortBindingGivesUpAfterFourTries) {
  rtp_port port{&owner, str("s")};
  port->rtp_name = str("u-rtp");
  port->ice = true;
  port->stun_server = str("192.0.2.1");
  // The ICE flag and the server are set first, because once the local port is known the binding
  // request goes out: one datagram is on the wire at the next check.
  port.set_local_rtp_port(40000);
  bool failed = false;
  EXPECT_FALSE(port.allocation_complete(failed));
  ASSERT_EQ(wire.all.size(), 1u);
  // The server text names no port, so the standard STUN port 3478 is used.
  EXPECT_EQ(wire.all[0].to.port, 3478);
  // An answer from anyone but the server is not taken.
  StunMessage fake(0x0101, StunMessage(wire.all[0].data).transaction_id);
  // XOR with the transaction id is its own inverse, so the decoding call also serves to encode.
  // The answer is right in all but its source address, which leaves the source as the only ground
  // for ignoring it.
  fake.xor_mapped_address = fake.DecodeXorAddress(stun_encode_ipv4_address(ip_from_text(str("6.6.6.6")), 6));
  // True means the message was consumed as a binding answer, not that its address was accepted;
  // the mapped port stays 0.
  EXPECT_TRUE(IceEngine::HandlePortBindingResponse(port, fake.Encode(), host_port(ip_from_text(str("6.6.6.6")), 3478),
                                                   false));
  EXPECT_EQ(port->mapped_rtp.port, 0);
  run({}, 1999, [] { return false; });
  EXPECT_EQ(wire.all.size(), 4u);
  EXPECT_FALSE(port.allocation_complete(failed));
  run({}, 1, [] { return false; });
  // Giving up ends the wait: the four requests count the first one, and 2000 ms after the start
  // the allocation completes without a mapped address.
  EXPECT_TRUE(port.allocation_complete(failed));
  EXPECT_EQ(port->mapped_rtp.port, 0);
}

}  // namespace
