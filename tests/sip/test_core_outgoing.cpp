// Outgoing calls: the INVITE waits for the media ports, forked responses
// open dialog instances, a cancel before any response waits for one, and
// the leg's timers follow the leg across copies.

#include <gtest/gtest.h>

#include "core_fixture.h"
#include "sip/base/sip_tools.h"

namespace {

// Plays the callee for calls the phone places: place_call() brings out the INVITE and keeps its
// parsed form, response() builds answers from that form, and receive() feeds them to the stack.
// The invite member links these steps, so place_call() has to come before response() and
// legs_of_call(). Tests then check which requests left and how the legs' dialog states moved.
// Those that build their own stack or call make_call() directly do without the stored INVITE.
class CoreOutgoing : public SipCoreTest {
 protected:
  // Places call "1" to 200@127.0.0.1:5062 and lets lid open its ports.
  connection& place_call() {
    // The call creates its leg at once but sends nothing; the INVITE needs the port numbers for
    // its offer, and invite_deferred records that it is owed.
    stack->make_call(str("1"), str("<sip:200@127.0.0.1:5062>"), str(), str(), str(), 0, false);
    connection& leg = *stack->connections.find_by_call_id(str("1"));
    EXPECT_TRUE(requests("INVITE").empty());
    EXPECT_EQ(leg.invite_deferred, 1);
    ports_allocated(leg);
    // Expects exactly one INVITE in the capture, so a test that places a second call has to clear
    // both sent and the legs first.
    EXPECT_EQ(requests("INVITE").size(), 1u);
    invite = requests("INVITE").back().parsed();
    return leg;
  }
  // A response of the callee to the phone's INVITE.
  std::string response(int code, const char* reason, const std::string& to_tag, const std::string& method = "INVITE",
                       const std::string& cseq = "1") {
    std::string t = "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n";
    // Via, From and Call-ID are copied from the INVITE so that the response matches its
    // transaction and leg. The To tag is the caller's choice: a different tag makes the response
    // come from another fork, and an empty one leaves the tag out, as a 100 does.
    t += "Via: " + S(invite.via.front()) + "\r\n";
    t += "From: " + S(invite.from.content()) + "\r\n";
    t += "To: <sip:200@127.0.0.1:5062>" + (to_tag.empty() ? std::string() : ";tag=" + to_tag) + "\r\n";
    t += "Call-ID: " + S(invite.call_id) + "\r\n";
    t += "CSeq: " + cseq + " " + method + "\r\n";
    t += "Contact: <sip:200@127.0.0.1:5062>\r\n";
    // A 2xx to the INVITE carries the callee's SDP answer.
    const std::string body = code >= 200 && code < 300 && method == "INVITE"
                                 ? "v=0\r\no=bob 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                                   "m=audio 30002 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n"
                                 : "";
    // The type is written only along with a body, and Content-Length is taken from the body's real
    // size, which is 0 for anything but a 2xx to the INVITE.
    if (!body.empty()) t += "Content-Type: application/sdp\r\n";
    t += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return t;
  }
  // Forks of one call share its Call-ID, so this counts all dialog instances, not just the first.
  int legs_of_call() const { return stack->connections.count_by_sip_call_id(invite.call_id); }

  sip_message invite;
};

TEST_F(CoreOutgoing, InviteLeavesWhenThePortsExist) {
  connection& leg = place_call();
  EXPECT_EQ(S(invite.request_uri), "sip:200@127.0.0.1:5062");
  EXPECT_EQ(S(invite.cseq_number), "1");
  EXPECT_EQ(invite.from.tag.length(), 10);
  // One hour, with the callee named as the side that refreshes the session.
  EXPECT_EQ(S(invite.get_header(str("Session-Expires"), str("x"))), "3600;refresher=uas");
  EXPECT_NE(S(invite.via.front()).find(";branch=z9hG4bK-"), std::string::npos);
  // The number of the INVITE is kept for its ACK, which must repeat it.
  EXPECT_EQ(leg.ack_cseq, 1);
  EXPECT_EQ(leg.dialog_state, dialog_phase::trying);
}

// The caller's name leaves as a quoted string, or percent-encoded within
// the quotes when the stack's store says so; also on a leg made when the
// line was taken, before the number was dialled (as every call from the
// keys is).
TEST_F(CoreOutgoing, FromDisplayNameIsWrittenAsTheStoreSays) {
  // A name with quotes in it, since those would end the quoted string early if sent as they are.
  // They come out as backslash and quote, or as %22 when encoding is on; the space stays in both
  // forms.
  store->set_array_value(aid::user_realname, 1, str("Jo \"J\""));
  const struct {
    const char* encode;
    bool line_taken_first;
    const char* from;
  } cases[] = {{"off", false, "From: \"Jo \\\"J\\\"\" <sip:100@"},
               {"on", false, "From: \"Jo %22J%22\" <sip:100@"},
               {"on", true, "From: \"Jo %22J%22\" <sip:100@"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.encode) + (c.line_taken_first ? ", line taken first" : ""));
    store->set_value(sid::encode_display_name, str(c.encode));
    // A phone of its own for each case.
    stack = std::make_unique<sip>(store.get(), nullptr, gui_events.events, gui_events);
    // The new stack starts without what the fixture set on the earlier one, so the user name,
    // which the expected From contains, and the send callback are set again.
    stack->registrations[0].user_name = str("100");
    stack->set_send_callback(&capture, this);
    sent.clear();
    if (c.line_taken_first) {
      // Makes the leg before the number is known; make_call() with the same call id then goes on
      // with it, and the name must still be encoded.
      bool seize = false;
      stack->reject_no_channel(str("1"), seize, 1);
    }
    stack->make_call(str("1"), str("<sip:200@127.0.0.1:5062>"), str(), str(), str(), 0, false);
    ports_allocated(*stack->connections.find_by_call_id(str("1")));
    ASSERT_EQ(requests("INVITE").size(), 1u);
    EXPECT_NE(requests("INVITE")[0].text.find(c.from), std::string::npos) << requests("INVITE")[0].text;
  }
}

// A line taken on one identity and dialled out on another: the From is the
// identity the call goes out on.
TEST_F(CoreOutgoing, FromIsTheIdentityTheCallGoesOutOn) {
  store->set_array_value(aid::user_name, 2, str("101"));
  store->set_array_value(aid::user_host, 2, str("127.0.0.1"));
  store->set_value(sid::outgoing_identity, str("1"));
  bool seize = false;
  // The leg is made while identity 1 is selected. The setting changes before dialling, so a From
  // fixed at this point would show the wrong user.
  stack->reject_no_channel(str("1"), seize, 1);
  store->set_value(sid::outgoing_identity, str("2"));
  stack->make_call(str("1"), str("<sip:200@127.0.0.1:5062>"), str(), str(), str(), 0, false);
  ports_allocated(*stack->connections.find_by_call_id(str("1")));
  ASSERT_EQ(requests("INVITE").size(), 1u);
  // A reverse search limited to position 0 is a test for how the URI begins.
  EXPECT_EQ(S(requests("INVITE")[0].parsed().from.uri).rfind("sip:101@", 0), 0u) << requests("INVITE")[0].text;
}

// Without a stored address of its own (empty, or the loopback lid puts
// in its place on a host) the phone offers its media on the address its
// Contact carries: the interface that reaches the callee.
TEST_F(CoreOutgoing, MediaAddressIsTheContactsWithoutAStoredAddress) {
  const struct {
    const char* stored;
    const char* expected;  // null: the Contact's host
  } cases[] = {{"127.0.0.1", nullptr}, {"192.0.2.55", "192.0.2.55"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    store->set_value(sid::ip_adr, str(c.stored));
    // A phone of its own for each case.
    stack = std::make_unique<sip>(store.get(), nullptr, gui_events.events, gui_events);
    stack->set_send_callback(&capture, this);
    sent.clear();
    const str call_id("1");
    stack->make_call(call_id, str("<sip:200@192.0.2.1:5062>"), str(), str(), str(), 0, false);
    ports_allocated(*stack->connections.find_by_call_id(call_id));
    ASSERT_EQ(requests("INVITE").size(), 1u);
    const sip_message m = requests("INVITE")[0].parsed();
    ASSERT_FALSE(m.contact.empty());
    const std::string contact = S(m.contact.front().uri);
    // Cuts out the text between the at sign and the next colon. For "sip:u@h:5060" these sit at 5
    // and 7, so one character, "h", is taken from position 6. Searching from the at sign skips the
    // colon after "sip".
    const std::string host = contact.substr(contact.find('@') + 1, contact.find(':', contact.find('@')) -
                                                                        contact.find('@') - 1);
    const std::string body = S(m.body);
    // No text in this braces form may be left in the body that goes out; addresses must have been
    // filled in by then.
    EXPECT_EQ(body.find("{x-qelt"), std::string::npos) << body;
    const std::string media = c.expected ? c.expected : host;
    EXPECT_NE(body.find("\r\nc=IN IP4 " + media + "\r\n"), std::string::npos) << contact << "\n" << body;
    // The address must also stand in the origin line, recognised here by the session name line
    // that follows it directly. Together with the check above, both places in the offer must
    // agree.
    EXPECT_NE(body.find(" IN IP4 " + media + "\r\ns="), std::string::npos) << body;
  }
}

TEST_F(CoreOutgoing, ForkedResponsesOpenDialogInstances) {
  connection& leg = place_call();
  const int first_id = leg.id;
  // The first tagged response fills in the dialog of the existing leg, so the count stays at one.
  receive(response(180, "Ringing", "fork-a"));
  EXPECT_EQ(stack->connections.legs.count(), 1);
  EXPECT_EQ(leg.dialog_state, dialog_phase::early);
  EXPECT_EQ(S(leg.remote_party.tag), "fork-a");

  receive(response(180, "Ringing", "fork-b"));
  ASSERT_EQ(stack->connections.legs.count(), 2);
  EXPECT_TRUE(logged("Create new dialog instance 1/"));
  // The copy put at the front keeps the old id and fork-a, and the fork that caused the split gets
  // the next id. Code holding an id across a fork therefore still means the earlier dialog.
  connection& copy = stack->connections.legs.front();  // keeps the earlier dialog
  EXPECT_EQ(copy.id, first_id);
  EXPECT_EQ(S(copy.remote_party.tag), "fork-a");
  connection* b = stack->connections.find_by_id(first_id + 1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(S(b->remote_party.tag), "fork-b");
  EXPECT_EQ(b->dialog_state, dialog_phase::early);

  // fork-b answers: it is acknowledged, the other instance goes.
  sent.clear();
  receive(response(200, "OK", "fork-b"));
  ASSERT_EQ(requests("ACK").size(), 1u);
  EXPECT_EQ(S(requests("ACK")[0].parsed().to.tag), "fork-b");
  EXPECT_EQ(b->dialog_state, dialog_phase::confirmed);
  // The losing instance is marked at once and leaves the list when its timer runs, which is why
  // the clock is moved before the legs are counted again.
  EXPECT_EQ(copy.skip_stats, 1);
  EXPECT_EQ(copy.terminated, 1);
  advance(0);
  EXPECT_EQ(stack->connections.legs.count(), 1);

  // A 200 of a third fork after that is acknowledged and ended.
  sent.clear();
  // The call is already confirmed with fork-b. The late 200 still needs an ACK, or the callee
  // would go on resending it, and then a BYE so that its side does not stay open.
  receive(response(200, "OK", "fork-c"));
  EXPECT_EQ(requests("ACK").size(), 1u);
  ASSERT_EQ(requests("BYE").size(), 1u);
  EXPECT_EQ(S(requests("BYE")[0].parsed().to.tag), "fork-c");
}

TEST_F(CoreOutgoing, ResponsesAreNeverAnswered) {
  place_call();
  // An unusual provisional code, an unusual success code and one outside the SIP range. None of
  // them may make the phone send a response of its own.
  receive(response(199, "Early", "t1"));
  receive(response(204, "No Content", "t1"));
  receive(response(799, "Odd", "t1"));
  EXPECT_FALSE(requests("ACK").empty());  // the 2xx is acknowledged
  // A status of 0 means the packet is a request. The ACK checked above makes sure that there is
  // something to loop over.
  for (const wire_packet& p : sent) EXPECT_EQ(p.status(), 0) << p.first_line();
}

TEST_F(CoreOutgoing, ChallengedInviteGoesAgainWithCredentials) {
  stack->registrations[0].user_host = str("127.0.0.1");  // as registered
  stack->registrations[0].user_pass = str("secret");
  connection& leg = place_call();
  std::string challenge = response(407, "Proxy Authentication Required", "t1");
  // The challenge goes in ahead of Content-Length, which keeps it among the headers and before the
  // blank line that ends them. Its realm equals the host set above.
  challenge.insert(challenge.find("Content-Length"),
                   "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"0a1b2c3d4e5f60718293a4b5c6d7e8f9\", qop=\"auth\"\r\n");
  receive(challenge);
  EXPECT_FALSE(requests("ACK").empty());  // the 407 is acknowledged
  // The second INVITE is a new transaction and so counts up to 2, while the leg stays in trying: a
  // challenge does not end the call when credentials are at hand.
  ASSERT_EQ(requests("INVITE").size(), 2u);
  sip_message again = requests("INVITE")[1].parsed();
  EXPECT_EQ(S(again.cseq_number), "2");
  EXPECT_NE(S(again.get_header(str("Proxy-Authorization"), str())).find("Digest"), std::string::npos);
  EXPECT_EQ(leg.local_cseq, 2);
  EXPECT_EQ(leg.sent_invite_cseq, 2);
  EXPECT_EQ(leg.dialog_state, dialog_phase::trying);
}

TEST_F(CoreOutgoing, RetransmittedOkIsAcknowledgedFromMemory) {
  place_call();
  receive(response(200, "OK", "t1"));
  ASSERT_EQ(requests("ACK").size(), 1u);
  receive(response(200, "OK", "t1"));
  ASSERT_EQ(requests("ACK").size(), 2u);
  // Comparing the whole text shows that the same ACK is sent again, with its branch and all other
  // headers unchanged, and not a newly built one.
  EXPECT_EQ(requests("ACK")[0].text, requests("ACK")[1].text);
}

TEST_F(CoreOutgoing, RepeatedOkWaitsOutTheAckInhibitTime) {
  // Given in milliseconds for the first identity. A repeated 200 within this time of the last ACK
  // goes unanswered; once the full 1000 have passed, the next one gets its ACK.
  store->set_array_value(aid::ack_repetition_idle_time, 1, str("1000"));
  place_call();
  receive(response(200, "OK", "t1"));
  ASSERT_EQ(requests("ACK").size(), 1u);
  receive(response(200, "OK", "t1"));
  EXPECT_EQ(requests("ACK").size(), 1u);  // still inhibited
  advance(1000);
  receive(response(200, "OK", "t1"));
  EXPECT_EQ(requests("ACK").size(), 2u);
  // Over TCP a repeated 200 is only dropped.
  receive(response(200, "OK", "t1"), "tcp");
  EXPECT_EQ(requests("ACK").size(), 2u);
}

TEST_F(CoreOutgoing, CancelWaitsForTheFirstProvisional) {
  connection& leg = place_call();
  // SIP allows no CANCEL before a provisional response, as the callee might not know the INVITE
  // yet. The wish is remembered in cancel_pending and carried out when the 100 arrives.
  stack->send_cancel(leg);
  EXPECT_TRUE(requests("CANCEL").empty());
  EXPECT_TRUE(logged("No response received yet, sending CANCEL later"));
  receive(response(100, "Trying", ""));
  ASSERT_EQ(requests("CANCEL").size(), 1u);
  sip_message cancel = requests("CANCEL")[0].parsed();
  EXPECT_EQ(S(cancel.cseq_number), "1");
  EXPECT_EQ(S(cancel.request_uri), S(invite.request_uri));
  EXPECT_EQ(S(cancel.from.tag), S(invite.from.tag));
  // A CANCEL finds its INVITE by the Via branch, with the same CSeq number, request URI and From
  // tag. A fresh branch would make it match nothing at the callee.
  EXPECT_EQ(S(get_via_param(cancel.via.front(), str("branch"))), S(get_via_param(invite.via.front(), str("branch"))));
  EXPECT_EQ(leg.cancel_pending, 0);
}

TEST_F(CoreOutgoing, CancelBeforeAnyResponseBecomesByeOnAnOk) {
  connection& leg = place_call();
  stack->send_cancel(leg);
  // The call was answered before the CANCEL could go, and an answered INVITE can no longer be
  // cancelled. The waiting cancel therefore turns into an ACK followed by a BYE.
  receive(response(200, "OK", "t1"));
  EXPECT_TRUE(requests("CANCEL").empty());
  EXPECT_EQ(requests("ACK").size(), 1u);
  EXPECT_EQ(requests("BYE").size(), 1u);
}

TEST_F(CoreOutgoing, FinalFailureIsAcknowledgedOnItsTransaction) {
  connection& leg = place_call();
  receive(response(486, "Busy Here", "t1"));
  ASSERT_EQ(requests("ACK").size(), 1u);
  sip_message ack = requests("ACK")[0].parsed();
  EXPECT_EQ(S(ack.to.tag), "t1");
  // The ACK to a failure belongs to the INVITE's own transaction and reuses its branch, but takes
  // the To tag from the response.
  EXPECT_EQ(S(get_via_param(ack.via.front(), str("branch"))), S(get_via_param(invite.via.front(), str("branch"))));
  EXPECT_EQ(leg.dialog_state, dialog_phase::terminated);
}

TEST_F(CoreOutgoing, RepetitionAfter491ResendsTheInviteOnAConfirmedDialog) {
  connection& leg = place_call();
  receive(response(200, "OK", "t1"));
  ASSERT_EQ(leg.dialog_state, dialog_phase::confirmed);
  // Starts the repetition by hand in place of a received 491. The callback is given the leg's id
  // cast to a pointer, not the address of the leg.
  timeout::start(leg.timer, __FILE__, __LINE__, __func__, 2500, sip::repeat_request_after_491, 0, stack.get(),
                 reinterpret_cast<void*>(static_cast<intptr_t>(leg.id)));
  advance(2500);
  ASSERT_EQ(requests("INVITE").size(), 2u);
  EXPECT_EQ(S(requests("INVITE")[1].parsed().cseq_number), "2");
  // CSeq 2 together with the callee's tag shows an INVITE within the existing dialog, not a new
  // call.
  EXPECT_EQ(S(requests("INVITE")[1].parsed().to.tag), "t1");
  // The leg now has a service under way, tied to the INVITE with CSeq 2. No response comes in this
  // test, so the second timer finds it still open and skips the repetition.
  EXPECT_EQ(leg.service_state, 1);
  EXPECT_EQ(leg.service_cseq, 2);
  // Not while a service is under way.
  timeout::start(leg.timer, __FILE__, __LINE__, __func__, 10, sip::repeat_request_after_491, 0, stack.get(),
                 reinterpret_cast<void*>(static_cast<intptr_t>(leg.id)));
  advance(10);
  EXPECT_EQ(requests("INVITE").size(), 2u);
  EXPECT_TRUE(logged("skipped request repetition (491/4/1)"));
}

TEST_F(CoreOutgoing, ForkedLegTimersFireForTheirOwnLeg) {
  connection& leg = place_call();
  receive(response(180, "Ringing", "fork-a"));
  leg.refresher_local = 1;  // its timer would send a refresh re-INVITE
  // The timer's argument is the leg's id. When the fork splits the leg, the running timer is
  // carried over, and the instance with the new id needs its argument changed to match.
  timeout::start(leg.timer, __FILE__, __LINE__, __func__, 1000, sip::clear_connection, 0, stack.get(),
                 reinterpret_cast<void*>(static_cast<intptr_t>(leg.id)));
  receive(response(180, "Ringing", "fork-b"));
  connection& copy = stack->connections.legs.front();
  connection* b = stack->connections.find_by_id(copy.id + 1);
  ASSERT_NE(b, nullptr);
  sent.clear();
  advance(1000);
  // Each copy's timer reaches its own leg: two refreshes, one per dialog.
  std::vector<wire_packet> invites = requests("INVITE");
  ASSERT_EQ(invites.size(), 2u);
  // If both timers still held the old id, they would reach the same leg and the two To tags would
  // be equal.
  EXPECT_NE(S(invites[0].parsed().to.tag), S(invites[1].parsed().to.tag));
}

TEST_F(CoreOutgoing, MonitoringOfATerminatedDialogDeletesItAfter64T1) {
  connection& leg = place_call();
  const int id = leg.id;
  receive(response(404, "Not Found", "t1"));
  ASSERT_EQ(leg.dialog_state, dialog_phase::terminated);
  // With this timer stopped, the deletion below can come only from the wait after the ACK.
  leg.timer.stop();  // only the ACK wait is left
  // 64 times 500 ms is 32000 ms. At 31999 the leg must still exist, and the one millisecond added
  // afterwards removes it.
  advance(64 * 500 - 1);
  EXPECT_NE(stack->connections.find_by_id(id), nullptr);
  advance(1);
  EXPECT_EQ(stack->connections.find_by_id(id), nullptr);
  EXPECT_TRUE(logged("despite pending ACK"));
}

TEST_F(CoreOutgoing, ConfiguredFailoverResponseMarksTheCallForRedial) {
  // The redial applies to the response named in this setting, so it is stored before the call is
  // placed.
  store->set_value(sid::sip_failover_response, str("503 Service Unavailable"));
  connection& leg = place_call();
  receive(response(503, "Service Unavailable", "t1"));
  // The call id and target are kept with the registration because the leg itself is on its way
  // out, as its terminated mark shows. The host that failed is noted as well, by transport,
  // address and port.
  EXPECT_EQ(S(stack->registrations[0].redial_call_id), "1");
  EXPECT_EQ(S(stack->registrations[0].redial_target), "sip:200@127.0.0.1:5062");
  EXPECT_EQ(stack->registrations[0].redial_state, 0);
  EXPECT_TRUE(stack->host_dirty(str("udp"), str("127.0.0.1"), 5062));
  EXPECT_EQ(leg.terminated, 1);
}

TEST_F(CoreOutgoing, RejectedRetrieveLeavesTheCallHeld) {
  connection& leg = place_call();
  receive(response(200, "OK", "t1"));
  // Puts the leg by hand in the state of a retrieve whose INVITE went out with CSeq 2, without
  // sending one.
  leg.service_state = 3;
  leg.service_cseq = 2;
  leg.local_cseq = 2;
  // The response still has the Via of the first INVITE; it is the CSeq of 2, equal to
  // service_cseq, that assigns it to the retrieve.
  receive(response(488, "Not Acceptable Here", "t1", "INVITE", "2"));
  EXPECT_EQ(leg.local_hold, 1);
  EXPECT_EQ(leg.hold_state, 2);
  EXPECT_EQ(leg.service_state, 0);  // the final response ends the service
  EXPECT_TRUE(logged("SIP: retrieve request rejected"));
}

// Calls send_invite() on hand-made legs, so the headers can be checked without placing a call or
// waiting for ports.
class CoreInvite : public SipCoreTest {
 protected:
  // Clearing rtp_wait is what lets send_invite() send at once; initial_invite marks the first
  // INVITE of a dialog and is set to 0 by tests that go on to a second one.
  connection& leg(const char* call_id = "5") {
    connection& c = stack->connections.add_new();
    c.call_id = str(call_id);
    c.outgoing = 1;
    c.initial_invite = 1;
    c.rtp_wait = 0;
    c.remote_target = str("<sip:200@127.0.0.1:5062>");
    return c;
  }
  sip_message last_invite() { return requests("INVITE").back().parsed(); }
  // A header that is present but empty counts as missing.
  bool has(const sip_message& m, const char* name) { return !m.get_header(str(name), str()).empty(); }
};

TEST_F(CoreInvite, SecondInviteKeepsTheDialogAndCountsUp) {
  connection& c = leg();
  stack->send_invite(c, false, false);
  sip_message first = last_invite();
  // The serial number depends on a stored MAC, so a store without one is accepted too.
  EXPECT_TRUE(has(first, "X-Serialnumber") || store->get_value(sid::mac).empty());
  EXPECT_TRUE(has(first, "P-Key-Flags"));
  c.initial_invite = 0;
  stack->send_invite(c, false, true);
  sip_message second = last_invite();
  // Call-ID and From tag name the dialog. If either changed, the peer would take the second INVITE
  // for a new call.
  EXPECT_EQ(S(second.call_id), S(first.call_id));
  EXPECT_EQ(S(second.from.tag), S(first.from.tag));
  EXPECT_EQ(S(second.cseq_number), "2");
}

TEST_F(CoreInvite, ShortFormLeavesOutTheDeviceHeaders) {
  // Set before sending; the same two headers that a normal first INVITE carries must then be gone.
  store->set_value(sid::short_form, str("on"));
  connection& c = leg();
  stack->send_invite(c, false, false);
  EXPECT_FALSE(has(last_invite(), "X-Serialnumber"));
  EXPECT_FALSE(has(last_invite(), "P-Key-Flags"));
}

TEST_F(CoreInvite, PrivacyHidesTheCallerAndKeepsTheTag) {
  store->set_value(sid::privacy_out, str("on"));
  connection& c = leg();
  stack->send_invite(c, false, false);
  sip_message first = last_invite();
  // The real address moves from the From to P-Preferred-Identity, where the phone's proxy can read
  // it, and "Privacy: id" asks for it to be withheld from the callee.
  EXPECT_EQ(S(first.from.uri), "sip:anonymous@anonymous.invalid");
  EXPECT_EQ(first.from.tag.length(), 10);
  EXPECT_NE(S(first.get_header(str("P-Preferred-Identity"), str())).find("sip:100@127.0.0.1"), std::string::npos);
  EXPECT_EQ(S(first.get_header(str("Privacy"), str())), "id");
  c.initial_invite = 0;
  stack->send_invite(c, false, true);
  // The tag must survive the anonymous From, since the second INVITE belongs to the same dialog.
  EXPECT_EQ(S(last_invite().from.tag), S(first.from.tag));
}

TEST_F(CoreInvite, SessionTimerHeadersByKindOfLeg) {
  connection& moh = leg("6");
  // The "moh-" beginning of the Call-ID leaves out the session timer headers, in line with the
  // Supported list for such ids.
  moh.sip_call_id = str("moh-1:abcdefgh");
  stack->send_invite(moh, false, false);
  EXPECT_FALSE(has(last_invite(), "Supported"));
  EXPECT_FALSE(has(last_invite(), "Session-Expires"));

  store->set_array_value(aid::user_server_type, 1, str("broadsoft"));
  connection& c = leg("7");
  // The timer is demanded on this leg, yet for this server type no Require may go out;
  // Session-Expires is still sent.
  c.timer_required = 1;
  stack->send_invite(c, false, false);
  EXPECT_FALSE(has(last_invite(), "Require"));
  EXPECT_TRUE(has(last_invite(), "Session-Expires"));
}

TEST_F(CoreInvite, ExplicitEmptyBodyHasNoContentType) {
  connection& c = leg();
  // A body passed in explicitly is used even when empty: no offer takes its place, and a type
  // without content is left out.
  stack->send_invite(c, true, false, str());
  EXPECT_EQ(requests("INVITE").back().text.find("Content-Type"), std::string::npos);
  EXPECT_NE(requests("INVITE").back().text.find("Content-Length: 0\r\n"), std::string::npos);
}

TEST_F(CoreInvite, PeerWithIceGetsTwoAlternativeOffers) {
  connection& c = leg();
  c.remote_ice = 1;
  c.local_sdp = sdp(str("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                        "m=audio 4000 RTP/AVP 0\r\n"));
  stack->send_invite(c, false, false);
  sip_message m = last_invite();
  // A result of 0 means that the type starts with this text; the rest of the boundary varies and
  // is not compared.
  ASSERT_EQ(S(m.content_type).find("multipart/alternative;boundary=\"next_part_"), 0u);
  std::string body = S(m.body);
  // Both parts carry a description of their own, and the fallback mark tells them apart.
  EXPECT_NE(body.find("handling=optional; ms-proxy-2007fallback\r\n\r\nv=0"), std::string::npos);
  EXPECT_NE(body.find("Content-Disposition: session; handling=optional\r\n\r\nv=0"), std::string::npos);
  // The closing boundary of a multipart body ends in two dashes; without them the peer would wait
  // for a further part.
  EXPECT_EQ(body.substr(body.size() - 4), "--\r\n");
}

TEST_F(CoreOutgoing, KindsRoutesAndTheCallBeingTransferred) {
  connection& seven = stack->connections.add_new();
  seven.call_id = str("7");
  // Any state other than 0 will do, to show that it is moved and not lost.
  seven.hold_state = 3;
  // The call id names the call being transferred. Leg 7 gives its hold state of 3 to
  // saved_hold_state and goes to 0, so the earlier state can be found again. "ICOM" is taken as a
  // kind of call and sets intercom.
  stack->make_call(str("transfer:7"), str("<sip:300@127.0.0.1:5062>"), str(), str("ICOM"),
                   str("<sip:p1@127.0.0.1:5062;lr>, \"Proxy, two\" <sip:p2@127.0.0.1;lr>"), 0, false);
  connection& t = *stack->connections.find_by_call_id(str("transfer:7"));
  EXPECT_EQ(seven.saved_hold_state, 3);
  EXPECT_EQ(seven.hold_state, 0);
  EXPECT_EQ(t.intercom, 1);
  // The second entry has a comma inside its quoted name. Splitting at every comma would give three
  // routes instead of two.
  EXPECT_EQ(t.route_set.count(), 2);
  EXPECT_EQ(t.route_set_valid, 1);

  // Text that is a header goes into extra_headers and waits there with the INVITE. The final
  // argument, true here and false elsewhere, goes with a leg that starts on local hold.
  stack->make_call(str("8"), str("<sip:400@127.0.0.1:5062>"), str(), str("Replaces: abc;to-tag=1;from-tag=2"), str(),
                   0, true);
  connection& eight = *stack->connections.find_by_call_id(str("8"));
  EXPECT_EQ(S(eight.extra_headers), "Replaces: abc;to-tag=1;from-tag=2");
  EXPECT_EQ(eight.hold_state, 0);
  EXPECT_EQ(eight.local_hold, 1);
  // The ports are set on this leg directly because the transfer leg above is waiting for its own.
  // The INVITE is expected once both numbers are there.
  eight.rtp.set_local_rtcp_port(40001);  // lid's answer (every port has CSeq 0 here)
  eight.rtp.set_local_rtp_port(40000);
  ASSERT_FALSE(requests("INVITE").empty());
  EXPECT_EQ(requests("INVITE").back().header("Replaces"), "abc;to-tag=1;from-tag=2");
  // The headers are emptied after use, so that a later INVITE of this leg does not carry Replaces
  // again.
  EXPECT_TRUE(eight.extra_headers.empty());
  EXPECT_FALSE(stack->add_to_conference(str("focus:8")));
}

TEST_F(CoreOutgoing, CallWithAGivenFromDropsTheTags) {
  stack->make_call_with_from(str("9"), str("<sip:500@127.0.0.1:5062>;tag=x"), str("\"Me\" <sip:100@127.0.0.1>;tag=y"),
                             str("sip:500@127.0.0.1:5062"), str(), str());
  connection& leg = *stack->connections.find_by_call_id(str("9"));
  ports_allocated(leg);
  ASSERT_EQ(requests("INVITE").size(), 1u);
  sip_message m = requests("INVITE")[0].parsed();
  EXPECT_EQ(S(m.request_uri), "sip:500@127.0.0.1:5062");
  // A new call has no remote tag yet, so the one passed in must go, and the From needs a tag of
  // its own instead of "y". The display name is kept.
  EXPECT_TRUE(m.to.tag.empty());
  EXPECT_NE(S(m.from.tag), "y");
  EXPECT_EQ(S(m.from.display), "Me");
}

}  // namespace

// Every final failure to the INVITE of a call being set up ends it: the
// GUI hears of it once, with or without a ringing report before, and the
// leg goes (a 404 used to be dropped once its dialog was marked ended).
TEST_F(CoreOutgoing, EveryFailureOfTheInviteEndsTheCall) {
  // 300 codes less the one skipped, each with and without a 180, make 598 calls. The 401 and 407
  // among them come without a challenge, so there is nothing to answer with credentials and they
  // end the call too.
  for (int code = 400; code <= 699; ++code) {
    // A 422 is answered with a longer session interval: the call goes on.
    if (code == 422) continue;
    for (bool rang : {false, true}) {
      SCOPED_TRACE(std::to_string(code) + (rang ? " after 180" : ""));
      // Emptied in each round, so that the sum below counts the reports of a single call.
      gui_events.calls.clear();
      connection& leg = place_call();
      if (rang) receive(response(180, "Ringing", "t1"));
      receive(response(code, "Failed", "t1"));
      // Which of the two reports is used may depend on the code; the sum demands exactly one,
      // ruling out both silence and a double report.
      EXPECT_EQ(gui_calls("if_unreach") + gui_calls("if_busy"), 1);
      // Lets the 32 second wait after the ACK run out, after which no leg with this Call-ID may be
      // left.
      advance(64 * 500);
      EXPECT_EQ(legs_of_call(), 0);
      (void)leg;
      // place_call() uses call id "1" again and expects a single INVITE, so both the legs and the
      // captured packets must be gone before the next round.
      stack->connections.legs.clear();
      sent.clear();
    }
  }
}
