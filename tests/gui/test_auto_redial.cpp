// Redialling a busy number: the offer, the armed countdown, the redial
// that comes back armed, and the ways out.

#include "gui_fixture.h"

namespace {

class auto_redial : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    gui->identities_component().identities[0].address = "sip:100@pbx.example.com";
    set(sid::outgoing_identity, "1");
    set(sid::auto_redial, "on");
    set(sid::auto_redial_value, "3");
  }
  // A call to 200 that the far end reports busy.
  int busy_call() {
    gui->calls_component().dial(2, "200", gui->identities_component().usable_identity_address(), str(), false);
    gui_calls::channel_iterator c = gui->calls_component().find_channel(line_status::calling);
    if (!c.valid()) return -1;
    int id = c->id;
    gui->calls_component().if_busy(str(id, 0), "BUSY", "486");
    return id;
  }
  gui_calls::channel_iterator waiting() { return gui->calls_component().find_channel(line_status::auto_redial); }
};

}  // namespace

TEST_F(auto_redial, OfferArmCountdownAndRedialComingBackArmed) {
  ASSERT_GT(busy_call(), 0);
  ASSERT_TRUE(waiting().valid());
  EXPECT_EQ(gui->state_machine().state, gui_state::auto_redial);
  EXPECT_EQ(waiting()->auto_redial_active, 0);
  // Not armed: nothing counts and nothing is dialled.
  advance(10000);
  EXPECT_EQ(gui->call_features_component().auto_redial_countdown, 0);
  EXPECT_TRUE(waiting().valid());

  EXPECT_FALSE(gui->call_features_component().key_on_auto_redial("ENTER"));
  EXPECT_EQ(gui->call_features_component().auto_redial_countdown, 3);
  advance(1000);
  EXPECT_EQ(gui->call_features_component().auto_redial_countdown, 2);
  advance(2100);
  // Redialled: the busy channel is gone, the new call carries the flag.
  EXPECT_FALSE(waiting().valid());
  gui_calls::channel_iterator again = gui->calls_component().find_channel(line_status::calling);
  ASSERT_TRUE(again.valid());
  EXPECT_EQ(again->remote, "200");
  EXPECT_EQ(again->auto_redial_active, 1);
  EXPECT_EQ(gui->state_machine().state, gui_state::calling);

  // Busy again: the countdown runs at once, without a key.
  gui->calls_component().if_busy(str(again->id, 0), "BUSY", "486");
  EXPECT_EQ(gui->state_machine().state, gui_state::auto_redial);
  EXPECT_EQ(gui->call_features_component().auto_redial_countdown, 3);
  advance(3100);
  EXPECT_TRUE(gui->calls_component().find_channel(line_status::calling).valid());
  EXPECT_FALSE(gui->calls_component().call_refresh_timer.armed());
  EXPECT_FALSE(gui->call_features_component().auto_redial_timer.armed());
}

TEST_F(auto_redial, WaysOutDropTheNumber) {
  struct {
    const char* key;
    int handset;  // off hook
    bool armed;
    int calls_left;  // channels that remain
    gui_state state;
  } cases[] = {
      {"CANCEL", 0, false, 0, gui_state::idle},
      {"F_CANCEL", 0, true, 0, gui_state::idle},
      // The loudspeaker already on, handset down: the key ends it.
      {"SPEAKER", 0, false, 0, gui_state::idle},
      // Not armed: a hook key opens a new number entry instead.
      {"OFFHOOK", 1, false, 1, gui_state::edit_number},
      // Armed: a hook key redials at once.
      {"OFFHOOK", 1, true, 1, gui_state::calling},
  };
  for (const auto& c : cases) {
    gui->calls_component().channels.clear();
    gui->state_machine().goto_state(gui_state::idle);
    gui->calls_component().handset_off_hook = 0;
    ASSERT_GT(busy_call(), 0) << c.key;
    gui->audio_component().audio_device = 0;
    if (c.armed) gui->call_features_component().key_on_auto_redial("ENTER");
    gui->calls_component().handset_off_hook = c.handset;
    gui->call_features_component().key_on_auto_redial(c.key);
    EXPECT_FALSE(waiting().valid()) << c.key;
    EXPECT_EQ(gui->calls_component().channels.count(), c.calls_left) << c.key;
    EXPECT_EQ(gui->state_machine().state, c.state) << c.key;
    EXPECT_FALSE(gui->call_features_component().auto_redial_timer.armed()) << c.key;
  }
}

TEST_F(auto_redial, DigitStartsANewNumberAndTheWaitingNumberStays) {
  ASSERT_GT(busy_call(), 0);
  gui->call_features_component().key_on_auto_redial("ENTER");
  gui->call_features_component().key_on_auto_redial("5");
  EXPECT_EQ(gui->state_machine().state, gui_state::edit_number);
  EXPECT_EQ(gui->edit_component().edit_buffer, "5");
  EXPECT_TRUE(waiting().valid());
  EXPECT_FALSE(gui->call_features_component().auto_redial_timer.armed());
  EXPECT_EQ(gui->call_features_component().auto_redial_countdown, 0);
}
