// The call screens as a person sees them, the keys they take, and how the
// end screen of a call ends.

#include "gui_fixture.h"

namespace {

class call_screens : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    gui->display_component().init_softkey_labels();
    gui->identities_component().identities[0].address = "sip:100@pbx.example.com";
    set(sid::outgoing_identity, "1");
    set(sid::display_method, "display_name");
  }
  gui_calls::channel_iterator add(int id, line_status::call_state_e s, const char* remote, bool incoming = false) {
    gui_calls::channel_iterator c =
        gui->calls_component().allocate_channel(id, incoming, -1, remote, "sip:100@pbx.example.com", 1);
    c->remote = remote;
    c->set_call_state(s);
    return c;
  }
};

}  // namespace

TEST_F(call_screens, CallingShowsTheCalledParty) {
  add(1, line_status::calling, "\"Carol\" <sip:200@pbx.example.com>");
  gui->state_machine().state = gui_state::calling;
  gui->calls_component().display_on_calling();
  EXPECT_TRUE(screen_is("calling"));
  // CANCEL drops the attempt.
  EXPECT_TRUE(gui->calls_component().key_on_calling("CANCEL"));
  EXPECT_TRUE(gui->calls_component().channels.empty());
}

TEST_F(call_screens, RingingShowsTheCaller) {
  add(2, line_status::ringing, "\"Bob\" <sip:300@pbx.example.com>");
  gui->state_machine().state = gui_state::ringing;
  gui->calls_component().enter_on_ringing();
  gui->calls_component().display_on_ringing();
  EXPECT_TRUE(screen_is("ringing"));
  // ENTER answers.
  gui->calls_component().key_on_ringing("ENTER");
  EXPECT_EQ(gui->calls_component().find_channel_by_id(2)->call_state, line_status::connected);
}

TEST_F(call_screens, RingTimeLimits) {
  struct {
    const char* ringing_time;
    int secs;
  } cases[] = {{"120", 120}, {"0", 60}, {"abc", 60}, {"86400", 60}, {"5", 5}};
  for (const auto& c : cases) {
    set(sid::ringing_time, c.ringing_time);
    gui->calls_component().enter_on_ringing();
    EXPECT_EQ(gui->calls_component().ring_timer.delay(), c.secs * 1000) << c.ringing_time;
  }
}

TEST_F(call_screens, ConnectedShowsTheDuration) {
  gui_calls::channel_iterator c = add(3, line_status::connected, "\"Bob\" <sip:300@pbx.example.com>");
  gui->calls_component().mark_connected_once(*c);
  gui->state_machine().state = gui_state::connected;
  gui->calls_component().enter_on_connected();
  advance(307000);
  gui->calls_component().display_on_connected();
  EXPECT_TRUE(screen_is("connected"));
  // Digits are collected; CANCEL ends the call.
  EXPECT_TRUE(gui->calls_component().key_on_connected("5"));
  EXPECT_EQ(gui->edit_component().edit_buffer, "5");
  gui->calls_component().key_on_connected("CANCEL");
  EXPECT_FALSE(gui->calls_component().find_channel_by_id(3).valid());
}

TEST_F(call_screens, CancelInACallWithAWaitingCall) {
  add(4, line_status::connected, "<sip:300@pbx.example.com>");
  add(5, line_status::ringing, "<sip:301@pbx.example.com>");
  gui->state_machine().state = gui_state::connected;
  // CANCEL rejects the waiting call; F_ABORT ends the talking one.
  EXPECT_TRUE(gui->calls_component().key_on_connected("CANCEL"));
  EXPECT_FALSE(gui->calls_component().find_channel_by_id(5).valid());
  EXPECT_TRUE(gui->calls_component().find_channel_by_id(4).valid());
  add(6, line_status::ringing, "<sip:302@pbx.example.com>");
  EXPECT_FALSE(gui->calls_component().key_on_connected("F_ABORT"));
  EXPECT_FALSE(gui->calls_component().find_channel_by_id(4).valid());
  EXPECT_TRUE(gui->calls_component().find_channel_by_id(6).valid());
}

TEST_F(call_screens, HoldingShowsTheHeldCall) {
  add(7, line_status::holding, "\"Bob\" <sip:300@pbx.example.com>");
  gui->state_machine().state = gui_state::holding;
  gui->calls_component().enter_on_holding();
  EXPECT_EQ(gui->calls_component().holding_call, gui->calls_component().find_channel_by_id(7));
  gui->calls_component().display_on_holding();
  EXPECT_TRUE(screen_is("holding"));
  // A digit starts a new call in number entry.
  gui->calls_component().key_on_holding("4");
  EXPECT_EQ(gui->edit_component().edit_buffer, "4");
  EXPECT_TRUE(gui->calls_component().find_channel(line_status::offhook).valid());
}

// ---- the end of a call, answering, new calls ----

// How long each kind of end stays on the screen before the phone is idle.
TEST_F(call_screens, TheEndScreenEndsByItself) {
  struct {
    const char* what;
    int end_code;
    int failure_kind;
    int shown_ms;
  } cases[] = {
      {"busy", 0, 0, 5000},
      {"unreachable", 5, 2, 5000},
      {"hung up by the far end", 1, 0, 2000},
  };
  int id = 7;
  for (const auto& c : cases) {
    gui_calls::channel_iterator call = add(++id, line_status::calling, "\"Carol\" <sip:200@pbx.example.com>");
    gui->state_machine().goto_best_state(true);
    call->failure_kind = c.failure_kind;
    call->end_text = "Busy";
    call->close(c.end_code);
    gui->state_machine().goto_best_state(true);
    ASSERT_EQ(gui->state_machine().state, gui_state::terminated) << c.what;
    advance(c.shown_ms - 100);
    EXPECT_EQ(gui->state_machine().state, gui_state::terminated) << c.what;
    advance(200);
    EXPECT_EQ(gui->state_machine().state, gui_state::idle) << c.what;
    EXPECT_TRUE(gui->calls_component().channels.empty()) << c.what;
  }
}

TEST_F(call_screens, TheEndScreenShowsWhoAndWhy) {
  gui_calls::channel_iterator call = add(18, line_status::ringback, "\"Carol\" <sip:200@pbx.example.com>");
  gui->state_machine().goto_best_state(true);
  call->end_text = "Busy Here";
  call->close(0);
  gui->state_machine().goto_best_state(true);
  ASSERT_EQ(gui->state_machine().state, gui_state::terminated);
  gui->calls_component().display_on_terminated();
  EXPECT_TRUE(screen_is("end_busy"));
}

// The far end hung up a call answered on the handset: putting the handset
// down ends the end screen at once.
TEST_F(call_screens, OnhookEndsTheEndScreen) {
  gui_calls::channel_iterator call = add(9, line_status::connected, "\"Bob\" <sip:300@pbx.example.com>", true);
  gui->state_machine().goto_best_state(true);
  ASSERT_EQ(gui->state_machine().state, gui_state::connected);
  call->close(1);
  gui->state_machine().goto_best_state(true);
  ASSERT_EQ(gui->state_machine().state, gui_state::terminated);
  EXPECT_FALSE(gui->calls_component().key_on_terminated("ONHOOK"));
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
  EXPECT_TRUE(gui->calls_component().channels.empty());
}

TEST_F(call_screens, AnsweringDropsTheOutgoingAttempt) {
  set(sid::outgoing_identity, "1");
  add(10, line_status::calling, "<sip:200@pbx.example.com>");
  gui_calls::channel_iterator ringing = add(11, line_status::ringing, "<sip:300@pbx.example.com>", true);
  ringing->set_identity(2);
  gui->calls_component().remote_party = "sip:200@pbx.example.com";
  TIMEOUT_START(gui->calls_component().auto_answer_timer, 3000, gui_calls::auto_answer_timeout, 0,
                &gui->calls_component(), nullptr);
  gui->calls_component().answer_call(ringing);
  EXPECT_FALSE(gui->calls_component().find_channel_by_id(10).valid());
  EXPECT_EQ(gui->calls_component().find_channel_by_id(11)->call_state, line_status::connected);
  EXPECT_FALSE(gui->calls_component().auto_answer_timer.armed());
  EXPECT_EQ(gui->setting(sid::outgoing_identity), "2");
  EXPECT_TRUE(gui->calls_component().remote_party.empty());
}

// New calls let the allocator choose the identity: the current one, not
// a fixed first.
TEST_F(call_screens, NewCallsTakeTheCurrentIdentity) {
  gui->identities_component().identities[1].address = "sip:101@pbx.example.com";
  set(sid::outgoing_identity, "2");
  gui_calls::channel_iterator call =
      gui->calls_component().start_call("sip:200@pbx.example.com", str(), 3, str(), str());
  ASSERT_TRUE(call.valid());
  EXPECT_EQ(call->get_identity(), 2);
}

TEST_F(call_screens, DialMarksARedial) {
  gui->calls_component().dial(3, "sip:200@pbx.example.com", "sip:100@pbx.example.com", str(), true);
  gui_calls::channel_iterator call = gui->calls_component().channels.begin();
  ASSERT_TRUE(call.valid());
  EXPECT_EQ(call->auto_redial_active, 1);
}

// The Calling screen offers call completion when the far end is busy,
// and its key leaves the attempt for the Call_completion screen.
TEST_F(call_screens, CallingOffersCallCompletion) {
  add(20, line_status::ringback, "<sip:200@pbx.example.com>");
  gui->state_machine().state = gui_state::calling;
  gui->calls_component().marks.cc_offered = 1;
  gui->calls_component().display_on_calling();
  EXPECT_EQ(gui->display_component().shown_softkeys[0],
            gui->display_component().softkey_for_key_action(str("F_CALL_COMPLETION")));
  EXPECT_FALSE(gui->calls_component().key_on_calling("F_CALL_COMPLETION"));
  EXPECT_FALSE(gui->calls_component().find_channel_by_id(20).valid());
  EXPECT_EQ(gui->state_machine().state, gui_state::call_completion);
}

// A talking call beside a held one offers the conference; on the handset
// the dual-audio key.
TEST_F(call_screens, ConnectedOffersConferenceAndDualAudio) {
  add(21, line_status::connected, "<sip:200@pbx.example.com>");
  add(22, line_status::holding, "<sip:201@pbx.example.com>");
  gui->state_machine().state = gui_state::connected;
  gui->audio_component().audio_device = 2;
  gui->calls_component().display_on_connected();
  EXPECT_EQ(gui->display_component().shown_softkeys[0],
            gui->display_component().softkey_for_key_action(str("F_CONF_ON")));
  EXPECT_EQ(gui->display_component().shown_softkeys[1],
            gui->display_component().softkey_for_key_action(str("F_DUAL_AUDIO")));
  set(sid::disable_conference_soft_key_in_call, "on");
  gui->calls_component().display_on_connected();
  EXPECT_EQ(gui->display_component().shown_softkeys[0], 0);
}
