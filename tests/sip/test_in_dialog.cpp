// Requests inside a call (CANCEL, PRACK, UPDATE, MESSAGE, OPTIONS), OPTIONS
// and REFER outside any call, and responses that no call takes.

#include <gtest/gtest.h>

#include <functional>

#include "core_fixture.h"
#include "crypto/digest.h"
#include "peer_stack_fixture.h"
#include "sip/base/sip_tools.h"

namespace {

// Plays the remote side of calls against the stack: requests are composed as text and handed in,
// then the packets the stack sent, the recorded GUI calls and the leg's fields are compared. The
// fixture brings a call to ringing or answered and builds further requests of its dialog; derived
// fixtures add a Digest round for REFER, hand-made STUN and TURN packets, and a real sipp process.
// Time moves through advance() in the tests without a process, so timers and the removal of ended
// legs take effect there. Captured packets and GUI calls pile up until they are cleared, which the
// counts depend on.
class InDialog : public SipCoreTest {
 protected:
  // An incoming call "-1" with an offer, rung on the GUI.
  connection& ringing_call(const std::string& extra = "", const std::string& call_id = "call-1") {
    receive(peer_request("INVITE", extra, offer(), call_id));
    connection& leg = *stack->connections.find_by_sip_call_id(str(call_id.c_str()));
    leg.rtp_wait = 0;  // lid has opened the ports
    // What the GUI does when it rings (unless its stand-in did).
    if (with_status(180).empty()) leg.set_call_id(leg.call_id, true);
    // The reference points at the leg inside the stack, so it must not be used once the call has
    // ended and the leg is removed.
    return leg;
  }
  // Takes a ringing call through the 200 and its ACK, then empties the captures so that a test
  // counts just its own traffic. The INVITE used CSeq 1, so requests that follow start at 2.
  connection& answered_call() {
    connection& leg = ringing_call();
    stack->answer_call(leg.call_id);
    EXPECT_EQ(with_status(200).size(), 1u);
    receive(request("ACK", 1, ""));
    sent.clear();
    gui_events.calls.clear();
    return leg;
  }
  // A request of the caller in the call's dialog (To tag = the phone's).
  std::string request(const std::string& method, int cseq, const std::string& extra, const std::string& body = "",
                      const std::string& type = "", const std::string& to_tag = "",
                      const std::string& call_id = "call-1") {
    // An empty to_tag takes the tag of the present leg, "-" sends a To without a tag, and other
    // text is sent as it is, for example to name a foreign dialog. A leg must exist for the empty
    // form.
    std::string tag = to_tag.empty() ? S(only_leg().local_party.tag) : to_tag;
    std::string t = method + " sip:100@127.0.0.1:5060 SIP/2.0\r\n";
    // The branch comes from method and CSeq, as in z9hG4bK-CANCEL1, so a new CSeq makes a new
    // transaction and a test can recognise which request a response answers.
    t += "Via: SIP/2.0/UDP 127.0.0.1:5062;branch=z9hG4bK-" + method + std::to_string(cseq) + "\r\n";
    t += "From: \"Alice\" <sip:alice@127.0.0.1:5062>;tag=peer-tag\r\n";
    t += "To: <sip:100@127.0.0.1>" + (tag == "-" ? std::string() : ";tag=" + tag) + "\r\n";
    t += "Call-ID: " + call_id + "\r\nCSeq: " + std::to_string(cseq) + " " + method + "\r\n";
    t += "Contact: <sip:alice@127.0.0.1:5062>\r\nMax-Forwards: 70\r\n" + extra;
    if (!type.empty()) t += "Content-Type: " + type + "\r\n";
    // Counted from the body, so a test may pass a body of its own without keeping a length in
    // step.
    t += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return t;
  }
  // The leg's message set to a request, as the dispatcher leaves it.
  void take(connection& leg, const std::string& text) {
    // With these three fields set, a test can call process_cancel or process_prack directly and
    // reach the handler for requests that receive() would have refused earlier.
    leg.message = sip_message(str(text.c_str()));
    leg.remote_cseq = static_cast<int>(leg.message.cseq_number.to_unsigned());
    leg.request_vias = leg.message.via;
  }
  // The version goes into the o= line, where a raised number marks a changed description. The
  // codecs are the payload types of the m= line; "99" has no rtpmap and stands for an offer the
  // phone cannot accept.
  static std::string offer_v(int version, const char* codecs = "0 8") {
    return "v=0\r\no=alice 1 " + std::to_string(version) +
           " IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio 30000 RTP/AVP " + codecs +
           "\r\na=rtpmap:0 PCMU/8000\r\n";
  }
};

TEST_F(InDialog, CancelOfAnUnansweredCallEndsIt) {
  struct row {
    const char* reasons;
    const char* cause;
    const char* text;
  };
  // With two Reason headers the SIP one supplies cause and text, although it comes second. A lone
  // Q.850 reason leaves both fields empty, even when it has a text.
  const row rows[] = {
      {"Reason: Q.850;cause=16\r\nReason: SIP;cause=200;text=\"Call completed elsewhere\"\r\n", "200",
       "Call completed elsewhere"},
      {"Reason: Q.850;cause=16;text=\"Normal\"\r\n", "", ""},
  };
  int n = 0;
  for (const row& r : rows) {
    // Its own Call-ID per row keeps the second INVITE from being taken for the first call.
    const std::string call_id = "cancel-" + std::to_string(n++);
    connection& leg = ringing_call("", call_id);
    const std::string tag = S(leg.local_party.tag);
    sent.clear();
    gui_events.calls.clear();
    // The CANCEL repeats the To of the INVITE, which had no tag yet, hence "-".
    receive(request("CANCEL", 1, r.reasons, "", "", "-", call_id));
    // Two transactions are answered, in this order: the CANCEL with its 200 and the INVITE with
    // its 487.
    ASSERT_EQ(sent.size(), 2u) << r.reasons;
    sip_message ok = sent[0].parsed();
    EXPECT_EQ(sent[0].first_line(), "SIP/2.0 200 OK");
    EXPECT_EQ(S(ok.cseq_number) + " " + S(ok.cseq_method), "1 CANCEL");
    EXPECT_NE(S(ok.via.front()).find("branch=z9hG4bK-CANCEL1"), std::string::npos);
    sip_message terminated = sent[1].parsed();
    EXPECT_EQ(sent[1].first_line(), "SIP/2.0 487 Request Terminated");
    EXPECT_EQ(S(terminated.cseq_method), "INVITE");
    // The 487 must carry the tag of the 180, or the caller could not match it to the early dialog.
    EXPECT_EQ(S(terminated.to.tag), tag);
    EXPECT_EQ(S(leg.reason_cause), r.cause);
    EXPECT_EQ(S(leg.reason_text), r.text);
    EXPECT_EQ(gui_calls("SipReportsEndOfIncomingCall"), 1);
    // The leg goes away once the clock moves, so its reason fields have to be read before this
    // line.
    advance(1);
    EXPECT_TRUE(stack->connections.empty());
  }
}

TEST_F(InDialog, ByeInTheEarlyDialogAlsoEndsTheInvite) {
  connection& leg = ringing_call("", "early-bye");
  // Copied now because the leg may be gone by the time the answers are compared.
  const std::string tag = S(leg.local_party.tag);
  sent.clear();
  receive(request("BYE", 2, "", "", "", tag, "early-bye"));
  advance(2100);  // no statistics come from lid here; the 487 repeats until its ACK
  // At least two, not exactly two: the repeated 487s are captured as well, but the first two
  // packets have a fixed order.
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0].first_line(), "SIP/2.0 200 OK");
  EXPECT_EQ(S(sent[0].parsed().cseq_method), "BYE");
  EXPECT_EQ(sent[1].first_line(), "SIP/2.0 487 Request Terminated");
  EXPECT_EQ(S(sent[1].parsed().cseq_method), "INVITE");
  EXPECT_EQ(S(sent[1].parsed().to.tag), tag);
}

TEST_F(InDialog, CancelAfterTheOkLeavesTheCall) {
  connection& leg = answered_call();
  take(leg, request("CANCEL", 1, "", "", "", "-"));
  // Calls the handler directly. It still answers the CANCEL with 200, but tells the GUI nothing
  // and leaves the answered call alone.
  stack->process_cancel(leg);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first_line(), "SIP/2.0 200 OK");
  EXPECT_EQ(gui_events.calls.count(), 0);
  advance(1000);
  EXPECT_EQ(stack->connections.legs.count(), 1);
  // On the wire the confirmed dialog refuses the CANCEL before its handler.
  receive(request("CANCEL", 1, "", "", "", "-"));
  // The captures were not cleared, so the 481 is the second packet.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].status(), 481);
}

TEST_F(InDialog, ReInviteAfterTheAckIsAnsweredNotRefusedAsGlare) {
  connection& leg = answered_call();
  // The ACK must have reset this flag. The re-INVITE below would otherwise look like one that
  // crosses an INVITE still in progress and get a 491.
  EXPECT_EQ(leg.initial_invite, 0);
  receive(request("INVITE", 2, "", offer_v(2), "application/sdp"));
  ASSERT_EQ(with_status(200).size(), 1u);
  EXPECT_TRUE(with_status(491).empty());
}

TEST_F(InDialog, PrackOfTheReliableRingingReleasesTheHeldOk) {
  // Supported: 100rel lets the phone send its 180 reliably, so it waits for a PRACK.
  connection& leg = ringing_call("Supported: 100rel\r\n");
  ASSERT_EQ(with_status(180).size(), 1u);
  stack->answer_call(leg.call_id);
  // The user answered before the PRACK came, so the 200 to the INVITE is held back and remembered
  // here.
  EXPECT_EQ(leg.prack.ok_pending, 1);
  sent.clear();

  // A PRACK of another dialog does not end the wait.
  receive(request("PRACK", 2, "RAck: 1 1 INVITE\r\n", "", "", "other-tag"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].status(), 481);
  // The same PRACK again, now straight into the handler, which has a tag check of its own.
  take(leg, request("PRACK", 2, "RAck: 1 1 INVITE\r\n", "", "", "other-tag"));
  stack->process_prack(leg);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].first_line(), "SIP/2.0 481 Call/Transaction Does No Exist");
  // The wait goes on: state and timer are untouched, so the ringing response can still be repeated
  // until the right PRACK arrives.
  EXPECT_EQ(leg.prack.state, 1);
  EXPECT_TRUE(leg.prack.timer.armed());

  sent.clear();
  // No tag is passed, so the leg's own is used and the PRACK fits the dialog. RAck names response
  // 1 to the INVITE with CSeq 1.
  receive(request("PRACK", 3, "RAck: 1 1 INVITE\r\nRecord-Route: <sip:proxy.invalid;lr>\r\n"));
  // One PRACK sets off two packets: first its own 200, then the held 200 to the INVITE.
  ASSERT_EQ(sent.size(), 2u);
  sip_message ok = sent[0].parsed();
  EXPECT_EQ(sent[0].first_line(), "SIP/2.0 200 Ok");
  EXPECT_EQ(S(ok.cseq_number) + " " + S(ok.cseq_method), "3 PRACK");
  ASSERT_EQ(ok.record_route.count(), 1);
  EXPECT_EQ(S(ok.record_route.front().uri), "sip:proxy.invalid;lr");
  EXPECT_TRUE(ok.body.empty());
  EXPECT_EQ(S(sent[1].parsed().cseq_method), "INVITE");
  EXPECT_EQ(sent[1].status(), 200);
  EXPECT_EQ(leg.prack.ok_pending, 0);
  EXPECT_FALSE(leg.prack.timer.armed());
}

TEST_F(InDialog, PrackWithAnOfferWhileOneIsOpenGets500) {
  connection& leg = ringing_call("Supported: 100rel\r\n");
  // Set by hand to stand for an offer not yet answered; the offer in the PRACK then meets an open
  // one.
  leg.offer_pending = 1;
  sent.clear();
  receive(request("PRACK", 2, "RAck: 1 1 INVITE\r\n", offer_v(2), "application/sdp"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first_line(), "SIP/2.0 500 Server Internal Error");
  // The value may differ from run to run, so a range of 0 to 9 is checked. stoi throws if there is
  // no number to read, which fails the test too.
  int retry = std::stoi(sent[0].header("Retry-After"));
  EXPECT_GE(retry, 0);
  EXPECT_LE(retry, 9);
}

TEST_F(InDialog, UpdateAnswers) {
  struct row {
    int answer_pending;
    int offer_pending;
    std::string body;
    const char* status_line;
    bool sdp_in_answer;
  };
  // The open exchange decides first: answer_pending gives 491, offer_pending 500, and only then do
  // the codecs count, with 488 for payload 99 alone. An UPDATE without a body offers nothing, so
  // an open offer does not refuse it and the 200 carries no description.
  const row rows[] = {
      {1, 0, offer_v(2), "SIP/2.0 491 Request Pending", false},
      {0, 1, offer_v(2), "SIP/2.0 500 Server Internal Error", false},
      {0, 0, offer_v(2, "99"), "SIP/2.0 488 Not Acceptable Here", false},
      {0, 0, offer_v(2), "SIP/2.0 200 Ok", true},
      {0, 1, "", "SIP/2.0 200 Ok", false},
  };
  int cseq = 2;
  connection& leg = answered_call();
  for (const row& r : rows) {
    // Both flags are written for each row, so nothing is left over from the row before.
    leg.answer_pending = r.answer_pending;
    leg.offer_pending = r.offer_pending;
    sent.clear();
    receive(request("UPDATE", cseq++, "", r.body, r.body.empty() ? "" : "application/sdp"));
    ASSERT_EQ(sent.size(), 1u) << r.status_line;
    EXPECT_EQ(sent[0].first_line(), r.status_line);
    EXPECT_EQ(S(sent[0].parsed().cseq_method), "UPDATE");
    EXPECT_EQ(!sent[0].parsed().body.empty(), r.sdp_in_answer) << r.status_line;
    // The std::string makes this a comparison of text; two const char pointers would be compared
    // by address.
    if (r.status_line == std::string("SIP/2.0 200 Ok")) {
      EXPECT_EQ(leg.offer_pending, 0);
    }
  }
}

TEST_F(InDialog, NotifyByEvent) {
  struct row {
    const char* event;
    const char* body;
    const char* status_line;
    const char* gui_call;
  };
  // The event name is compared without regard to case and without its parameters, so "Talk;x=1"
  // passes. It must match as a whole: "talking" is refused with 489 and does not reach the GUI.
  const row rows[] = {
      {"Talk;x=1", "", "SIP/2.0 200 Ok", "if_talk_hold_event"},
      {"hold", "", "SIP/2.0 200 Ok", "if_talk_hold_event"},
      {"talking", "", "SIP/2.0 489 Bad Event", nullptr},
      {"refer", "SIP/2.0 486 Busy Here\r\n", "SIP/2.0 200 Ok", "if_transfer_done"},
  };
  answered_call();
  int cseq = 2;
  for (const row& r : rows) {
    sent.clear();
    gui_events.calls.clear();
    // Content-Type is sent just for rows with a body; *r.body is the terminating zero for an empty
    // one.
    receive(request("NOTIFY", cseq++, std::string("Event: ") + r.event + "\r\n", r.body,
                    *r.body ? "message/sipfrag;version=2.0" : ""));
    ASSERT_EQ(sent.size(), 1u) << r.event;
    EXPECT_EQ(sent[0].first_line(), r.status_line) << r.event;
    EXPECT_EQ(S(sent[0].parsed().cseq_method), "NOTIFY");
    // Counts GUI calls of any name, so a row with nullptr proves that nothing at all was told.
    EXPECT_EQ(gui_events.calls.count(), r.gui_call ? 1 : 0) << r.event;
    if (r.gui_call) {
      EXPECT_EQ(gui_calls(r.gui_call), 1) << r.event;
    }
  }
}

TEST_F(InDialog, MessageByContentType) {
  answered_call();
  receive(request("MESSAGE", 2, "", "hello", "text/plain;charset=utf-8"));
  // The content type is plain text as before; the disposition "desktop" is what leads to
  // if_desktop_message instead of if_mwi_account. Its handling parameter does not disturb the
  // match.
  receive(request("MESSAGE", 3, "Content-Disposition: desktop;handling=optional\r\n", "Q2FsbCBtZQ==",
                  "text/plain"));
  receive(request("MESSAGE", 4, "", "<b>hi</b>", "text/html"));
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].first_line(), "SIP/2.0 200 Ok");
  EXPECT_EQ(S(sent[0].parsed().cseq_method), "MESSAGE");
  EXPECT_EQ(sent[1].first_line(), "SIP/2.0 200 Ok");
  EXPECT_EQ(sent[2].first_line(), "SIP/2.0 488 Not Acceptable Here");
  EXPECT_EQ(gui_calls("if_mwi_account"), 1);
  EXPECT_EQ(gui_calls("if_desktop_message"), 1);
  // The last recorded call still belongs to the second message, so the refused HTML one told the
  // GUI nothing.
  EXPECT_EQ(S(gui_events.calls.back()), "if_desktop_message 0");
}

TEST_F(InDialog, OptionsInsideACallCarryTheSessionDescription) {
  connection& leg = answered_call();
  receive(request("OPTIONS", 2, ""));
  ASSERT_EQ(sent.size(), 1u);
  sip_message ok = sent[0].parsed();
  EXPECT_EQ(sent[0].first_line(), "SIP/2.0 200 Ok");
  EXPECT_EQ(S(ok.to.tag), S(leg.local_party.tag));
  EXPECT_EQ(S(ok.cseq_number) + " " + S(ok.cseq_method), "2 OPTIONS");
  EXPECT_EQ(sent[0].header("Accept"), "application/sdp");
  EXPECT_EQ(sent[0].header("Accept-Language"), "en");
  EXPECT_EQ(sent[0].header("Allow-Events"), "talk, hold, refer, call-info");
  EXPECT_EQ(S(ok.content_type), "application/sdp");
  // The address is filled in on the way out.
  std::string local = S(sdp::serialize(leg.local_sdp, 0));
  // 12 is the length of the placeholder. The address put in its place does not contain the
  // placeholder, so the search comes to an end.
  for (size_t at; (at = local.find("{x-qelt-adr}")) != std::string::npos;) local.replace(at, 12, "127.0.0.1");
  EXPECT_EQ(S(ok.body), local);
  EXPECT_NE(S(ok.body).find("m=audio"), std::string::npos);

  // With no local description the OPTIONS is still answered with 200 and the content type, but
  // with an empty body.
  leg.local_sdp = sdp();
  receive(request("OPTIONS", 3, ""));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(S(sent[1].parsed().content_type), "application/sdp");
  EXPECT_TRUE(sent[1].parsed().body.empty());
}

TEST_F(InDialog, OptionsOutsideACallGetATag) {
  receive(peer_request("OPTIONS", "Record-Route: <sip:proxy.invalid;lr>\r\n"));
  // This one already has a To tag, which the answer must keep; the first had none and gets a new
  // tag of 10 characters.
  receive(peer_request("OPTIONS", "", "", "call-2", 1, "known-tag"));
  ASSERT_EQ(sent.size(), 2u);
  sip_message first = sent[0].parsed();
  EXPECT_EQ(sent[0].first_line(), "SIP/2.0 200 OK");
  EXPECT_EQ(first.to.tag.length(), 10);
  EXPECT_EQ(S(first.cseq_method), "OPTIONS");
  EXPECT_EQ(sent[0].header("Accept"), "application/sdp");
  EXPECT_EQ(sent[0].header("Allow"),
            "INVITE, ACK, CANCEL, BYE, REFER, OPTIONS, NOTIFY, SUBSCRIBE, PRACK, MESSAGE, INFO, UPDATE");
  ASSERT_EQ(first.record_route.count(), 1);
  EXPECT_EQ(S(first.record_route.front().uri), "sip:proxy.invalid;lr");
  EXPECT_EQ(first.contact.count(), 1);
  EXPECT_TRUE(first.body.empty());
  EXPECT_EQ(S(sent[1].parsed().to.tag), "known-tag");
  // Answering OPTIONS outside a call leaves no leg behind.
  EXPECT_TRUE(stack->connections.empty());
}

// Adds the authentication round that a REFER outside a call has to pass before the stack acts on
// it.
class OutOfDialogRefer : public InDialog {
 protected:
  // A REFER that answers the identity's Digest challenge.
  void refer(const std::string& extra, const std::string& call_id) {
    store->set_array_value(aid::user_pass, 1, str("secret"));
    receive(peer_request("REFER", extra, "", call_id));
    // A failing ASSERT leaves just this helper; the test that called it carries on with its own
    // checks.
    ASSERT_FALSE(sent.empty());
    ASSERT_EQ(sent.back().status(), 401);
    str challenge = str(sent.back().header("WWW-Authenticate").c_str());
    // Skips the scheme word in front, so that the parameters can be looked up by name.
    str params = challenge.field(1, ' ', true);
    str nonce = get_digest_param(params, str("nonce"));
    str realm = get_digest_param(params, str("realm"));
    const char* uri = "sip:100@127.0.0.1:5060";
    // Hashes the nonce and realm just received, together with the method and uri. The header below
    // must name the same uri, or the stack's own calculation gives another result.
    str response = md5_digest_response(nonce, str("100"), realm, str("secret"), str("REFER"), str(uri), str(),
                                       str(), str());
    std::string auth = "Authorization: Digest username=\"100\", realm=\"" + S(realm) + "\", nonce=\"" + S(nonce) +
                       "\", uri=\"" + uri + "\", response=\"" + S(response) + "\"\r\n";
    // Drops the 401, so what remains is the reaction to the authorised REFER.
    sent.clear();
    // CSeq 2 and another branch make this a new request; with the old ones it would count as a
    // repeat of the challenged REFER.
    receive(peer_request("REFER", extra + auth, "", call_id, 2, "", "z9hG4bK-authed"));
  }
};

TEST_F(OutOfDialogRefer, TrustedReferStartsTheCall) {
  refer("Refer-To: <sip:300@127.0.0.1>\r\n", "ood-1");
  ASSERT_EQ(stack->connections.legs.count(), 1);
  connection& leg = only_leg();
  // The leg was made from a REFER and not from an INVITE. It still takes over the Call-ID of the
  // REFER, compared further down.
  EXPECT_EQ(leg.dialogless, 1);
  EXPECT_EQ(S(leg.call_id), "-1");
  EXPECT_EQ(leg.identity, 0);
  EXPECT_EQ(gui_calls("if_refer"), 1);
  EXPECT_EQ(gui_calls("reset_channel_text"), 1);
  EXPECT_EQ(leg.media_ready, 1);
  EXPECT_EQ(S(leg.sip_call_id), "ood-1");
  // The leg must outlive the transaction that made it: one second later it is still there.
  advance(1000);
  EXPECT_EQ(stack->connections.legs.count(), 1);
}

TEST_F(OutOfDialogRefer, WithoutReferToIsRefused) {
  refer("", "ood-2");
  ASSERT_EQ(sent.size(), 1u);
  sip_message r = sent[0].parsed();
  EXPECT_EQ(sent[0].first_line(), "SIP/2.0 400 Bad Request");
  // CSeq 2 shows that the refusal answers the authorised request, after the 401 to CSeq 1.
  EXPECT_EQ(S(r.cseq_number) + " " + S(r.cseq_method), "2 REFER");
  EXPECT_EQ(r.to.tag.length(), 10);
  EXPECT_EQ(gui_calls("if_refer"), 0);
  // The refused REFER may leave a leg for the moment; with the next millisecond none remains.
  advance(1);
  EXPECT_TRUE(stack->connections.empty());
}


// Hands packets to deliver_media_pdu as if they came from a media port and reads the result from
// the log, since most of these messages leave no other trace to compare.
class MediaPdu : public InDialog {
 protected:
  void SetUp() override {
    InDialog::SetUp();
    // Switches on the diagnostics whose log lines the tests count.
    store->set_value(sid::ice_diagnostics, str("1"));
    connection& leg = ringing_call();
    leg.ice = 1;
    leg.remote_ice = 1;
    // Lines logged while the call was set up would otherwise be counted too.
    log_clear();
  }
  // High byte first, as STUN has it on the wire: 0x1234 becomes 12 34.
  static std::string u16(int v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xff)}; }
  // A STUN message with transaction id 01 02 .. 10 and the attributes.
  static std::string stun(int type, const std::string& attributes = "") {
    // The length field counts the attributes alone, without the 20 bytes of header (type 2, length
    // 2, transaction id 16). With no attributes it is 0.
    std::string t = u16(type) + u16(static_cast<int>(attributes.size()));
    for (int i = 1; i <= 16; ++i) t += static_cast<char>(i);
    return t + attributes;
  }
  static std::string attribute(int type, const std::string& value) {
    // The length in the attribute is that of the value without padding; the zeros added afterwards
    // are not in it. A value of 17 bytes gives 21 with its header and is filled up to 24.
    std::string a = u16(type) + u16(static_cast<int>(value.size())) + value;
    while (a.size() % 4) a += '\0';
    return a;
  }
  void deliver(const std::string& pdu, bool rtp = true) {
    // Data and size are passed together because the packets contain zero bytes, at which a plain C
    // string would end.
    stack->deliver_media_pdu(only_leg(), only_leg().rtp, str(pdu.data(), static_cast<int>(pdu.size())),
                             str("127.0.0.9:4000"), rtp);
  }
  static int count_logged(const std::string& text) {
    // Counts lines that contain the text anywhere, so a short text such as "Received" covers all
    // kinds of message at once.
    int n = 0;
    for (int i = 0; i < log_line_count(); ++i)
      if (log_get_line(i).contains(str(text.c_str()), true)) ++n;
    return n;
  }
  std::string port_name() { return S(only_leg().rtp->rtp_name); }
  const std::string tid = "0102030405060708090a0b0c0d0e0f10";
};

TEST_F(MediaPdu, StunAndTurnMessagesAreTold) {
  deliver("icmp");
  EXPECT_EQ(count_logged("Received ICMP for RTP from 127.0.0.9:4000 on " + port_name()), 1);
  deliver("twelve bytes");
  // Still the one line from "icmp": twelve bytes are shorter than a STUN header and are not
  // reported.
  EXPECT_EQ(count_logged("Received"), 1);

  deliver(stun(0x0001), false);
  EXPECT_EQ(count_logged("Received STUN binding request " + tid + " for RTCP from 127.0.0.9:4000 on " +
                         port_name()),
            1);
  // The error code is split into hundreds and rest: 04 and 0x57 are 4 * 100 + 87 = 487.
  deliver(stun(0x0111, attribute(0x0009, std::string("\0\0\x04\x57", 4) + "Role Conflict")));
  EXPECT_EQ(count_logged("Received STUN binding error reponse " + tid + " error code 487 for RTP"), 1);

  // A data indication carries a binding request of the peer 127.0.0.7:5000.
  const std::string peer = std::string("\0\x01", 2) + u16(5000) + std::string("\x7f\0\0\x07", 4);
  // The inner request is unpacked and logged as a message of its own, with the peer's address as
  // its sender instead of the relay's.
  deliver(stun(0x0115, attribute(0x0012, peer) + attribute(0x0013, stun(0x0001))));
  EXPECT_EQ(count_logged("Received TURN data indication message " + tid + " for RTP from remote address "
                         "127.0.0.7:5000"),
            1);
  EXPECT_EQ(count_logged("Received STUN binding request " + tid + " for RTP from 127.0.0.7:5000"), 1);

  // An MS-TURN frame: its 20 bytes are the message, what follows is not.
  deliver(std::string("\x02\0\0\x14", 4) + stun(0x0101) + "trailing");
  EXPECT_EQ(count_logged("Received TURN TCP packet for RTP"), 1);
  EXPECT_EQ(count_logged("Received STUN binding reponse " + tid), 1);

  deliver(stun(0x1234));
  // The type is logged in decimal: 0x1234 is 4660.
  EXPECT_EQ(count_logged("Received unknown STUN packet with code 4660 on port " + port_name()), 1);
}

TEST_F(MediaPdu, FramesOfTcpPortsAreTakenOneByOne) {
  only_leg().rtp.set_transport_mode(kTransportTcp);
  // On a TCP port a two-byte length comes before each message; 20 is a STUN header without
  // attributes.
  const std::string frame = u16(20) + stun(0x0001);
  // Two frames in one delivery, as a stream may hand them over; both must be found.
  deliver(frame + frame);
  EXPECT_EQ(count_logged("Received framed TCP packet for RTP"), 2);
  EXPECT_EQ(count_logged("Received STUN binding request"), 2);
  log_clear();
  // The length promises 200 bytes but 20 follow, so this is not taken as a frame. Its first two
  // bytes are then read as a message type, which gives the code 200.
  deliver(u16(200) + stun(0x0001));
  EXPECT_EQ(count_logged("Received unknown STUN packet with code 200"), 1);
  EXPECT_EQ(count_logged("Received STUN binding request"), 0);
}

TEST_F(MediaPdu, LegsWithoutIceAndFinishedChecks) {
  connection& leg = only_leg();
  // Without ICE on the leg neither STUN nor ICMP is reported.
  leg.ice = 0;
  deliver(stun(0x0001));
  deliver("icmp");
  EXPECT_EQ(count_logged("Received"), 0);

  // The leg's own checks are over: a binding request only ends the phase.
  leg.ice = 1;
  // SetUp had set remote_ice to 1; with 0 the leg runs its own checks, and checks_done says that
  // they have finished.
  leg.remote_ice = 0;
  leg.checks_done = 1;
  deliver(stun(0x0001));
  EXPECT_EQ(count_logged("Connectivity Check done!"), 1);
  EXPECT_EQ(leg.check_phase_over, 1);
}


// A sipp caller on 127.0.0.1 against the stack's own UDP port.
const char kInvite[] = R"(
INVITE sip:100@127.0.0.1:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=z9hG4bK-inv[pid];rport
From: "sipp" <sip:sipp@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
To: <sip:100@127.0.0.1:[remote_port]>
Call-ID: [call_id]
CSeq: 1 INVITE
Contact: <sip:sipp@[local_ip]:[local_port]>
Max-Forwards: 70
Content-Type: application/sdp
Content-Length: [len]

v=0
o=user1 53655765 2353687637 IN IP[local_ip_type] [local_ip]
s=-
c=IN IP[media_ip_type] [media_ip]
t=0 0
m=audio [media_port] RTP/AVP 0 8
a=rtpmap:0 PCMU/8000
a=rtpmap:8 PCMA/8000
)";

// Follows kInvite in the scenario. The CANCEL repeats the branch, From tag and CSeq number of the
// INVITE, by which SIP finds the request to cancel. The ACK of the 487 uses the same branch again,
// since it belongs to the INVITE's transaction.
const char kCancel[] = R"(
  <recv response="100" optional="true" />
  <recv response="180" />
  <send><![CDATA[
CANCEL sip:100@127.0.0.1:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=z9hG4bK-inv[pid];rport
From: "sipp" <sip:sipp@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
To: <sip:100@127.0.0.1:[remote_port]>
Call-ID: [call_id]
CSeq: 1 CANCEL
Max-Forwards: 70
Reason: SIP;cause=200;text="Call completed elsewhere"
Content-Length: 0
]]></send>
  <recv response="200" />
  <recv response="487" />
  <send><![CDATA[
ACK sip:100@127.0.0.1:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=z9hG4bK-inv[pid];rport
From: "sipp" <sip:sipp@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
[last_To:]
Call-ID: [call_id]
CSeq: 1 ACK
Max-Forwards: 70
Content-Length: 0
]]></send>
  <pause milliseconds="200" />
)";

// Here the ACK answers a 200, so it is a transaction of its own with a new branch. rrs keeps the
// route and contact of the 200, from which next_url is filled for ACK and BYE.
const char kBye[] = R"(
  <recv response="100" optional="true" />
  <recv response="180" />
  <recv response="200" rrs="true" />
  <send><![CDATA[
ACK [next_url] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch];rport
From: "sipp" <sip:sipp@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
[last_To:]
Call-ID: [call_id]
CSeq: 1 ACK
Max-Forwards: 70
Content-Length: 0
]]></send>
  <pause milliseconds="300" />
  <send><![CDATA[
BYE [next_url] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch];rport
From: "sipp" <sip:sipp@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
[last_To:]
Call-ID: [call_id]
CSeq: 2 BYE
Max-Forwards: 70
Content-Length: 0
]]></send>
  <recv response="200" />
  <pause milliseconds="200" />
)";

// Lets a real SIP program judge the stack's answers. The helper returns an empty string on success
// and otherwise the reason with sipp's output, so a failing comparison shows it.
class InDialogPeer : public PeerStackTest {
 protected:
  // Runs a sipp caller with the rest of the scenario after its INVITE; the
  // GUI's part: each call rings, and with `answer` is answered.
  std::string call(const char* rest, bool answer) {
    peer_process sipp;
    // Puts the scenario together from the XML head, the INVITE inside a send step and the steps
    // given by the test.
    sipp.write("scenario.xml", std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n"
                                           "<scenario name=\"caller\">\n<send retrans=\"500\"><![CDATA[") +
                                   kInvite + "]]></send>\n" + rest + "</scenario>\n");
    const int port = spare_udp_port();
    if (!sipp.start({"sipp", "127.0.0.1:" + std::to_string(sip_port), "-sf", sipp.file("scenario.xml"), "-i",
                     "127.0.0.1", "-p", std::to_string(port), "-m", "1", "-nostdin", "-trace_msg", "-message_file",
                     sipp.file("messages.log"), "-timeout", "15s"}))
      return "sipp did not start";
    // One second less than sipp's own timeout of 15 s, so a hanging run is reported here first.
    const int64_t end = clock_now_ms() + 14000;
    while (!sipp.wait_exit(10)) {
      if (clock_now_ms() > end) return "sipp did not end: " + sipp.read("stdout");
      // The stack runs in this same thread; without this pass it would neither read sipp's packets
      // nor send its answers.
      EventLoop::pass(10);
      for (connection& leg : stack->connections.legs) {
        // Rings a leg that has not reached the early phase, which is what sends the 180 the
        // scenarios wait for.
        if (leg.dialog_state < dialog_phase::early) leg.set_call_id(leg.call_id, true);
        if (answer && leg.dialog_state == dialog_phase::early && !leg.sent_ok) {
          // Stands in for the media side and reports two ports, quoting the leg's own number so
          // that the reply finds it. This comes before the answer, whose description needs the
          // ports.
          stack->on_media_port_reply(str(leg.rtp->udp_cseq, 0), str("40000 40001"));
          stack->answer_call(leg.call_id);
        }
      }
    }
    // Judged by sipp's statistics: exactly one successful call, which means that the whole
    // scenario was passed.
    return sipp_total(sipp.read("stdout"), "Successful call") != 1
               ? "sipp failed: " + sipp.read("messages.log")
               : std::string();
  }
};

TEST_F(InDialogPeer, SippCallerCancelsAndHangsUp) {
  if (system("command -v sipp > /dev/null 2>&1") != 0) GTEST_SKIP() << "no sipp";
  // sipp checks the 200 to its CANCEL, the 487 and then the 200 to its BYE.
  EXPECT_EQ(call(kCancel, false), "");
  // Counted before the second call, which could add end reports of its own.
  int ended = 0;
  for (const str& c : gui_events.calls)
    if (c.starts_with(str("SipReportsEndOfIncomingCall "), true)) ++ended;
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(stack->connections.empty());

  EXPECT_EQ(call(kBye, true), "");
  EXPECT_TRUE(stack->connections.empty());
  int bye_answers = 0;
  for (int i = 0; i < stack->trace.count; ++i) {
    const std::string p = S(stack->trace.entries[i].packet);
    // rfind with position 0 tests for a beginning. Direction 0 picks the packets the stack sent,
    // and the CSeq line tells the 200 to the BYE from the one to the INVITE.
    if (stack->trace.entries[i].direction == 0 && p.rfind("SIP/2.0 200", 0) == 0 &&
        p.find("CSeq: 2 BYE") != std::string::npos)
      ++bye_answers;
  }
  // More than one would mean that the BYE was answered twice, which sipp's own check would not
  // necessarily show.
  EXPECT_EQ(bye_answers, 1);
}

}  // namespace
