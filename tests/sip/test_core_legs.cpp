// Call legs and the shared pieces of the core: ids and the leg list, the
// dialog states, identifiers and common headers, the message memory, the
// requests that end a call and the media ports as lid reports them.

#include <gtest/gtest.h>

#include <set>

#include "core_fixture.h"

namespace {

// Drives the stack through the fixture's shared objects: settings go into store, legs are made
// straight in stack->connections or brought about by a received INVITE, and results are read back
// from leg fields, the captured requests and the log. A setting has to be stored before the call
// that reads it. Timers run when a test calls advance(), so anything scheduled stays pending until
// then.
class CoreLegs : public SipCoreTest {};

TEST_F(CoreLegs, LegIdsCountUpAndForkedInstancesTakeTheNext) {
  connection& a = stack->connections.add_new();
  connection& b = stack->connections.add_new();
  EXPECT_EQ(b.id, a.id + 1);
  const int old_id = b.id;
  // Adding an existing leg stores a copy that keeps the old id, while the leg passed in is
  // renumbered. With a at 1 and b at 2, the copy at the front is 2, b becomes 3 and the next free
  // id is 4. A caller that goes on using b after this holds the new instance, not the old one.
  stack->connections.add(b);
  EXPECT_EQ(stack->connections.legs.front().id, old_id);
  EXPECT_EQ(b.id, old_id + 1);
  EXPECT_EQ(connection_peek_next_id(), old_id + 2);
}

// The party a call is on behalf of: another URI is kept, the identity's own
// and no name clear it (a terminated dialog gives no name).
TEST_F(CoreLegs, OnBehalfOfKeepsOnlyAnotherParty) {
  // Store arrays count from 1 and leg identities from 0, so entry 1 here belongs to identity 0
  // below.
  store->set_array_value(aid::user_name, 1, str("alice"));
  store->set_array_value(aid::user_host, 1, str("pbx.example"));
  connection& leg = stack->connections.add_new();
  leg.identity = 0;
  leg.set_on_behalf_of(str("\"Boss\" <sip:boss@pbx.example>"));
  EXPECT_EQ(S(leg.on_behalf_of), "sip:boss@pbx.example");
  // Alice is the identity's own address, so the call changes nothing and the party set before
  // stays. It takes the empty value further down to clear it.
  leg.set_on_behalf_of(str("<sip:alice@pbx.example>"));
  EXPECT_EQ(S(leg.on_behalf_of), "sip:boss@pbx.example");
  leg.set_on_behalf_of(str());
  EXPECT_EQ(S(leg.on_behalf_of), "");
  leg.set_on_behalf_of(str("sip:boss@pbx.example"));
  // Assigned directly, so that the move to terminated is the one step that runs through
  // set_dialog_state and can clear the party.
  leg.dialog_state = dialog_phase::early;
  leg.set_dialog_state(dialog_phase::terminated);
  EXPECT_EQ(S(leg.on_behalf_of), "");
}

TEST_F(CoreLegs, CountsLeaveOutControlDialogsAndTerminatedLegs) {
  connection& a = stack->connections.add_new();
  a.content_type = str("application/csta+xml");
  connection& b = stack->connections.add_new();
  b.content_type = str("application/cccp+xml");
  b.sip_call_id = str("x");
  connection& c = stack->connections.add_new();
  c.sip_call_id = str("x");
  c.dialog_state = dialog_phase::terminated;
  EXPECT_EQ(stack->connections.count(false), 3);
  EXPECT_EQ(stack->connections.count(true), 2);
  // Asking for "X" finds legs stored with "x", so the match ignores case. Both b and c carry that
  // Call-ID, yet one of them is counted.
  EXPECT_EQ(stack->connections.count_by_sip_call_id(str("X")), 1);
  // The Call-ID alone would fit b as well; the state is what singles out c.
  EXPECT_EQ(stack->connections.find_by_sip_call_id_and_state(str("x"), dialog_phase::terminated), &c);
}

// The setting counts from 1 and the leg's identity from 0, so "3" gives 2 and the highest accepted
// value, "12", gives 11. Out of range, empty or non-numeric text falls back to identity 0.
TEST_F(CoreLegs, OutgoingIdentityOfANewLeg) {
  struct row {
    const char* setting;
    int identity;
  };
  for (const row& r : {row{"3", 2}, row{"12", 11}, row{"13", 0}, row{"0", 0}, row{"", 0}, row{"x", 0}}) {
    store->set_value(sid::outgoing_identity, str(r.setting));
    // A refused value leaves the previous row's setting in place. If "13" were refused and the row
    // still ran, the leg would take 11 from "12" and miss the expected 0.
    if (!(store->get_value(sid::outgoing_identity) == str(r.setting))) continue;  // refused by the store
    connection leg{*stack};
    EXPECT_EQ(leg.identity, r.identity) << r.setting;
  }
}

TEST_F(CoreLegs, EndingADialogSchedulesTheDeletion) {
  // A leg that never got going goes at once; one that did stays 120 s.
  connection& fresh = stack->connections.add_new();
  fresh.dialog_state = dialog_phase::idle;
  // The ids are saved because the references dangle once a leg is deleted; after advance() a leg
  // may be looked up by id but not read through its reference.
  const int fresh_id = fresh.id;
  fresh.set_dialog_state(dialog_phase::terminated);
  // This leg keeps the state add_new() gave it, which counts as having got going, unlike the idle
  // one above.
  connection& called = stack->connections.add_new();
  const int called_id = called.id;
  called.set_dialog_state(dialog_phase::terminated);
  EXPECT_TRUE(logged("going to terminated"));
  // Even an immediate deletion goes through a timer, so the leg lives until the clock is run, here
  // by zero milliseconds.
  advance(0);
  EXPECT_EQ(stack->connections.find_by_id(fresh_id), nullptr);
  ASSERT_NE(stack->connections.find_by_id(called_id), nullptr);
  advance(120 * 1000);
  EXPECT_EQ(stack->connections.find_by_id(called_id), nullptr);
  EXPECT_EQ(gui_calls("set_fkey_dialog_state"), 0);
}

TEST_F(CoreLegs, RandomTextsUseTheirAlphabets) {
  // Zero and negative lengths both yield an empty text instead of failing.
  EXPECT_EQ(S(random_string(0, false)), "");
  EXPECT_EQ(S(random_string(-3, true)), "");
  std::set<char> hex, all;
  for (int i = 0; i < 200; ++i) {
    for (char c : S(random_string(12, true))) hex.insert(c);
    for (char c : S(make_random_tag())) all.insert(c);
  }
  // The hex check asks that no foreign character appears; the tag check after it is stricter and
  // wants the full set of 36, which 200 tags are enough to bring out.
  for (char c : hex) EXPECT_NE(std::string("0123456789abcdef").find(c), std::string::npos) << c;
  EXPECT_EQ(all.size(), 36u);  // every character of the tag alphabet turns up
  str id = make_unique_id();
  // A length of 25 with the dash at index 12 leaves 12 characters on either side of it.
  EXPECT_EQ(id.length(), 25);
  EXPECT_EQ(id[12], '-');
  // The 16 characters compared are the parameter name with its semicolon and equals sign, 8, and
  // the SIP magic cookie with a dash, another 8. What follows is random and not compared.
  EXPECT_EQ(S(make_branch()).substr(0, 16), ";branch=z9hG4bK-");
  EXPECT_NE(S(make_random_tag()), S(make_random_tag()));
  EXPECT_EQ(S(get_user_agent()), "qelt456/5.2.6.14.3");
}

TEST_F(CoreLegs, SupportedHeaderFollowsTheSettings) {
  // Builds an INVITE, lets add_supported_header() fill it and joins the values of its Supported
  // headers with "|", so the result also shows whether the options went out in one header or in
  // several.
  auto supported = [&](const char* call_id, int identity) {
    sip_message m(1, from_to_spec(str("<sip:a@b>")), from_to_spec(str("<sip:c@d>")), str(call_id), str("1"),
                  str("INVITE"));
    m.identity = identity;
    add_supported_header(stack->config(), m);
    std::string out;
    for (const name_value& h : m.headers)
      if (h.name == "Supported") out += (out.empty() ? "" : "|") + S(h.value);
    return out;
  };
  EXPECT_EQ(supported("abc", -1), "timer, 100rel, replaces, from-change");
  // A Call-ID beginning with "moh-" suppresses the header altogether. The prefix is matched with
  // case, so "MOH-1" on the next line gets the normal list.
  EXPECT_EQ(supported("moh-1", 0), "");
  EXPECT_EQ(supported("MOH-1", 0), "timer, 100rel, replaces, from-change");
  store->set_array_value(aid::user_stream, 1, str("music"));
  store->set_array_value(aid::user_additional_supported_header, 1, str("gruu"));
  // A configured stream adds x-moh-stream after the fixed options, and the identity's own extra
  // text comes last.
  EXPECT_EQ(supported("abc", 0), "timer, 100rel, replaces, from-change, x-moh-stream, gruu");
  // Both additions are emptied first, so that the list below shows the effect of the server type
  // alone.
  store->set_array_value(aid::user_stream, 1, str(""));
  store->set_array_value(aid::user_additional_supported_header, 1, str(""));
  store->set_array_value(aid::user_server_type, 1, str("ocs"));
  // For this server type each option travels in a header of its own, in a different order and with
  // one more option; the bars mark five separate headers.
  EXPECT_EQ(supported("abc", 0), "replaces|from-change|100rel|timer|ms-safe-transfer");
}

TEST_F(CoreLegs, OneXxToANonInviteKeepsItsRetransmissions) {
  connection& leg = stack->connections.add_new();
  leg.call_id = str("1");
  leg.sip_call_id = str("info-call");
  leg.local_party = str("<sip:100@127.0.0.1>;tag=ours");
  leg.remote_party = str("<sip:200@127.0.0.1:5062>;tag=theirs");
  leg.remote_target = str("<sip:200@127.0.0.1:5062>");
  stack->send_info(leg, str("cmc"), str("1234"));
  ASSERT_EQ(requests("INFO").size(), 1u);
  EXPECT_EQ(requests("INFO")[0].header("X-ClientCode"), "1234");
  sip_message info = requests("INFO")[0].parsed();
  auto response = [&](int code) {
    // Via, From and To are echoed from the request that was sent, because the response must carry
    // its branch and tags to be matched. The CSeq is 1 as this is the leg's first request.
    std::string t = "SIP/2.0 " + std::to_string(code) + " X\r\nVia: " + S(info.via.front()) +
                    "\r\nFrom: " + S(info.from.content()) + "\r\nTo: " + S(info.to.content()) +
                    "\r\nCall-ID: info-call\r\nCSeq: 1 INFO\r\nContent-Length: 0\r\n\r\n";
    return t;
  };
  // Tells whether the stored INFO still has its resend timer running. A packet that has been
  // removed also gives false, so the check after the 200 holds whether the timer was stopped or
  // the packet dropped.
  auto retransmitting = [&]() {
    for (const pending_packet& p : stack->pending_packets)
      if (p.method() == sip_names::INFO) return p.retransmit_timer.armed();
    return false;
  };
  // In SIP a provisional response stops the resending of an INVITE but not of other requests; an
  // INFO has to go on until its final response, the 200 below.
  receive(response(100));
  EXPECT_TRUE(retransmitting());
  receive(response(200));
  EXPECT_FALSE(retransmitting());
}

TEST_F(CoreLegs, ByeCarriesReasonAndMediaStatistics) {
  struct row {
    const char* cause;
    const char* text;
    const char* reason;
  };
  // The rows cover a cause alone, a text alone, which is put in quotes, and neither, which must
  // give no Reason value.
  const row rows[] = {
      {"408", "", "SIP;cause=408"},
      {"", "Gone", "SIP;text=\"Gone\""},
      {"", "", ""},
  };
  int n = 0;
  for (const row& r : rows) {
    connection& leg = stack->connections.add_new();
    leg.call_id = str(++n, 0);
    leg.sip_call_id = str(("bye-" + std::to_string(n)).c_str());
    leg.local_party = str("<sip:100@127.0.0.1>;tag=ours");
    leg.remote_party = str("<sip:200@127.0.0.1:5062>;tag=theirs");
    leg.remote_target = str("<sip:200@127.0.0.1:5062>");
    // The BYE takes the next number in the dialog, so 4 here must go out as 5.
    leg.local_cseq = 4;
    leg.reason_cause = str(r.cause);
    leg.reason_text = str(r.text);
    leg.set_rtp_statistics(str("rx"), str("tx"));
    // Legs of earlier rows stay in the list, so their packets are dropped here for the count of
    // one BYE to speak of this row.
    sent.clear();
    stack->send_bye(leg);
    ASSERT_EQ(requests("BYE").size(), 1u);
    wire_packet bye = requests("BYE")[0];
    EXPECT_EQ(bye.header("Reason"), r.reason);
    EXPECT_EQ(bye.header("RTP-RxStat"), "rx");
    EXPECT_EQ(bye.header("RTP-TxStat"), "tx");
    EXPECT_EQ(S(bye.parsed().cseq_number), "5");
    // The dialog counts as ended as soon as the BYE is sent; no response has been received at this
    // point.
    EXPECT_EQ(leg.dialog_state, dialog_phase::terminated);
  }
}

TEST_F(CoreLegs, SameBranchAndTransactionAge) {
  sip_message invite;
  // The stored branch includes the parameter name and its semicolon, and is compared with the
  // branch found in the response's Via.
  invite.branch = str(";branch=z9hG4bK-abc");
  auto response = [](const char* via) {
    sip_message r;
    r.via.push_back(str(via));
    return r;
  };
  EXPECT_TRUE(sip::same_branch(invite, response("SIP/2.0/UDP h;branch=z9hG4bK-abc;rport=1")));
  EXPECT_TRUE(sip::same_branch(invite, response("SIP/2.0/UDP h;branch=Z9HG4BK-ABC")));
  // Two branch parameters in one Via are no match, even though both equal the request's.
  EXPECT_FALSE(sip::same_branch(invite, response("SIP/2.0/UDP h;branch=z9hG4bK-abc;x;branch=z9hG4bK-abc")));
  EXPECT_FALSE(sip::same_branch(invite, response("SIP/2.0/UDP h;branch=z9hG4bK-other")));
  EXPECT_FALSE(sip::same_branch(invite, response("SIP/2.0/UDP h")));
  time_value sent_at = time_value::now();
  // A time that was never set counts as alive. One that was set expires after 32 seconds, which is
  // 64 times the 500 ms SIP timer T1.
  EXPECT_TRUE(stack->transaction_alive(time_value()));
  EXPECT_TRUE(stack->transaction_alive(sent_at));
  sent_at.sec -= 32;
  EXPECT_FALSE(stack->transaction_alive(sent_at));
}

TEST_F(CoreLegs, DeferredRingingLeavesWhenLidReportsThePorts) {
  receive(peer_request("INVITE"));  // no offer: the 180 brings the phone's
  connection& leg = only_leg();
  // Would normally send the 180, but the ports are not known yet, so the leg notes the ringing in
  // ringing_deferred and the port reply sends it later.
  leg.set_call_id(leg.call_id, true);
  EXPECT_TRUE(with_status(180).empty());
  EXPECT_EQ(leg.ringing_deferred, 1);
  stack->on_media_port_reply(str("999"), str("40000 40001"));  // not this port
  EXPECT_TRUE(with_status(180).empty());
  ports_allocated(leg);
  EXPECT_EQ(with_status(180).size(), 1u);
  EXPECT_EQ(leg.rtp_wait, 0);
  EXPECT_EQ(leg.rtp->local_rtp_port, 40000);
  EXPECT_EQ(leg.rtp->local_rtcp_port, 40001);
  // The port names are built from the leg's id, RP for media and RC for its control port, which
  // ties them to this one leg.
  EXPECT_EQ(S(leg.rtp->rtp_name), "RP" + std::to_string(leg.id));
  EXPECT_EQ(S(leg.rtp->rtcp_name), "RC" + std::to_string(leg.id));
}

TEST_F(CoreLegs, TcpMediaCloseStoresStatisticsOnlyWithReceiveSide) {
  connection& leg = stack->connections.add_new();
  // The close is matched by this name, and a report with transmit figures alone must leave both
  // fields untouched.
  leg.rtp->rtp_tcp_name = str("RP9 tcp");
  stack->on_rtp_closed(str("RP9 tcp"), str("Name: RP9 tcp\r\nTx_Statistics: t1\r\n"));
  EXPECT_EQ(S(leg.rtp_tx_stat), "");
  leg.rtp->rtp_tcp_name = str("RP9 tcp");  // the close forgets the connection
  stack->on_rtp_closed(str("RP9 tcp"), str("Name: RP9 tcp\r\nRx_Statistics: r2\r\nTx_Statistics: t2\r\n"));
  EXPECT_EQ(S(leg.rtp_rx_stat), "r2");
  EXPECT_EQ(S(leg.rtp_tx_stat), "t2");
  leg.rtp->rtp_tcp_name = str("RP9 tcp");
  // The leg is named "RP9 tcp", so a close for "RP9" must not reach it by its prefix; the receive
  // figures stay at r2.
  stack->on_rtp_closed(str("RP9"), str("Rx_Statistics: r3\r\n"));  // looked up by the whole name
  EXPECT_EQ(S(leg.rtp_rx_stat), "r2");
}

TEST_F(CoreLegs, ResponseOfALegIsFoundUnlessTheCallWasCancelled) {
  connection& leg = stack->connections.add_new();
  leg.sip_call_id = str("c1");
  leg.local_party = str("<sip:100@h>;tag=L");
  leg.remote_party = str("<sip:200@h>;tag=R");
  sip_message r(0, from_to_spec(str("<sip:200@h>;tag=R")), from_to_spec(str("<sip:100@h>;tag=L")), str("c1"),
                str("1"), str("INVITE"));
  EXPECT_EQ(stack->find_connection_of_response(r), &leg);
  // Cancelling hides the leg from responses to its INVITE. Responses to other methods, such as the
  // BYE below, must still find it or that request could not be finished.
  leg.cancelled = 1;
  EXPECT_EQ(stack->find_connection_of_response(r), nullptr);
  r.cseq_method = str("BYE");
  EXPECT_EQ(stack->find_connection_of_response(r), &leg);
}

TEST_F(CoreLegs, SettingsAccessorsOfTheStack) {
  store->set_value(sid::session_timer, str("30"));
  // Intervals below 90 seconds are raised to 90, so 30 is not used as stored.
  EXPECT_EQ(stack->get_session_timer(), 90);
  store->set_value(sid::network_id_port, str(""));
  // With the port setting empty the address falls back to 5060, the standard SIP port.
  EXPECT_EQ(S(stack->get_local_sip_address(true)), "127.0.0.1:5060");
  store->set_value(sid::outgoing_identity, str("12"));
  EXPECT_EQ(stack->get_outgoing_identity(), 11);
  EXPECT_EQ(stack->get_failover_response_code(), 0);
  store->set_value(sid::sip_failover_response, str("503 Service Unavailable"));
  // The setting is split into the leading number and the text after it; before it was stored the
  // code was 0.
  EXPECT_EQ(stack->get_failover_response_code(), 503);
  EXPECT_EQ(S(stack->get_failover_response_rest()), "Service Unavailable");
  int which = 0;
  stack->register_callback(ComposedId(str("Sip"), str("aoc"), str()), [&](var_set&) { which = 1; });
  // The two ids differ in case alone and count as the same key, so the second registration
  // replaces the first and its callback is the one that runs.
  stack->register_callback(ComposedId(str("SIP"), str("AOC"), str()), [&](var_set&) { which = 2; });
  ASSERT_EQ(stack->callbacks.count(), 1);
  var_set params;
  stack->callbacks.begin()->value.callback(params);
  EXPECT_EQ(which, 2);
}

TEST_F(CoreLegs, SrtpKeysComeFromBothDescriptions) {
  connection& leg = stack->connections.add_new();
  const str remote_key(std::string(30, 'r').c_str());
  const str local_key(std::string(30, 'l').c_str());
  leg.remote_sdp.crypto_key = remote_key;
  leg.local_sdp.crypto_key = local_key;
  leg.srtp_tag_length = 10;
  leg.reset_srtp();
  EXPECT_TRUE(leg.rtp->srtp);
  // Directions cross over here: what the peer announced decrypts incoming media, and the phone's
  // own key encrypts what it sends. Swapped keys would leave both sides unable to decode.
  EXPECT_EQ(S(leg.rtp->rx_key), S(remote_key));
  EXPECT_EQ(S(leg.rtp->tx_key), S(local_key));
  // One key is not enough. With the local one gone, resetting must switch encryption off instead
  // of keeping the earlier pair.
  leg.local_sdp.crypto_key = str();
  leg.reset_srtp();
  EXPECT_FALSE(leg.rtp->srtp);
  EXPECT_TRUE(logged("Resetting SRTP"));
}

}  // namespace
