// Incoming calls: the provisional and final responses with their header
// order, retransmissions answered from memory, reliable provisionals and
// the PRACK wait, the session timer, glare and Replaces.

#include <gtest/gtest.h>

#include "core_fixture.h"
#include "settings/language.h"

namespace {

using names = std::vector<std::string>;

// Plays the calling peer and the GUI against the stack. incoming() delivers an INVITE with an
// offer and returns the leg it created, so INVITEs that are to be refused go through receive() or
// receive_from() instead. gui_rings() gives the leg its call id with the ringing flag, which sends
// the 180. From there the tests answer, repeat, replace or re-invite the call, and judge it by the
// packets in sent, the recorded GUI calls and the fields of the leg. Steps that belong to other
// services, such as opening the media ports, are done by setting those fields.
class CoreIncoming : public SipCoreTest {
 protected:
  // An INVITE with an offer; returns its leg.
  connection& incoming(const std::string& extra = "", const std::string& call_id = "call-1") {
    receive(peer_request("INVITE", extra, offer(), call_id));
    // Looked up by the SIP Call-ID, the one id the test chose itself; the stack assigns call_id.
    connection* leg = stack->connections.find_by_sip_call_id(str(call_id.c_str()));
    EXPECT_NE(leg, nullptr);
    return *leg;
  }
  // What the GUI does when it offers the call to the user.
  void gui_rings(connection& leg) { leg.set_call_id(leg.call_id, true); }
};

TEST_F(CoreIncoming, NewCallGetsTryingAndRingsOnTheGui) {
  connection& leg = incoming();
  // Incoming calls are numbered downwards from -1, and the second INVITE at the end becomes -2.
  EXPECT_EQ(S(leg.call_id), "-1");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first_line(), "SIP/2.0 100 Trying");
  EXPECT_EQ(sent[0].header_names(), (names{"Via", "From", "To", "Call-ID", "CSeq", "Contact", "Content-Length"}));
  // The 100 already carries the local tag. The 180 must repeat it, since a different tag would
  // open another dialog for the peer.
  EXPECT_EQ(sent[0].parsed().to.tag.length(), 10);
  EXPECT_EQ(gui_calls("if_ring"), 1);

  // Ringing is announced only now, when the GUI has taken the call; until then the peer has just
  // the 100.
  gui_rings(leg);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].first_line(), "SIP/2.0 180 Ringing");
  EXPECT_EQ(sent[1].header_names(),
            (names{"Via", "From", "To", "Call-ID", "CSeq", "Contact", "Allow", "Allow-Events", "Content-Length"}));
  EXPECT_EQ(S(sent[1].parsed().to.tag), S(sent[0].parsed().to.tag));
  EXPECT_EQ(sent[1].header("Allow"),
            "INVITE, ACK, CANCEL, BYE, REFER, OPTIONS, NOTIFY, SUBSCRIBE, PRACK, MESSAGE, INFO, UPDATE");

  receive(peer_request("INVITE", "", offer(), "call-2"));
  EXPECT_NE(stack->connections.find_by_call_id(str("-2")), nullptr);
}

TEST_F(CoreIncoming, AnswerSendsOkWithSessionTimerAndRefreshes) {
  // refresher=uas puts the refresh on the called side, which is the phone.
  connection& leg = incoming("Supported: timer\r\nSession-Expires: 1800;refresher=uas\r\n");
  leg.remote_target = str("<sip:alice@127.0.0.1:5062>");  // the route set service's part
  gui_rings(leg);
  // With this flag still set the 200 would have to wait for the media ports.
  leg.rtp_wait = 0;  // lid has opened the ports
  stack->answer_call(leg.call_id);
  std::vector<wire_packet> ok = with_status(200);
  ASSERT_EQ(ok.size(), 1u);
  EXPECT_EQ(ok[0].first_line(), "SIP/2.0 200 Ok");
  EXPECT_EQ(ok[0].header_names(),
            (names{"Via", "From", "To", "Call-ID", "CSeq", "Contact", "Require", "Session-Expires", "User-Agent",
                   "Allow", "Allow-Events", "Supported", "Content-Type", "Content-Length"}));
  EXPECT_EQ(ok[0].header("Session-Expires"), "1800;refresher=uas");
  EXPECT_EQ(ok[0].header("Require"), "timer");
  EXPECT_EQ(ok[0].header("Supported"), "timer, 100rel, replaces, from-change");
  EXPECT_EQ(gui_calls("if_connected"), 1);

  // The ACK confirms; half the interval later the phone refreshes.
  receive(peer_request("ACK", "", "", "call-1", 1, S(leg.local_party.tag)));
  sent.clear();
  // Half of 1800 s is 900 s. Nothing may go out at 899 s, and the next second brings the
  // re-INVITE.
  advance(899 * 1000);
  EXPECT_TRUE(requests("INVITE").empty());
  advance(1000);
  ASSERT_EQ(requests("INVITE").size(), 1u);
  sip_message reinvite = requests("INVITE")[0].parsed();
  // The roles have turned: the caller's tag, sent in From, is now in To. The phone also counts its
  // own CSeq, so its first request in the dialog has number 1 whatever the peer has used.
  EXPECT_EQ(S(reinvite.to.tag), "peer-tag");
  EXPECT_EQ(S(reinvite.cseq_number), "1");
  EXPECT_EQ(leg.service_state, 1);
}

TEST_F(CoreIncoming, SessionIntervalIsNegotiated) {
  struct row {
    const char* headers;
    const char* session_timer;
    const char* expected;
    int required;
  };
  // The result is the smaller of the peer's interval and the own setting, raised to at least 90
  // and to the peer's Min-SE. So 120 against a setting of 60 gives 60 and then 90, and 100 with
  // Min-SE 200 gives 200. The caller refreshes when it supports timer and does not ask for uas;
  // without that support the phone refreshes and the timer is not required.
  const row rows[] = {
      {"Session-Expires: 30\r\n", "3600", "90;refresher=uas", 0},
      {"Session-Expires: 86400\r\nSupported: timer\r\n", "3600", "3600;refresher=uac", 1},
      {"Session-Expires: 120\r\n", "60", "90;refresher=uas", 0},
      {"Session-Expires: 100\r\nMin-SE: 200\r\nSupported: timer\r\n", "3600", "200;refresher=uac", 1},
      {"Session-Expires: 600;refresher=uas\r\nSupported: timer\r\n", "3600", "600;refresher=uas", 1},
  };
  int n = 0;
  for (const row& r : rows) {
    stack->connections.legs.clear();  // one peer rings only a few calls at once
    store->set_value(sid::session_timer, str(r.session_timer));
    std::string call_id = "st-" + std::to_string(n++);
    connection& leg = incoming(r.headers, call_id);
    EXPECT_EQ(S(leg.session_expires_text), r.expected) << r.headers;
    EXPECT_EQ(leg.timer_required, r.required) << r.headers;
  }
}

TEST_F(CoreIncoming, RetransmittedInviteIsAnsweredWithTheNewestResponse) {
  connection& leg = incoming();
  gui_rings(leg);
  ASSERT_EQ(sent.size(), 2u);
  sent.clear();
  // Same Call-ID, CSeq and branch as the first INVITE, so this is a repetition. It gets the 180
  // and not the older 100, and neither a second leg nor a second ring.
  receive(peer_request("INVITE", "", offer()));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first_line(), "SIP/2.0 180 Ringing");
  EXPECT_EQ(stack->connections.legs.count(), 1);
  EXPECT_EQ(gui_calls("if_ring"), 1);
  // Over TCP a repetition is only dropped.
  sent.clear();
  receive(peer_request("INVITE", "", offer(), "call-tcp"), "tcp");
  receive(peer_request("INVITE", "", offer(), "call-tcp"), "tcp");
  // TCP itself delivers reliably, so the second copy needs no answer: one 100 for two INVITEs. The
  // leg count of two is call-1 and call-tcp.
  EXPECT_EQ(with_status(100).size(), 1u);
  EXPECT_EQ(stack->connections.legs.count(), 2);
}

TEST_F(CoreIncoming, ReliableProvisionalsCarryRSeqAndHoldBackTheOk) {
  connection& leg = incoming("Supported: 100rel, timer\r\n");
  // Cleared beforehand so that missing media ports cannot be what holds back the 200 below.
  leg.rtp_wait = 0;
  gui_rings(leg);
  std::vector<wire_packet> ringing = with_status(180);
  ASSERT_EQ(ringing.size(), 1u);
  EXPECT_EQ(ringing[0].header("Require"), "100rel");
  EXPECT_EQ(S(ringing[0].parsed().rseq), "1");
  // A further reliable provisional of the same INVITE takes the next RSeq, 2 after the 1 of the
  // ringing.
  stack->send_183(leg);
  ASSERT_EQ(with_status(183).size(), 1u);
  EXPECT_EQ(S(with_status(183)[0].parsed().rseq), "2");

  // Neither provisional has been acknowledged by a PRACK, so the answer is only noted in
  // ok_pending and no 200 goes out yet.
  stack->answer_call(leg.call_id);
  EXPECT_TRUE(with_status(200).empty());
  EXPECT_EQ(leg.prack.ok_pending, 1);
  EXPECT_TRUE(logged("wait for prack, after that send connect"));
}

TEST_F(CoreIncoming, ProvisionalToAPeerWithout100relIsUnreliable) {
  // Without Supported: 100rel the peer would not send a PRACK. The 180 must then carry neither
  // Require nor RSeq, and no wait may begin.
  connection& leg = incoming();
  gui_rings(leg);
  ASSERT_EQ(with_status(180).size(), 1u);
  EXPECT_EQ(with_status(180)[0].header("Require"), "");
  EXPECT_EQ(S(with_status(180)[0].parsed().rseq), "");
  EXPECT_EQ(leg.prack.state, 0);
}

TEST_F(CoreIncoming, MissingPrackEndsWithServerTimeout) {
  connection& leg = incoming("Supported: 100rel\r\n");
  gui_rings(leg);
  // The wait for the PRACK lasts 64 times 500 ms, that is 32000 ms. At 31999 nothing has happened;
  // one millisecond later the INVITE itself is refused.
  advance(64 * 500 - 1);
  EXPECT_TRUE(with_status(504).empty());
  advance(1);
  ASSERT_EQ(with_status(504).size(), 1u);
  EXPECT_EQ(with_status(504)[0].first_line(), "SIP/2.0 504 Server Timeout");
  EXPECT_EQ(S(with_status(504)[0].parsed().cseq_method), "INVITE");
}

TEST_F(CoreIncoming, PrackStopsOnlyTheProvisionalItNames) {
  connection& leg = incoming("Supported: 100rel\r\n");
  gui_rings(leg);
  // Tells whether the first kept packet with this status still has its retransmission timer
  // running. It is false as well when no such packet is kept, which is why the test asserts true
  // before it expects false.
  auto retransmitting = [&](int status) {
    for (const pending_packet& p : stack->pending_packets)
      if (p.message().status == status) return p.retransmit_timer.armed();
    return false;
  };
  ASSERT_TRUE(retransmitting(180));
  const std::string tag = S(leg.local_party.tag);
  // A RAck for another RSeq stops nothing.
  receive(peer_request("PRACK", "RAck: 7 1 INVITE\r\n", "", "call-1", 2, tag, "z9hG4bK-p1"));
  EXPECT_TRUE(retransmitting(180));
  receive(peer_request("PRACK", "RAck: 1 1 INVITE\r\n", "", "call-1", 3, tag, "z9hG4bK-p2"));
  EXPECT_FALSE(retransmitting(180));
}

TEST_F(CoreIncoming, SecondInviteWhileTheFirstIsPendingGets491) {
  connection& leg = incoming();
  const std::string tag = S(leg.local_party.tag);
  sent.clear();
  // The new CSeq and branch make this a second request in the dialog. With the old ones it would
  // be a retransmission and get the newest response again.
  receive(peer_request("INVITE", "", offer(), "call-1", 2, tag, "z9hG4bK-again"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first_line(), "SIP/2.0 491 Request Pending");
  EXPECT_EQ(S(sent[0].parsed().cseq_number), "2");
}

TEST_F(CoreIncoming, ChecksOfANewInvite) {
  struct row {
    const char* extra;
    const char* content_type;
    const char* status_line;
  };
  // timer is known to the phone, so the 420 lists only foo and bar as unsupported. An Accept that
  // leaves out SDP is a bad request, while a body type other than SDP gets 415.
  const row rows[] = {
      {"Require: timer, foo, bar\r\n", nullptr, "SIP/2.0 420 Bad Extension"},
      {"Accept: text/plain\r\n", nullptr, "SIP/2.0 400 Bad Request"},
      {"", "text/plain", "SIP/2.0 415 Media Type Not Supported"},
  };
  int n = 0;
  for (const row& r : rows) {
    sent.clear();
    std::string invite = peer_request("INVITE", r.extra, "", "chk-" + std::to_string(n++));
    if (r.content_type != nullptr) {
      // The body is empty and peer_request() takes no content type here, so the header is inserted
      // by hand; it alone leads to the refusal.
      size_t at = invite.find("Content-Length");
      invite.insert(at, std::string("Content-Type: ") + r.content_type + "\r\n");
    }
    receive(invite);
    ASSERT_EQ(sent.size(), 1u) << r.extra;
    EXPECT_EQ(sent[0].first_line(), r.status_line) << r.extra;
    if (std::string(r.status_line).find("420") != std::string::npos) {
      EXPECT_EQ(sent[0].header("Unsupported"), "foo, bar");
    }
  }
}

// Twelve INVITEs of one peer, never cancelled, filled every channel and
// kept everyone else busy: one source rings only a few calls at once.
TEST_F(CoreIncoming, OnePeerRingsOnlyAFewCallsAtOnce) {
  store->set_value(sid::filter_registrar, str("off"));  // calls from anywhere
  // Runs one call past the limit: those below it get 100, and the last gets 486. None is ended in
  // between, since just the ringing calls count.
  for (int i = 0; i <= sip::kMaxRingingPerSource; ++i) {
    sent.clear();
    receive_from(peer_request("INVITE", "", offer(), "flood-" + std::to_string(i)), "127.0.0.3");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().first_line(),
              i < sip::kMaxRingingPerSource ? "SIP/2.0 100 Trying" : "SIP/2.0 486 Busy Here") << i;
  }
  sent.clear();
  // The calls of the first source are still ringing, so this 100 shows that the limit is counted
  // by address and not over all callers.
  receive_from(peer_request("INVITE", "", offer(), "other-caller"), "127.0.0.2");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().first_line(), "SIP/2.0 100 Trying");
  // The registrar (127.0.0.1) carries the calls of many callers: more of
  // its calls ring than one stranger may hold.
  for (int i = 0; i <= sip::kMaxRingingPerSource; ++i) {
    sent.clear();
    receive(peer_request("INVITE", "", offer(), "via-registrar-" + std::to_string(i)));
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().first_line(), "SIP/2.0 100 Trying") << i;
  }
}

// Every ringing call held media ports in lid and nothing limited them:
// unanswered INVITEs piled up until lid ran out of descriptors.
TEST_F(CoreIncoming, CallsBeyondTheLimitAreBusyAndGetNoMediaPorts) {
  struct limit_case {
    const char* setting;
    int calls;  // that are taken
  };
  // "off" and "40" both end at the built-in maximum, so the setting can lower the limit but not
  // raise it. "x" is no number and leaves room for no call at all.
  const limit_case cases[] = {{"off", sip::kMaxSimultaneousCalls}, {"2", 2}, {"40", sip::kMaxSimultaneousCalls},
                              {"x", 0}};
  store->set_value(sid::filter_registrar, str("off"));  // calls from anywhere
  int n = 0;
  for (const limit_case& c : cases) {
    stack->connections.legs.clear();
    store->set_value(sid::number_simultaneous_calls, str(c.setting));
    // One call more than the limit. With "x" the very first is already the one too many.
    for (int i = 0; i <= c.calls; ++i) {
      sent.clear();
      // n runs on across the cases, so no Call-ID returns and no INVITE is taken for a repetition.
      const std::string call_id = "cap-" + std::to_string(n++);
      // Each from an address of its own: one source rings only a few.
      const std::string source = "127.0.1." + std::to_string(i + 1);
      receive_from(peer_request("INVITE", "", offer(), call_id), source.c_str());
      connection* leg = stack->connections.find_by_sip_call_id(str(call_id.c_str()));
      // A refused call has a leg too, which makes it possible to check below that its media was
      // never made ready.
      ASSERT_NE(leg, nullptr);
      ASSERT_FALSE(sent.empty());
      if (i < c.calls) {
        EXPECT_EQ(sent.back().first_line(), "SIP/2.0 100 Trying") << c.setting << " call " << i;
        EXPECT_EQ(leg->media_ready, 1) << c.setting;
      } else {
        EXPECT_EQ(sent.back().first_line(), "SIP/2.0 486 Busy Here") << c.setting << " call " << i;
        EXPECT_EQ(leg->media_ready, 0) << c.setting;
      }
    }
  }
  // A call that ended makes room again.
  stack->connections.legs.clear();
  store->set_value(sid::number_simultaneous_calls, str("1"));
  connection& first = incoming("", "room-1");
  // Only the state changes here; the test does not remove the leg. A terminated call no longer
  // counts against the limit of one.
  first.set_dialog_state(dialog_phase::terminated);
  sent.clear();
  incoming("", "room-2");
  EXPECT_EQ(sent.back().first_line(), "SIP/2.0 100 Trying");
}

TEST_F(CoreIncoming, ReplacesMatchesOnlyOurSideOfTheDialog) {
  connection& old = incoming("", "old-call");
  gui_rings(old);
  const std::string local = S(old.local_party.tag);
  struct row {
    std::string replaces;
    bool matches;
  };
  // Seen from the phone, to-tag must be its own tag and from-tag the peer's. The swapped row has
  // both values right but describes the other end of the dialog, and a missing tag is no wildcard.
  const std::vector<row> rows = {
      {"old-call;to-tag=" + local + ";from-tag=peer-tag", true},
      {"old-call;to-tag=peer-tag;from-tag=" + local, false},  // swapped
      {"old-call;to-tag=" + local, false},                     // from-tag missing
      {"other;to-tag=" + local + ";from-tag=peer-tag", false},
  };
  for (const row& r : rows) {
    connection probe{*stack};
    EXPECT_EQ(stack->find_replaced_call(str(r.replaces.c_str()), probe) != nullptr, r.matches) << r.replaces;
  }
}

TEST_F(CoreIncoming, ReplacedRingingCallGetsAFinalResponseAndTheNewOneRings) {
  connection& old = incoming("", "old-call");
  gui_rings(old);
  // Copied out first, because the INVITE below removes the old leg and its reference must not be
  // used after that.
  const std::string local = S(old.local_party.tag);
  sent.clear();
  receive(peer_request("INVITE", "Replaces: old-call;to-tag=" + local + ";from-tag=peer-tag\r\n", offer(),
                       "new-call"));
  // The old call was never answered, so it ends with a final response to its INVITE; a BYE is for
  // an established call.
  ASSERT_EQ(with_status(487).size(), 1u);
  EXPECT_EQ(S(with_status(487)[0].parsed().call_id), "old-call");
  EXPECT_TRUE(requests("BYE").empty());
  EXPECT_EQ(with_status(100).size(), 1u);
  // One ring for the old call and one for the new.
  EXPECT_EQ(gui_calls("if_ring"), 2);
  EXPECT_EQ(stack->connections.find_by_sip_call_id(str("old-call")), nullptr);
}

TEST_F(CoreIncoming, HistoryInfoIsOrderedAndGivesTheRedirectionCode) {
  struct row {
    const char* reason;
    int entries;
    int code;
  };
  // The reason decides the low part of the code: none 0, forwarding 1, delegation 2, team-call 3,
  // acd 4. In the rows with a single entry 256 is added, so team-call gives 259 there and 3 with
  // three entries.
  const row rows[] = {
      {"", 3, 0},          {"forwarding", 3, 1}, {"team-call", 1, 3 + 256}, {"team-call", 3, 3},
      {"delegation", 1, 2 + 256}, {"acd", 3, 4},
  };
  for (const row& r : rows) {
    connection leg{*stack};
    std::string reason = *r.reason ? std::string(";ms-retarget-reason=") + r.reason : std::string();
    // The indexes arrive as 1.1, 1, 1.2 and must come out as 1, 1.1, 1.2. The reason sits on index
    // 1, which is in the middle of the header, so reading just the first value as received would
    // miss it.
    std::string values = "<sip:a@h>;index=1.1, <sip:first@h>;index=1" + reason + ", <sip:c@h>;index=1.2";
    if (r.entries == 1) values = "<sip:first@h>;index=1" + reason;
    leg.message = sip_message(str(peer_request("INVITE", "History-Info: " + values + "\r\n").c_str()));
    // Starts at a value no row expects, so the 0 of the first row must have been written by the
    // call.
    int code = 65535;
    list<str> entries;
    str text = stack->process_history_info(leg, code, entries);
    EXPECT_EQ(code, r.code) << r.reason;
    EXPECT_EQ(S(text), "<sip:100@127.0.0.1>");
    ASSERT_EQ(entries.count(), r.entries);
    EXPECT_EQ(S(entries.front()).find("<sip:first@h>"), 0u);
    if (r.entries == 3) {
      EXPECT_EQ(S(*entries.at(2)), "<sip:c@h>;index=1.2");
    }
  }
}

TEST_F(CoreIncoming, FailedTransferCallTalksAgainOnTheTransferredCall) {
  connection& held = incoming();
  // After the failure hold_state takes the saved 3, and saved_hold_state goes to 4.
  held.hold_state = 0;
  held.saved_hold_state = 3;
  stack->transfers.push_back(held.call_id);
  // The prefix and the id listed in transfers mark this as the failed leg of a transfer. The GUI
  // is told that the transferred call talks again and that the transfer failed, in place of the
  // usual if_unreach.
  stack->gui_unreach(kTransferPrefix + held.call_id, str("404"), str("Not Found"));
  EXPECT_EQ(held.hold_state, 3);
  EXPECT_EQ(held.saved_hold_state, 4);
  EXPECT_EQ(gui_calls("if_talkagain"), 1);
  EXPECT_EQ(gui_calls("if_call_failed"), 1);
  EXPECT_EQ(gui_calls("if_unreach"), 0);
  EXPECT_TRUE(stack->transfers.empty());
  // Call 7 has no prefix and is no transfer, so the failure is reported as a plain busy.
  stack->gui_busy(str("7"), str("486"), str("Busy"));
  EXPECT_EQ(gui_calls("if_busy"), 1);
}

TEST_F(CoreIncoming, ReinviteOnAHeldCallWithMusicRepeatsTheKnownSessionOnly) {
  connection& held = incoming();
  held.rtp_wait = 0;
  stack->answer_call(held.call_id);
  held.initial_invite = 0;  // the ACK's processing
  const std::string tag = S(held.local_party.tag);
  held.local_sdp = sdp(str(offer().c_str()));  // the session the held party knows: id 1, version 1
  // Stands for the music call. held_call_id ties the held leg to it by its SIP Call-ID, and this
  // link brings the re-INVITE under the stricter check.
  connection& moh = stack->connections.add_new();
  moh.sip_call_id = str("moh--1:abcdefgh");
  moh.service_state = 6;
  held.held_call_id = moh.sip_call_id;
  sent.clear();
  // The offer repeats session id 1 and version 1, exactly what local_sdp holds, so it changes
  // nothing and is accepted.
  receive(peer_request("INVITE", "", offer(), "call-1", 2, tag, "z9hG4bK-re1"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first_line(), "SIP/2.0 200 Ok");
  std::string changed = offer();
  // 11 is the length of "o=alice 1 1", so only the version moves, from 1 to 2. A new version means
  // a changed session, which is refused while the music plays; the log sets the 2 against the
  // known 1.
  changed.replace(changed.find("o=alice 1 1"), 11, "o=alice 1 2");
  sent.clear();
  receive(peer_request("INVITE", "", changed, "call-1", 3, tag, "z9hG4bK-re2"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first_line(), "SIP/2.0 403 Already holding");
  EXPECT_TRUE(logged("SIP: Reject Moh-Reinvite, wrong sdp version 1/1, 2/1"));
}

TEST_F(CoreIncoming, CallCentreLineFromTheMimePart) {
  connection leg{*stack};
  // Only numCallsInQueue appears in the expected line. The centre's name and the unknown element
  // add nothing to it, and the entry keeps its trailing separator.
  const std::string body =
      "--b1\r\nContent-Type: application/sdp\r\n\r\n" + offer() +
      "\r\n--b1\r\nContent-Type: application/x-broadworks-call-center+xml\r\n\r\n"
      "<callCenterInfo><callCenterName>Sales</callCenterName><numCallsInQueue>3</numCallsInQueue>"
      "<noSuchElement>x</noSuchElement></callCenterInfo>\r\n--b1--\r\n";
  leg.message.content_type = str("multipart/mixed;boundary=\"b1\"");
  leg.message.body = str(body.c_str());
  // The label comes from the language table, so the check does not depend on its wording.
  const std::string expected = S(get_text_by_key(stack->config().store(), str("numCallsInQueue"))) + ": 3, ";
  EXPECT_EQ(S(get_call_center_info(stack->config().store(), leg)), expected);
  // The body is still the multipart one, but the content type decides whether it is searched, so
  // the result is empty.
  leg.message.content_type = str("application/sdp");
  EXPECT_EQ(S(get_call_center_info(stack->config().store(), leg)), "");
}

}  // namespace

namespace {

// The far end holds an answered call with a re-INVITE and takes it back
// with another: the GUI hears of each.
TEST_F(CoreIncoming, FarEndHoldAndRetrieveReachTheGui) {
  connection& leg = incoming();
  leg.remote_target = str("<sip:alice@127.0.0.1:5062>");
  gui_rings(leg);
  leg.rtp_wait = 0;
  stack->answer_call(leg.call_id);
  // The phone's own tag goes into the To of each later request of the peer, which keeps them in
  // this dialog.
  const std::string tag = S(leg.local_party.tag);
  receive(peer_request("ACK", "", "", "call-1", 1, tag));
  std::string held = offer();
  // A changed description needs a higher version, here 2. The direction line goes to the end of
  // the text, where it belongs to the last media section: the peer sends but no longer listens.
  held.replace(held.find("o=alice 1 1"), 11, "o=alice 1 2");
  held += "a=sendonly\r\n";
  receive(peer_request("INVITE", "", held, "call-1", 2, tag, "z9hG4bK-peer2"));
  EXPECT_EQ(gui_calls("if_hold"), 1);
  // Confirms the 200 of the hold before the next re-INVITE begins.
  receive(peer_request("ACK", "", "", "call-1", 2, tag, "z9hG4bK-peer2"));
  // Without a direction line SDP means sending and receiving, so a plain offer with version 3
  // takes the hold back.
  std::string back = offer();
  back.replace(back.find("o=alice 1 1"), 11, "o=alice 1 3");
  receive(peer_request("INVITE", "", back, "call-1", 3, tag, "z9hG4bK-peer3"));
  EXPECT_EQ(gui_calls("if_talkagain"), 1);
  // sent is never cleared here: one 200 for the answer, one for the hold and one for the retrieve.
  EXPECT_EQ(with_status(200).size(), 3u);
}

}  // namespace
