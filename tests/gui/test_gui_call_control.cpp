// The call-control services by channel id: their result codes, and DTMF
// digits that take one path only.

#include "gui_fixture.h"

namespace {

class call_control : public gui_test {
 protected:
  // A channel in a call state; the call's leg in the stack is not made
  // (the stack would refuse a re-INVITE on a leg without a dialog).
  void add(int id, line_status::call_state_e s) {
    gui_calls::channel_iterator c =
        gui->calls_component().allocate_channel(id, false, -1, "sip:200@pbx", "sip:100@pbx", 1);
    c->set_call_state(s);
    world->sip.connections.legs.clear();
  }
  static list<unsigned> ids(std::initializer_list<unsigned> values) {
    list<unsigned> out;
    for (unsigned v : values) out.push_back(v);
    return out;
  }
};

}  // namespace

TEST_F(call_control, ResultCodesBeforeAnythingChanges) {
  add(1, line_status::connected);
  add(2, line_status::ringback);
  add(3, line_status::holding);
  EXPECT_EQ(gui->calls_component().hold_calls(ids({1, 9}), 0), 2);
  EXPECT_EQ(gui->calls_component().hold_calls(ids({2}), 0), 1);
  EXPECT_EQ(gui->calls_component().retrieve_calls(ids({2})), 1);
  EXPECT_EQ(gui->calls_component().conference_calls(ids({9})), 2);
  // A call held by the far end can be retrieved but not conferenced.
  gui->calls_component().find_channel_by_id(1)->set_call_state(line_status::on_hold);
  EXPECT_EQ(gui->calls_component().conference_calls(ids({1})), 1);
  EXPECT_EQ(gui->calls_component().find_channel_by_id(1)->call_state, line_status::on_hold);
  EXPECT_EQ(gui->calls_component().find_channel_by_id(2)->call_state, line_status::ringback);
}

TEST_F(call_control, CallsInStatesAndAnswerById) {
  add(1, line_status::connected);
  add(2, line_status::ringing);
  list<unsigned> connected;
  connected.push_back(line_status::connected);
  EXPECT_TRUE(gui->calls_component().calls_in_states(ids({1}), connected, true));
  EXPECT_FALSE(gui->calls_component().calls_in_states(ids({2}), connected, false));
  EXPECT_FALSE(gui->calls_component().calls_in_states(ids({}), connected, true));
  EXPECT_TRUE(gui->calls_component().all_calls_exist(ids({})));
  EXPECT_FALSE(gui->calls_component().answer_call_by_id(1));
  EXPECT_TRUE(gui->calls_component().answer_call_by_id(2));
  EXPECT_EQ(gui->calls_component().find_channel_by_id(2)->call_state, line_status::connected);
}

TEST_F(call_control, DtmfDigitsInACallScreen) {
  add(1, line_status::connected);
  gui->state_machine().state = gui_state::connected;
  EXPECT_EQ(gui->calls_component().send_dtmf_digits("12x#"), 0);
  // The digits go into the stream once and show on the screen; nothing
  // reaches the key path (which would sound them a second time).
  EXPECT_EQ(gui->edit_component().edit_buffer, "12#");
  EXPECT_EQ(gui->take_keys(), "");
  gui->edit_component().edit_buffer.clear();
  gui->state_machine().state = gui_state::idle;
  gui->calls_component().send_dtmf_digits("5");
  EXPECT_EQ(gui->edit_component().edit_buffer, "");
}
