// The keys of the Holding and Calling screens with other calls beside:
// which call CANCEL ends, by the held and ringing calls and the
// cancel-on-hold setting; a call that rings during set-up is answered
// instead, and a cancelled attempt hands back to the held call.

#include "gui_fixture.h"

namespace {

class call_state_keys : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    gui->identities_component().identities[0].address = "sip:100@pbx.example.com";
    set(sid::outgoing_identity, "1");
  }
  gui_calls::channel_iterator add(int id, line_status::call_state_e s, bool outgoing = false) {
    gui_calls::channel_iterator c = gui->calls_component().allocate_channel(
        id, outgoing, -1, "<sip:300@pbx.example.com>", "sip:100@pbx.example.com", 1);
    c->set_call_state(s);
    return c;
  }
  bool live(int id) {
    gui_calls::channel_iterator c = gui->calls_component().find_channel_by_id(id);
    return c.valid() && c->call_state != line_status::closed;
  }
};

}  // namespace

TEST_F(call_state_keys, CancelInHoldingEndsOnlyWhatItShould) {
  struct {
    const char* name;
    const char* cancel_on_hold;
    int held;          // held calls, ids 1 and 2
    bool rejected;     // the far end refused the retrieve of the shown call
    bool ringing;      // call 3 rings
    bool held_ends;    // the shown held call ends
    bool ringing_ends;
  } cases[] = {
      {"setting off", "off", 1, false, false, false, false},
      {"one held call", "on", 1, false, false, true, false},
      {"two held calls", "on", 2, false, false, false, false},
      {"retrieve refused", "off", 1, true, false, true, false},
      {"a call rings", "on", 1, false, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gui->calls_component().channels.clear();
    gui->calls_component().holding_call = gui_calls::channel_iterator();
    set(sid::cancel_on_hold, c.cancel_on_hold);
    for (int id = 1; id <= c.held; ++id) add(id, line_status::holding);
    if (c.ringing) add(3, line_status::ringing);
    gui->state_machine().state = gui_state::holding;
    gui->calls_component().enter_on_holding();
    ASSERT_TRUE(gui->calls_component().holding_call.valid());
    const int shown = gui->calls_component().holding_call->id;
    gui->calls_component().holding_call->retrieve_rejected = c.rejected ? 1 : 0;
    EXPECT_TRUE(gui->calls_component().key_on_holding("CANCEL"));
    EXPECT_EQ(live(shown), !c.held_ends);
    for (int id = 1; id <= c.held; ++id) {
      if (id != shown) {
        EXPECT_TRUE(live(id)) << id;
      }
    }
    if (c.ringing) {
      EXPECT_EQ(live(3), !c.ringing_ends);
    }
  }
}

TEST_F(call_state_keys, EnterTakesTheCallThatRingsMeanwhile) {
  add(1, line_status::calling, true);
  gui->state_machine().state = gui_state::calling;
  EXPECT_FALSE(gui->calls_component().key_on_calling("ENTER"));  // nothing rings
  EXPECT_TRUE(live(1));
  add(2, line_status::ringing, false);
  EXPECT_TRUE(gui->calls_component().key_on_calling("ENTER"));
  EXPECT_FALSE(live(1));
  EXPECT_EQ(gui->calls_component().find_channel_by_id(2)->call_state, line_status::connected);
  EXPECT_EQ(gui->state_machine().state, gui_state::connected);
}

TEST_F(call_state_keys, CancelHandsBackToTheHeldCall) {
  add(1, line_status::holding, false);
  add(2, line_status::calling, true);
  gui->state_machine().state = gui_state::calling;
  EXPECT_TRUE(gui->calls_component().key_on_calling("CANCEL"));
  EXPECT_FALSE(live(2));
  EXPECT_TRUE(live(1));
  EXPECT_EQ(gui->state_machine().state, gui_state::holding);
}
