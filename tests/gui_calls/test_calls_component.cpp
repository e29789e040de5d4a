// The calls component on a host of its own, without a GUI: the events a
// channel's state changes report, what ending a call in each state asks of
// the SIP side, and the fall-back timer that clears a channel left behind.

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
  void goto_best_state() override { add("BEST"); }

  void add(const str& line) { log.push_back(line); }
  // The recorded requests joined by " | "; emptied.
  str take() {
    str out = str::join(log, " | ");
    log.clear();
    return out;
  }

  gui_calls* calls = nullptr;
  bool reciprocal = false;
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

}  // namespace
