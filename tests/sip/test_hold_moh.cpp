// Hold and retrieve re-INVITEs with their offers, rejected hold and
// retrieve, and music on hold through a call to a music server whose offer
// is sent on to the held party.

#include <gtest/gtest.h>

#include "core_fixture.h"
#include "core/ip.h"
#include "sip/sip_core.h"

namespace {

// Connects call "1", holds and retrieves it, and plays the far ends by answering the re-INVITEs
// the phone sends. connected_call has to run first, because it stores the first INVITE, from which
// the callee's own requests take their Call-ID and the phone's tag. With music, a second call
// fetches the server's offer, the held party receives it in a re-INVITE, and its answer returns to
// the server in the ACK; the two calls are tied by held_call_id. Tests with a table run TearDown
// and SetUp for each row, so references and pointers from one row must not be used in the next.
std::string sdp_body(const std::string& user, int version, const std::string& direction, int port = 30002) {
  return "v=0\r\no=" + user + " 7 " + std::to_string(version) + " IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\n" +
         "t=0 0\r\nm=audio " + std::to_string(port) + " RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=" + direction + "\r\n";
}

class HoldTest : public SipCoreTest {
 protected:
  void SetUp() override {
    SipCoreTest::SetUp();
    // Whatever the base set-up sent is dropped, so that counts in the tests start from zero.
    sent.clear();
    gui_events.lookups = recorded_call_events::answers();
  }
  // Call "1" to 200@127.0.0.1:5062, answered with an offer and acknowledged.
  connection& connected_call() {
    stack->make_call(str("1"), str("<sip:200@127.0.0.1:5062>"), str(), str(), str(), 0, false);
    connection& leg = *stack->connections.find_by_call_id(str("1"));
    ports_allocated(leg);
    // Kept for the whole test: answers and the callee's later requests are built from it.
    first_invite = requests("INVITE").back();
    receive(answer(first_invite, 200, "OK", "callee", sdp_body("bob", 1, "sendrecv")));
    EXPECT_EQ(leg.dialog_state, dialog_phase::confirmed);
    EXPECT_EQ(requests("ACK").size(), 1u);
    sent.clear();
    gui_events.calls.clear();
    return leg;
  }
  // The peer's response to a request the phone sent.
  static std::string answer(const wire_packet& request, int code, const char* reason, const std::string& to_tag,
                            const std::string& body = "", const std::string& extra = "") {
    sip_message r = request.parsed();
    std::string to = S(r.to.content());
    // A tag is added only where the request has none yet. The first INVITE gets ;tag=callee this
    // way, while a re-INVITE already carries it and a second tag would make the header malformed.
    if (to.find(";tag=") == std::string::npos && !to_tag.empty()) to += ";tag=" + to_tag;
    std::string t = "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n";
    t += "Via: " + S(r.via.front()) + "\r\n";
    t += "From: " + S(r.from.content()) + "\r\n";
    t += "To: " + to + "\r\n";
    t += "Call-ID: " + S(r.call_id) + "\r\n";
    t += "CSeq: " + S(r.cseq_number) + " " + S(r.cseq_method) + "\r\n";
    // The extra text is put in as it is, so each header line in it must bring its own line end.
    t += "Contact: <sip:peer@127.0.0.1:5062>\r\n" + extra;
    if (!body.empty()) t += "Content-Type: application/sdp\r\n";
    t += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return t;
  }
  // The requests of one method on one Call-ID.
  std::vector<wire_packet> on_call(const char* method, const str& call_id) const {
    // The music call and the held call send the same methods, and only the Call-ID tells their
    // packets apart.
    std::vector<wire_packet> out;
    for (const wire_packet& p : requests(method))
      if (p.parsed().call_id == call_id) out.push_back(p);
    return out;
  }
  // The callee's re-INVITE (or other request) in call "1".
  std::string callee_reinvite(int cseq, const std::string& body, const std::string& method = "INVITE") const {
    std::string t = method + " sip:100@127.0.0.1:5060 SIP/2.0\r\n";
    // The branch depends on the CSeq alone. A new request needs a number of its own, while an ACK
    // shares the branch of the INVITE with the same number.
    t += "Via: SIP/2.0/UDP 127.0.0.1:5062;branch=z9hG4bK-re" + std::to_string(cseq) + "\r\n";
    t += "From: <sip:200@127.0.0.1:5062>;tag=callee\r\n";
    // The callee's view of the dialog is the reverse of the phone's: what the phone sent as From,
    // with its tag, is now the To.
    t += "To: " + S(first_invite.parsed().from.content()) + "\r\n";
    t += "Call-ID: " + S(first_invite.parsed().call_id) + "\r\nCSeq: " + std::to_string(cseq) + " " + method + "\r\n";
    t += "Contact: <sip:200@127.0.0.1:5062>\r\nMax-Forwards: 70\r\nContent-Type: application/sdp\r\n";
    t += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return t;
  }
  // The version in the o= line, which has to rise by one whenever a party changes its session
  // description.
  static uint64_t origin_version(const wire_packet& p) { return sdp(p.parsed().body).version; }
  static std::string dump_log(const char* part) {
    std::string out;
    for (int i = 0; i < log_line_count(); ++i)
      if (log_get_line(i).contains(str(part), true)) out += S(log_get_line(i));
    return out;
  }
  // Compares the whole entry with its arguments, so a report with the right name but another code
  // does not count.
  bool gui_told(const char* entry) const {
    for (const str& c : gui_events.calls)
      if (c == entry) return true;
    return false;
  }

  wire_packet first_invite;
};

TEST_F(HoldTest, HoldAndRetrieveCarryTheirOffersOnTheWire) {
  struct {
    const char* hold_inactive;
    // The third character also chooses the callee's answer below: the s of a=sendonly is met by
    // recvonly, the i of a=inactive by inactive.
    const char* direction;
  } cases[] = {{"off", "a=sendonly"}, {"on", "a=inactive"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hold_inactive);
    // A new stack for each row, since CSeq numbers and SDP versions are checked from their
    // starting values. The setting has to be written after this, or it would go into the old
    // store.
    TearDown();
    SetUp();
    store->set_array_value(aid::user_hold_inactive, 1, str(c.hold_inactive));
    connection& leg = connected_call();
    const uint64_t version = origin_version(first_invite);

    ASSERT_TRUE(stack->process_hold(str("1"), str(), 0));
    ASSERT_EQ(requests("INVITE").size(), 1u);
    const wire_packet hold = requests("INVITE")[0];
    const sip_message h = hold.parsed();
    // The first INVITE had CSeq 1, so the hold has 2 and the retrieve 3.
    EXPECT_EQ(S(h.cseq_number), "2");
    EXPECT_EQ(S(h.to.tag), "callee");
    EXPECT_EQ(S(h.content_type), "application/sdp");
    EXPECT_NE(S(h.body).find(std::string(c.direction) + "\r\n"), std::string::npos) << hold.text;
    EXPECT_EQ(S(h.body).find("a=sendrecv"), std::string::npos);
    // The changed direction is a new session description: the hold offers one version above the
    // first INVITE and the retrieve two.
    EXPECT_EQ(origin_version(hold), version + 1);
    EXPECT_NE(S(h.body).find("m=audio 40000 "), std::string::npos) << hold.text;

    // The callee's answer ends the service; the call stays held.
    receive(answer(hold, 200, "OK", "", sdp_body("bob", 2, c.direction[2] == 's' ? "recvonly" : "inactive")));
    ASSERT_EQ(requests("ACK").size(), 1u);
    // The ACK of a 200 takes the CSeq number of the INVITE it confirms, not a new one.
    EXPECT_EQ(S(requests("ACK")[0].parsed().cseq_number), "2");
    EXPECT_EQ(leg.service_state, 0);
    EXPECT_EQ(leg.local_hold, 1);
    // With the re-INVITE answered nothing is open any more, so the call can be retrieved.
    EXPECT_FALSE(stack->is_hold_blocked(str("1")));

    ASSERT_TRUE(stack->unhold_call(str("1")));
    ASSERT_EQ(requests("INVITE").size(), 2u);
    const wire_packet retrieve = requests("INVITE")[1];
    const sip_message r = retrieve.parsed();
    EXPECT_EQ(S(r.cseq_number), "3");
    EXPECT_NE(S(r.body).find("a=sendrecv\r\n"), std::string::npos) << retrieve.text;
    EXPECT_NE(S(r.body).find("c=IN IP4 127.0.0.1"), std::string::npos) << retrieve.text;
    EXPECT_EQ(origin_version(retrieve), version + 2);
    receive(answer(retrieve, 200, "OK", "", sdp_body("bob", 3, "sendrecv")));
    EXPECT_EQ(requests("ACK").size(), 2u);
    EXPECT_EQ(leg.service_state, 0);
    EXPECT_EQ(leg.local_hold, 0);
    EXPECT_EQ(leg.hold_state, 3);
  }
}

// An answered outgoing call takes the callee's re-INVITE; only while a
// re-INVITE of its own is unanswered do the two collide.
TEST_F(HoldTest, CalleeReInviteOnAnAnsweredCall) {
  connected_call();
  receive(callee_reinvite(2, sdp_body("bob", 2, "sendonly")));
  ASSERT_EQ(sent.size(), 1u);
  // Each side counts its own CSeq, so the callee's 2 does not clash with the phone's numbers.
  EXPECT_EQ(sent[0].status(), 200);
  receive(callee_reinvite(2, "", "ACK"));
  // Left unanswered on purpose. This open INVITE is what makes the callee's next one collide.
  ASSERT_TRUE(stack->process_hold(str("1"), str(), 0));
  sent.clear();
  receive(callee_reinvite(3, sdp_body("bob", 3, "sendrecv")));
  ASSERT_EQ(with_status(491).size(), 1u);
  EXPECT_EQ(with_status(491)[0].first_line(), "SIP/2.0 491 Request Pending");
}

TEST_F(HoldTest, RejectedHoldOrRetrieveIsReported) {
  struct {
    bool retrieve;
    int code;
    const char* reason;
    const char* gui;  // what the GUI is told, "" for nothing
  } cases[] = {
      {false, 488, "Not Acceptable Here", "if_hold_reject 1 488"},
      {false, 491, "Request Pending", ""},  // repeated by the 491 handler instead
      {false, 481, "Call Leg/Transaction Does Not Exist", ""},
      {true, 491, "Request Pending", "InterfaceRetrieveRejected 1 491"},
      {true, 503, "Service Unavailable", "InterfaceRetrieveRejected 1 503"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + (c.retrieve ? " retrieve" : " hold"));
    TearDown();
    SetUp();
    connection& leg = connected_call();
    // A retrieve can be rejected only on a call that is held, so these rows first complete a hold.
    if (c.retrieve) {
      ASSERT_TRUE(stack->process_hold(str("1"), str(), 0));
      receive(answer(requests("INVITE").back(), 200, "OK", "", sdp_body("bob", 2, "recvonly")));
      ASSERT_TRUE(stack->unhold_call(str("1")));
      // Events of the successful hold are dropped, so the count below covers the rejection alone.
      gui_events.calls.clear();
    } else {
      ASSERT_TRUE(stack->process_hold(str("1"), str(), 0));
    }
    // Set by hand to show that a rejection told to the GUI also clears it.
    leg.answer_pending = 1;
    receive(answer(requests("INVITE").back(), c.code, c.reason, ""));
    // Both kinds of report are added up, so a row also fails when the wrong kind is sent beside
    // the right one.
    EXPECT_EQ(gui_calls("if_hold_reject") + gui_calls("InterfaceRetrieveRejected"), *c.gui ? 1 : 0);
    if (*c.gui) {
      EXPECT_TRUE(gui_told(c.gui));
      EXPECT_EQ(leg.answer_pending, 0);
    }
    if (c.retrieve) {
      // The call stays held.
      EXPECT_EQ(leg.local_hold, 1);
      // 2 is the value while held, where a completed retrieve leaves 3.
      EXPECT_EQ(leg.hold_state, 2);
    }
  }
}

// --- music on hold ---------------------------------------------------------------

class MohTest : public HoldTest {
 protected:
  // Holds call "1" with music: the music server's INVITE is sent.
  void hold_with_music() {
    held = &connected_call();
    held_sip_call_id = held->sip_call_id;
    ASSERT_TRUE(stack->process_hold(str("1"), str("music"), 0));
    // At this point the server alone has been called; the held party hears nothing until there is
    // an offer to pass on.
    ASSERT_EQ(requests("INVITE").size(), 1u);
    moh_invite = requests("INVITE")[0];
    // The held leg refers to the music call by its SIP Call-ID, not by the id the GUI uses.
    moh = stack->connections.find_by_sip_call_id(held->held_call_id);
    ASSERT_NE(moh, nullptr);
    sent.clear();
  }
  // The music server answers with its offer; the held party gets it.
  void server_offers() {
    // Port 31000 and version 4 differ from the phone's own values, so an offer passed on can be
    // told from one the phone wrote.
    receive(answer(moh_invite, 200, "OK", "music", sdp_body("music", 4, "sendrecv", 31000)));
    ASSERT_EQ(on_call("INVITE", held_sip_call_id).size(), 1u);
    forwarded = on_call("INVITE", held_sip_call_id)[0];
  }

  // Both pointers lead into the stack's list of connections and own nothing. The music leg is
  // deleted by a timer once its call has ended, so moh must not be used after that.
  connection* held = nullptr;
  connection* moh = nullptr;
  // A copy, so packets of the held call can be looked up without going through the leg.
  str held_sip_call_id;
  // The INVITE to the music server, and the re-INVITE that carries its offer to the held party.
  wire_packet moh_invite, forwarded;
};

TEST_F(MohTest, ServerOfferGoesToTheHeldPartyAndItsAnswerBack) {
  store->set_value(sid::offer_mpo, str("on"));
  hold_with_music();
  EXPECT_EQ(moh_invite.first_line(), "INVITE sip:music@127.0.0.1 SIP/2.0");
  // Without an offer in the INVITE the server has to make one in its 200, and that offer is what
  // the held party receives.
  EXPECT_TRUE(moh_invite.parsed().body.empty());
  // A music-on-hold service dialog carries no Supported and no session timer.
  EXPECT_EQ(moh_invite.header("Supported"), "");
  EXPECT_EQ(moh_invite.header("Session-Expires"), "");
  server_offers();
  // No ACK to the server until the held party has answered.
  EXPECT_TRUE(requests("ACK").empty());
  // 5 is the wait for the held party's answer. The server's 200 stays unconfirmed that long,
  // because the ACK has to carry the answer.
  EXPECT_EQ(moh->service_state, 5);
  const sip_message f = forwarded.parsed();
  EXPECT_EQ(S(f.cseq_number), "2");
  EXPECT_EQ(held->service_state, 2);
  // Remembers which re-INVITE the service is waiting on; it falls back to 0 once the 200 has been
  // handled.
  EXPECT_EQ(held->service_cseq, 2);
  EXPECT_EQ(S(f.get_header(str("X-MOH-CallID"), str())), S(moh->sip_call_id));
  // The server's session, sent only.
  EXPECT_NE(S(f.body).find("o=music 7 4 "), std::string::npos) << forwarded.text;
  EXPECT_NE(S(f.body).find("m=audio 31000 "), std::string::npos);
  // The server offered sendrecv. It is turned into sendonly on the way, as the held party is to
  // listen and not to speak to the server.
  EXPECT_NE(S(f.body).find("a=sendonly"), std::string::npos);
  EXPECT_EQ(S(f.body).find("a=sendrecv"), std::string::npos);
  EXPECT_EQ(moh->remote_sdp.version, 4u);

  // A provisional answer with a body is not taken as the answer.
  receive(answer(forwarded, 183, "Session Progress", "", sdp_body("bob", 2, "recvonly")));
  EXPECT_EQ(moh->service_state, 5);
  EXPECT_TRUE(on_call("ACK", moh->sip_call_id).empty());

  receive(answer(forwarded, 200, "OK", "", sdp_body("bob", 2, "recvonly")));
  ASSERT_EQ(on_call("ACK", held_sip_call_id).size(), 1u);
  // This ACK is empty, since offer and answer were already exchanged in the re-INVITE and its 200.
  EXPECT_TRUE(on_call("ACK", held_sip_call_id)[0].parsed().body.empty());
  ASSERT_EQ(on_call("ACK", moh->sip_call_id).size(), 1u);
  const sip_message ack = on_call("ACK", moh->sip_call_id)[0].parsed();
  EXPECT_EQ(S(ack.cseq_number), "1");
  EXPECT_EQ(S(ack.to.tag), "music");
  EXPECT_EQ(S(ack.content_type), "application/sdp");
  // The callee's own o= line travels unchanged, version 2 included, so to the server the held
  // party is the other end of the media.
  EXPECT_NE(S(ack.body).find("o=bob 7 2 "), std::string::npos) << S(ack.body);
  EXPECT_NE(S(ack.body).find("a=recvonly"), std::string::npos);
  // 6 is reached once the server has its answer; the held leg is back at 0 and free for the next
  // service.
  EXPECT_EQ(moh->service_state, 6);
  EXPECT_EQ(held->service_state, 0);
  EXPECT_EQ(held->service_cseq, 0);
  EXPECT_EQ(held->remote_sdp.version, 2u);
  EXPECT_TRUE(logged("SIP: forward moh answer: moh-1:"));

  // The held party's re-INVITE: 200 when it repeats the known session, else 403.
  sent.clear();
  // Same origin, version and port as the session passed on before, so accepting it changes
  // nothing.
  std::string repeat = sdp_body("music", 4, "sendonly", 31000);
  receive(callee_reinvite(10, repeat));
  ASSERT_EQ(with_status(200).size(), 1u) << (sent.empty() ? std::string() : sent.back().text);
  receive(callee_reinvite(11, sdp_body("bob", 3, "sendrecv")));
  ASSERT_EQ(with_status(403).size(), 1u);
  EXPECT_EQ(with_status(403)[0].first_line(), "SIP/2.0 403 Already holding");

  // Retrieving ends the music call and takes the call back with the phone's own media.
  sent.clear();
  // Copied before the retrieve, which ends the music call and has its leg deleted.
  const str moh_call = moh->sip_call_id;
  ASSERT_TRUE(stack->unhold_call(str("1")));
  EXPECT_EQ(on_call("BYE", moh_call).size(), 1u);
  ASSERT_EQ(on_call("INVITE", held_sip_call_id).size(), 1u);
  const sip_message r = on_call("INVITE", held_sip_call_id)[0].parsed();
  EXPECT_NE(S(r.body).find("a=sendrecv"), std::string::npos) << S(r.body);
  EXPECT_NE(S(r.body).find("m=audio 40000 "), std::string::npos) << S(r.body);
  // The held party last saw the server's version 4, so the phone's own offer has to go on with 5
  // to be taken as a change.
  EXPECT_EQ(sdp(r.body).version, 5u);
  EXPECT_TRUE(held->held_call_id.empty());
}

// The call falls back to a plain hold, and the GUI hears of it, when the
// music cannot be played.
TEST_F(MohTest, FailuresFallBackToAPlainHold) {
  enum step { server_busy, server_redirects, no_offer, bad_offer, held_no_answer, held_rejects };
  struct {
    step act;
    // The response code of whichever side failed. It can be 200, when the call was accepted but
    // its body was of no use.
    int code;         // told with if_hold_reject
    bool server_bye;  // the music call is ended by BYE
    const char* log;
  } cases[] = {
      {server_busy, 486, false, "Dialog to moh-service has been rejected"},
      {server_redirects, 302, false, "Redirecting an moh service dialog is not supported"},
      {no_offer, 200, true, "Dialog to moh-service has invalid sdp"},
      {bad_offer, 200, true, "Dialog to moh-service has invalid sdp"},
      {held_no_answer, 200, true, "SIP: moh sdp rejected: moh-1:"},
      {held_rejects, 488, true, "SIP: moh sdp rejected: moh-1:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log + std::string(" ") + std::to_string(c.code));
    TearDown();
    SetUp();
    hold_with_music();
    const str moh_call = moh->sip_call_id;
    // The first four rows fail at the server, before the held party has seen anything. The last
    // two fail after the offer was passed on.
    switch (c.act) {
      case server_busy: receive(answer(moh_invite, 486, "Busy Here", "music")); break;
      case server_redirects: receive(answer(moh_invite, 302, "Moved", "music")); break;
      case no_offer: receive(answer(moh_invite, 200, "OK", "music")); break;
      // SDP knows only version 0, so this body cannot be read as an offer.
      case bad_offer: receive(answer(moh_invite, 200, "OK", "music", "v=1\r\n")); break;
      case held_no_answer:
        server_offers();
        // Accepted, but with no SDP there is no answer to give the server.
        receive(answer(forwarded, 200, "OK", ""));
        break;
      case held_rejects:
        server_offers();
        receive(answer(forwarded, 488, "Not Acceptable Here", ""));
        break;
    }
    EXPECT_TRUE(logged(c.log));
    EXPECT_TRUE(held->held_call_id.empty());
    // The plain hold re-INVITE, with the phone's own inactive offer.
    const std::vector<wire_packet> reinvites = on_call("INVITE", held_sip_call_id);
    ASSERT_FALSE(reinvites.empty());
    // The last one counts: where the offer had been passed on, the list also holds that earlier
    // re-INVITE.
    const sip_message plain = reinvites.back().parsed();
    EXPECT_NE(S(plain.body).find("m=audio 40000 "), std::string::npos) << S(plain.body);
    EXPECT_NE(S(plain.body).find("a=inactive"), std::string::npos);
    EXPECT_EQ(held->service_state, 2);
    EXPECT_TRUE(gui_told(("if_hold_reject 1 " + std::to_string(c.code)).c_str())) << c.code;
    // A BYE needs a dialog. The 486 and 302 ended the INVITE without one, while a 200 from the
    // server has to be confirmed and then ended.
    EXPECT_EQ(on_call("BYE", moh_call).size(), c.server_bye ? 1u : 0u);
    if (connection* m = stack->connections.find_by_sip_call_id(moh_call)) {
      EXPECT_EQ(m->deleting, 1);
      EXPECT_TRUE(m->held_call_id.empty());
    }
    // Ended legs are deleted from a timer that is due at once, not within the call that ends them.
    advance(0);
    EXPECT_EQ(stack->connections.find_by_sip_call_id(moh_call), nullptr);
  }
}

TEST_F(MohTest, EndingTheHeldCallEndsTheMusic) {
  for (int how = 0; how < 2; ++how) {
    SCOPED_TRACE(how == 0 ? "hang-up" : "callee's BYE");
    TearDown();
    SetUp();
    hold_with_music();
    server_offers();
    receive(answer(forwarded, 200, "OK", "", sdp_body("bob", 2, "recvonly")));
    ASSERT_EQ(moh->service_state, 6);
    const str moh_call = moh->sip_call_id;
    sent.clear();
    // The phone ends the call itself in the first round and the callee in the second; the BYE to
    // the server must follow either way.
    if (how == 0) stack->hangup_call(str("1"));
    else receive(callee_reinvite(20, "", "BYE"));
    EXPECT_EQ(on_call("BYE", moh_call).size(), 1u);
    EXPECT_TRUE(held->held_call_id.empty());
    advance(0);
    EXPECT_EQ(stack->connections.find_by_sip_call_id(moh_call), nullptr);
  }
}

// The transferee's call to the target: its progress goes to the referrer
// in NOTIFYs of the old call, and the answered target becomes the call.
TEST_F(HoldTest, TransferTargetCallProgress) {
  struct {
    int code;
    const char* reason;
    bool bye;  // the old call is ended
  } cases[] = {{200, "OK", false}, {486, "Busy Here", false}, {487, "Request Terminated", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    TearDown();
    SetUp();
    connection& old = connected_call();
    const str old_call = old.sip_call_id;
    // The call to the target runs under the id transfer:1 until its outcome is known.
    stack->start_transfer(str("1"), str("<sip:300@127.0.0.1:5062>"), str(), str());
    connection* target = stack->connections.find_by_call_id(str("transfer:1"));
    ASSERT_NE(target, nullptr);
    target->rtp->udp_cseq = 4242;  // without lid every open request has CSeq 0
    ports_allocated(*target);
    ASSERT_EQ(requests("INVITE").size(), 1u);
    const wire_packet invite = requests("INVITE")[0];
    receive(answer(invite, 180, "Ringing", "target"));
    ASSERT_EQ(on_call("NOTIFY", old_call).size(), 1u);
    sip_message n = on_call("NOTIFY", old_call)[0].parsed();
    EXPECT_EQ(S(n.body), "SIP/2.0 180 Ringing\r\n");
    // Active while the target only rings; the final response is reported with terminated, and no
    // further NOTIFY is due.
    EXPECT_EQ(S(n.get_header(str("Subscription-State"), str())), "active;expires=60");
    EXPECT_EQ(S(n.get_header(str("Event"), str("o"))), "refer");

    receive(answer(invite, c.code, c.reason, "target", c.code == 200 ? sdp_body("carol", 1, "sendrecv") : ""));
    ASSERT_EQ(on_call("NOTIFY", old_call).size(), 2u);
    n = on_call("NOTIFY", old_call)[1].parsed();
    EXPECT_EQ(S(n.body), "SIP/2.0 " + std::to_string(c.code) + " " + c.reason + "\r\n");
    EXPECT_EQ(S(n.get_header(str("Subscription-State"), str())), "terminated;reason=noresource");
    EXPECT_EQ(gui_calls("drop_first_channel_contact"), c.code > 200 ? 1 : 0);
    // Among the three outcomes the 487 alone ends the old call. After the 200 it is merely renamed
    // and after the 486 it stays.
    EXPECT_EQ(on_call("BYE", old_call).size(), c.bye ? 1u : 0u);
    if (c.code == 200) {
      // The ids change places: the target takes over the 1 that the GUI knows, and the old call is
      // put aside under a new name.
      EXPECT_EQ(S(old.call_id), "trnsfrd:1");
      EXPECT_EQ(S(target->call_id), "1");
      EXPECT_FALSE(stack->find_transfer(str("1")).valid());
      EXPECT_EQ(gui_calls("if_talkagain"), 1);
    }
  }
}

TEST_F(MohTest, UnansweredServerOnlyTellsTheGui) {
  hold_with_music();
  const str moh_call = moh->sip_call_id;
  advance(64 * 500 + 1000);  // the INVITE transaction times out
  EXPECT_TRUE(logged("Dialog to moh-service has been rejected"));
  // The made-up failure is told with its code.
  ASSERT_EQ(gui_calls("if_hold_reject"), 1);
  EXPECT_EQ(gui_told("if_hold_reject 1 200"), false);
  EXPECT_TRUE(held->held_call_id.empty());
  // Unlike a server that refuses, one that stays silent causes no plain hold re-INVITE. The call
  // just remains held locally.
  EXPECT_TRUE(on_call("INVITE", held_sip_call_id).empty());
  EXPECT_EQ(held->local_hold, 1);
  advance(0);
  EXPECT_EQ(stack->connections.find_by_sip_call_id(moh_call), nullptr);
}

TEST_F(MohTest, HeldCallGoneBeforeTheServerAnswers) {
  hold_with_music();
  const str moh_call = moh->sip_call_id;
  // Breaks the link by hand, so the server's offer arrives for a call that cannot be found.
  moh->held_call_id = str("gone");
  receive(answer(moh_invite, 200, "OK", "music", sdp_body("music", 4, "sendrecv", 31000)));
  EXPECT_TRUE(logged("Channel to hold does not exist: gone"));
  // The server's offer is answered and its call ended.
  ASSERT_EQ(on_call("ACK", moh_call).size(), 1u);
  // The 200 brought an offer, so the ACK must carry an answer even though the call is about to
  // end. Inactive keeps any media from flowing.
  EXPECT_NE(S(on_call("ACK", moh_call)[0].parsed().body).find("a=inactive"), std::string::npos);
  EXPECT_EQ(on_call("BYE", moh_call).size(), 1u);
  EXPECT_TRUE(on_call("INVITE", held_sip_call_id).empty());
}

}  // namespace

namespace {

// --- configured failover responses ---------------------------------------------------

TEST_F(HoldTest, FailoverResponsesMarkTheCallForRedial) {
  struct {
    const char* call_setting;
    const char* reg_setting;
    const char* reason;
    int redial_state;  // -1: no failover
    bool dirty;
  } cases[] = {
      {"503 Service Unavailable", "", "Service Unavailable", 0, true},
      {"", "503 Service Unavailable", "Service Unavailable", 1, false},
      {"", "503 Service Unavailable", "Overloaded", -1, false},  // the reason must match too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.call_setting) + "/" + c.reg_setting + "/" + c.reason);
    TearDown();
    SetUp();
    store->set_value(sid::sip_failover_response, str(c.call_setting));
    store->set_value(sid::sip_failover_response_reg, str(c.reg_setting));
    stack->make_call(str("1"), str("<sip:200@127.0.0.1:5062>"), str(), str(), str(), 0, false);
    connection& leg = *stack->connections.find_by_call_id(str("1"));
    ports_allocated(leg);
    // The same code is sent in each row; settings and reason decide what becomes of it.
    receive(answer(requests("INVITE").back(), 503, c.reason, "t1"));
    const registration& r = stack->registrations[0];
    if (c.redial_state < 0) {
      EXPECT_TRUE(r.redial_call_id.empty());
      continue;
    }
    EXPECT_EQ(S(r.redial_call_id), "1");
    EXPECT_EQ(S(r.redial_target), "sip:200@127.0.0.1:5062");
    // 0 comes from the call setting, which also marks the host dirty. 1 comes from the
    // registration setting, which leaves the host usable because the next REGISTER is to go there.
    EXPECT_EQ(r.redial_state, c.redial_state);
    EXPECT_EQ(stack->host_dirty(str("udp"), str("127.0.0.1"), 5062), c.dirty);
    if (c.redial_state == 1) {
      // The next REGISTER goes to the server that answered.
      EXPECT_EQ(S(r.flow_transport), "udp");
      EXPECT_EQ(r.flow_address, ip_from_text(str("127.0.0.1")));
      EXPECT_EQ(r.flow_port, 5062);
      EXPECT_TRUE(logged(") to udp:127.0.0.1:5062")) << dump_log("Failover");
    }
    // The failed leg is finished; what is needed to dial again is kept in the registration, not in
    // the leg.
    EXPECT_EQ(leg.terminated, 1);
  }
}

TEST_F(HoldTest, CancelledCallIsNotRedirectedByErrorInfo) {
  stack->make_call(str("1"), str("<sip:200@127.0.0.1:5062>"), str(), str(), str(), 0, false);
  connection& leg = *stack->connections.find_by_call_id(str("1"));
  ports_allocated(leg);
  const wire_packet invite = requests("INVITE").back();
  // SIP allows a CANCEL only after a provisional response, so the call has to ring before it is
  // cancelled.
  receive(answer(invite, 180, "Ringing", "t1"));
  stack->cancel_call(str("1"));
  ASSERT_EQ(requests("CANCEL").size(), 1u);
  receive(answer(invite, 487, "Request Terminated", "t1", "", "Error-Info: <sip:voicemail@127.0.0.1:5074>\r\n"));
  // Still the first INVITE alone: the address in Error-Info must not start a new call for somebody
  // who has just given up.
  EXPECT_EQ(requests("INVITE").size(), 1u);
}

}  // namespace
