// ICE on a call leg: the own check phase (its timer, the re-INVITE with the
// selected pair, the call torn down with 488 when nothing was found), the
// remote and early candidates, and the engine peer's outcomes.

#include <gtest/gtest.h>

#include "core_fixture.h"

namespace {

// Runs ICE on call legs inside the SIP stack under a simulated clock and judges the outcome by the
// messages sent, the GUI calls and the log. CoreIce covers the check phase that the leg times
// itself; CoreIcePeer passes hand-made peers to the stack's outcome handlers. Both build on a
// helper that sets up the call first and then clears what was captured, so the counts in a test
// belong to its own steps. A leg marked for deletion stays listed until the loop runs, which is
// why tests keep its id and look it up again.
class CoreIce : public SipCoreTest {
 protected:
  // Call "1" to 200@127.0.0.1:5062 with ICE on; answered when asked.
  connection& ice_call(bool answered) {
    stack->make_call(str("1"), str("<sip:200@127.0.0.1:5062>"), str(), str(), str(), 0, false);
    connection& leg = *stack->connections.find_by_call_id(str("1"));
    ports_allocated(leg);
    sip_message invite = requests("INVITE").back().parsed();
    if (answered) {
      // The answer carries no ICE lines, so the call is set up as a plain one and the tests bring
      // in ICE state by hand.
      const std::string kAnswer =
          "v=0\r\no=bob 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
          "m=audio 30002 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
      // Via, From and Call-ID are copied from the INVITE just sent, since the response is matched
      // to its transaction and dialog by them. The To tag "callee" becomes the remote tag that
      // later requests in the dialog must carry.
      std::string t = "SIP/2.0 200 OK\r\nVia: " + S(invite.via.front()) + "\r\nFrom: " + S(invite.from.content()) +
                      "\r\nTo: <sip:200@127.0.0.1:5062>;tag=callee\r\nCall-ID: " + S(invite.call_id) +
                      "\r\nCSeq: 1 INVITE\r\nContact: <sip:200@127.0.0.1:5062>\r\nContent-Type: application/sdp\r\n"
                      "Content-Length: " + std::to_string(kAnswer.size()) + "\r\n\r\n" + kAnswer;
      receive(t);
    }
    leg.ice = 1;
    // Drops the INVITE and whatever the answer caused. Without this, a test that expects one
    // re-INVITE would count the first INVITE too.
    sent.clear();
    gui_events.calls.clear();
    return leg;
  }
};

TEST_F(CoreIce, CheckPhaseEndsAfterTenSecondsWithoutAPair) {
  connection& leg = ice_call(true);
  // Kept because the reference is dead after the last advance(0), when the lookup has to go by id.
  const int id = leg.id;
  leg.start_connectivity_check();
  // 9999 + 1 = 10000 ms: the phase is still open one millisecond before the limit and ends exactly
  // on it.
  advance(9999);
  EXPECT_EQ(leg.check_phase_over, 0);
  advance(1);
  EXPECT_TRUE(logged("ICE negotiation failed; tearing down call"));
  EXPECT_EQ(gui_calls("if_unreach"), 1);
  // The call was answered, so it ends with a BYE, and the 488 can travel only in the Reason
  // header.
  ASSERT_EQ(requests("BYE").size(), 1u);
  EXPECT_NE(requests("BYE")[0].header("Reason").find("488"), std::string::npos);
  EXPECT_NE(requests("BYE")[0].header("Reason").find("Media Connectivity Failure"), std::string::npos);
  advance(0);
  EXPECT_EQ(stack->connections.find_by_id(id), nullptr);
}

TEST_F(CoreIce, UnansweredCallIsCancelled) {
  connection& leg = ice_call(false);
  leg.received_definitive_response = 0;
  // Called directly, without waiting for the timer. No pair was activated, so this takes the
  // failure path.
  stack->conclude_ice(leg);
  // CANCEL waits for a provisional response; the reason is kept for it.
  EXPECT_EQ(S(leg.reason_cause), "488");
  EXPECT_EQ(leg.deleting, 1);
}

TEST_F(CoreIce, ActivatedPairSendsTheReInvite) {
  connection& leg = ice_call(true);
  // This flag alone turns the end of the phase from a teardown into a re-INVITE; compare the first
  // test, which runs the same ten seconds without it.
  leg.candidate_pair_activated = 1;
  const uint64_t version = leg.local_sdp.version;
  leg.start_connectivity_check();
  advance(10000);
  ASSERT_EQ(requests("INVITE").size(), 1u);
  // The callee's tag shows that the INVITE belongs to the existing dialog and does not open a new
  // call.
  EXPECT_EQ(S(requests("INVITE")[0].parsed().to.tag), "callee");
  // SDP requires the version in the o= line to go up when a changed description is sent, or the
  // peer may take it for the old one.
  EXPECT_EQ(leg.local_sdp.version, version + 1);
  EXPECT_EQ(leg.ice_reinvite_sent, 1);
  EXPECT_EQ(gui_calls("if_connected"), 1);
  // An over phase never restarts or ends twice.
  stack->end_connectivity_check(leg.id);
  EXPECT_EQ(requests("INVITE").size(), 1u);
}

TEST_F(CoreIce, PhaseBeforeTheAnswerSendsNothingYet) {
  connection& leg = ice_call(false);
  leg.candidate_pair_activated = 1;
  // True means that ICE did not fail, not that something was sent: the re-INVITE cannot go out
  // before the first INVITE is answered.
  EXPECT_TRUE(stack->conclude_ice(leg));
  EXPECT_TRUE(requests("INVITE").empty());
}

TEST_F(CoreIce, PhaseTimeoutOnlyShortens) {
  connection& leg = ice_call(true);
  leg.candidate_pair_activated = 1;
  leg.start_connectivity_check();
  advance(8000);
  leg.reset_connectivity_timeout(3000);  // 2000 ms left: unchanged
  EXPECT_EQ(leg.connectivity_timer.remainingMs(), 2000);
  // 100 is less than the 2000 ms left, so it replaces them, counted from now: the phase would end
  // at 8100 ms instead of 10000.
  leg.reset_connectivity_timeout(100);
  EXPECT_EQ(leg.connectivity_timer.remainingMs(), 100);
  EXPECT_TRUE(logged("Resetting Connectivity Check phase timeout to 100 ms"));
  // candidate_pair_activated is 1 here and the result is still false, so that flag does not stand
  // for an active pair.
  EXPECT_TRUE(leg.has_active_pair() == false);
  // With ICE off there is no pair to wait for, and the leg counts as ready.
  leg.ice = 0;
  EXPECT_TRUE(leg.has_active_pair());
}

TEST_F(CoreIce, DiagnosticsTimersFollowTheSetting) {
  struct {
    const char* d;
    bool pacing_runs;
  } cases[] = {{"31", false}, {"32", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    store->set_value(sid::ice_diagnostics, str(c.d));
    connection leg{*stack};
    leg.ice = 1;
    // The clock does not move in this test, so the three timers cannot run out. armed() therefore
    // tells whether finish_connectivity_check stopped them.
    timeout::start(leg.check_timer, __FILE__, __LINE__, __func__, 50, nullptr, -1, nullptr, nullptr);
    leg.candidate_pairs.push_back(TransportAddressPair());
    TransportAddressPair& pair = leg.candidate_pairs.front();
    timeout::start(pair.retransmit1, __FILE__, __LINE__, __func__, 100, nullptr, -1, nullptr, nullptr);
    timeout::start(pair.retransmit2, __FILE__, __LINE__, __func__, 100, nullptr, -1, nullptr, nullptr);
    leg.finish_connectivity_check();
    EXPECT_EQ(leg.check_timer.armed(), c.pacing_runs);
    EXPECT_EQ(pair.retransmit1.armed(), c.pacing_runs);
    EXPECT_EQ(pair.retransmit2.armed(), c.pacing_runs);
    // The phase is over under both settings; the setting decides only whether the timers go on.
    EXPECT_EQ(leg.check_phase_over, 1);
    // In the "32" case the timers are still running, so they are stopped before the leg and its
    // pair go out of scope.
    leg.check_timer.stop();
    pair.retransmit1.stop();
    pair.retransmit2.stop();
  }
}

TEST_F(CoreIce, DiagnosticsRequestWithoutPeer) {
  connection& leg = ice_call(true);
  // No NOTIFY was really received. The 200 takes its CSeq and Via from the leg, so both are
  // planted here.
  leg.remote_cseq = 4;
  leg.request_vias.push_back(str("SIP/2.0/UDP 127.0.0.1:5062;branch=z9hG4bK-diag"));
  stack->send_ice_diagnostics(leg);
  ASSERT_EQ(with_status(200).size(), 1u);
  sip_message r = with_status(200)[0].parsed();
  EXPECT_EQ(S(r.body), "Peer not found!\r\n");
  EXPECT_EQ(S(r.content_type), "application/qelt-ice-diagnostics");
  EXPECT_EQ(S(r.cseq_method), "NOTIFY");
}

TEST_F(CoreIce, RemoteCandidatesOnTheOwnPath) {
  list<str> candidates, chosen, none;
  candidates.push_back(str("candidate:1 1 UDP 2130706431 127.0.0.1 30002 typ host"));
  chosen.push_back(str("remote-candidates:1 127.0.0.1 30002"));
  const str address("127.0.0.1:30002");

  // No candidates: nothing.
  connection& leg = ice_call(true);
  // A choice without candidates does not start the phase.
  leg.process_remote_candidates(chosen, none, address);
  EXPECT_FALSE(leg.connectivity_timer.armed());

  // The callee's first candidates: the check phase starts.
  leg.process_remote_candidates(none, candidates, address);
  EXPECT_TRUE(logged("connection::start_connectivity_check ()"));
  EXPECT_EQ(leg.connectivity_timer.remainingMs(), 10000);

  // Candidates in the answer after the phase is over: the re-INVITE is due,
  // unless it went out already.
  leg.candidate_pairs.push_back(TransportAddressPair());
  // Together with the line below, this makes the leg a caller whose INVITE has been answered, the
  // state in which a re-INVITE can become due.
  leg.initial_invite = 1;
  leg.received_definitive_response = 1;
  leg.finish_connectivity_check();
  leg.process_remote_candidates(none, candidates, address);
  // The call only marks the re-INVITE as due; sending it is left to others, as the empty sent list
  // at the end confirms.
  EXPECT_EQ(leg.ice_reinvite_needed, 1);
  leg.ice_reinvite_sent = 1;
  leg.process_remote_candidates(none, candidates, address);
  // The mark is worked out afresh on each call: it was 1 and falls back to 0 once the re-INVITE
  // has gone out.
  EXPECT_EQ(leg.ice_reinvite_needed, 0);
  EXPECT_TRUE(sent.empty());
}

TEST_F(CoreIce, PeersSelectionEndsTheCheckPhaseOfAnIncomingCall) {
  receive(peer_request("INVITE", "", offer(), "in-1"));
  connection& leg = only_leg();
  leg.ice = 1;
  leg.initial_invite = 0;  // the candidates come with the caller's re-INVITE
  // The phase must be running first, or the stopped timer below would prove nothing.
  leg.start_connectivity_check();
  list<str> candidates, chosen;
  candidates.push_back(str("candidate:1 1 UDP 2130706431 127.0.0.1 30000 typ host"));
  chosen.push_back(str("remote-candidates:1 127.0.0.1 30000"));
  leg.process_remote_candidates(chosen, candidates, str("127.0.0.1:30000"));
  // No time has passed, so it was the peer's choice and not the ten-second limit that ended the
  // phase.
  EXPECT_EQ(leg.check_phase_over, 1);
  EXPECT_FALSE(leg.connectivity_timer.armed());
}

// The path depends on the body and the leg. With ice-ufrag and ice-pwd the engine takes the
// candidates and remote_ice becomes 1; with candidates alone the leg's own path runs and it
// becomes 0. With ICE off on the leg, or a body that is not SDP, nothing is touched. The first row
// also shows that the content type is matched without regard to case or parameters.
TEST_F(CoreIce, EarlyMediaCandidates) {
  const std::string kIce =
      "v=0\r\no=bob 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
      "m=audio 30002 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
  const std::string kCandidate = "a=candidate:1 1 UDP 2130706431 127.0.0.1 30002 typ host\r\n";
  struct {
    const char* name;
    const char* type;
    std::string body;
    int ice;
    int remote_ice;  // -1: unchanged
    bool engine;
  } cases[] = {
      {"engine path", "Application/SDP ; x=1", kIce + "a=ice-ufrag:uf\r\na=ice-pwd:pw\r\n" + kCandidate, 1, 1, true},
      {"own path", "application/sdp", kIce + kCandidate, 1, 0, false},
      {"without ICE on the leg", "application/sdp", kIce + "a=ice-ufrag:uf\r\n" + kCandidate, 0, -1, false},
      {"not a description", "text/plain", kIce + "a=ice-ufrag:uf\r\n" + kCandidate, 1, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first row logs the engine call, and that entry would make the later rows look as if they
    // had taken the engine path.
    log_clear();
    connection leg{*stack};
    leg.ice = c.ice;
    leg.remote_ice = 5;  // marks "unchanged"
    leg.message.content_type = str(c.type);
    leg.message.body = str(c.body.c_str());
    leg.process_early_media_ice();
    EXPECT_EQ(leg.remote_ice, c.remote_ice < 0 ? 5 : c.remote_ice);
    EXPECT_EQ(logged("connection::ProcessIceCandidates"), c.engine);
  }
}

TEST_F(CoreIce, ForkedEarlyAnswerGoesToTheIceHandling) {
  stack->make_call(str("1"), str("<sip:200@127.0.0.1:5062>"), str(), str(), str(), 0, false);
  connection& leg = *stack->connections.find_by_call_id(str("1"));
  ports_allocated(leg);
  sip_message invite = requests("INVITE").back().parsed();
  leg.ice = 1;
  leg.ms_forking_active = 1;
  const std::string kBody =
      "v=0\r\no=bob 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
      "m=audio 30002 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=ice-ufrag:uf\r\na=ice-pwd:pw\r\n"
      "a=candidate:1 1 UDP 2130706431 127.0.0.1 30002 typ host\r\n";
  receive("SIP/2.0 183 Session Progress\r\nVia: " + S(invite.via.front()) + "\r\nFrom: " +
          S(invite.from.content()) + "\r\nTo: <sip:200@127.0.0.1:5062>;tag=fork1\r\nCall-ID: " +
          S(invite.call_id) + "\r\nCSeq: 1 INVITE\r\nContact: <sip:200@127.0.0.1:5062>\r\n"
          "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(kBody.size()) + "\r\n\r\n" + kBody);
  // Looked up anew by call id, so the checks hold for whichever leg carries call "1" after the
  // fork was handled.
  connection* now = stack->connections.find_by_call_id(str("1"));
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->remote_ice, 1);
  EXPECT_TRUE(logged("connection::ProcessIceCandidates"));
  // The early answer itself is not taken as the call's description.
  EXPECT_TRUE(now->remote_sdp.absent);
}

// The engine path: what the leg does with an ICE peer's outcome, the
// diagnostics NOTIFYs, and the candidate lines of our description.
class CoreIcePeer : public CoreIce {
 protected:
  connection& outgoing_call(bool answered) { return ready(ice_call(answered)); }
  // An incoming call with its ports open, not yet answered.
  connection& incoming_call() {
    // Each call its own Call-ID and branch: a repeated INVITE is a retransmission.
    const std::string n = std::to_string(++calls);
    receive(peer_request("INVITE", "", offer(), "in-" + n, 1, "", "z9hG4bK-in" + n));
    connection* leg = stack->connections.find_by_sip_call_id(str(("in-" + n).c_str()));
    EXPECT_NE(leg, nullptr);
    ports_allocated(*leg);
    return ready(*leg);
  }
  // Sets ICE on both sides, which is what the peer handlers are tested with, and clears messages,
  // GUI calls and log last, so that setup leaves no trace in the checks.
  connection& ready(connection& leg) {
    leg.ice = 1;
    leg.remote_ice = 1;
    sent.clear();
    gui_events.calls.clear();
    log_clear();
    return leg;
  }
  // The states used below are 0 for a peer still running, 1 for a completed one and 2 for a failed
  // one. The tag appears in the log lines, and log = 1 is needed for the detailed ones.
  static IcePeer peer_in(int state, bool controlling) {
    IcePeer p;
    p.state = state;
    p.controlling = controlling ? 1 : 0;
    p.log = 1;
    p.tag = str("callee");
    return p;
  }
  // GoogleTest builds a new fixture for each test, so the numbering starts again at 1 there and
  // has to differ only between calls of one test.
  int calls = 0;
};

TEST_F(CoreIcePeer, FailedPeerEndsTheCallWhenAllFailed) {
  struct {
    const char* name;
    bool outgoing, controlling;
    // With an instance attached, one failed peer does not settle the aggregate state, so the call
    // goes on.
    bool use_instance;  // an instance whose other peers still run
    int responses_488, unreach;
    bool deleted;
  } cases[] = {
      {"incoming, controlling", false, true, false, 1, 0, true},
      {"incoming, controlled", false, false, false, 1, 0, true},
      {"outgoing, controlling", true, true, false, 0, 1, false},
      {"others still run", false, true, true, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the leg of the row before, so that lookups by call id or Call-ID find the new one.
    stack->connections.legs.clear();
    connection& leg = c.outgoing ? outgoing_call(true) : incoming_call();
    IceInstance instance;
    if (c.use_instance) leg.ice_instance = &instance;
    const int id = leg.id;
    IcePeer peer = peer_in(2, c.controlling);
    stack->OnPeerFailed(leg, peer);
    EXPECT_TRUE(logged("sip::OnPeerFailed(tag=callee): AggregateState="));
    // An unanswered incoming call is refused with a 488 to its INVITE. The answered outgoing call
    // is reported to the GUI as unreachable instead, and is not marked as deleting at this point.
    ASSERT_EQ(static_cast<int>(with_status(488).size()), c.responses_488);
    if (c.responses_488 == 1) {
      EXPECT_EQ(with_status(488)[0].first_line(), "SIP/2.0 488 Media Connectivity Failure");
      EXPECT_EQ(S(with_status(488)[0].parsed().cseq_method), "INVITE");
    }
    EXPECT_EQ(gui_calls("if_unreach"), c.unreach);
    connection* again = stack->connections.find_by_id(id);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->deleting != 0, c.deleted);
    // Both ways of ending a call store the cause: 1 + 0 or 0 + 1 gives "488". While others still
    // run, 0 + 0 leaves it empty.
    EXPECT_EQ(S(again->reason_cause), c.responses_488 + c.unreach > 0 ? "488" : "");
    // The instance dies at the end of this pass while the leg stays listed until the next clear,
    // so the pointer has to go first.
    again->ice_instance = nullptr;
  }
}

TEST_F(CoreIcePeer, DiagnosticsNotifyFollowsTheSetting) {
  struct {
    const char* setting;
    bool failed;  // the step: failed peer, else a valid pair
    const char* state;  // Subscription-State; empty: no NOTIFY
    const char* event;
  } cases[] = {
      {"32", false, "active;expires=60", "OnPeerValid"},
      {"32", true, "terminated;reason=noresource", "OnPeerFailed"},
      {"31", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " " + c.event);
    stack->connections.legs.clear();
    store->set_value(sid::ice_diagnostics, str(c.setting));
    connection& leg = outgoing_call(true);
    leg.received_definitive_response = 0;  // nothing else goes out
    // Two distinct values, so that the body shows whether the keys are swapped.
    leg.active_rtp_key = 7;
    leg.active_rtcp_key = 8;
    // A NOTIFY takes the next number in the dialog, so the value before the step is needed for
    // comparison.
    const int cseq = leg.local_cseq;
    IcePeer peer = peer_in(c.failed ? 2 : 0, false);
    if (c.failed) stack->OnPeerFailed(leg, peer);
    else stack->OnPeerValid(leg, peer);
    const auto notifies = requests("NOTIFY");
    if (*c.state == '\0') {
      EXPECT_TRUE(notifies.empty());
      // Without a NOTIFY no sequence number may be used up, or the next request would leave a gap.
      EXPECT_EQ(leg.local_cseq, cseq);
      continue;
    }
    ASSERT_EQ(notifies.size(), 1u);
    sip_message n = notifies[0].parsed();
    EXPECT_EQ(notifies[0].header("Subscription-State"), c.state);
    EXPECT_EQ(notifies[0].header("Event"), "qelt-ice-diagnostics");
    EXPECT_EQ(S(n.content_type), "application/qelt-ice-diagnostics");
    EXPECT_EQ(S(n.to.tag), "callee");
    EXPECT_EQ(S(n.cseq_number), std::to_string(cseq + 1));
    EXPECT_EQ(leg.local_cseq, cseq + 1);
    // The keys come from the leg and the state from the peer: 2 is written as failed, 0 as
    // running.
    EXPECT_EQ(S(n.body), std::string("ICE Event: ") + c.event +
                             "\r\nActive Candidate Pair Keys: 7 and 8\r\nState: " + (c.failed ? "failed" : "running") +
                             "\r\n \r\n");
  }
}

TEST_F(CoreIcePeer, ValidPairOnAnIncomingCallRingsOrConnects) {
  connection& leg = incoming_call();
  IcePeer peer = peer_in(0, false);
  stack->OnPeerValid(leg, peer);
  EXPECT_TRUE(logged("sip::OnPeerValid(tag=callee)"));
  // Checks still running without a pair: the media stays as it was.
  EXPECT_TRUE(logged("connection::ActivateValidPair: candidate_pair_activated=false, nominated=false"));
  EXPECT_TRUE(logged("currently active: 0, new key=0 type=-1"));
  // The 180 goes out although no pair was activated: a valid report from the peer is enough to
  // start ringing.
  EXPECT_EQ(with_status(180).size(), 1u);
  EXPECT_EQ(gui_calls("if_ring_ice_ok"), 1);
  EXPECT_EQ(gui_calls("if_connected"), 0);

  sent.clear();
  gui_events.calls.clear();
  // Stands for a 200 already sent. The same event then reports the call as connected, and a second
  // 180 would be wrong after a final response.
  leg.sent_ok = 1;
  stack->OnPeerValid(leg, peer);
  EXPECT_TRUE(with_status(180).empty());
  EXPECT_EQ(gui_calls("if_connected"), 1);
}

TEST_F(CoreIcePeer, ValidPairBeforeTheAnswerWaits) {
  connection& leg = outgoing_call(false);
  IcePeer peer = peer_in(0, true);
  peer.log = 0;  // the peer's detail logs are off
  // Unlike an incoming call, an outgoing one has nobody to ring here, and it cannot be connected
  // before the callee answers.
  stack->OnPeerValid(leg, peer);
  EXPECT_FALSE(logged("sip::OnPeerValid"));
  EXPECT_FALSE(logged("connection::ActivateValidPair"));
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(gui_events.calls.empty());
}

TEST_F(CoreIcePeer, CompletedPeerOfAnOutgoingCall) {
  // Before the answer: deferred; a selected pair is used as a valid one.
  connection& leg = outgoing_call(false);
  IcePeer peer = peer_in(1, true);
  // A selected key makes the completed peer pass through the valid-pair handling as well, which
  // the second log line below confirms.
  peer.selected_key = 3;
  stack->OnPeerComplete(leg, peer);
  EXPECT_TRUE(logged("sip::OnPeerComplete(tag=callee): event handling deferred!"));
  EXPECT_TRUE(logged("sip::OnPeerValid(tag=callee)"));
  EXPECT_TRUE(sent.empty());

  // After the answer, with no pair to use: the call is torn down.
  stack->connections.legs.clear();
  connection& answered = outgoing_call(true);
  const int id = answered.id;
  // The peer still names key 3, but the new leg holds no pair with it, so completion ends in a
  // teardown.
  stack->OnPeerComplete(answered, peer);
  EXPECT_TRUE(logged("handling event received_definitive_response=1, sent_ok=0, rtp_wait_200=0"));
  EXPECT_TRUE(logged("ICE negotiation failed; tearing down call"));
  EXPECT_EQ(gui_calls("if_unreach"), 1);
  EXPECT_EQ(requests("BYE").size(), 1u);
  EXPECT_TRUE(requests("INVITE").empty());
  // The loop has not run since, so the leg is still listed and the lookup can be dereferenced.
  EXPECT_EQ(stack->connections.find_by_id(id)->deleting, 1);
}

TEST_F(CoreIcePeer, CompletedPeerSendsTheWaiting200) {
  connection& leg = incoming_call();
  // Stands for an accepted call whose 200 is held back until the media path is settled.
  leg.rtp_wait_200 = 1;
  IcePeer peer = peer_in(1, false);
  stack->OnPeerComplete(leg, peer);
  EXPECT_TRUE(logged("handling event received_definitive_response=0, sent_ok=0, rtp_wait_200=1"));
  EXPECT_TRUE(logged("connection::CommitBandwidth"));
  // Admission is not in force on this leg yet, so the commit does not hold the 200 any longer.
  // Clearing the mark keeps it from going out twice.
  EXPECT_EQ(leg.rtp_wait_200, 0);
  EXPECT_EQ(with_status(200).size(), 1u);

  // With admission in force and no reservation yet the 200 waits for the
  // new allocation.
  sent.clear();
  leg.rtp_wait_200 = 1;
  leg.cac = 1;
  // An empty reservation with cac set makes CommitBandwidth ask for a new allocation, and the mark
  // stays at 1 until that is done.
  leg.rtp->turn.reservation = str();
  stack->OnPeerComplete(leg, peer);
  EXPECT_EQ(leg.rtp_wait_200, 1);
  EXPECT_TRUE(with_status(200).empty());
  // That allocation completes from the loop; the 200 goes then, once.
  advance(0);
  EXPECT_EQ(with_status(200).size(), 1u);
  EXPECT_EQ(leg.rtp_wait_200, 0);
}

TEST_F(CoreIcePeer, EngineReportsForUnknownLegsOrPeers) {
  // An id can outlive its leg in the engine, so an unknown one must end in a log line and nothing
  // more.
  stack->OnIceStart(999);
  stack->on_ice_finished(999);
  EXPECT_TRUE(logged("SIP: ICE start 999: invalid id"));
  EXPECT_TRUE(logged("SIP: ICE finished 999: invalid id"));
  // A leg without a peer: nothing happens.
  connection& leg = incoming_call();
  IceInstance instance;
  // The id is valid now but the instance has no peers, which is a separate case: it passes without
  // even the log line.
  leg.ice_instance = &instance;
  stack->OnIceStart(leg.id);
  stack->on_ice_finished(leg.id);
  EXPECT_FALSE(logged("SIP: ICE start"));
  EXPECT_FALSE(logged("SIP: ICE finished"));
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(leg.has_active_pair());
  // The diagnostics answer without a peer.
  leg.request_vias.push_back(str("SIP/2.0/UDP 127.0.0.1:5062;branch=z9hG4bK-diag"));
  stack->send_ice_diagnostics(leg);
  ASSERT_EQ(with_status(200).size(), 1u);
  EXPECT_EQ(S(with_status(200)[0].parsed().body), "Peer not found!\r\n");
  // The instance ends with the test body, before the fixture takes down the stack that holds this
  // leg, so no pointer to it may stay behind.
  leg.ice_instance = nullptr;
}

TEST_F(CoreIcePeer, RemoteCandidatesForTheEngine) {
  connection& leg = incoming_call();
  IceInstance instance;
  leg.ice_instance = &instance;
  list<str> none, candidates;
  candidates.push_back(str("candidate:1 1 UDP 2130706431 127.0.0.1 30000 typ host"));
  leg.ProcessIceCandidates(str("uf"), str("pw"), none, none, str("127.0.0.1:30000"));
  EXPECT_TRUE(logged("connection::ProcessIceCandidates"));
  // A choice announced for a peer the engine does not know changes nothing.
  list<str> chosen;
  chosen.push_back(str("remote-candidates:1 127.0.0.1 30000"));
  leg.ProcessIceCandidates(str("uf"), str("pw"), chosen, candidates, str("127.0.0.1:30000"));
  EXPECT_EQ(leg.rtp_wait_200, 0);
  EXPECT_TRUE(sent.empty());
  // After allocation: admitted when the engine has no peer to check.
  EXPECT_TRUE(stack->ice_candidates_after_allocation(leg));
  // A true result must also mean that the leg was not torn down on the way.
  EXPECT_NE(stack->connections.find_by_id(leg.id), nullptr);
  EXPECT_TRUE(sent.empty());
  leg.ice_instance = nullptr;
}

TEST_F(CoreIcePeer, CandidateLinesOfOurDescription) {
  // Ids of 32 characters; the derived one adds "-prflx" to them, so its first 32 characters are
  // those of its base.
  const std::string base(32, 'a');
  const std::string other(32, 'b');
  struct cand {
    std::string id;
    int active;
  };
  // Lines are candidates times components: 2 x 2 = 4 with RTCP, 2 x 1 = 2 without. With a selected
  // pair the first active candidate counts alone, 1 x 2 = 2, and the second active one is passed
  // over. A derived candidate is announced through its base, and the two share one line: three
  // entries give 2. That base is found only further down the list, so with the base first the
  // derived one is logged as not found and adds no line.
  struct {
    const char* name;
    std::vector<cand> list_in;
    bool selected, rtcp;
    size_t lines;
    bool not_found;
  } cases[] = {
      {"every candidate, both components", {{base, 0}, {other, 0}}, false, true, 4, false},
      {"without RTCP", {{base, 0}, {other, 0}}, false, false, 2, false},
      {"selected: only the first active one", {{base, 0}, {other, 1}, {base + "x", 1}}, true, true, 2, false},
      {"selected, none active", {{base, 0}, {other, 0}}, true, false, 0, false},
      {"peer-derived announced by its base", {{base + "-prflx", 0}, {base, 0}, {other, 0}}, false, false, 2, false},
      {"base before the derived one", {{base, 0}, {base + "-prflx", 0}}, false, false, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_clear();
    list<media_candidate> candidates;
    for (const cand& x : c.list_in) {
      media_candidate m;
      m.id = str(x.id.c_str());
      m.active = x.active;
      candidates.push_back(m);
    }
    list<str> out;
    out.push_back(str("ice-ufrag:kept"));
    // The pair is default-made and names no candidate. Passing it merely switches to the selected
    // mode, where the active field picks the line.
    TransportAddressPair pair;
    sip::append_candidate_attributes(candidates, out, c.selected ? &pair : nullptr, c.rtcp);
    // One more than the candidate lines, because the function appends: the ice-ufrag line already
    // there must survive and stay in front.
    EXPECT_EQ(static_cast<size_t>(out.count()), c.lines + 1);
    EXPECT_EQ(S(out.front()), "ice-ufrag:kept");
    EXPECT_EQ(logged("Generating Candidate not found!"), c.not_found);
  }
}

}  // namespace
