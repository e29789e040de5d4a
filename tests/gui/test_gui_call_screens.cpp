// The call screens as a person sees them, and the keys they take.

#include "gui_fixture.h"

namespace {

class call_screens : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    gui->init_softkey_labels();
    gui->identities[0].address = "sip:100@pbx.example.com";
    set(sid::outgoing_identity, "1");
    set(sid::display_method, "display_name");
  }
  gui_object::channel_iterator add(int id, line_status::call_state_e s, const char* remote) {
    gui_object::channel_iterator c = gui->allocate_channel(id, false, -1, remote, "sip:100@pbx.example.com", 1);
    c->remote = remote;
    c->set_call_state(s);
    return c;
  }
};

}  // namespace

TEST_F(call_screens, CallingShowsTheCalledParty) {
  add(1, line_status::calling, "\"Carol\" <sip:200@pbx.example.com>");
  gui->state = gui_state::calling;
  gui->display_on_calling(true);
  EXPECT_TRUE(screen_is("calling"));
  // CANCEL drops the attempt.
  EXPECT_TRUE(gui->key_on_calling("CANCEL"));
  EXPECT_TRUE(gui->channels.empty());
}

TEST_F(call_screens, RingingShowsTheCaller) {
  add(2, line_status::ringing, "\"Bob\" <sip:300@pbx.example.com>");
  gui->state = gui_state::ringing;
  gui->enter_on_ringing();
  gui->display_on_ringing(true);
  EXPECT_TRUE(screen_is("ringing"));
  // ENTER answers.
  gui->key_on_ringing("ENTER");
  EXPECT_EQ(gui->find_channel_by_id(2)->call_state, line_status::connected);
}

TEST_F(call_screens, RingTimeLimits) {
  struct {
    const char* ringing_time;
    int secs;
  } cases[] = {{"120", 120}, {"0", 60}, {"abc", 60}, {"86400", 60}, {"5", 5}};
  for (const auto& c : cases) {
    set(sid::ringing_time, c.ringing_time);
    gui->enter_on_ringing();
    EXPECT_EQ(gui->ring_timer.delay(), c.secs * 1000) << c.ringing_time;
  }
}

TEST_F(call_screens, ConnectedShowsTheDuration) {
  gui_object::channel_iterator c = add(3, line_status::connected, "\"Bob\" <sip:300@pbx.example.com>");
  gui->mark_connected_once(*c);
  gui->state = gui_state::connected;
  gui->enter_on_connected();
  advance(307000);
  gui->display_on_connected(true);
  EXPECT_TRUE(screen_is("connected"));
  // Digits are collected; CANCEL ends the call.
  EXPECT_TRUE(gui->key_on_connected("5"));
  EXPECT_EQ(gui->edit_buffer, "5");
  gui->key_on_connected("CANCEL");
  EXPECT_FALSE(gui->find_channel_by_id(3).valid());
}

TEST_F(call_screens, CancelInACallWithAWaitingCall) {
  add(4, line_status::connected, "<sip:300@pbx.example.com>");
  add(5, line_status::ringing, "<sip:301@pbx.example.com>");
  gui->state = gui_state::connected;
  // CANCEL rejects the waiting call; F_ABORT ends the talking one.
  EXPECT_TRUE(gui->key_on_connected("CANCEL"));
  EXPECT_FALSE(gui->find_channel_by_id(5).valid());
  EXPECT_TRUE(gui->find_channel_by_id(4).valid());
  add(6, line_status::ringing, "<sip:302@pbx.example.com>");
  EXPECT_FALSE(gui->key_on_connected("F_ABORT"));
  EXPECT_FALSE(gui->find_channel_by_id(4).valid());
  EXPECT_TRUE(gui->find_channel_by_id(6).valid());
}

TEST_F(call_screens, HoldingShowsTheHeldCall) {
  add(7, line_status::holding, "\"Bob\" <sip:300@pbx.example.com>");
  gui->state = gui_state::holding;
  gui->enter_on_holding();
  EXPECT_EQ(gui->holding_call, gui->find_channel_by_id(7));
  gui->display_on_holding(true);
  EXPECT_TRUE(screen_is("holding"));
  // A digit starts a new call in number entry.
  gui->key_on_holding("4");
  EXPECT_EQ(gui->edit_buffer, "4");
  EXPECT_TRUE(gui->find_channel(line_status::offhook).valid());
}
