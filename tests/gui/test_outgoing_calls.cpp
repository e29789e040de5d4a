// Cancelling the outgoing calls also ends what call completion had set up.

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
    gui->channels.clear();
    if (c.calling) gui->allocate_channel(1, false, -1, "sip:200@pbx", "", 1)->set_call_state(line_status::ringback);
    gui->cc_uri = "sip:200@pbx";
    gui->cc_disabled = c.disabled;
    gui->cc_subscription_id = "1001";
    gui->cc_pending_id = "1002";
    gui->cancel_outgoing_calls(3);
    EXPECT_FALSE(gui->find_channel(line_status::ringback).valid());
    EXPECT_EQ(gui->cc_subscription_id == "1001", c.subscription_kept);
    EXPECT_EQ(gui->cc_pending_id == "1002", c.pending_kept);
  }
}
