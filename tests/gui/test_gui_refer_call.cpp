// A call asked for by a REFER from outside any dialog: taken only while
// the phone is idle, as number entry with the target.

#include "gui_fixture.h"

namespace {

class refer_call : public gui_test {};

}  // namespace

TEST_F(refer_call, IdlePhoneOpensNumberEntryWithTheTarget) {
  gui->state_machine().state = gui_state::idle;
  const int before = gui->calls_component().last_channel_id;
  gui->call_features_component().if_refer("-1", "sip:100@127.0.0.1", "<sip:100@127.0.0.1>;tag=a",
                                          "<sip:300@127.0.0.1>");
  // The call has an id of its own; the REFER's id stays the stack's REFER leg.
  EXPECT_FALSE(gui->calls_component().find_channel_by_id(-1).valid());
  gui_calls::channel_iterator c = gui->calls_component().find_channel_by_id(before + 1);
  ASSERT_TRUE(c.valid());
  EXPECT_EQ(gui->calls_component().last_channel_id, before + 1);
  EXPECT_EQ(c->refer_id, "-1");
  EXPECT_EQ(c->call_state, line_status::offhook);
  EXPECT_EQ(gui->state_machine().state, gui_state::edit_number);
  EXPECT_EQ(gui->edit_component().edit_buffer, "<sip:300@127.0.0.1>");

  // The same REFER again, or another one while the phone is busy, takes
  // no further channel.
  gui->call_features_component().if_refer("-1", "sip:100@127.0.0.1", "", "<sip:300@127.0.0.1>");
  gui->call_features_component().if_refer("-2", "sip:100@127.0.0.1", "", "<sip:400@127.0.0.1>");
  EXPECT_EQ(gui->calls_component().channels.count(), 1);
  EXPECT_EQ(gui->calls_component().last_channel_id, before + 1);
}
