// The own ICE check phase of a call leg: its timer, the re-INVITE with the
// selected pair, and the call torn down with 488 when nothing was found.

#include <gtest/gtest.h>

#include "core_fixture.h"

namespace {

// Drives the end of the ICE check phase on an outgoing leg. ice_call() sets the call up through
// ordinary signalling, then turns ICE on by hand and empties the records of sent packets and GUI
// calls, so a test counts just what came afterwards. The tests then run the phase timer with the
// test clock, or call conclude_ice() directly. On an answered leg candidate_pair_activated decides
// the outcome: untouched, the call ends with a BYE; set to 1, a re-INVITE goes out.
class CoreIce : public SipCoreTest {
 protected:
  // Call "1" to 200@127.0.0.1:5062 with ICE on; answered when asked.
  connection& ice_call(bool answered) {
    stack->make_call(str("1"), str("<sip:200@127.0.0.1:5062>"), str(), str(), str(), 0, false);
    connection& leg = *stack->connections.find_by_call_id(str("1"));
    ports_allocated(leg);
    // Must follow ports_allocated(), because back() needs at least one INVITE to have been sent by
    // then.
    sip_message invite = requests("INVITE").back().parsed();
    if (answered) {
      const std::string kAnswer =
          "v=0\r\no=bob 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
          "m=audio 30002 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
      // Via, From and Call-ID are copied from the sent INVITE, so the 200 belongs to its
      // transaction. The tag "callee" completes the dialog and comes back in the To of the later
      // re-INVITE.
      std::string t = "SIP/2.0 200 OK\r\nVia: " + S(invite.via.front()) + "\r\nFrom: " + S(invite.from.content()) +
                      "\r\nTo: <sip:200@127.0.0.1:5062>;tag=callee\r\nCall-ID: " + S(invite.call_id) +
                      "\r\nCSeq: 1 INVITE\r\nContact: <sip:200@127.0.0.1:5062>\r\nContent-Type: application/sdp\r\n"
                      "Content-Length: " + std::to_string(kAnswer.size()) + "\r\n\r\n" + kAnswer;
      receive(t);
    }
    // The answer above carries no ICE attributes, so the flag is set after it has been processed.
    leg.ice = 1;
    sent.clear();
    gui_pending_calls().clear();
    return leg;
  }
};

TEST_F(CoreIce, CheckPhaseEndsAfterTenSecondsWithoutAPair) {
  connection& leg = ice_call(true);
  // Kept by value, since the leg is gone by the last check and the reference may not be used then.
  const int id = leg.id;
  leg.start_connectivity_check();
  advance(9999);
  EXPECT_EQ(leg.check_phase_over, 0);
  advance(1);
  EXPECT_TRUE(logged("ICE negotiation failed; tearing down call"));
  EXPECT_EQ(gui_calls("if_unreach"), 1);
  ASSERT_EQ(requests("BYE").size(), 1u);
  EXPECT_NE(requests("BYE")[0].header("Reason").find("488"), std::string::npos);
  EXPECT_NE(requests("BYE")[0].header("Reason").find("Media Connectivity Failure"), std::string::npos);
  // Runs the work that is due at once, so the lookup comes after the leg's removal.
  advance(0);
  EXPECT_EQ(stack->connections.find_by_id(id), nullptr);
}

TEST_F(CoreIce, UnansweredCallIsCancelled) {
  connection& leg = ice_call(false);
  leg.received_definitive_response = 0;
  // Called without the timer. The leg is marked as deleting but still exists, so its fields can be
  // read afterwards.
  stack->conclude_ice(leg);
  // CANCEL waits for a provisional response; the reason is kept for it.
  EXPECT_EQ(S(leg.reason_cause), "488");
  EXPECT_EQ(leg.deleting, 1);
}

TEST_F(CoreIce, ActivatedPairSendsTheReInvite) {
  connection& leg = ice_call(true);
  leg.candidate_pair_activated = 1;
  // Taken before the phase starts: the re-INVITE must raise the SDP version by exactly one to
  // count as a changed description.
  const uint64_t version = leg.local_sdp.version;
  leg.start_connectivity_check();
  advance(10000);
  ASSERT_EQ(requests("INVITE").size(), 1u);
  EXPECT_EQ(S(requests("INVITE")[0].parsed().to.tag), "callee");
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
  // True comes back although no INVITE goes out, so the result does not tell that something was
  // sent.
  EXPECT_TRUE(stack->conclude_ice(leg));
  EXPECT_TRUE(requests("INVITE").empty());
}

TEST_F(CoreIce, PhaseTimeoutOnlyShortens) {
  connection& leg = ice_call(true);
  leg.candidate_pair_activated = 1;
  leg.start_connectivity_check();
  advance(8000);
  // 8000 of the 10000 ms are spent. A new limit of 3000 would lengthen the remaining 2000 and is
  // ignored, while the 100 below is shorter and takes over.
  leg.reset_connectivity_timeout(3000);  // 2000 ms left: unchanged
  EXPECT_EQ(leg.connectivity_timer.remainingMs(), 2000);
  leg.reset_connectivity_timeout(100);
  EXPECT_EQ(leg.connectivity_timer.remainingMs(), 100);
  EXPECT_TRUE(logged("Resetting Connectivity Check phase timeout to 100 ms"));
  // With ICE on, candidate_pair_activated alone does not make an active pair; with ICE off the
  // answer is true without one.
  EXPECT_TRUE(leg.has_active_pair() == false);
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
    connection leg;
    leg.ice = 1;
    timeout::start(leg.check_timer, __FILE__, __LINE__, __func__, 50, nullptr, -1, nullptr, nullptr);
    // Both settings mark the phase as over; they differ in whether check_timer survives it. It is
    // started by hand because no real check phase runs here.
    leg.finish_connectivity_check();
    EXPECT_EQ(leg.check_timer.armed(), c.pacing_runs);
    EXPECT_EQ(leg.check_phase_over, 1);
    leg.check_timer.stop();
  }
}

TEST_F(CoreIce, DiagnosticsRequestWithoutPeer) {
  connection& leg = ice_call(true);
  // No NOTIFY is received in this test: its CSeq and Via are put on the leg by hand before the
  // answer is requested.
  leg.remote_cseq = 4;
  leg.request_vias.push_back(str("SIP/2.0/UDP 127.0.0.1:5062;branch=z9hG4bK-diag"));
  stack->send_ice_diagnostics(leg);
  ASSERT_EQ(with_status(200).size(), 1u);
  sip_message r = with_status(200)[0].parsed();
  EXPECT_EQ(S(r.body), "Peer not found!\r\n");
  EXPECT_EQ(S(r.content_type), "application/qelt-ice-diagnostics");
  EXPECT_EQ(S(r.cseq_method), "NOTIFY");
}

}  // namespace
