// Speed-dial keys: the DTMF text of a key's value goes with the call it
// places and is generated once the call connects.

#include "gui_fixture.h"
#include "support/unlinked_media.h"

namespace {

class generated_keys_media : public unlinked_media {
 public:
  void GenerateKeys(const str& keys) override { generated.push_back(keys); }
  list<str> generated;
};

class fkey_speed : public gui_test {
 protected:
  void SetUp() override {
    gui_media = &media;
    gui_test::SetUp();
    gui->identities_component().identities[0].address = "sip:100@pbx.example.com";
    set(sid::outgoing_identity, "1");
  }
  generated_keys_media media;
};

}  // namespace

TEST_F(fkey_speed, DtmfTextIsGeneratedOnceTheCallConnects) {
  struct {
    const char* value;
    const char* keys;  // generated after the answer; null: none
  } cases[] = {
      {"speed <sip:120@pbx.example.com>;dtmf=1,2", "1^^^^^^^^^^2"},
      {"speed <sip:120@pbx.example.com>;dtmf=12a#", "12#"},
      {"speed <sip:120@pbx.example.com>", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    media.generated.clear();
    set(aid::fkey, 0, c.value);
    gui->fkey_actions_component().handle_fkey("P1", true);
    gui_calls::channel_iterator placed = gui->calls_component().find_channel(line_status::calling);
    ASSERT_TRUE(placed.valid());
    int id = placed->id;
    EXPECT_TRUE(media.generated.empty());  // nothing before the answer
    gui->calls_component().if_connected(str(id, 0), 0, 1);
    if (c.keys == nullptr) {
      EXPECT_TRUE(media.generated.empty());
    } else {
      ASSERT_EQ(media.generated.count(), 1);
      EXPECT_EQ(media.generated.front(), c.keys);
    }
    // A later report of the same call does not send them again.
    gui->calls_component().if_connected(str(id, 0), 0, 1);
    EXPECT_LE(media.generated.count(), 1);
    gui->calls_component().delete_channels(line_status::connected, line_status::connected, 3);
  }
}

TEST_F(fkey_speed, IncompleteNumberOpensNumberEntryWithoutTheDtmfText) {
  set(aid::fkey, 0, "speed 120;number=incomplete;dtmf=9");
  gui->fkey_actions_component().handle_fkey("P1", true);
  EXPECT_FALSE(gui->calls_component().find_channel(line_status::calling).valid());
  gui_calls::channel_iterator entry = gui->calls_component().find_channel(line_status::offhook);
  ASSERT_TRUE(entry.valid());
  EXPECT_TRUE(entry->post_connect_keys.empty());
  EXPECT_TRUE(logged("Ignoring DTMF parameter of speed dial number 120"));
}

// A speed key pressed while a call rings once sent a raw 302 with the key's
// text; the call is deflected now, or refused while deflection is off.
TEST_F(fkey_speed, KeyPressedWhileACallRingsDeflectsIt) {
  for (const char* disabled : {"off", "on"}) {
    SCOPED_TRACE(disabled);
    log_clear();
    set(sid::disable_deflection, disabled);
    set(aid::fkey, 0, "speed 300");
    auto ringing =
        gui->calls_component().allocate_channel(7, false, -1, "sip:200@pbx.example.com", "sip:100@pbx.example.com", 1);
    ASSERT_TRUE(ringing.valid());
    ringing->set_call_state(line_status::ringing);
    gui->fkey_actions_component().handle_fkey("P1", true);
    EXPECT_EQ(logged("deflected incoming call."), str(disabled) == "off");
    EXPECT_EQ(logged("rejected deflecting incoming call"), str(disabled) == "on");
    EXPECT_FALSE(gui->calls_component().find_channel(line_status::calling).valid());  // nothing dialled
    EXPECT_FALSE(gui->calls_component().ringing_channel().valid());
    gui->calls_component().delete_channels(line_status::closed, line_status::closed, 3);
  }
}

// A transfer key with a target once placed a consultation call; it
// transfers the call blind, unless blind transfers are disabled.
TEST_F(fkey_speed, TransferKeyTransfersBlind) {
  for (const char* disabled : {"off", "on"}) {
    SCOPED_TRACE(disabled);
    log_clear();
    set(sid::disable_blind_transfer, disabled);
    set(aid::fkey, 1, "transfer 300");
    auto call =
        gui->calls_component().allocate_channel(8, false, -1, "sip:200@pbx.example.com", "sip:100@pbx.example.com", 1);
    ASSERT_TRUE(call.valid());
    call->set_call_state(line_status::connected);
    gui->state_machine().goto_state(gui_state::connected);
    gui->fkey_actions_component().handle_fkey("P2", true);
    EXPECT_EQ(logged("doing blind transfer."), str(disabled) == "off");
    EXPECT_EQ(logged("rejected blind transfer"), str(disabled) == "on");
    EXPECT_FALSE(gui->calls_component().find_channel(line_status::calling).valid());  // no consultation call
    gui->calls_component().delete_channels(line_status::connected, line_status::connected, 3);
  }
}

// A shared appearance active on another phone asks whether to barge in;
// only a yes places the call on the key.
TEST_F(fkey_speed, MultKeyActiveElsewhereAsksBeforeBargingIn) {
  set(aid::user_shared_line, 1, "on");
  set(aid::user_server_type, 1, "broadsoft");
  set(aid::fkey, 2, "mult sip:140@pbx.example.com");
  set(aid::fkey_context, 2, "1");
  for (const char* answer : {"no", "yes"}) {
    SCOPED_TRACE(answer);
    gui->state_machine().goto_state(gui_state::idle);
    gui->keys_component().key_dialog_states[2].state = monitor_state::talking;
    log_clear();
    EXPECT_TRUE(gui->fkey_actions_component().handle_fkey("P3", true));
    EXPECT_TRUE(logged("decision question barge_in"));
    EXPECT_FALSE(gui->calls_component().find_channel(line_status::calling).valid());
    // What the decision screen's answer reaches.
    gui->fkey_actions_component().barge_in_answered(str(answer) == "yes");
    EXPECT_EQ(gui->calls_component().find_channel(line_status::calling).valid(), str(answer) == "yes");
    EXPECT_TRUE(gui->keys_component().barge_in_key.empty());
  }
}
