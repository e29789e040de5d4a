// Call completion: the subscription ids, the reports of the watched party
// and the Call_completion screen's keys.

#include <functional>

#include "gui/base/status_message_id.h"
#include "gui_fixture.h"

namespace {

class call_completion : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    gui->identities_component().identities[0].address = "sip:100@pbx.example.com";
    set(sid::outgoing_identity, "1");
    set(sid::call_completion, "on");
  }
  void dial(const char* number) {
    gui->calls_component().dial(2, number, gui->identities_component().usable_identity_address(), str(), false);
  }
};

}  // namespace

TEST_F(call_completion, CallAttemptsSubscribeOnceWithGrowingIds) {
  dial("200");
  EXPECT_EQ(gui->calls_component().marks.cc_subscription_id, "1001");
  EXPECT_EQ(gui->call_features_component().cc_remote_state, "idle");
  EXPECT_TRUE(gui->calls_component().marks.cc_remote.contains("200"));
  gui->calls_component().channels.clear();
  dial("201");
  EXPECT_EQ(gui->calls_component().marks.cc_subscription_id, "1001");
  gui->call_features_component().call_completion_unsubscribe();
  EXPECT_TRUE(gui->calls_component().marks.cc_subscription_id.empty());
  EXPECT_TRUE(gui->calls_component().marks.cc_remote.empty());
  gui->calls_component().channels.clear();
  dial("202");
  EXPECT_EQ(gui->calls_component().marks.cc_subscription_id, "1002");
}

TEST_F(call_completion, FreePartyIsOfferedAndCalledBack) {
  gui->call_features_component().call_completion_subscribe("sip:200@pbx.example.com");
  // Reports of other subscriptions change nothing.
  gui->call_features_component().if_dialog("999", "idle", str());
  EXPECT_EQ(gui->call_features_component().cc_remote_idle, 0);
  gui->call_features_component().if_dialog("1001", "talking", str());
  EXPECT_EQ(gui->call_features_component().cc_remote_state, "talking");
  EXPECT_NE(gui->state_machine().state, gui_state::call_completion);
  gui->call_features_component().if_dialog("1001", "idle", str());
  EXPECT_EQ(gui->call_features_component().cc_remote_idle, 1);
  EXPECT_EQ(gui->state_machine().state, gui_state::call_completion);
  // A digit does nothing on the question; ENTER calls and ends the watch.
  EXPECT_FALSE(gui->call_features_component().key_on_call_completion("5"));
  EXPECT_EQ(gui->state_machine().state, gui_state::call_completion);
  gui->call_features_component().key_on_call_completion("ENTER");
  // The call back is a call attempt of its own: a fresh watch.
  EXPECT_EQ(gui->calls_component().marks.cc_subscription_id, "1002");
  EXPECT_EQ(gui->call_features_component().cc_remote_idle, 0);
  gui_calls::channel_iterator call = gui->calls_component().find_channel(line_status::calling);
  ASSERT_TRUE(call.valid());
  EXPECT_EQ(call->remote, "sip:200@pbx.example.com");
  EXPECT_EQ(gui->state_machine().state, gui_state::calling);
}

TEST_F(call_completion, PeerToPeerRingingToIdleDoesNotCallBack) {
  struct {
    const char* before;
    int idle;
  } cases[] = {{"ringing", 0}, {"talking", 1}};
  for (const auto& c : cases) {
    gui->call_features_component().call_completion_unsubscribe();
    gui->state_machine().goto_state(gui_state::idle);
    gui->call_features_component().call_completion_subscribe("sip:200@pbx.example.com");
    gui->call_features_component().cc_remote_state = c.before;
    gui->call_features_component().if_dialog(gui->calls_component().marks.cc_subscription_id, "idle", str());
    EXPECT_EQ(gui->call_features_component().cc_remote_idle, c.idle) << c.before;
    EXPECT_EQ(gui->call_features_component().cc_remote_state, "idle") << c.before;
  }
}

TEST_F(call_completion, WaitingScreenKeys) {
  gui->call_features_component().call_completion_subscribe("sip:200@pbx.example.com");
  gui->state_machine().goto_state(gui_state::call_completion);
  // ENTER on the waiting text keeps the watch and leaves the screen.
  gui->call_features_component().key_on_call_completion("F_OK");
  EXPECT_EQ(gui->calls_component().marks.cc_waiting, 1);
  EXPECT_EQ(gui->calls_component().marks.cc_subscription_id, "1001");
  // A digit starts a new number and keeps the watch.
  gui->state_machine().goto_state(gui_state::call_completion);
  gui->call_features_component().key_on_call_completion("4");
  EXPECT_EQ(gui->state_machine().state, gui_state::edit_number);
  EXPECT_EQ(gui->edit_component().edit_buffer, "4");
  EXPECT_EQ(gui->calls_component().marks.cc_subscription_id, "1001");
  // Function keys do nothing; CANCEL ends the watch.
  gui->state_machine().goto_state(gui_state::call_completion);
  EXPECT_FALSE(gui->call_features_component().key_on_call_completion("P3"));
  gui->call_features_component().key_on_call_completion("CANCEL");
  EXPECT_TRUE(gui->calls_component().marks.cc_subscription_id.empty());
  EXPECT_EQ(gui->calls_component().marks.cc_waiting, 0);
}

TEST_F(call_completion, EndOfACallEndsTheWatchUnlessTheUserWaitsOnIt) {
  using event = std::function<void(recording_gui&, const str&)>;
  const event hung_up = [](recording_gui& g, const str& id) {
    g.calls_component().SipReportsEndOfIncomingCall(id, "200", "Bye", str(), -1);
  };
  const event answered = [](recording_gui& g, const str& id) { g.calls_component().if_connected(id, 0, 1); };
  const event unreachable = [](recording_gui& g, const str& id) {
    g.calls_component().if_unreach(id, "Not Found", str());
  };
  const event cancel = [](recording_gui& g, const str&) { g.calls_component().key_on_terminated("CANCEL"); };
  struct {
    const char* what;
    int waiting;
    int offered;
    event happens;
    bool ends;
  } cases[] = {
      {"far end hangs up", 0, 0, hung_up, true},
      {"far end hangs up, user waits", 1, 0, hung_up, false},
      {"answered", 0, 0, answered, true},
      // The watched party itself answered: its watch is done anyway.
      {"answered, user waits", 1, 0, answered, true},
      {"unreachable", 0, 0, unreachable, true},
      {"cancel on the end screen with an offer", 0, 1, cancel, true},
      {"cancel on the end screen without one", 0, 0, cancel, false},
  };
  for (const auto& c : cases) {
    gui->call_features_component().call_completion_unsubscribe();
    gui->calls_component().channels.clear();
    dial("200");
    gui_calls::channel_iterator call = gui->calls_component().find_channel(line_status::calling);
    ASSERT_TRUE(call.valid()) << c.what;
    ASSERT_FALSE(gui->calls_component().marks.cc_subscription_id.empty()) << c.what;
    gui->calls_component().marks.cc_waiting = c.waiting;
    gui->calls_component().marks.cc_offered = c.offered;
    c.happens(*gui, str(call->id, 0));
    EXPECT_EQ(gui->calls_component().marks.cc_subscription_id.empty(), c.ends) << c.what;
    EXPECT_EQ(gui->calls_component().marks.cc_remote.empty(), c.ends) << c.what;
    if (c.ends) {
      EXPECT_EQ(gui->calls_component().marks.cc_offered, 0) << c.what;
    }
  }
}

TEST_F(call_completion, WatchOutlivesACallToSomeoneElse) {
  gui->call_features_component().call_completion_subscribe("sip:200@pbx.example.com");
  gui->calls_component().marks.cc_waiting = 1;
  dial("201");
  gui_calls::channel_iterator other = gui->calls_component().find_channel(line_status::calling);
  ASSERT_TRUE(other.valid());
  gui->calls_component().if_connected(str(other->id, 0), 0, 1);
  EXPECT_EQ(gui->calls_component().marks.cc_subscription_id, "1001");
  gui->calls_component().channels.clear();
  dial("200");
  gui_calls::channel_iterator watched = gui->calls_component().find_channel(line_status::calling);
  ASSERT_TRUE(watched.valid());
  gui->calls_component().if_connected(str(watched->id, 0), 0, 1);
  EXPECT_TRUE(gui->calls_component().marks.cc_subscription_id.empty());
}

TEST_F(call_completion, WebHangUpAndForcedIdleEndAnUntakenRequest) {
  for (const char* command : {"HANGUP", "FORCEIDLE"}) {
    gui->call_features_component().call_completion_subscribe("sip:200@pbx.example.com");
    ASSERT_FALSE(gui->calls_component().marks.cc_subscription_id.empty());
    gui->call_features_component().call_completion_wait();  // the user waits on it: it stays
    gui->web_commands_component().web_remote_command(command, str(), str(), str());
    EXPECT_FALSE(gui->calls_component().marks.cc_subscription_id.empty()) << command;
    gui->calls_component().marks.cc_waiting = gui->call_features_component().cc_subscribed = 0;
    gui->web_commands_component().web_remote_command(command, str(), str(), str());
    EXPECT_TRUE(gui->calls_component().marks.cc_subscription_id.empty()) << command;
  }
}

TEST_F(call_completion, IdlePhoneKeepsOnlyARequestTakenUpOrFree) {
  const std::function<void(recording_gui&)> never = [](recording_gui&) {};
  const std::function<void(recording_gui&)> taken_up = [](recording_gui& g) {
    g.state_machine().goto_state(gui_state::call_completion);
    g.call_features_component().key_on_call_completion("ENTER");
  };
  const std::function<void(recording_gui&)> party_free = [](recording_gui& g) {
    g.call_features_component().if_dialog(g.calls_component().marks.cc_subscription_id, "talking", str());
    g.call_features_component().if_dialog(g.calls_component().marks.cc_subscription_id, "idle", str());
  };
  struct {
    const char* what;
    std::function<void(recording_gui&)> then;
    bool kept;
  } cases[] = {
      {"never taken up", never, false},
      {"taken up on the waiting screen", taken_up, true},
      {"the party is free", party_free, true},
  };
  for (const auto& c : cases) {
    gui->call_features_component().call_completion_unsubscribe();
    gui->call_features_component().call_completion_subscribe("sip:200@pbx.example.com");
    EXPECT_EQ(gui->calls_component().marks.cc_uri, "sip:200@pbx.example.com") << c.what;
    c.then(*gui);
    gui->screens_component().when_phone_turns_idle();
    EXPECT_EQ(gui->calls_component().marks.cc_subscription_id.empty(), !c.kept) << c.what;
    EXPECT_EQ(gui->calls_component().marks.cc_uri.empty(), !c.kept) << c.what;
  }
}

TEST_F(call_completion, CancelOnTheIdleScreenDropsTheRequest) {
  gui->state_machine().goto_state(gui_state::idle);
  gui->call_features_component().call_completion_subscribe("sip:200@pbx.example.com");
  gui->call_features_component().call_completion_wait();
  EXPECT_TRUE(gui->screens_component().key_on_idle("F_CANCEL"));
  EXPECT_TRUE(gui->calls_component().marks.cc_subscription_id.empty());
  EXPECT_TRUE(gui->calls_component().marks.cc_uri.empty());
  EXPECT_EQ(gui->call_features_component().cc_subscribed, 0);
  // Nothing left to drop: the key is not the idle screen's.
  EXPECT_FALSE(gui->screens_component().key_on_idle("F_CANCEL"));
}

// CANCEL on the idle screen first clears the missed calls; only when none are
// counted does it drop the desktop text and the call-completion request.
TEST_F(call_completion, IdleCancelDropsTextAndRequestOnlyWithoutMissedCalls) {
  set(sid::cancel_desktop, "on");
  for (int missed : {2, 0}) {
    gui->state_machine().goto_state(gui_state::idle);
    gui->call_features_component().call_completion_subscribe("sip:200@pbx.example.com");
    gui->call_features_component().call_completion_wait();
    identity_state& id = gui->identities_component().identities[0];
    id.desktop_type = "text/plain;charset=utf-8";
    id.desktop_text = "lunch at noon";
    id.missed_calls = missed;
    gui->call_lists.SetMissedCounter(missed);

    EXPECT_EQ(gui->screens_component().key_on_idle("F_CANCEL"), missed == 0) << missed;
    EXPECT_EQ(gui->calls_component().marks.cc_uri.empty(), missed == 0) << missed;
    gui->keys_component().on_key("CANCEL", true, true);
    gui->keys_component().on_key("CANCEL", false, true);
    EXPECT_EQ(gui->call_lists.GetMissedCounter(), 0) << missed;
    EXPECT_EQ(id.desktop_text.empty(), missed == 0) << missed;
    EXPECT_EQ(id.desktop_type.empty(), missed == 0) << missed;
    gui->call_features_component().call_completion_unsubscribe();
  }
}

TEST_F(call_completion, StatusLineFollowsTheRequest) {
  using SM = StatusMessageId;
  gui->call_features_component().call_completion_subscribe("sip:200@pbx.example.com");
  gui->screens_component().collect_status_pass();
  // Not taken up: neither message.
  EXPECT_FALSE(status_msg_is_active(SM::PhoneIsWaitingForCallCompletion));
  EXPECT_FALSE(status_msg_is_active(SM::PhoneKnowsCallCanBeCompleted));
  gui->call_features_component().call_completion_wait();
  gui->screens_component().collect_status_pass();
  EXPECT_TRUE(status_msg_is_active(SM::PhoneIsWaitingForCallCompletion));
  EXPECT_FALSE(status_msg_is_active(SM::PhoneKnowsCallCanBeCompleted));
  gui->call_features_component().if_dialog(gui->calls_component().marks.cc_subscription_id, "talking", str());
  gui->call_features_component().if_dialog(gui->calls_component().marks.cc_subscription_id, "idle", str());
  gui->screens_component().collect_status_pass();
  EXPECT_FALSE(status_msg_is_active(SM::PhoneIsWaitingForCallCompletion));
  EXPECT_TRUE(status_msg_is_active(SM::PhoneKnowsCallCanBeCompleted));
  gui->call_features_component().call_completion_unsubscribe();
  gui->screens_component().collect_status_pass();
  EXPECT_FALSE(status_msg_is_active(SM::PhoneKnowsCallCanBeCompleted));
}
