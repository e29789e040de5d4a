// Hold and retrieve with music on hold, the call actions (ending,
// cancelling, redirecting, pickup, DTMF and CMC by INFO) and transfer by
// REFER in both directions.

#include <gtest/gtest.h>

#include "core_fixture.h"
#include "sip/base/sip_tools.h"

namespace {

// Drives the stack's call functions and checks three things: the packets it sent, the fields of
// the connection, and the recorded GUI calls. connected_call brings up call "1" and stores the
// phone's INVITE in invite; response and in_dialog copy its Call-ID and party headers, so invite
// must be set before either is used. connected_call then empties the packet and GUI records, so
// the counts in a test cover only what follows it. Where an event is awkward to produce over the
// wire, the tests set the connection's fields directly and call the stack's function themselves.
class CoreCalls : public SipCoreTest {
 protected:
  void SetUp() override {
    SipCoreTest::SetUp();
    // Some tests call SetUp again on the same fixture object, so the prepared GUI lookups are put
    // back to their initial values here.
    gui_events.lookups = recorded_call_events::answers();
  }
  // Call "1" to 200@127.0.0.1:5062, answered and acknowledged.
  connection& connected_call() {
    stack->make_call(str("1"), str("<sip:200@127.0.0.1:5062>"), str(), str(), str(), 0, false);
    connection& leg = *stack->connections.find_by_call_id(str("1"));
    // Must come before the INVITE is read: back() on the next line is taken without a check and
    // needs at least one INVITE on the wire.
    ports_allocated(leg);
    invite = requests("INVITE").back().parsed();
    // The tag "callee" given here becomes the remote tag of the dialog; in_dialog repeats it in
    // From, and the tests look for it in To of the phone's later requests.
    receive(response(200, "OK", "callee", "INVITE", "1", answer()));
    EXPECT_EQ(leg.dialog_state, dialog_phase::confirmed);
    EXPECT_EQ(requests("ACK").size(), 1u);
    // Drops the first INVITE and the ACK, so a later count of one INVITE means one re-INVITE or
    // one new call.
    sent.clear();
    gui_events.calls.clear();
    return leg;
  }
  // Via, From and Call-ID are copied from the stored INVITE so that the stack can match the answer
  // to its own transaction. An empty to_tag leaves the tag out, and a body is labelled as SDP.
  std::string response(int code, const char* reason, const std::string& to_tag, const std::string& method = "INVITE",
                       const std::string& cseq = "1", const std::string& body = "") {
    std::string t = "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n";
    t += "Via: " + S(invite.via.front()) + "\r\n";
    t += "From: " + S(invite.from.content()) + "\r\n";
    t += "To: <sip:200@127.0.0.1:5062>" + (to_tag.empty() ? std::string() : ";tag=" + to_tag) + "\r\n";
    t += "Call-ID: " + S(invite.call_id) + "\r\n";
    t += "CSeq: " + cseq + " " + method + "\r\n";
    t += "Contact: <sip:200@127.0.0.1:5062>\r\n";
    if (!body.empty()) t += "Content-Type: application/sdp\r\n";
    t += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return t;
  }
  // A request of the callee inside the call's dialog.
  std::string in_dialog(const std::string& method, int cseq, const std::string& extra,
                        const std::string& body = "", const std::string& type = "") {
    std::string t = method + " sip:100@127.0.0.1:5060 SIP/2.0\r\n";
    // The branch is derived from the CSeq, so each number is a new transaction: 2 gives
    // z9hG4bK-in2. Using a number twice in one call would look like a retransmission.
    t += "Via: SIP/2.0/UDP 127.0.0.1:5062;branch=z9hG4bK-in" + std::to_string(cseq) + "\r\n";
    // The callee is the sender here, so the parties swap places compared with the INVITE: its tag
    // goes into From, and the phone's own From, tag included, becomes To.
    t += "From: <sip:200@127.0.0.1:5062>;tag=callee\r\n";
    t += "To: " + S(invite.from.content()) + "\r\n";
    t += "Call-ID: " + S(invite.call_id) + "\r\n";
    t += "CSeq: " + std::to_string(cseq) + " " + method + "\r\n";
    t += "Contact: <sip:200@127.0.0.1:5062>\r\nMax-Forwards: 70\r\n" + extra;
    if (!type.empty()) t += "Content-Type: " + type + "\r\n";
    t += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return t;
  }
  static std::string header(const wire_packet& p, const char* name) { return p.header(name); }
  // The callee's SDP answer: PCMU, both directions.
  static std::string answer() {
    return "v=0\r\no=bob 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
           "m=audio 30002 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
  }

  sip_message invite;
};

// --- hold and retrieve -----------------------------------------------------------

TEST_F(CoreCalls, HoldAndRetrieveByReInvite) {
  struct {
    const char* inactive;
    const char* direction;
  } cases[] = {{"off", "sendonly"}, {"on", "inactive"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inactive);
    // gtest ran SetUp once for the whole test; each case needs a new stack, or call "1" and its
    // unfinished hold would still be there. References to the previous round's leg are dead after
    // this.
    TearDown();
    SetUp();
    store->set_array_value(aid::user_hold_inactive, 1, str(c.inactive));
    connection& leg = connected_call();
    const uint64_t version = leg.local_sdp.version;
    // The empty second argument means no music server, so the hold is a re-INVITE on the call
    // itself. The music on hold tests pass a server there.
    ASSERT_TRUE(stack->process_hold(str("1"), str(), 0));
    ASSERT_EQ(requests("INVITE").size(), 1u);
    wire_packet hold = requests("INVITE")[0];
    // The offer's direction (the SDP text is built with the leg's media).
    EXPECT_EQ(S(leg.local_sdp.direction), c.direction);
    // The callee's tag in To shows that this INVITE belongs to the existing dialog and does not
    // start a new call.
    EXPECT_EQ(S(hold.parsed().to.tag), "callee");
    // The tests see state 2 after a hold, 3 after a retrieve and 4 on a music on hold call; 0
    // means that no service is running.
    EXPECT_EQ(leg.service_state, 2);
    // The service notes the CSeq of the re-INVITE it sent, which is the newest one of the leg.
    EXPECT_EQ(leg.service_cseq, leg.local_cseq);
    EXPECT_EQ(leg.local_hold, 1);
    EXPECT_GT(leg.local_sdp.version, version);
    EXPECT_EQ(gui_calls("send_action_url"), 0);  // action URLs are the GUI's own (not recorded)

    // A second hold while the first is unanswered is refused.
    EXPECT_TRUE(stack->is_hold_blocked(str("1")));
    EXPECT_FALSE(stack->process_hold(str("1"), str(), 0));
    EXPECT_TRUE(logged("Hold alreay in progress, Connection 1"));
    EXPECT_FALSE(stack->unhold_call(str("1")));
    // Neither the refused hold nor the refused retrieve put anything on the wire.
    EXPECT_EQ(requests("INVITE").size(), 1u);

    // Retrieve once the service is over.
    leg.set_service_state(0);
    leg.invite_completed = 1;
    ASSERT_TRUE(stack->unhold_call(str("1")));
    ASSERT_EQ(requests("INVITE").size(), 2u);
    EXPECT_EQ(S(leg.local_sdp.direction), "sendrecv");
    // The hold raised the version by at least one and the retrieve has to raise it again: starting
    // from 1, the hold gives 2 or more and the retrieve must end above 2.
    EXPECT_GT(leg.local_sdp.version, version + 1);
    EXPECT_EQ(leg.service_state, 3);
    EXPECT_EQ(leg.local_hold, 0);
    EXPECT_EQ(leg.resume_pending, 1);
    EXPECT_EQ(gui_calls("if_call_changed"), 1);
  }
  // An unknown call is not reported as blocked, yet holding it fails, so "not blocked" does not
  // promise that a hold will succeed.
  EXPECT_FALSE(stack->is_hold_blocked(str("99")));
  EXPECT_FALSE(stack->process_hold(str("99"), str(), 0));
}

TEST_F(CoreCalls, MusicOnHoldThroughItsOwnCall) {
  // This reference is used after a second connection has been added, so the stack's list must not
  // move its elements when it grows.
  connection& leg = connected_call();
  const str held_sip_call_id = leg.sip_call_id;
  ASSERT_TRUE(stack->process_hold(str("1"), str("moh"), 0));
  // The held call is muted; a new call goes to the server, without an offer.
  EXPECT_EQ(leg.local_hold, 1);
  EXPECT_EQ(leg.hold_state, 0);
  ASSERT_EQ(requests("INVITE").size(), 1u);
  wire_packet moh_invite = requests("INVITE")[0];
  // A bare name is completed with the phone's domain; the next test passes a full URI, which is
  // used as given.
  EXPECT_EQ(moh_invite.first_line(), "INVITE sip:moh@127.0.0.1 SIP/2.0");
  // With no offer in the INVITE, the server's answer has to bring the offer.
  EXPECT_EQ(moh_invite.parsed().body.length(), 0);
  // The two legs point at each other through held_call_id. Both hold SIP Call-IDs, not the GUI's
  // call ids, hence the lookup by SIP Call-ID.
  ASSERT_TRUE(leg.held_call_id.starts_with(str("moh-"), true));
  connection* moh = stack->connections.find_by_sip_call_id(leg.held_call_id);
  ASSERT_NE(moh, nullptr);
  EXPECT_TRUE(moh->call_id.starts_with(str("moh-1:"), true));
  // "moh-1:" is 6 characters, the held call's id included, and 8 more follow, 14 in all.
  EXPECT_EQ(moh->call_id.length(), 6 + 8);
  EXPECT_EQ(S(moh->held_call_id), S(held_sip_call_id));
  EXPECT_EQ(moh->service_state, 4);

  // The server refuses: the held call is held by a plain re-INVITE.
  moh->message.status = 486;
  stack->moh_call_failed(*moh);
  // Both links must be cut, or the held call would still refer to a music call that failed.
  EXPECT_TRUE(leg.held_call_id.empty());
  EXPECT_TRUE(moh->held_call_id.empty());
  ASSERT_EQ(requests("INVITE").size(), 2u);
  // The second INVITE carries the held call's own Call-ID, so it is the fallback re-INVITE and not
  // another try at the server.
  EXPECT_EQ(S(requests("INVITE")[1].parsed().call_id), S(held_sip_call_id));
  ASSERT_EQ(gui_calls("if_hold_reject"), 1);
  EXPECT_TRUE(gui_events.calls.back().contains(str("if_hold_reject 1 486")) ||
              logged("if_hold_reject"));
}

TEST_F(CoreCalls, RetrieveReleasesTheMusicOnHoldCall) {
  connection& leg = connected_call();
  ASSERT_TRUE(stack->process_hold(str("1"), str("sip:moh@127.0.0.1:5070"), 0));
  connection* moh = stack->connections.find_by_sip_call_id(leg.held_call_id);
  ASSERT_NE(moh, nullptr);
  EXPECT_EQ(requests("INVITE")[0].first_line(), "INVITE sip:moh@127.0.0.1:5070 SIP/2.0");
  // Copied because the music call's connection is removed further down, after which moh points to
  // nothing valid.
  const str moh_call = moh->sip_call_id;
  // Removes the INVITE to the music server, so the one INVITE counted below can only be the
  // retrieve.
  sent.clear();
  ASSERT_TRUE(stack->unhold_call(str("1")));
  // One CANCEL (the server had not answered) and one re-INVITE.
  EXPECT_EQ(requests("INVITE").size(), 1u);
  EXPECT_TRUE(leg.held_call_id.empty());
  // Advancing by zero runs the work that is due now; the released leg is gone from the list only
  // after this.
  advance(0);
  EXPECT_EQ(stack->connections.find_by_sip_call_id(moh_call), nullptr);
}

TEST_F(CoreCalls, MusicOnHoldOnlyWhereItCanWork) {
  struct {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture anything and get the settings and
    // the leg as arguments.
    void (*setup)(settings&, connection&);
  } cases[] = {
      {"ice", [](settings& s, connection&) { s.set_array_value(aid::user_ice, 1, str("on")); }},
      {"stream", [](settings& s, connection&) { s.set_array_value(aid::user_stream, 1, str("x")); }},
      {"peer stream", [](settings&, connection& l) { l.peer_moh_stream = 1; }},
      {"not sendrecv", [](settings&, connection& l) { l.hold_state = 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    connection& leg = connected_call();
    // Applied after the call is up, so that the condition affects the hold and not the call setup.
    c.setup(*store, leg);
    ASSERT_TRUE(stack->process_hold(str("1"), str("moh"), 0));
    // Still one leg, and its own Call-ID in the INVITE below: the server name was ignored and the
    // call was held by re-INVITE.
    EXPECT_EQ(stack->connections.legs.count(), 1);
    ASSERT_EQ(requests("INVITE").size(), 1u);
    EXPECT_EQ(S(requests("INVITE")[0].parsed().call_id), S(leg.sip_call_id));
  }
}

TEST_F(CoreCalls, RestartMediaLeavesAPortThatIsOff) {
  connection& leg = connected_call();
  leg.rtp.set_audible(false, false);
  // A marker that shows whether the restart took place: it survives when the port is off and is
  // cleared when the port is restarted.
  leg.stats_request = str("77");
  stack->restart_media(str("1"));
  EXPECT_EQ(S(leg.stats_request), "77");
  // Receive on, send off. The restart must keep exactly this, as the last two checks show.
  leg.rtp.set_audible(true, false);
  stack->restart_media(str("1"));
  EXPECT_TRUE(leg.stats_request.empty());
  EXPECT_TRUE(leg.rtp->receive);
  EXPECT_FALSE(leg.rtp->send);
}

// --- ending, cancelling, redirecting ---------------------------------------------------

TEST_F(CoreCalls, EndCallSendsByeAndTellsTheGui) {
  connection& leg = connected_call();
  // With the statistics already on the leg, the BYE goes out at once and carries them in its
  // headers. The next test covers the case where they are still awaited.
  leg.rtp_rx_stat = str("rx");
  leg.rtp_tx_stat = str("tx");
  stack->end_call(str("1"), false);
  ASSERT_EQ(requests("BYE").size(), 1u);
  EXPECT_EQ(header(requests("BYE")[0], "RTP-RxStat"), "rx");
  EXPECT_TRUE(leg.sdr.empty());
  EXPECT_EQ(gui_calls("if_call_finished"), 1);
}

TEST_F(CoreCalls, EndCallWithoutStatisticsStillSendsBye) {
  connection& leg = connected_call();
  leg.stats_request = str("55");  // lid was asked for the statistics
  stack->end_call(str("1"), false);
  // The end of the call is only noted here: the end time is set, but neither the BYE nor the GUI
  // report goes out before the wait is over.
  EXPECT_EQ(S(leg.sdr), "OR");
  EXPECT_FALSE(leg.end_time.zero());
  EXPECT_TRUE(requests("BYE").empty());
  EXPECT_EQ(gui_calls("if_call_finished"), 0);
  // The BYE comes without statistics when none arrive.
  advance(1000);
  ASSERT_FALSE(requests("BYE").empty());
  // Kept for the comparison below. The BYE is never answered, so it may be sent repeatedly, but a
  // BYE with a new CSeq would mean that the call was ended twice.
  const std::string cseq = requests("BYE")[0].header("CSeq");
  EXPECT_EQ(gui_calls("if_call_finished"), 1);
  advance(5000);
  for (const wire_packet& p : requests("BYE")) EXPECT_EQ(p.header("CSeq"), cseq);  // retransmissions only
}

TEST_F(CoreCalls, EndCallOfWaitingByeAnswersIt) {
  connection& leg = connected_call();
  leg.rtp_rx_stat = str("rx");
  // A BYE of the callee that still waits for its answer is staged by hand: the state, its CSeq 5
  // and its Via, which the answer needs.
  leg.stats_state = 2;
  leg.remote_cseq = 5;
  leg.request_vias.push_back(str("SIP/2.0/UDP 127.0.0.1:5062;branch=z9hG4bK-bye"));
  stack->end_call(str("1"), false);
  EXPECT_EQ(leg.stats_state, 1);
  // The other side has already ended the call, so the phone sends a 200 and no BYE of its own.
  EXPECT_TRUE(requests("BYE").empty());
  EXPECT_EQ(with_status(200).size(), 1u);
}

TEST_F(CoreCalls, CancelAndRedirect) {
  // Not connected_call, because a call can be cancelled only while its INVITE has no final answer.
  stack->make_call(str("2"), str("<sip:200@127.0.0.1:5062>"), str(), str(), str(), 0, false);
  connection& out = *stack->connections.find_by_call_id(str("2"));
  ports_allocated(out);
  invite = requests("INVITE").back().parsed();
  // SIP lets a CANCEL go out only after a provisional response, so the 180 has to come first.
  receive(response(180, "Ringing", "callee"));
  stack->cancel_call(str("2"));
  EXPECT_EQ(requests("CANCEL").size(), 1u);
  EXPECT_EQ(out.cancelled, 1);
  EXPECT_EQ(out.skip_stats, 1);
  EXPECT_EQ(gui_calls("if_call_changed"), 1);
  // Once the dialog is terminated, a second cancel sends nothing and the count stays at one.
  out.dialog_state = dialog_phase::terminated;
  stack->cancel_call(str("2"));
  EXPECT_EQ(requests("CANCEL").size(), 1u);

  // An incoming call forwarded with a reason.
  receive(peer_request("INVITE", "", offer(), "in-1"));
  connection* in = nullptr;
  // The stack chose the call id of the incoming call, so the leg is found by the Call-ID the peer
  // sent.
  for (connection& c : stack->connections.legs)
    if (c.sip_call_id == str("in-1")) in = &c;
  ASSERT_NE(in, nullptr);
  // This address is the one expected in the Diversion header, as the party that forwards the call.
  in->request_uri = str("sip:100@127.0.0.1");
  // Copied because the leg is removed once the redirect has been answered, and the last check
  // still needs the id.
  const str in_id = in->call_id;
  stack->redirect_call(in_id, str("<sip:300@127.0.0.1>"), str("user-busy"));
  ASSERT_EQ(with_status(302).size(), 1u);
  wire_packet r = with_status(302)[0];
  EXPECT_EQ(header(r, "Diversion"), "<sip:100@127.0.0.1>;reason=\"user-busy\"");
  ASSERT_FALSE(r.parsed().contact.empty());
  EXPECT_EQ(S(r.parsed().contact.front().uri), "sip:300@127.0.0.1");
  advance(0);
  EXPECT_EQ(stack->connections.find_by_call_id(in_id), nullptr);
}

// --- pickup -------------------------------------------------------------------------------

TEST_F(CoreCalls, PickupOfAWatchedDialog) {
  monitored_entity e;
  e.name = str("3");
  monitored_dialog d;
  d.call_id = str("watched-1");
  d.state = str("early");
  d.direction = str("recipient");
  d.remote_tag = str("A");
  d.local_tag = str("B");
  d.remote_name = str("<sip:alice@127.0.0.1>");
  d.remote_uri = str("sip:alice@127.0.0.1:5080");
  e.dialogs.push_back(d);
  stack->dialog_states.push_back(e);
  gui_events.lookups.fkey_values[3] = str("<sip:201@127.0.0.1>");
  // Takes the id for the new call, the key, and optionally the party wanted. It gives 1 when a
  // call was started and 0 when nothing could be picked up.
  EXPECT_EQ(stack->pickup_call(str("5"), str("3"), str()), 1);
  EXPECT_EQ(gui_calls("if_remote_party"), 1);
  connection* pick = stack->connections.find_by_call_id(str("5"));
  ASSERT_NE(pick, nullptr);
  // The call goes to the dialog's remote URI with port 5080, while the party shown is the address
  // without the port.
  EXPECT_EQ(S(pick->remote_target.uri), "sip:alice@127.0.0.1:5080");
  EXPECT_EQ(S(pick->remote_party.uri), "sip:alice@127.0.0.1");
  // The INVITE goes to alice, so the tags are seen from her side: the remote tag A is the to-tag
  // and the local tag B the from-tag.
  EXPECT_EQ(S(pick->extra_headers), "Replaces: watched-1;to-tag=A;from-tag=B\r\n");
  // The initiator's side: its local tag is the to-tag, no from-tag.
  monitored_dialog& first = *stack->dialog_states.begin()->dialogs.begin();
  // The entry stored in the stack is changed through a reference; d was copied into the list, so
  // changing d would have no effect.
  first.direction = str("initiator");
  first.remote_tag = str();
  first.local_name = str("<sip:201@127.0.0.1>");
  first.local_uri = str("sip:201@127.0.0.1:5066");
  EXPECT_EQ(stack->pickup_call(str("15"), str("3"), str()), 1);
  ASSERT_NE(stack->connections.find_by_call_id(str("15")), nullptr);
  EXPECT_EQ(S(stack->connections.find_by_call_id(str("15"))->extra_headers), "Replaces: watched-1;to-tag=B\r\n");
  // Puts the recipient's side back, because the checks that follow start from the first form of
  // the dialog.
  first.direction = str("recipient");
  first.remote_tag = str("A");

  // A target that names someone else finds nothing, and no code is set.
  EXPECT_EQ(stack->pickup_call(str("6"), str("3"), str("<sip:bob@127.0.0.1>")), 0);
  // Connected dialogs may be refused.
  stack->dialog_states.begin()->dialogs.begin()->state = str("confirmed");
  store->set_value(sid::refuse_call_pickup_of_connected_calls, str("on"));
  EXPECT_EQ(stack->pickup_call(str("7"), str("3"), str()), 0);
  // No entity: the key's pickup code is dialled in front of its user.
  gui_events.lookups.fkey_values[4] = str("<sip:201@127.0.0.1>|*8");
  // The part after the bar is the code: *8 in front of user 201 gives *8201. Key 5 below has no
  // code, so its pickup returns 0.
  EXPECT_EQ(stack->pickup_call(str("8"), str("4"), str()), 1);
  ASSERT_NE(stack->connections.find_by_call_id(str("8")), nullptr);
  EXPECT_EQ(S(stack->connections.find_by_call_id(str("8"))->remote_target.uri), "sip:*8201@127.0.0.1");
  gui_events.lookups.fkey_values[5] = str("<sip:201@127.0.0.1>");
  EXPECT_EQ(stack->pickup_call(str("9"), str("5"), str()), 0);
}

// --- DTMF and CMC by INFO, transfer progress ---------------------------------------------

TEST_F(CoreCalls, DtmfByInfoFollowsTheSetting) {
  struct {
    const char* mode;
    size_t infos;
  } cases[] = {{"off", 0}, {"on", 1}, {"Sip_Info_Only", 1}, {"rfc2833", 0}};
  connection& leg = connected_call();
  (void)leg;
  // sent is not emptied between the cases, so the total grows: 0 after "off", 1 after "on", 2
  // after "Sip_Info_Only" and still 2 after "rfc2833".
  size_t total = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    store->set_array_value(aid::user_dtmf_info, 1, str(c.mode));
    stack->send_info_dtmf(str("1"), str("5"), str("160"));
    total += c.infos;
    ASSERT_EQ(requests("INFO").size(), total);
  }
  sip_message info = requests("INFO").back().parsed();
  EXPECT_EQ(S(info.body), "Signal= 5\r\nDuration= 160");
  EXPECT_EQ(S(info.content_type), "application/dtmf-relay");
  // Start switches DTMF off on the media port and end switches it on again. The names are accepted
  // in lower and upper case.
  stack->process_cmc_key(str("cmc_start"), str("1"), str());
  EXPECT_FALSE(leg.rtp->dtmf_enabled);
  stack->process_cmc_key(str("CMC_END"), str("1"), str());
  EXPECT_TRUE(leg.rtp->dtmf_enabled);
  // The client code travels in a header of an INFO, not as digits.
  stack->process_cmc_key(str("CMC_CODE"), str("1"), str("4711"));
  EXPECT_EQ(requests("INFO").back().header("X-ClientCode"), "4711");
}

TEST_F(CoreCalls, TransferProgressWithDefaults) {
  connection& leg = connected_call();
  // A 100 says nothing yet about the transfer, so the call stays up and the GUI is not told.
  stack->transfer_progress(leg, str("100"));
  EXPECT_TRUE(requests("BYE").empty());
  EXPECT_EQ(gui_calls("if_transfer_done"), 0);
  stack->transfer_progress(leg, str("486"));
  EXPECT_EQ(gui_calls("if_transfer_done"), 1);
  // Provides the statistics in advance, so that the BYE does not have to wait for them.
  leg.rtp_rx_stat = str("rx");
  stack->transfer_progress(leg, str("180"));
  // With the default settings, ringing at the target is enough to end the transferred call. The
  // total of one also shows that the 486 sent no BYE.
  EXPECT_EQ(requests("BYE").size(), 1u);
  EXPECT_EQ(gui_calls("SipReportsEndOfIncomingCall"), 1);
}

TEST_F(CoreCalls, TransferListAndLookups) {
  stack->add_transfer(str("4"));
  stack->add_transfer(str("5"));
  // The newest transfer is at the front: 5 was added after 4.
  EXPECT_EQ(S(*stack->transfers.begin()), "5");
  EXPECT_TRUE(stack->find_transfer(str("4")).valid());
  stack->remove_transfer(str("4"));
  EXPECT_FALSE(stack->find_transfer(str("4")).valid());
  connection& leg = connected_call();
  EXPECT_EQ(S(stack->get_sip_call_id(str("1"))), S(leg.sip_call_id));
  EXPECT_TRUE(stack->get_sip_call_id(str("2")).empty());
  EXPECT_FALSE(stack->is_diversion_inhibited(str("2")));
  // Built as a request from the callee, so the phone's tag is in To and the callee's in From. The
  // host x in To differs from the phone's address and must not matter: a wrong From tag alone
  // makes the lookup fail.
  sip_message m(1, from_to_spec(str("<sip:200@127.0.0.1>;tag=callee")), from_to_spec(str("<sip:100@x>")),
                leg.sip_call_id, str("9"), str("INFO"));
  m.to.tag = leg.local_party.tag;
  m.from.tag = str("callee");
  EXPECT_TRUE(stack->dialog_exists(m));
  m.from.tag = str("other");
  EXPECT_FALSE(stack->dialog_exists(m));
}

// --- REFER ------------------------------------------------------------------------------------

TEST_F(CoreCalls, BlindTransferSendsRefer) {
  // Display name and header parameters are dropped from the target. A URI with its own parameters
  // gets brackets even when the setting is off, since without them ";user=phone" would count as a
  // parameter of the header.
  struct {
    const char* target;
    const char* brackets;
    const char* refer_to;
  } cases[] = {
      {"tel:+4930123", "off", "tel:+4930123"},
      {"\"Bob\" <sip:bob@127.0.0.1>;x=y", "off", "sip:bob@127.0.0.1"},
      {"300", "on", "<sip:300>"},
      {"sip:300@127.0.0.1;user=phone", "off", "<sip:300@127.0.0.1;user=phone>"},
  };
  connection& leg = connected_call();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    store->set_value(sid::refer_brackets, str(c.brackets));
    sent.clear();
    stack->transfer_call(str("1"), str(c.target));
    ASSERT_EQ(requests("REFER").size(), 1u);
    wire_packet refer = requests("REFER")[0];
    EXPECT_EQ(header(refer, "Refer-To"), c.refer_to);
    EXPECT_EQ(header(refer, "Referred-By"), "sip:100@127.0.0.1");
    EXPECT_EQ(S(refer.parsed().to.tag), "callee");
    EXPECT_EQ(S(refer.parsed().cseq_number), S(str(leg.local_cseq, 0)));
  }
  // A private transfer is marked once.
  store->set_value(sid::refer_brackets, str("off"));
  gui_events.lookups.private_transfers.push_back(str("1"));
  sent.clear();
  stack->transfer_call(str("1"), str("sip:400@127.0.0.1"));
  stack->transfer_call(str("1"), str("sip:400@127.0.0.1"));
  ASSERT_EQ(requests("REFER").size(), 2u);
  // Brackets appear although the setting is off, because the URI now has a header part after "?".
  // The second REFER is plain, so the mark was used up by the first.
  EXPECT_EQ(header(requests("REFER")[0], "Refer-To"), "<sip:400@127.0.0.1?ms-sensitivity=private-no-diversion>");
  EXPECT_EQ(header(requests("REFER")[1], "Refer-To"), "sip:400@127.0.0.1");
  // A conference focus leg is not referred.
  leg.cccp = 1;
  stack->transfer_call(str("1"), str("sip:500@127.0.0.1"));
  EXPECT_EQ(requests("REFER").size(), 2u);
  // One for the whole test: only the refused conference leg reported the transfer as done, the
  // REFERs before it did not.
  EXPECT_EQ(gui_calls("if_transfer_done"), 1);
}

TEST_F(CoreCalls, AttendedTransferRefersWithReplaces) {
  connection& first = connected_call();
  // The second call exists only as a filled-in connection; nothing was sent for it. Its Call-ID,
  // tags and addresses are all that Replaces and Refer-To are built from.
  connection& second = stack->connections.add_new();
  second.call_id = str("2");
  second.sip_call_id = str("second@host");
  second.local_party = str("<sip:100@127.0.0.1>;tag=L2");
  second.remote_party = str("<sip:300@127.0.0.1:5064>;tag=R2");
  second.remote_target = str("<sip:300@127.0.0.1:5064>");
  stack->attended_transfer(str("1"), str("2"));
  ASSERT_EQ(requests("REFER").size(), 1u);
  wire_packet refer = requests("REFER")[0];
  EXPECT_EQ(S(refer.parsed().call_id), S(first.sip_call_id));
  // Replaces names the second call as its remote party sees it: second@host with to-tag R2 and
  // from-tag L2. Inside a URI, "@" becomes %40, ";" becomes %3B and "=" becomes %3D.
  EXPECT_EQ(header(refer, "Refer-To"), "<sip:300@127.0.0.1:5064?Replaces=second%40host%3Bto-tag%3DR2%3Bfrom-tag%3DL2>");
  // A GRUU remote target is referred to instead of the party.
  second.remote_target = str("<sip:300@127.0.0.1:5064;gruu;opaque=x>");
  stack->attended_transfer(str("1"), str("2"));
  ASSERT_EQ(requests("REFER").size(), 2u);
  // Only the start is compared; the Replaces value is the one checked above.
  EXPECT_EQ(header(requests("REFER")[1], "Refer-To").rfind("<sip:300@127.0.0.1:5064;gruu;opaque=x?Replaces=", 0), 0u);
  stack->attended_transfer(str("1"), str("9"));  // no target call
  EXPECT_EQ(requests("REFER").size(), 2u);
}

TEST_F(CoreCalls, ReferInTheDialogStartsTheTargetCall) {
  connected_call();
  // The headers after "?" in Refer-To are meant for the new INVITE. Once unescaped, %0D%0A in
  // Subject would begin a header line of its own.
  receive(in_dialog("REFER", 2,
                    "Refer-To: <sip:300@127.0.0.1:5064?Replaces=abc%40host%3Bto-tag%3D1%3Bfrom-tag%3D2&Call-ID=evil"
                    "&From=x&Subject=hi%0D%0AVia:%20bad>\r\n"));
  EXPECT_EQ(with_status(202).size(), 1u);
  EXPECT_TRUE(logged("SIP: process_refer: Referred-By missing"));
  ASSERT_EQ(stack->transfers.count(), 1);
  // The new call's id is "transfer:" followed by the id of the call that was referred.
  connection* target = stack->connections.find_by_call_id(str("transfer:1"));
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(S(target->remote_target.uri), "sip:300@127.0.0.1:5064");
  // The REFER had no Referred-By, so the address of the callee who sent it is used.
  EXPECT_EQ(S(target->referred_by), "<sip:200@127.0.0.1:5062>");
  // Only the Replaces line passes; Call-ID, From and a value with a line
  // break are dropped.
  EXPECT_EQ(S(target->extra_headers), "Replaces: abc@host;to-tag=1;from-tag=2\r\n");
}

TEST_F(CoreCalls, ReferWithoutReferToOnlyAnswers) {
  connected_call();
  receive(in_dialog("REFER", 2, ""));
  // Inside a dialog the REFER is accepted even without a target; outside one, the same lack is
  // answered with 400, as the last test shows.
  EXPECT_EQ(with_status(202).size(), 1u);
  EXPECT_TRUE(logged("SIP: process_refer: Refer-To missing"));
  EXPECT_TRUE(stack->transfers.empty());
}

TEST_F(CoreCalls, ReferNotifyAndOutOfDialogAnswer) {
  connection& leg = connected_call();
  // The status line becomes the body unchanged, and the last argument becomes the
  // Subscription-State header.
  stack->send_refer_notify(str("1"), str("SIP/2.0 180 Ringing\r\n"), str("active;expires=60"));
  ASSERT_EQ(requests("NOTIFY").size(), 1u);
  wire_packet n = requests("NOTIFY")[0];
  EXPECT_EQ(header(n, "Event"), "refer");
  EXPECT_EQ(header(n, "Subscription-State"), "active;expires=60");
  EXPECT_EQ(S(n.parsed().content_type), "message/sipfrag;version=2.0");
  EXPECT_EQ(S(n.parsed().body), "SIP/2.0 180 Ringing\r\n");
  stack->send_refer_notify(str("99"), str("x"), str("y"));
  EXPECT_EQ(requests("NOTIFY").size(), 1u);

  // Staged as if a REFER with CSeq 7 had arrived: the response takes its CSeq and Via from the
  // leg.
  leg.remote_cseq = 7;
  leg.request_vias.push_back(str("SIP/2.0/UDP 127.0.0.1:5062;branch=z9hG4bK-ref"));
  stack->send_refer_response(str("1"), str("486 Busy Here"));
  ASSERT_EQ(with_status(486).size(), 1u);
  wire_packet r = with_status(486)[0];
  EXPECT_EQ(r.first_line(), "SIP/2.0 486 Busy Here");
  EXPECT_EQ(S(r.parsed().cseq_number), "7");
  EXPECT_EQ(S(r.parsed().cseq_method), "REFER");
}

TEST_F(CoreCalls, OutOfDialogReferAsksTheGui) {
  connection& leg = stack->connections.add_new();
  leg.call_id = str("-9");
  // Marks the leg as having no call behind it; process_refer then asks the GUI instead of
  // answering 202 itself.
  leg.dialogless = 1;
  leg.message = sip_message(str(peer_request("REFER", "Refer-To: <sip:300@127.0.0.1>\r\n", "", "ood-1").c_str()));
  stack->process_refer(leg);
  EXPECT_TRUE(with_status(202).empty());
  EXPECT_EQ(gui_calls("if_refer"), 1);
  // The Call-ID was not set on the leg above; process_refer took it from the message.
  EXPECT_EQ(S(leg.sip_call_id), "ood-1");
  EXPECT_TRUE(leg.remote_party.tag.empty());
  // The phone has made its own tag for this exchange, 10 characters long.
  EXPECT_EQ(leg.local_party.tag.length(), 10);

  // Without Refer-To it is refused.
  connection& bad = stack->connections.add_new();
  bad.call_id = str("-10");
  bad.dialogless = 1;
  bad.message = sip_message(str(peer_request("REFER", "", "", "ood-2").c_str()));
  // This request is answered straight away, so the leg is given the CSeq, Vias, parties and
  // Call-ID of the message beforehand.
  bad.remote_cseq = 1;
  bad.request_vias = bad.message.via;
  bad.remote_party = bad.message.from;
  bad.local_party = bad.message.to;
  bad.sip_call_id = bad.message.call_id;
  stack->process_refer(bad);
  EXPECT_EQ(with_status(400).size(), 1u);
}

}  // namespace
