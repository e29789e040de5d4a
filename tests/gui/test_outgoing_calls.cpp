// Cancelling the outgoing calls also ends what call completion had set up.

#include "gui/gui_minibrowser.h"
#include "gui_fixture.h"

TEST_F(gui_test, CancellingOutgoingCallsEndsCallCompletion) {
  struct {
    bool calling;
    int disabled;
    bool subscription_kept, pending_kept;
  } cases[] = {
      {false, 0, true, true},  // nothing to cancel: nothing changes
      {true, 0, false, false},
      {true, 1, true, false},  // disabled: only the pending one goes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.calling);
    SCOPED_TRACE(c.disabled);
    gui->calls_component().channels.clear();
    if (c.calling)
      gui->calls_component()
          .allocate_channel(1, false, -1, "sip:200@pbx", "", 1)
          ->set_call_state(line_status::ringback);
    gui->calls_component().marks.cc_uri = "sip:200@pbx";
    gui->calls_component().marks.cc_disabled = c.disabled;
    gui->calls_component().marks.cc_subscription_id = "1001";
    gui->calls_component().marks.cc_pending_id = "1002";
    gui->calls_component().cancel_outgoing_calls(3);
    EXPECT_FALSE(gui->calls_component().find_channel(line_status::ringback).valid());
    EXPECT_EQ(gui->calls_component().marks.cc_subscription_id == "1001", c.subscription_kept);
    EXPECT_EQ(gui->calls_component().marks.cc_pending_id == "1002", c.pending_kept);
  }
}

// A document that asks for the ringback gets the tone of the call being
// set up: calling plays the calling tone, a ringback played here the
// local ringback, one from the far end its own; without such a call the
// tone stays.
TEST_F(gui_test, DocumentRingbackFollowsTheOutgoingCall) {
  struct {
    const char* what;
    line_status::call_state_e call_state;  // closed: no call
    int local_tone;
    int synth_mode;
  } cases[] = {
      {"calling", line_status::calling, 1, 0},
      {"ringback played here", line_status::ringback, 1, 2},
      {"ringback from the far end", line_status::ringback, 0, 3},
      {"connected", line_status::connected, 1, 9},
      {"no call", line_status::closed, 1, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gui->MbClose(false, true);
    gui->calls_component().channels.clear();
    if (c.call_state != line_status::closed) {
      gui_calls::channel_iterator ch = gui->calls_component().allocate_channel(1, false, -1, "sip:200@pbx", "", 1);
      ch->set_call_state(c.call_state);
      ch->local_tone = c.local_tone;
    }
    gui->audio_component().current_synth_mode = 9;
    gui->MbOpenUrl("<QeltIPPhoneText><Audio>Ringback</Audio><Text>x</Text></QeltIPPhoneText>", true, WebUri());
    // A document is parsed at most once in 200 ms.
    advance(300);
    EXPECT_EQ(gui->audio_component().current_synth_mode, c.synth_mode);
  }
}
