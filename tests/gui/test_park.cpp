// Park bookkeeping of the GUI: a retrieval ignores park keys until the
// dialog state is reported, and a park that ends clears what it left. The
// orbit and destination keys deflect a ringing call; the orbit key asks a
// server that parks calls itself.

#include "gui_fixture.h"

namespace {

class park : public gui_test {};

}  // namespace

// The key index is passed as text. Starting a retrieval resets that key's dialog state to idle and
// raises the lock; ending it lowers the lock and returns true only if a retrieval was pending, so
// the second call returns false.
TEST_F(park, RetrievalIgnoresParkKeysUntilItEnds) {
  // A state other than idle, so that the reset is visible.
  gui->keys_component().key_dialog_states[4].state = monitor_state::ringing;
  gui->call_features_component().begin_park_retrieve(str("4"));
  EXPECT_EQ(gui->keys_component().key_dialog_states[4].state, monitor_state::idle);
  EXPECT_EQ(gui->keys_component().ignore_park_key, 1);
  EXPECT_TRUE(gui->call_features_component().end_park_retrieve());
  EXPECT_EQ(gui->keys_component().ignore_park_key, 0);
  EXPECT_FALSE(gui->call_features_component().end_park_retrieve());
  // A key index out of range only starts the lock.
  gui->call_features_component().begin_park_retrieve(str("500"));
  EXPECT_EQ(gui->call_features_component().park_retrieve_pending, 1);
}

// Without a running park, finish_park() must leave the closed call in the list. After start_park()
// the same call is deleted and the lock on the park keys is released.
TEST_F(park, FinishingAParkDeletesClosedCallsOnlyWhileOneRuns) {
  gui_calls::channel_iterator c =
      gui->calls_component().allocate_channel(7, true, -1, str("sip:200@192.0.2.1"), str(), -1);
  ASSERT_TRUE(c.valid());
  c->set_call_state(line_status::closed);
  gui->call_features_component().finish_park();
  EXPECT_EQ(gui->calls_component().channels.count(), 1);

  gui->call_features_component().start_park();
  EXPECT_EQ(gui->keys_component().ignore_park_key, 1);
  gui->call_features_component().finish_park();
  EXPECT_TRUE(gui->calls_component().channels.empty());
  EXPECT_EQ(gui->keys_component().ignore_park_key, 0);
  EXPECT_EQ(gui->calls_component().marks.park_pending, 1);  // until the phone turns idle
}

// Being connected is not enough to be parked. Neither flag may be raised on refusal, since no park
// would follow to lower the key lock again.
TEST_F(park, ParkingWithoutACallThatCanBeHeldDoesNothing) {
  gui_calls::channel_iterator c =
      gui->calls_component().allocate_channel(8, false, -1, str("sip:200@192.0.2.1"), str(), -1);
  ASSERT_TRUE(c.valid());
  c->set_call_state(line_status::connected);
  gui->call_features_component().park_channel_to(c, str("700"));
  EXPECT_EQ(gui->calls_component().marks.park_pending, 0);
  EXPECT_EQ(gui->keys_component().ignore_park_key, 0);
}

TEST_F(park, OrbitAndDestinationKeysDeflectARingingCallWhenRingingCallsMayBeRedirected) {
  gui->identities_component().identities[0].address = "sip:100@pbx.example.com";
  set(sid::outgoing_identity, "1");
  struct {
    const char* key;
    const char* redirect;
  } cases[] = {{"orbit 700", "off"}, {"orbit 700", "on"}, {"dest 700", "off"}, {"dest 700", "on"}};
  // Each case starts without calls and with the lock down, because a case before it may have left
  // either behind.
  for (const auto& [key, redirect] : cases) {
    set(aid::fkey, 0, key);
    gui->calls_component().channels.clear();
    gui->keys_component().ignore_park_key = 0;
    set(sid::redirect_ringing, redirect);
    list<str> history;
    gui->calls_sip_.if_ring("21", 0, "\"Bob\" <sip:300@pbx.example.com>", "sip:100@pbx.example.com", str(), "0", str(),
                            0, str(), str(), 0, 0xffff, history, str(), str());
    // The key press only tests deflection if the call has really brought up the ringing state, so
    // the case stops here otherwise.
    ASSERT_EQ(gui->state_machine().state, gui_state::ringing) << key << " " << redirect;
    // Forgets the lines of earlier cases; a deflection logged there would otherwise count for this
    // one.
    log_clear();
    gui->fkey_actions_component().handle_fkey("P1", true);
    gui_calls::channel_iterator c = gui->calls_component().find_channel_by_id(21);
    if (str(redirect) == "on") {
      EXPECT_TRUE(logged("deflected incoming call")) << key;
      // A deflected call may be gone already or still be listed as closed; both are accepted.
      EXPECT_TRUE(!c.valid() || c->call_state == line_status::closed) << key;
    } else {
      EXPECT_FALSE(logged("deflected incoming call")) << key;
      // The call must still exist before its state is read in the next check.
      ASSERT_TRUE(c.valid()) << key;
      EXPECT_EQ(c->call_state, line_status::ringing) << key;
    }
  }
}

// There is no call here, yet the key press is handled. The park keys are locked as for a local
// park, but park_pending stays 0, whereas a finished local park leaves it at 1.
TEST_F(park, ServerParkingIdentityAsksTheServer) {
  set(sid::outgoing_identity, "1");
  set(aid::user_server_type, 1, "ocs");
  set(aid::fkey, 0, "orbit 700");
  EXPECT_TRUE(gui->fkey_actions_component().handle_fkey("P1", true));
  EXPECT_EQ(gui->keys_component().ignore_park_key, 1);
  EXPECT_EQ(gui->calls_component().marks.park_pending, 0);
}
