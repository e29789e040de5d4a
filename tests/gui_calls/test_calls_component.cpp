// The calls component on a host of its own, without a GUI: the events a
// channel's state changes report, what ending a call in each state asks of
// the SIP side, the fall-back timer that clears a channel left behind, the
// remembered ringing call and the call-control services' refusals and
// steps, and answering by the INVITE's hint.

#include <gtest/gtest.h>

#include "Common/eventloop/timer.h"
#include "contacts/contact_manager_registry.h"
#include "core/clock.h"
#include "core/log.h"
#include "gui/calls/calls.h"

namespace {

using state = line_status::call_state_e;

// A host that records what the calls ask of it; it deletes a channel the
// way the GUI does, from the component's list.
class fake_host : public gui_calls_host {
 public:
  str setting(sid::setting_name) override { return str(); }
  str setting(aid::array_setting_name id, int index) override {
    return id == aid::user_name ? str("user") + str(index, 0) : str();
  }
  bool setting_bool(int id, int index) override { return id == aid::reciprocal_hold && index == 1 && reciprocal; }
  int current_identity_number() override { return 1; }
  str identity_address(int identity) override { return str("sip:id") + str(identity, 0) + "@pbx.example.com"; }
  ContactId contact_id_for_numbers(const list<str>&, int) override { return ContactId(); }
  void store_remote_party(const str& address, const str&, const ContactId&) override { add("STORE " + address); }

  void notify_call_event(int event_class, int value, const str& call_id) override {
    add("EVENT " + str(event_class, 0) + "/" + str(value, 0) + " " + call_id);
  }
  void recall_connection() override { add("RECALL"); }
  void record_call_duration(const ContactId&, const str& identity, bool incoming, int, int) override {
    add(str("DURATION ") + identity + (incoming ? " in" : " out"));
  }
  void send_action_url(const str& event, const str& call_id) override { add("URL " + event + " " + call_id); }
  void hangup_call(const str& call_id) override { add("BYE " + call_id); }
  void deny_call(const str& call_id, const str&, int, bool decline) override {
    add("DENY " + call_id + (decline ? " decline" : ""));
  }
  void cancel_call(const str& call_id) override { add("CANCEL " + call_id); }
  void end_dialog_of_call(const str& call_id) override { add("END " + call_id); }
  void drop_context_key_images() override { add("KEYS"); }
  void delete_channel(channel_iterator channel, int reason) override {
    add("DELETE " + str(channel->id, 0) + " " + str(reason, 0));
    calls->channels.erase(channel);
  }
  void goto_best_state(bool) override { add("BEST"); }

  bool hold_blocked(const str& call_id) override { return call_id == blocked; }
  void connect_channel_with_tone(channel_iterator channel) override { add("ANSWER " + str(channel->id, 0)); }
  void auto_connect_channel(channel_iterator channel) override { add("AUTO " + str(channel->id, 0)); }
  bool hold_channel(channel_iterator channel, int option) override {
    add("HOLD " + str(channel->id, 0) + "/" + str(option, 0));
    return true;
  }
  void hold_other_channels() override { add("HOLD OTHERS"); }
  bool retrieve_channel(channel_iterator channel, bool) override {
    add("RETRIEVE " + str(channel->id, 0) + (calls->multi_call_operation ? " multi" : ""));
    return str(channel->id, 0) != failing;
  }
  void start_conference() override { add("CONFERENCE"); }
  unsigned max_conference_members() override { return 3; }
  bool talking_screen() override { return talking; }
  void send_info_dtmf(const str& call_id, const str& digit) override { add("INFO " + call_id + " " + digit); }
  void play_dtmf_in_stream(const str& digits) override { add("STREAM " + digits); }
  channel_iterator allocate_outgoing_channel(const str&, const str&) override { return calls->channels.end(); }
  void set_intercom_audio_device() override {}
  void select_identity_for_address(const str&) override {}
  void place_call(const str&, const str&, const str&, const str&) override {}

  void add(const str& line) { log.push_back(line); }
  // The recorded requests joined by " | "; emptied.
  str take() {
    str out = str::join(log, " | ");
    log.clear();
    return out;
  }

  gui_calls* calls = nullptr;
  bool reciprocal = false;
  str blocked;  // the call whose re-INVITE cannot go now
  str failing;  // the call whose retrieve fails
  bool talking = false;
  list<str> log;
};

class calls_component : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    clock_set_manual(true);
    clock_set_ms(1000000);
    host.calls = &calls;
  }
  void TearDown() override {
    calls.channels.clear();
    clock_set_manual(false);
  }
  void advance(int ms) {
    clock_advance_ms(ms);
    timeout::runDue();
  }
  str take() { return host.take(); }
  // A channel of the component with the call id, in `s`.
  gui_calls::channel_iterator add_channel(int id, state s) {
    gui_calls::channel_iterator c = calls.channels.push_back(line_status(&calls));
    c->id = id;
    c->set_call_state(s);
    take();
    return c;
  }

  fake_host host;
  ContactManagerRegistry contacts;
  gui_calls calls{host, contacts, nullptr};
};

TEST_F(calls_component, ChannelBoundToItsIdentityTakesTheIdentitysNameAndPlaceholder) {
  line_status c(&calls);
  EXPECT_EQ(c.get_identity(), 1);
  EXPECT_EQ(c.remote_target_text, str("user1"));
  EXPECT_EQ(c.contacts.count(), 1);
  // No contact of the identity's own address: nothing stored.
  EXPECT_EQ(take(), "");
  c.set_identity(3);
  EXPECT_EQ(c.remote_target_text, str("user3"));
  EXPECT_EQ(c.contacts.count(), 1);
}

// The state events and the hold events of each change, in the order the
// event monitor sees them; leaving a talking call recalls the connection.
TEST_F(calls_component, StateChangesReportStateAndHoldEvents) {
  struct {
    state from;
    state to;
    const char* events;
    int remote_held;
  } cases[] = {
      {state::ringing, state::connected, "EVENT 0/0 7", 0},
      {state::connected, state::holding, "EVENT 0/1 7 | EVENT 1/5 7 | RECALL", 0},
      {state::on_hold, state::holding, "EVENT 0/1 7 | EVENT 1/5 7", 1},
      {state::holding, state::connected, "EVENT 0/0 7 | EVENT 1/6 7", 0},
      {state::connected, state::on_hold, "EVENT 0/2 7 | EVENT 1/3 7 | RECALL", 0},
      {state::on_hold, state::connected, "EVENT 0/0 7 | EVENT 1/4 7", 0},
      {state::holding, state::on_hold, "EVENT 0/2 7 | EVENT 1/6 7", 0},
      {state::calling, state::auto_redial, "EVENT 0/9 7", 0},
      {state::connected, state::connected, "", 0},
  };
  for (const auto& c : cases) {
    gui_calls::channel_iterator channel = add_channel(7, c.from);
    channel->set_call_state(c.to);
    EXPECT_EQ(take(), str(c.events)) << channel->call_state_name(c.from).c_str() << " -> "
                                     << channel->call_state_name(c.to).c_str();
    EXPECT_EQ(channel->remote_held, c.remote_held);
    calls.channels.clear();
  }
}

// Ending a call asks the SIP side for what its state needs: a BYE of a
// talking call (whose duration is kept), a refusal of a ringing one, a
// CANCEL of one being set up; the quiet and mark-only ends send nothing.
TEST_F(calls_component, TerminateEndsTheCallAsItsStateNeeds) {
  struct {
    state s;
    int reason;
    const char* requests;
  } cases[] = {
      {state::connected, 3, "DURATION sip:id1@pbx.example.com out | BYE 4 | EVENT 0/5 4 | RECALL | END 4"},
      {state::holding, 4, "DURATION sip:id1@pbx.example.com out | BYE 4 | EVENT 0/5 4 | END 4"},
      {state::ringing, 3, "DENY 4 decline | EVENT 0/5 4 | END 4"},
      {state::ringing, 2, "DENY 4 | EVENT 0/5 4 | END 4"},
      {state::ringing, 4, "EVENT 0/5 4 | END 4"},
      {state::calling, 3, "URL disconnected 4 | CANCEL 4 | EVENT 0/5 4 | END 4"},
      {state::ringback, 4, "URL disconnected 4 | EVENT 0/5 4 | END 4"},
      {state::connected, 1, "DURATION sip:id1@pbx.example.com out | EVENT 0/5 4 | RECALL | END 4"},
  };
  for (const auto& c : cases) {
    gui_calls::channel_iterator channel = add_channel(4, c.s);
    channel->direction = 1;
    channel->terminate(c.reason);
    EXPECT_EQ(take(), str(c.requests)) << channel->call_state_name(c.s).c_str() << " reason " << c.reason;
    EXPECT_EQ(channel->call_state, state::closed);
    EXPECT_EQ(channel->end_code, c.reason);
    calls.channels.clear();
  }
}

// A channel left offered or closed goes after the fall-back time through
// the GUI's own deletion; one that moved on in the meantime stays.
TEST_F(calls_component, FallbackTimerClearsOnlyAChannelStillLeftBehind) {
  add_channel(1, state::offered);
  gui_calls::channel_iterator moved_on = add_channel(2, state::offered);
  moved_on->set_call_state(state::ringing);
  take();
  advance(line_status::kFallbackMs - 100);
  EXPECT_EQ(take(), "");
  advance(200);
  EXPECT_EQ(take(), "DELETE 1 6 | BEST");
  ASSERT_EQ(calls.channels.count(), 1);
  EXPECT_EQ(calls.channels.front().id, 2);
  EXPECT_EQ(calls.find_channel_by_id(2), calls.channels.begin());

  // Closed channels too, and the timer starts again at each close.
  calls.channels.front().close(1);
  take();
  advance(line_status::kFallbackMs + 100);
  EXPECT_EQ(take(), "DELETE 2 6 | BEST");
  EXPECT_TRUE(calls.channels.empty());
}

// The screens keep showing the ringing call they picked while it rings,
// even when an older call rings too; once it is answered the first
// ringing call is picked and remembered.
TEST_F(calls_component, RingingChannelStaysThePickedCallWhileItRings) {
  EXPECT_FALSE(calls.ringing_channel().valid());
  EXPECT_EQ(calls.ringing_channel_id, 0);
  add_channel(1, state::connected);
  gui_calls::channel_iterator second = add_channel(2, state::ringing);
  EXPECT_EQ(calls.ringing_channel()->id, 2);
  add_channel(3, state::ringing);
  calls.ringing_channel_id = 3;
  EXPECT_EQ(calls.ringing_channel()->id, 3);
  calls.find_channel_by_id(1)->set_call_state(state::ringing);
  EXPECT_EQ(calls.ringing_channel()->id, 3);
  calls.find_channel_by_id(3)->set_call_state(state::connected);
  EXPECT_EQ(calls.ringing_channel()->id, 1);
  EXPECT_EQ(calls.ringing_channel_id, 1);
  calls.find_channel_by_id(1)->set_call_state(state::connected);
  second->set_call_state(state::closed);
  EXPECT_FALSE(calls.ringing_channel().valid());
  EXPECT_EQ(calls.ringing_channel_id, 0);
}

// A call the phone holds while the far end holds it too counts as held
// only with reciprocal hold on; a call only the far end holds never does.
TEST_F(calls_component, HeldCountFollowsReciprocalHold) {
  add_channel(1, state::holding);
  add_channel(2, state::on_hold)->set_call_state(state::holding);  // both ends hold
  add_channel(3, state::on_hold);
  EXPECT_EQ(calls.count_held_channels(), 1);
  host.reciprocal = true;
  EXPECT_EQ(calls.count_held_channels(), 2);
}

// The multi-call services check every listed call before they touch one:
// an unknown id, a call in a state they refuse or one whose re-INVITE
// cannot go now leaves every call as it was.
TEST_F(calls_component, CallServicesRefuseBeforeTheyTouchACall) {
  add_channel(1, state::connected);
  add_channel(2, state::holding);
  add_channel(3, state::ringing);
  add_channel(4, state::holding);
  add_channel(5, state::holding);
  using ids = list<unsigned>;
  struct {
    const char* what;
    int result;
    const char* blocked;
  } cases[] = {
      {"hold 1 9", 2, ""},  {"hold 1 3", 1, ""},   {"hold 1 2", 3, "1"},      {"retrieve 2 9", 2, ""},
      {"retrieve 3", 1, ""}, {"retrieve 2", 3, "1"}, {"conference 1 3", 1, ""}, {"conference 1 2 4 5", 1, ""},
      {"conference 1 2", 3, "2"},
  };
  for (const auto& c : cases) {
    host.blocked = c.blocked;
    const str what(c.what);
    ids listed;
    for (int i = 1; !what.field(i, ' ').empty(); ++i) listed.push_back(what.field(i, ' ').to_unsigned());
    int result = -1;
    if (what.starts_with("hold")) result = calls.hold_calls(listed, 0);
    else if (what.starts_with("retrieve")) result = calls.retrieve_calls(listed);
    else result = calls.conference_calls(listed);
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(take(), "") << c.what;
  }
}

// Retrieving two held calls holds the talking one and joins them in a
// conference; a failed retrieve stops there and starts none.
TEST_F(calls_component, RetrievingSeveralCallsJoinsThemInAConference) {
  add_channel(1, state::connected);
  add_channel(2, state::holding);
  add_channel(3, state::holding);
  EXPECT_EQ(calls.retrieve_calls(list<unsigned>{2u, 3u}), 0);
  EXPECT_EQ(take(), "HOLD 1/0 | RETRIEVE 2 multi | RETRIEVE 3 multi | CONFERENCE");
  EXPECT_FALSE(calls.multi_call_operation);
  EXPECT_EQ(calls.retrieve_calls(list<unsigned>{2u}), 0);
  EXPECT_EQ(take(), "HOLD 1/0 | RETRIEVE 2");
  host.failing = "2";
  EXPECT_EQ(calls.retrieve_calls(list<unsigned>{2u, 3u}), 3);
  EXPECT_EQ(take(), "HOLD 1/0 | RETRIEVE 2 multi");
  EXPECT_FALSE(calls.multi_call_operation);
}

// In a talking call's screen digits go into the stream; letters, and
// digits elsewhere, go as INFO on each talking call; anything else is
// dropped.
TEST_F(calls_component, DtmfDigitsGoIntoTheStreamOnlyInATalkingScreen) {
  add_channel(1, state::connected);
  add_channel(2, state::holding);
  add_channel(3, state::connected);
  host.talking = true;
  EXPECT_EQ(calls.send_dtmf_digits("1a#x"), 0);
  EXPECT_EQ(take(), "INFO 1 a | INFO 3 a | STREAM 1#");
  host.talking = false;
  calls.send_dtmf_digits("5");
  EXPECT_EQ(take(), "INFO 1 5 | INFO 3 5");
}

// The hint answers only the call it was given for, from a trusted caller
// and where the policy allows it, and only once; a delay arms the timer,
// which answers the call if it still rings.
TEST_F(calls_component, InviteHintAnswersItsOwnCallOnce) {
  gui_calls::channel_iterator ringing = add_channel(5, state::ringing);
  struct {
    bool policy;
    bool trusted;
    const char* hinted;
    int after;
    bool answered;
    const char* log;
    bool timer;
  } cases[] = {
      {true, true, "5", 0, true, "AUTO 5", false},  {true, true, "5", 4, false, "", true},
      {false, true, "5", 0, false, "", false},      {true, false, "5", 0, false, "", false},
      {true, true, "6", 0, false, "", false},       {true, true, "5", -1, false, "", false},
  };
  for (const auto& c : cases) {
    calls.auto_answer_timer.stop();
    calls.forced_answer_trusted = c.trusted;
    calls.call_info_id = c.hinted;
    calls.answer_after = c.after;
    EXPECT_EQ(calls.answer_by_hint(ringing, c.policy), c.answered) << c.hinted << " " << c.after;
    EXPECT_EQ(take(), str(c.log)) << c.hinted << " " << c.after;
    EXPECT_EQ(calls.auto_answer_timer.armed(), c.timer) << c.hinted << " " << c.after;
    // A hint that applied is used up.
    bool applied = c.policy && c.trusted && str(c.hinted) == "5";
    EXPECT_EQ(calls.call_info_id.empty(), applied);
  }

  // The timer of a 4 s hint: the call still rings, so it is answered.
  calls.call_info_id = "5";
  calls.answer_after = 4;
  calls.forced_answer_trusted = true;
  calls.answer_by_hint(ringing, true);
  advance(3900);
  EXPECT_EQ(take(), "");
  advance(200);
  EXPECT_EQ(take(), "AUTO 5 | BEST");
  // Answered by hand in the meantime: only the screen is chosen.
  calls.call_info_id = "5";
  calls.answer_by_hint(ringing, true);
  ringing->set_call_state(state::connected);
  take();
  advance(4100);
  EXPECT_EQ(take(), "BEST");
}

}  // namespace
