// Starting calls for a device, the dial prefix, numbers from web requests
// and the headset answer of a ringing call.

#include "gui_fixture.h"

namespace {

class call_start : public gui_test {
 protected:
  gui_calls::channel_iterator add(int id, line_status::call_state_e s) {
    gui_calls::channel_iterator c =
        gui->calls_component().allocate_channel(id, false, -1, "sip:200@pbx", "sip:100@pbx", 1);
    c->set_call_state(s);
    return c;
  }
};

}  // namespace

TEST_F(call_start, PreselectionGoesInFront) {
  struct {
    const char* preselection;
    const char* buffer;
    int cursor;
    bool applied;
    const char* after;
    int cursor_after;
  } cases[] = {
      {"0", "123", 1, true, "0123", 4},
      {"", "123", 1, false, "123", 1},
      {"00", "", 0, true, "00", 2},
  };
  for (const auto& c : cases) {
    set(sid::preselection_nr, c.preselection);
    gui->edit_component().edit_buffer = c.buffer;
    gui->edit_component().edit_cursor = c.cursor;
    EXPECT_EQ(gui->calls_component().apply_preselection(), c.applied) << c.preselection << "|" << c.buffer;
    EXPECT_EQ(gui->edit_component().edit_buffer, str(c.after));
    EXPECT_EQ(gui->edit_component().edit_cursor, c.cursor_after);
  }
}

TEST_F(call_start, PreselectionBeforeATypedDigit) {
  set(sid::preselection_nr, "0");
  EXPECT_TRUE(gui->call_features_component().new_call_with_key("5"));
  EXPECT_EQ(gui->edit_component().edit_buffer, "05");
  EXPECT_EQ(gui->edit_component().edit_cursor, 2);
}

TEST_F(call_start, KeyListsLoseBlanksAndBars) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"  0 30  12|34|5 \r\n", "03012345"},
      {"\t123\t", "123"},
      {"|||", ""},
      {"", ""},
      {"sip:200@pbx", "sip:200@pbx"},
  };
  for (const auto& c : cases) EXPECT_EQ(gui_calls::strip_key_list(c.in), str(c.out)) << c.in;
}

TEST_F(call_start, CallForADevice) {
  const int handset = 2;
  gui_calls::channel_iterator call = gui->calls_component().start_call_from_device(
      "\"Carol\" <sip:200@pbx.example.com>;user=phone", "sip:100@pbx", &handset, str());
  ASSERT_TRUE(call.valid());
  EXPECT_EQ(gui->audio_component().audio_device, 2);
  EXPECT_TRUE(call->remote.starts_with("sip:200@pbx.example.com;user=phone")) << call->remote.c_str();
  // Only one outgoing call at a time.
  call->set_call_state(line_status::calling);
  EXPECT_FALSE(gui->calls_component().start_call_from_device("sip:300@pbx", "sip:100@pbx", nullptr, str()).valid());
}

TEST_F(call_start, HeadsetAnswer) {
  set(sid::headset_active, "off");
  gui->audio_component().set_headset_inactive(true);
  gui_calls::channel_iterator ringing = add(4, line_status::ringing);
  gui->calls_component().connect_channel_on_headset(ringing);
  EXPECT_EQ(gui->setting(sid::headset_active), "on");
  EXPECT_FALSE(gui->audio_component().headset_inactive());
  EXPECT_EQ(gui->audio_component().audio_device, 1);
  EXPECT_EQ(ringing->call_state, line_status::connected);
  gui->calls_component().connect_channel_on_headset(gui->calls_component().channels.end());
}

TEST_F(call_start, RingingHeadsetAndSpeakerKeys) {
  set(sid::speaker_receive_call, "on");
  set(sid::headset_active, "off");
  add(5, line_status::ringing);
  gui->state_machine().state = gui_state::ringing;
  gui->calls_component().key_on_ringing("HEADSET");
  EXPECT_EQ(gui->calls_component().find_channel_by_id(5)->call_state, line_status::connected);
  EXPECT_EQ(gui->audio_component().audio_device, 1);
  EXPECT_EQ(gui->setting(sid::headset_active), "on");

  // Without answering by these keys, HEADSET only toggles the headset and
  // SPEAKER does nothing.
  gui->calls_component().channels.clear();
  set(sid::speaker_receive_call, "off");
  add(6, line_status::ringing);
  gui->calls_component().key_on_ringing("HEADSET");
  EXPECT_EQ(gui->setting(sid::headset_active), "off");
  gui->calls_component().key_on_ringing("SPEAKER");
  EXPECT_EQ(gui->calls_component().find_channel_by_id(6)->call_state, line_status::ringing);
  EXPECT_EQ(gui->setting(sid::headset_active), "off");
}

TEST_F(call_start, AgentKeyOutsideAPhone) { EXPECT_FALSE(gui->calls_component().agent_key_action("available")); }

TEST_F(call_start, TakingTheRingingCallBesideAHeldOne) {
  struct {
    int device;
    const char* headset_active;
    int device_after;
  } cases[] = {{2, "on", 1}, {0, "on", 0}, {2, "off", 2}};
  for (const auto& c : cases) {
    gui->calls_component().channels.clear();
    add(1, line_status::holding);
    add(2, line_status::ringing);
    set(sid::headset_active, c.headset_active);
    gui->calls_component().handset_off_hook = 0;
    gui->audio_component().audio_device = c.device;
    gui->calls_component().connect_ringing_call_audio();
    EXPECT_EQ(gui->calls_component().find_channel_by_id(2)->call_state, line_status::connected)
        << c.device << c.headset_active;
    EXPECT_EQ(gui->audio_component().audio_device, c.device_after) << c.device << c.headset_active;
  }
}
