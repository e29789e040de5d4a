// The SIP stack's call reports as the GUI sees them: an outgoing call
// through ringback to connected and its end, an incoming call offered,
// refused or ringing, and the two sides of hold.

#include "gui_fixture.h"

namespace {

class call_reports : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    gui->identities_component().identities[0].address = "sip:100@pbx.example.com";
    set(sid::outgoing_identity, "1");
  }
  gui_calls::channel_iterator call(int id) { return gui->calls_component().find_channel_by_id(id); }
  // An outgoing call to 200, as number entry places it.
  int dial_out() {
    gui->calls_component().dial(2, "200", gui->identities_component().usable_identity_address(), str(), false);
    gui_calls::channel_iterator c = gui->calls_component().find_channel(line_status::calling);
    return c.valid() ? c->id : -1;
  }
  void ring_in(const char* id, const char* caller = "\"Bob\" <sip:300@pbx.example.com>") {
    list<str> history;
    gui->calls_sip_.if_ring(id, 0, caller, "sip:100@pbx.example.com", str(), "0", str(), 0, str(), str(), 0, 0xffff,
                            history, str(), str());
  }
};

}  // namespace

TEST_F(call_reports, OutgoingCallProgress) {
  int id = dial_out();
  ASSERT_GT(id, 0);
  str cid(id, 0);
  // TRYING keeps the state; LOCAL and REMOTE ring back with and without
  // the phone's own tone.
  gui->calls_component().if_ringing(cid, "TRYING:100 Trying", str(), 0);
  EXPECT_EQ(call(id)->call_state, line_status::calling);
  EXPECT_EQ(call(id)->local_tone, 0);
  gui->calls_component().if_ringing(cid, "LOCAL:180 Ringing", str(), 0);
  EXPECT_EQ(call(id)->call_state, line_status::ringback);
  EXPECT_EQ(call(id)->local_tone, 1);
  EXPECT_EQ(call(id)->call_status_text, "180 Ringing");
  gui->calls_component().if_ringing(cid, "REMOTE:183 Session Progress", str(), 0);
  EXPECT_EQ(call(id)->local_tone, 0);
  // The answer starts the duration once; a repeated report does not.
  advance(2000);
  gui->calls_component().if_connected(cid, 3, 1);
  EXPECT_EQ(call(id)->call_state, line_status::connected);
  EXPECT_EQ(call(id)->connected_once, 1);
  EXPECT_EQ(call(id)->security, 3);
  int started = call(id)->start_secs;
  advance(5000);
  gui->calls_component().if_connected(cid, 3, 1);
  EXPECT_EQ(call(id)->start_secs, started);
  // The far end hangs up.
  gui->calls_component().SipReportsEndOfIncomingCall(cid, "200", "Bye", str(), -1);
  EXPECT_EQ(call(id)->call_state, line_status::closed);
  EXPECT_EQ(call(id)->end_text, "Bye");
  // Reports for unknown ids change nothing.
  gui->calls_component().if_connected("999", 0, 1);
  EXPECT_TRUE(logged("could not find connection[999]"));
}

TEST_F(call_reports, FailedOutgoingCalls) {
  struct {
    const char* dialled;
    const char* reason;
    int failure_kind;
  } cases[] = {{"200", "Not Found", 2}, {"*21", "Not Found", 3}, {"*21", "FORBIDDEN", 2}};
  for (const auto& c : cases) {
    gui->calls_component().channels.clear();
    gui->calls_component().dial(2, c.dialled, gui->identities_component().usable_identity_address(), str(), false);
    gui_calls::channel_iterator ch = gui->calls_component().find_channel(line_status::calling);
    ASSERT_TRUE(ch.valid());
    int id = ch->id;
    gui->calls_component().if_unreach(str(id, 0), c.reason, "detail");
    EXPECT_EQ(call(id)->failure_kind, c.failure_kind) << c.dialled << " " << c.reason;
    EXPECT_EQ(call(id)->call_state, line_status::closed);
  }
  // An incomplete number goes back to number entry with the text.
  gui->calls_component().channels.clear();
  int id = dial_out();
  gui->calls_component().if_unreach(str(id, 0), "INCOMPLETE", str());
  EXPECT_EQ(call(id)->call_state, line_status::offhook);
  EXPECT_EQ(gui->edit_component().edit_buffer, "200");
  // Busy without auto redial ends the call.
  gui->calls_component().channels.clear();
  id = dial_out();
  gui->calls_component().if_busy(str(id, 0), "BUSY", "486");
  EXPECT_EQ(call(id)->call_state, line_status::closed);
  EXPECT_EQ(call(id)->failure_detail, "486");
}

TEST_F(call_reports, IncomingCallRingsOrIsRefused) {
  ring_in("7");
  gui_calls::channel_iterator ringing = call(7);
  ASSERT_TRUE(ringing.valid());
  EXPECT_EQ(ringing->call_state, line_status::ringing);
  EXPECT_EQ(ringing->direction, call_direction::incoming);
  struct {
    const char* method;
    const char* shown;
  } methods[] = {{"display_name", "Bob"},
                 {"display_number", "300"},
                 {"display_name_number", "Bob 300"},
                 {"display_number_name", "300 Bob"}};
  for (const auto& m : methods) {
    set(sid::display_method, m.method);
    gui->apply_display_method(m.method);  // the phone's settings hook does this
    EXPECT_EQ(gui->calls_component().remote_contact_text(*ringing), m.shown) << m.method;
  }
  // A repeated report adds nothing.
  ring_in("7");
  EXPECT_EQ(gui->calls_component().channels.count(), 1);
  // Answered, a second call is a waiting call; with call waiting off it
  // is refused.
  gui->calls_component().connect_channel(ringing);
  EXPECT_EQ(call(7)->call_state, line_status::connected);
  ring_in("8");
  ASSERT_TRUE(call(8).valid());
  EXPECT_EQ(call(8)->call_state, line_status::ringing);
  gui->calls_component().SipReportsEndOfIncomingCall("8", "487", "Request Terminated", str(), -1);
  set(sid::call_waiting, "off");
  ring_in("9");
  EXPECT_FALSE(call(9).valid());
}

TEST_F(call_reports, AnswerHintsNeedATrustedServer) {
  // Outside a phone there is no SIP stack to vouch for the sender, so a
  // caller-forced answer is not honoured.
  set(sid::answer_after_policy, "always");
  gui->calls_component().if_incoming_call_info("5", "0", str());
  EXPECT_FALSE(gui->calls_component().forced_answer_trusted);
  ring_in("5");
  EXPECT_EQ(call(5)->call_state, line_status::ringing);
  // A trusted hint answers at once (policy always), a delayed one after
  // its delay.
  gui->calls_component().channels.clear();
  gui->calls_component().if_incoming_call_info("6", "0", str());
  gui->calls_component().forced_answer_trusted = true;
  ring_in("6");
  EXPECT_EQ(call(6)->call_state, line_status::connected);
  gui->calls_component().channels.clear();
  gui->calls_component().if_incoming_call_info("7", "3", str());
  gui->calls_component().forced_answer_trusted = true;
  ring_in("7");
  EXPECT_EQ(call(7)->call_state, line_status::ringing);
  advance(3100);
  EXPECT_EQ(call(7)->call_state, line_status::connected);
  // The hints belong to the call they came with.
  gui->calls_component().channels.clear();
  gui->calls_component().if_incoming_call_info("8", "0", str());
  gui->calls_component().forced_answer_trusted = true;
  ring_in("9");
  EXPECT_EQ(call(9)->call_state, line_status::ringing);
}

TEST_F(call_reports, AutoConnectIdentity) {
  set(aid::user_auto_connect, 1, "on");
  ring_in("4");
  EXPECT_EQ(call(4)->call_state, line_status::connected);
  // Not while another call talks.
  ring_in("5");
  EXPECT_EQ(call(5)->call_state, line_status::ringing);
}

TEST_F(call_reports, HoldStatesOfBothSides) {
  ring_in("3");
  gui->calls_component().connect_channel(call(3));
  // The far end holds and resumes.
  gui->calls_component().if_hold("3");
  EXPECT_EQ(call(3)->call_state, line_status::on_hold);
  gui->calls_component().if_talkagain("3", 0);
  EXPECT_EQ(call(3)->call_state, line_status::connected);
  // The phone holds (its re-INVITE is the stack's); the far end holds
  // and resumes too: the phone's hold stays.
  call(3)->set_call_state(line_status::holding);
  gui->calls_component().if_hold("3");
  EXPECT_EQ(call(3)->call_state, line_status::holding);
  EXPECT_EQ(call(3)->remote_held, 1);
  gui->calls_component().if_talkagain("3", 0);
  EXPECT_EQ(call(3)->call_state, line_status::holding);
  EXPECT_EQ(call(3)->remote_held, 0);
  // A refused retrieve keeps the call held and marks it.
  gui->calls_component().InterfaceRetrieveRejected("3", 500);
  EXPECT_EQ(call(3)->retrieve_rejected, 1);
  EXPECT_EQ(gui->calls_component().holding_call, call(3));
}

// A call that rings while call completion is offered is shown, not the
// offer.
TEST_F(call_reports, RingingDuringACallCompletionOffer) {
  gui->calls_component().marks.cc_offered = 1;
  gui->calls_component().marks.cc_subscription_id = "1001";
  gui->state_machine().state = gui_state::call_completion;
  ring_in("40");
  EXPECT_EQ(gui->calls_component().marks.cc_waiting, 1);
  EXPECT_EQ(gui->state_machine().state, gui_state::ringing);
}

// The diverting party (the first History-Info target) joins the call's
// other parties after the identity's own contact.
TEST_F(call_reports, DivertedCallNamesWhoDiverted) {
  set(aid::user_host, 1, "pbx.example.com");
  list<str> history;
  history.push_back("\"Sales\" <sip:sales@pbx.example.com>;index=1");
  history.push_back("<sip:100@pbx.example.com>;index=1.1");
  gui->calls_sip_.if_ring("41", 0, "\"Bob\" <sip:300@pbx.example.com>", "sip:100@pbx.example.com", str(), "0", str(), 0,
                          str(), str(), 0, 0, history, str(), str());
  gui_calls::channel_iterator c = call(41);
  ASSERT_TRUE(c.valid());
  ASSERT_EQ(c->related_contacts.count(), 2);
  list<str> lines = gui->phonebook_component().contact_display_texts(c->related_contacts.back(), false);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Sales");
}

// The called address joins the other parties only when it names nobody
// of the phone's own: not its address, not the identity's host, not a
// server the identity's registration trusts.
TEST_F(call_reports, CalledAddressOfThePhonesOwnIsNoOtherParty) {
  set(aid::user_host, 1, "pbx.example.com");
  set(sid::ip_adr, "192.0.2.5");
  registration& reg = world->sip.registrations[0];
  reg.flow_transport = "udp";
  reg.trusted.push_back("udp:192.0.2.10");
  struct {
    const char* called;
    int parties;  // the identity's own contact, and the called one
  } cases[] = {
      {"sip:100@192.0.2.5", 1},
      {"sip:100@pbx.example.com", 1},
      {"sip:100@192.0.2.10", 1},
      {"sip:100@192.0.2.11", 2},
  };
  int id = 50;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.called);
    ++id;
    gui->calls_sip_.if_ring(str(id, 0), 0, "\"Bob\" <sip:300@pbx.example.com>", c.called, str(), "0", str(), 0, str(),
                            str(), 0, 0xffff, list<str>(), str(), str());
    gui_calls::channel_iterator ch = call(id);
    ASSERT_TRUE(ch.valid());
    EXPECT_EQ(ch->related_contacts.count(), c.parties);
  }
}

// The recorder's call (the second connected one) ends with the recorded
// call.
TEST_F(call_reports, RecorderCallEndsWithTheRecordedCall) {
  ring_in("42");
  gui->calls_component().connect_channel(call(42));
  call(42)->recording = 1;
  gui_calls::channel_iterator recorder =
      gui->calls_component().allocate_channel(43, false, -1, "sip:rec@pbx.example.com", "sip:100@pbx.example.com", 1);
  recorder->set_call_state(line_status::connected);
  recorder->recording = 1;
  gui->calls_component().SipReportsEndOfIncomingCall("42", "200", "Bye", str(), -1);
  EXPECT_EQ(call(42)->call_state, line_status::closed);
  // Ended without an end screen of its own, the recorder's channel is gone.
  EXPECT_FALSE(call(43).valid());
}

// A conference member that its far end holds and resumes rejoins.
TEST_F(call_reports, ConferenceMemberHeldByItsFarEndRejoins) {
  ring_in("50");
  gui->calls_component().connect_channel(call(50));
  gui_calls::channel_iterator other =
      gui->calls_component().allocate_channel(51, false, -1, "sip:400@pbx.example.com", "sip:100@pbx.example.com", 1);
  other->set_call_state(line_status::connected);
  gui->calls_component().conference_id = 5;
  gui->call_features_component().conference_active = 1;
  gui->calls_component().if_hold("50");
  EXPECT_EQ(call(50)->call_state, line_status::on_hold);
  EXPECT_EQ(call(50)->conference_id, 5);
  EXPECT_EQ(call(51)->conference_id, 5);
  gui->calls_component().if_talkagain("50", 0);
  EXPECT_EQ(call(50)->call_state, line_status::connected);
  EXPECT_EQ(gui->call_features_component().conference_active, 1);
}
