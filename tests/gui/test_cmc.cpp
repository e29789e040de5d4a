// Client matter codes: the key that opens the code entry, the events that
// frame it and the code, as the stack gets them for the call.

#include "gui_fixture.h"
#include "phone/phone_fixture.h"

namespace {

class cmc : public gui_test {
 protected:
  gui_calls::channel_iterator add(line_status::call_state_e s) {
    gui_calls::channel_iterator c =
        gui->calls_component().allocate_channel(++ids_, false, -1, "sip:200@pbx", "sip:100@pbx", 1);
    c->set_call_state(s);
    return c;
  }
  int ids_ = 0;
};

}  // namespace

TEST_F(cmc, KeyOpensTheCodeEntryForOneActiveCall) {
  struct {
    std::initializer_list<line_status::call_state_e> calls;
    bool opens;
  } cases[] = {
      {{}, false},
      {{line_status::connected}, true},
      {{line_status::on_hold}, true},
      {{line_status::connected, line_status::ringing}, true},
      {{line_status::connected, line_status::connected}, false},
      {{line_status::holding}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.calls.size());
    gui->calls_component().channels.clear();
    gui->calls_component().pin_entry_active = false;
    gui->state_machine().state = gui_state::connected;
    for (line_status::call_state_e s : c.calls) add(s);
    gui->edit_component().edit_buffer = "12";
    EXPECT_EQ(gui->call_features_component().cmc_key_action(), c.opens);
    EXPECT_EQ(gui->calls_component().pin_entry_active, c.opens);
    if (!c.opens) continue;
    EXPECT_EQ(gui->state_machine().state, gui_state::edit);
    EXPECT_EQ(gui->edit_component().edit_name, "cmc_code");
    EXPECT_EQ(gui->edit_component().edit_return_state, gui_state::connected);
    EXPECT_EQ(gui->edit_component().edit_buffer, "");
  }
}

TEST_F(cmc, ConfirmingOrCancellingEndsTheEntry) {
  for (const char* key : {"ENTER", "CANCEL"}) {
    SCOPED_TRACE(key);
    gui->calls_component().channels.clear();
    gui->state_machine().state = gui_state::connected;
    add(line_status::connected);
    ASSERT_TRUE(gui->call_features_component().cmc_key_action());
    gui->edit_component().edit_buffer = "4711";
    gui->edit_component().key_on_edit(key);
    EXPECT_FALSE(gui->calls_component().pin_entry_active);
    EXPECT_EQ(gui->edit_component().edit_buffer, "");
  }
}

class cmc_link : public phone_link {
 protected:
  // A started phone with an outgoing call; `leg` is the call's SIP leg.
  void start_with_call() {
    connect_and_start();
    gui_object& gui = the_phone->gui;
    gui.identities_component().identities[0].address = "sip:alice@192.0.2.1:5070";
    c = gui.calls_component().start_call("123", "", 3, "", "");
    ASSERT_TRUE(c.valid());
    leg = the_phone->sip.connections.find_by_call_id(str(c->id, 0));
    ASSERT_NE(leg, nullptr);
  }
  gui_calls::channel_iterator c;
  connection* leg = nullptr;
};

TEST_F(cmc_link, EventsAndCodeReachTheCallsLeg) {
  ASSERT_NO_FATAL_FAILURE(start_with_call());
  gui_object& gui = the_phone->gui;
  // A call being set up is active, but only a connected or ringing call
  // takes the event.
  c->set_call_state(line_status::calling);
  gui.call_features_component().cmc_for_active_call(false);
  EXPECT_TRUE(leg->rtp->dtmf_enabled);
  c->set_call_state(line_status::connected);
  gui.call_features_component().cmc_for_active_call(false);
  EXPECT_FALSE(leg->rtp->dtmf_enabled);
  gui.call_features_component().cmc_for_active_call(true);
  EXPECT_TRUE(leg->rtp->dtmf_enabled);
  // The stack holds the events back while it shows a message.
  gui.call_features_component().set_cmc_events(false);
  gui.call_features_component().send_cmc_event(true);
  EXPECT_TRUE(leg->rtp->dtmf_enabled);
  gui.call_features_component().set_cmc_events(true);
  gui.call_features_component().send_cmc_event(true);
  EXPECT_FALSE(leg->rtp->dtmf_enabled);
  gui.call_features_component().send_cmc_event(false);
  EXPECT_TRUE(leg->rtp->dtmf_enabled);
}

TEST_F(cmc_link, PinEntryDuringACallIsFramedByTheEvents) {
  ASSERT_NO_FATAL_FAILURE(start_with_call());
  gui_object& gui = the_phone->gui;
  c->set_call_state(line_status::connected);
  the_phone->set.set_value(sid::keyboard_lock_pw, "1234", true);
  // The right PIN and a cancelled entry both give the call its DTMF back.
  for (const char* end : {"ENTER", "CANCEL"}) {
    SCOPED_TRACE(end);
    the_phone->set.set_value(sid::keyboard_lock, "on", true);
    gui.keys_component().start_pin_entry();
    ASSERT_EQ(gui.state_machine().state, gui_state::edit);
    EXPECT_FALSE(leg->rtp->dtmf_enabled);
    gui.edit_component().edit_buffer = "1234";
    gui.edit_component().edit_cursor = 4;
    gui.edit_component().key_on_edit(end);
    EXPECT_NE(gui.state_machine().state, gui_state::edit);
    EXPECT_TRUE(leg->rtp->dtmf_enabled);
  }
}
