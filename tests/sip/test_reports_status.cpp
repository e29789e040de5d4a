// Voice-quality and registration reports, the status texts, the reboot
// gate and the sweep of idle legs, dialog-info records and the park request.

#include <gtest/gtest.h>

#include "core_fixture.h"
#include "sip/base/sip_tools.h"
#include "xml/xml_tree.h"

namespace {

// Fixture for the tests below: it gives the lookups of gui_events a fresh set of answers and puts
// a recorder in place of the stack's reboot hook, so a reboot shows up as a delay and a reset flag
// that a test can read.
class CoreServices : public SipCoreTest {
 protected:
  void SetUp() override {
    SipCoreTest::SetUp();
    gui_events.lookups = recorded_call_events::answers();
    // The list is static and outlives a single test, so it has to be emptied here; otherwise a
    // test that counts reboots would also see those of a test run before it.
    reboots().clear();
    stack->reboot_hook = &record_reboot;
  }
  struct reboot_call {
    int delay;
    bool reset;
  };
  // The hook is a plain function pointer with no fixture object behind it, so the list it writes
  // to must be reachable without one.
  static std::vector<reboot_call>& reboots() {
    static std::vector<reboot_call> calls;
    return calls;
  }
  static void record_reboot(int delay, bool reset) { reboots().push_back({delay, reset}); }

  // Adds a leg to the stack and returns a reference to it; call id "1" gives the SIP Call-ID
  // "1@test". Tests keep several of these references while adding more legs, so add_new must not
  // move the existing ones.
  connection& leg_with(const char* call_id, dialog_phase dialog_state) {
    connection& leg = stack->connections.add_new();
    leg.call_id = str(call_id);
    leg.sip_call_id = str(call_id) + "@test";
    leg.dialog_state = dialog_state;
    leg.local_party = str("<sip:100@127.0.0.1>;tag=mine");
    leg.remote_party = str("<sip:200@127.0.0.1:5062>;tag=theirs");
    leg.remote_target = str("<sip:200@127.0.0.1:5062>;ob");
    leg.received_definitive_response = 1;
    return leg;
  }
};

// --- reports --------------------------------------------------------------------------------

TEST_F(CoreServices, VoiceQualityReportGoesToTheCollector) {
  connection& leg = leg_with("1", dialog_phase::confirmed);
  leg.local_cseq = 3;
  stack->send_vq_report(leg, str("CallID: x\r\n"));
  // Without a collector nothing is sent; the log line is the only trace of the dropped report.
  EXPECT_TRUE(requests("PUBLISH").empty());
  EXPECT_TRUE(logged("SIP: Cannot send voice quality report as no collector is specified"));

  // The setting is a comma-separated list: the first entry is the collector, the ones after it are
  // routes. Entries may come with or without angle brackets, and the blank before a comma is
  // dropped.
  store->set_value(sid::vq_report_collector,
                   str("sip:collector@127.0.0.1:5090 , <sip:p1@127.0.0.1:5091;lr>,sip:p2@127.0.0.1:5092"));
  stack->send_vq_report(leg, str("CallID: x\r\n"));
  ASSERT_EQ(requests("PUBLISH").size(), 1u);
  wire_packet p = requests("PUBLISH")[0];
  sip_message m = p.parsed();
  EXPECT_EQ(p.first_line(), "PUBLISH sip:collector@127.0.0.1:5090 SIP/2.0");
  EXPECT_EQ(S(m.to.uri), "sip:collector@127.0.0.1:5090");
  EXPECT_EQ(S(m.from.tag), "mine");
  // The report carries the leg's local_cseq as it stands, 3 and not 4.
  EXPECT_EQ(S(m.cseq_number), "3");
  // Three entries give two routes, as the collector itself is the request URI and not a route.
  ASSERT_EQ(m.route.count(), 2);
  EXPECT_EQ(S(m.route.front().uri), "sip:p1@127.0.0.1:5091;lr");
  EXPECT_EQ(p.port, 5091);  // sent to the first route
  EXPECT_EQ(p.header("Event"), "vq-rtcpxr");
  EXPECT_EQ(p.header("Accept"), "application/sdp, message/sipfrag");
  EXPECT_EQ(S(m.content_type), "application/vq-rtcpxr");
  EXPECT_EQ(S(m.body), "VQSessionReport\r\nCallID: x\r\n");

  // Routes end at the first empty element; a terminated call says so.
  store->set_value(sid::vq_report_collector, str("sip:collector@127.0.0.1:5090,,sip:p2@127.0.0.1:5092"));
  leg.dialog_state = dialog_phase::terminated;
  stack->send_vq_report(leg, str("x"));
  sip_message second = requests("PUBLISH").back().parsed();
  EXPECT_TRUE(second.route.empty());
  // With no route left the packet goes to the collector's own port, 5090, instead of 5091.
  EXPECT_EQ(requests("PUBLISH").back().port, 5090);
  // The suffix joins the heading line, and the report text follows unchanged, without a line end
  // added after "x".
  EXPECT_EQ(S(second.body), "VQSessionReport: CallTerm\r\nx");
}

// This report belongs to no leg, so the values a leg gave above come from elsewhere: the CSeq is
// 1, the From address is that of identity 0, and the body has no VQSessionReport heading.
TEST_F(CoreServices, RegistrationReport) {
  stack->send_registration_report(0, str("report"));
  EXPECT_TRUE(logged("SIP: Cannot send registration report as no collector is specified"));
  store->set_value(sid::vq_report_collector, str("sip:collector@127.0.0.1:5090"));
  stack->send_registration_report(0, str("report"));
  ASSERT_EQ(requests("PUBLISH").size(), 1u);
  sip_message m = requests("PUBLISH")[0].parsed();
  EXPECT_EQ(S(m.cseq_number), "1");
  // No leg supplies a tag here; the test pins its length and not its text.
  EXPECT_EQ(m.from.tag.length(), 10);
  EXPECT_EQ(S(m.from.uri), "sip:100@127.0.0.1");
  EXPECT_EQ(S(m.body), "report");
}

// The expected text shows how the transport is picked: a transport parameter names it, a sips
// address means tls, and an address with neither leaves it open as "?", even when it has a port.
TEST_F(CoreServices, CollectorDestinations) {
  struct {
    const char* entry;
    const char* expected;
  } cases[] = {
      {"<sip:c@127.0.0.1;transport=tcp>", "url tcp sip:c@127.0.0.1;transport=tcp"},
      {"<sips:c@127.0.0.1>", "url tls sips:c@127.0.0.1"},
      {"<sip:c@127.0.0.1:5090>", "url ? sip:c@127.0.0.1:5090"},
  };
  for (const auto& c : cases) {
    from_to_spec e{str(c.entry)};
    EXPECT_EQ(S(stack->collector_destination(e, e.uri)), c.expected) << c.entry;
  }
}

TEST_F(CoreServices, ReportIndexesAndMetrics) {
  // The first index handed out is 2, not 1.
  EXPECT_EQ(stack->next_vq_report_index(), 2);
  EXPECT_EQ(stack->next_vq_report_index(), 3);
  // A counter of 999 yields 1000, so the result is the counter plus one; the call after that
  // starts again at 1 and never gives 0.
  stack->vq_report_counter = 999;
  EXPECT_EQ(stack->next_vq_report_index(), 1000);
  EXPECT_EQ(stack->next_vq_report_index(), 1);

  connection leg{*stack};
  leg.sva = str("RG");
  leg.post_dial_delay = 1250;
  leg.sfc = 0;
  EXPECT_TRUE(leg.session_setup_metrics().empty());  // not originated here
  leg.outgoing = 1;
  EXPECT_EQ(S(leg.session_setup_metrics()), "SVA=RG SRD=1250 SFC=0");
  leg.sva = str();
  // A delay of -1 and an empty sva drop their fields, while an sfc of 0 is a real value and stays
  // in the text.
  leg.post_dial_delay = -1;
  EXPECT_EQ(S(leg.session_setup_metrics()), "SFC=0");
  leg.sdr = str("AN");
  // A duration of 0 leaves out SDC and SDT together; 42 brings both back in front of the SDR
  // field.
  EXPECT_EQ(S(leg.session_disconnect_metrics(0)), "SDR=AN");
  EXPECT_EQ(S(leg.session_disconnect_metrics(42)), "SDC=OK SDT=42 SDR=AN");
  leg.sdr = str();
  EXPECT_TRUE(leg.session_disconnect_metrics(0).empty());
}

// --- status texts ---------------------------------------------------------------------------

TEST_F(CoreServices, StatusTextCountsTheTables) {
  // The whole text is compared, so the labels, their order and the zero lines of empty tables are
  // all fixed; a table added to status_text needs its label here at the same position.
  std::string empty = S(stack->status_text());
  const char* labels[] = {"connections",  "notifications", "subscriptions",     "dialog_subscriptions",
                          "dialog_states", "dialog_substates", "presence_states", "www_subscriptions",
                          "transfers",    "pending_packets", "received_packets", "dirty_hosts"};
  std::string expected;
  for (const char* l : labels) expected += std::string(l) + ": 0\r\n";
  EXPECT_EQ(empty, expected);

  leg_with("1", dialog_phase::confirmed);
  connection& csta = leg_with("2", dialog_phase::confirmed);
  // A CSTA leg counts as a connection here, which makes the total 2, although the reboot gate
  // ignores such a leg.
  csta.content_type = str("application/csta+xml");
  stack->add_transfer(str("1"));
  stack->mark_host_dirty(str("udp"), str("127.0.0.1"), 5070, 30);
  // One entity with two dialogs separates the two counters: dialog_states counts entities (1),
  // dialog_substates the dialogs within them (2).
  monitored_entity e;
  e.dialogs.push_back(monitored_dialog());
  e.dialogs.push_back(monitored_dialog());
  stack->dialog_states.push_back(e);
  std::string t = S(stack->status_text());
  EXPECT_NE(t.find("connections: 2\r\n"), std::string::npos);
  EXPECT_NE(t.find("transfers: 1\r\n"), std::string::npos);
  EXPECT_NE(t.find("dirty_hosts: 1\r\n"), std::string::npos);
  EXPECT_NE(t.find("dialog_states: 1\r\ndialog_substates: 2\r\n"), std::string::npos);
}

TEST_F(CoreServices, SubscriptionRowsAreEscaped) {
  from_to_spec from{str("<sip:Alice@EXAMPLE.org>")};
  from_to_spec to{str("<sip:b<x>@host.example>")};
  // Only the host is put in lower case; the user part keeps its capitals, since SIP compares user
  // parts case-sensitively.
  EXPECT_EQ(S(subscription_address(from)), "Alice@example.org");
  EXPECT_EQ(S(subscription_table_row(from, from, str("dialog"), str("Retry in 5 sec"))),
            "<tr><td class=\"normalText\">Alice@example.org</td><td class=\"normalText\">Alice@example.org</td>"
            "<td class=\"normalText\">dialog</td><td class=\"normalText\">Retry in 5 sec</td></tr>");
  EXPECT_EQ(S(subscription_table_row(from, from, str("<script>"), str("x"))).find("<script>"), std::string::npos);
  timeout idle;
  // A timer that is not running reports the largest 32-bit signed value instead of 0, so it can't
  // be mistaken for one about to expire.
  EXPECT_EQ(S(subscription_remaining(idle)), "2147483647");
  (void)to;
}

// --- reboot and clean-up ----------------------------------------------------------------------

TEST_F(CoreServices, RebootWaitsForCallsAndKeepsTheReset) {
  leg_with("1", dialog_phase::confirmed);
  // The first argument forces the reboot through calls, the second asks for a factory reset.
  // Unforced and with a confirmed leg present, the request is only remembered.
  stack->reboot_request(false, true);
  EXPECT_TRUE(stack->is_reboot_pending());
  EXPECT_TRUE(reboots().empty());
  // This call passes reset as false, yet the reboot below must still report true: a later request
  // may not cancel a reset that is already waiting.
  stack->reboot_request(false, false);  // a second request only waits too
  EXPECT_TRUE(reboots().empty());
  // The last leg leaves: the reboot runs, still as a factory reset.
  stack->connections.remove(stack->connections.find_by_call_id(str("1")));
  // No time is advanced before this check, so removing the last leg must itself call the hook.
  ASSERT_EQ(reboots().size(), 1u);
  EXPECT_TRUE(reboots()[0].reset);
  // This test sets no sip_shutdown_timeout and gets 10000; the next one sets 3000 and gets that.
  EXPECT_EQ(reboots()[0].delay, 10000);
  EXPECT_FALSE(stack->is_reboot_pending());
}

TEST_F(CoreServices, RebootGoesAheadWithoutCalls) {
  // The leg is confirmed, but its CSTA content type keeps it from counting as a call, so the
  // reboot doesn't wait for it.
  connection& csta = leg_with("1", dialog_phase::confirmed);
  csta.content_type = str("application/csta+xml");
  store->set_value(sid::sip_shutdown_timeout, str("3000"));
  stack->reboot_request(false, false);
  ASSERT_EQ(reboots().size(), 1u);
  EXPECT_FALSE(reboots()[0].reset);
  EXPECT_EQ(reboots()[0].delay, 3000);
}

TEST_F(CoreServices, ForcedRebootEndsConfirmedCallsWithBye) {
  connection& confirmed = leg_with("1", dialog_phase::confirmed);
  confirmed.identity = 0;
  // An early leg without a definitive response gets no BYE, which is why exactly one is expected
  // below.
  leg_with("2", dialog_phase::early).received_definitive_response = 0;
  stack->reboot_request(true, false);
  ASSERT_EQ(requests("BYE").size(), 1u);
  EXPECT_EQ(S(requests("BYE")[0].parsed().call_id), "1@test");
  // The ended leg is still in the list when the hook has run, so a forced reboot doesn't wait for
  // legs to be removed.
  EXPECT_EQ(stack->connections.find_by_call_id(str("1"))->dialog_state, dialog_phase::terminated);
  EXPECT_EQ(reboots().size(), 1u);
}

TEST_F(CoreServices, IdleSweepLeavesScheduledOfferedAndCstaLegs) {
  connection& due = leg_with("1", dialog_phase::terminated);
  // This leg has its deletion scheduled before the sweep. If the sweep scheduled it again, cbi
  // would become 1 as on the idle leg, and its removal would slip by two minutes.
  stack->mark_for_deletion(due, false);
  connection& offered = leg_with("2", dialog_phase::proceeding);
  offered.remote_ice = 1;
  connection& csta = leg_with("3", dialog_phase::confirmed);
  csta.content_type = str("application/csta+xml");
  connection& idle = leg_with("4", dialog_phase::terminated);
  stack->delete_idle_connections();
  EXPECT_EQ(due.cbi, 0);
  EXPECT_FALSE(offered.timer.armed());
  EXPECT_FALSE(csta.timer.armed());
  EXPECT_EQ(idle.cbi, 1);
  // An idle leg isn't removed by the sweep itself; it gets a timer of 120000 ms, two minutes.
  EXPECT_EQ(idle.timer.remainingMs(), 120000);
  // Advancing by nothing runs only what is already due: leg 1 goes and the other three stay.
  advance(0);
  EXPECT_EQ(stack->connections.find_by_call_id(str("1")), nullptr);
  EXPECT_EQ(stack->connections.legs.count(), 3);
  advance(120000);
  EXPECT_EQ(stack->connections.find_by_call_id(str("4")), nullptr);
}

TEST_F(CoreServices, RegisterIdentitiesByFirstIndex) {
  struct {
    const char* first;
    // Index "3" touches that one identity alone, an empty index all twelve, and "12" none, since
    // the indexes run from 0 to 11.
    int inactive;  // identities set inactive
  } cases[] = {{"3", 1}, {"", 12}, {"12", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    for (int i = 0; i < 12; ++i) {
      // Settings count users from 1 while registrations count from 0, hence i + 1. The status is
      // cleared in each round so that texts from the round before aren't counted.
      store->set_array_value(aid::user_active, i + 1, str("off"));
      stack->registrations[i].status_text = str();
    }
    stack->register_identities(str(c.first), false, false);
    int n = 0;
    for (int i = 0; i < 12; ++i)
      if (stack->registrations[i].status_text == "Inactive") ++n;
    EXPECT_EQ(n, c.inactive);
    if (c.inactive == 1) {
      EXPECT_EQ(S(stack->registrations[3].status_text), "Inactive");
    }
  }
  // Waiting for the time from NTP.
  store->set_array_value(aid::user_active, 1, str("on"));
  store->set_array_value(aid::user_wait_for_ntp_before_register, 1, str("on"));
  // Drops the events of the rounds above, so the count of 1 belongs to this call alone.
  gui_events.calls.clear();
  stack->register_identities(str("0"), false, false);
  EXPECT_EQ(gui_calls("InterfaceWaitingOnNtp"), 1);
}

// --- dialog-info records ------------------------------------------------------------------------

TEST_F(CoreServices, DialogInfoDocument) {
  // Each dialog tests one rule: d1 is only early, d2 is complete and not rendered, d3 has no
  // remote part, d4 has another local target, and d5 has our own address as its remote target.
  const char* doc =
      "<dialog-info xmlns=\"urn:ietf:params:xml:ns:dialog-info\" entity=\"sip:201@pbx\">"
      "<dialog id=\"d1\" call-id=\"c1\" local-tag=\"l1\" remote-tag=\"r1\"><state>early</state>"
      "<local><target uri=\"sip:201@pbx\"/></local></dialog>"
      "<dialog id=\"d2\" call-id=\"c2\" local-tag=\"l2\" remote-tag=\"r2\"><state>confirmed</state>"
      "<local><target uri=\"sip:201@pbx\"><param pname=\"+sip.rendering\" pvalue=\"no\"/></target></local>"
      "<remote><identity display=\"Alice\">sip:alice@pbx</identity><target uri=\"sip:alice@10.0.0.1\"/></remote>"
      "</dialog>"
      "<dialog id=\"d3\" call-id=\"c3\"><state>confirmed</state><local><target uri=\"sip:201@pbx\"/></local></dialog>"
      "<dialog id=\"d4\" call-id=\"c4\"><state>confirmed</state><local><target uri=\"sip:other@pbx\"/></local>"
      "</dialog>"
      "<dialog id=\"d5\" call-id=\"c5\"><state>confirmed</state><local><target uri=\"sip:201@pbx\"/></local>"
      "<remote><target uri=\"sip:100@127.0.0.1\"/></remote></dialog>"
      "</dialog-info>";
  watched_dialogs w;
  w.uri = str("sip:201@pbx");
  w.read_dialog_info(xml_tree(str(doc), true), str("sip:100@127.0.0.1"), false);
  ASSERT_EQ(w.dialogs.count(), 2);  // d2 and d3
  const dialog_info& d2 = *w.dialogs.begin();
  EXPECT_EQ(S(d2.id), "d2");
  EXPECT_EQ(d2.state, 2);
  EXPECT_EQ(S(d2.remote_identity), "sip:alice@pbx");
  EXPECT_EQ(S(d2.remote_display), "Alice");
  EXPECT_EQ(S(d2.entity), "sip:201@pbx");
  EXPECT_EQ(w.dialog_status(), 2);
  // The local tag becomes from-tag and the remote tag to-tag. This suits a request to the remote
  // party, because the receiver of Replaces compares to-tag with its own tag.
  EXPECT_EQ(S(d2.replaces_header()), "Replaces: c2;from-tag=l2;to-tag=r2");
  dialog_info found;
  EXPECT_TRUE(w.find_dialog_by_target(found, str("sip:alice@10.0.0.1")));
  EXPECT_EQ(S(found.call_id), "c2");
  // Of the two records kept, d2 is the one whose +sip.rendering is "no", the mark of a held call.
  EXPECT_TRUE(w.find_held_dialog(found));

  // The last argument lets in dialogs with a different local target. Reading the same document
  // again doesn't list d2 and d3 twice: the count is 3, not 5.
  w.read_dialog_info(xml_tree(str(doc), true), str("sip:100@127.0.0.1"), true);
  EXPECT_EQ(w.dialogs.count(), 3);  // d4 as well
  w.remove_dialogs_of(str("sip:201@pbx"));
  EXPECT_EQ(w.dialog_status(), 0);

  const char* early = "<dialog-info entity=\"sip:201@pbx\"><dialog id=\"x\"><state>trying</state>"
                      "<local><target uri=\"sip:201@pbx\"/></local></dialog></dialog-info>";
  w.read_dialog_info(xml_tree(str(early), true), str("sip:100@127.0.0.1"), false);
  // A dialog that is still trying gives 0, the same status as no dialog at all.
  EXPECT_EQ(w.dialog_status(), 0);
}

TEST_F(CoreServices, GroupEntries) {
  // The externalURI attribute holds a second, escaped XML document, so it is unescaped and parsed
  // again to reach groupType and the email element.
  group_entry dg(str("<group id=\"7\" name=\"Sales\" externalURI=\"&lt;x groupType=&quot;dg&quot;&gt;"
                     "&lt;email&gt;sales@example.org&lt;/email&gt;&lt;/x&gt;\"/>"));
  EXPECT_EQ(S(dg.id), "7");
  EXPECT_EQ(S(dg.name), "Sales");
  EXPECT_TRUE(dg.is_distribution_group);
  EXPECT_EQ(S(dg.email), "sales@example.org");
  group_entry other(str("<group id=\"8\" name=\"B\" externalURI=\"&lt;x groupType=&quot;x&quot;/&gt;\"/>"));
  EXPECT_FALSE(other.is_distribution_group);
  EXPECT_TRUE(other.email.empty());
  // Text that isn't XML leaves the fields empty instead of failing.
  group_entry bad(str("not xml"));
  EXPECT_TRUE(bad.id.empty());
}

// --- call park ------------------------------------------------------------------------------------

TEST_F(CoreServices, ParkRequestWithoutCall) {
  stack->park_call(0);
  ASSERT_EQ(requests("INVITE").size(), 1u);
  wire_packet p = requests("INVITE")[0];
  sip_message m = p.parsed();
  EXPECT_EQ(S(m.content_type), "application/ms-call-park+xml");
  EXPECT_EQ(m.body.length(), 0);
  // There is no call to take a conversation id from, yet the header is still filled, with 32
  // characters.
  EXPECT_EQ(p.header("Ms-Conversation-ID").size(), 32u);
  EXPECT_EQ(p.header("ms-keep-alive"), "UAC;hop-hop=yes");
  EXPECT_EQ(p.header("Allow-Events"), "");
  // Park legs get negative call ids that count down, so the second request below becomes "-2".
  EXPECT_EQ(S(only_leg().call_id), "-1");
  EXPECT_TRUE(only_leg().asserted_identity.uri.empty());
  stack->park_call(0);
  EXPECT_NE(stack->connections.find_by_call_id(str("-2")), nullptr);
  std::vector<std::string> names = p.header_names();
  int supported = 0;
  for (const std::string& n : names)
    if (n == "Supported") ++supported;
  // The packet was taken before the second request, so these are six separate Supported lines
  // within one INVITE.
  EXPECT_EQ(supported, 6);
}

TEST_F(CoreServices, ParkRequestNamesTheConnectedCall) {
  struct {
    const char* target;
    // The park target is the bare address: brackets and the ";ob" after them are dropped, and an
    // address without brackets passes unchanged.
    const char* named;
  } cases[] = {{"<sip:200@127.0.0.1:5062>;ob", "sip:200@127.0.0.1:5062"},
               {"sip:200@127.0.0.1", "sip:200@127.0.0.1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // Both rounds use call id "5", so the leg of the first must go or the lookup could find the
    // wrong one.
    stack->connections.legs.clear();
    connection& call = leg_with("5", dialog_phase::confirmed);
    call.remote_target = str(c.target);
    call.remote_target.text = str(c.target);
    call.ms_conversation_id = str("conv-5");
    gui_events.lookups.connected_call_id = str("5");
    const std::string body = S(stack->park_request_body());
    EXPECT_EQ(body.rfind("<?xml version=\"1.0\"?><park-request ", 0), 0u) << body;
    // The call-id element holds the SIP Call-ID "5@test" and not the local id "5"; from-tag is our
    // own tag and to-tag the peer's.
    EXPECT_NE(body.find("<audio><dialog-info><call-id>5@test</call-id><from-tag>mine</from-tag>"
                        "<to-tag>theirs</to-tag></dialog-info><target>" +
                        std::string(c.named) + "</target></audio></park-request>"),
              std::string::npos)
        << body;
    EXPECT_EQ(S(stack->connected_call_conversation_id()), "conv-5");
  }
  // Values from the peer are escaped.
  stack->connections.find_by_call_id(str("5"))->remote_party.tag = str("a<b");
  // Relies on the leg and the connected call id that the last round of the loop left behind.
  EXPECT_NE(S(stack->park_request_body()).find("<to-tag>a&lt;b</to-tag>"), std::string::npos);
}

TEST_F(CoreServices, ActiveCallRemotePartyAndThePark) {
  EXPECT_TRUE(stack->active_call_remote_party().uri.empty());
  connection& held = leg_with("6", dialog_phase::confirmed);
  held.remote_party = str("\"Held\" <sip:300@127.0.0.1>;tag=h");
  connection& talking = leg_with("7", dialog_phase::confirmed);
  talking.remote_party = str("\"Bob\" <sip:200@127.0.0.1>;tag=b");
  // Connected first, else holding; a channel without a leg names nobody.
  gui_events.lookups.holding_call_id = str("6");
  EXPECT_EQ(S(stack->active_call_remote_party().uri), "sip:300@127.0.0.1");
  gui_events.lookups.connected_call_id = str("7");
  // The holding id is still set to "6", so this shows that the connected call wins.
  EXPECT_EQ(S(stack->active_call_remote_party().to_string()), "\"Bob\" <sip:200@127.0.0.1>;tag=b");
  gui_events.lookups.connected_call_id = str("99");
  // An unknown connected id doesn't fall back to the holding call, though "6" is still set and has
  // a leg.
  EXPECT_TRUE(stack->active_call_remote_party().uri.empty());
  // The park request asserts the parked call's party.
  gui_events.lookups.connected_call_id = str("7");
  stack->park_call(0);
  connection* park = stack->connections.find_by_call_id(str("-1"));
  ASSERT_NE(park, nullptr);
  EXPECT_EQ(S(park->asserted_identity.uri), "sip:200@127.0.0.1");
}

TEST_F(CoreServices, ResumeMediaSendsAndReceivesAgain) {
  connection& call = leg_with("8", dialog_phase::confirmed);
  // State 0 stops both directions and 3 opens both; apply_hold_state carries the value over to the
  // media port.
  call.hold_state = 0;
  call.apply_hold_state();
  EXPECT_FALSE(call.rtp->receive || call.rtp->send);
  call.resume_media();
  EXPECT_EQ(call.hold_state, 3);
  EXPECT_TRUE(call.rtp->receive && call.rtp->send);
  // A call the user holds stays silent.
  call.local_hold = true;
  call.resume_media();
  // The state stays 3 while the port is silent, so hold_state alone doesn't tell whether media
  // flows; local_hold overrides it.
  EXPECT_EQ(call.hold_state, 3);
  EXPECT_FALSE(call.rtp->receive || call.rtp->send);
}

}  // namespace
