// Key LEDs: the request bodies, the remember rule and the states computed
// per key type.

#include "fkeys/phone_state_conditions.h"
#include "gui_fixture.h"

namespace {

// The link to lid: the bodies of its LED requests are recorded.
class led_link : public lpcp_link {
 public:
  // Keeps only LED requests, and of those only the part after the blank line: find() gives the
  // position of the four characters that end the headers, and adding 4 steps past them.
  // Expectations can therefore spell out bodies without knowing the header lines.
  void send(const str& message) override {
    if (message.starts_with("DISPLAY LED ")) bodies.push_back(message.substr(message.find("\r\n\r\n") + 4));
  }
  int next_cseq() override { return cseq_++; }
  list<str> bodies;

 private:
  int cseq_ = 1;
};

// Borrows the link by reference, so the link has to outlive it.
class led_gui : public recording_gui {
 public:
  led_gui(const gui_services& services, led_link& link) : recording_gui(services), link_(link) {}
  // Joins the recorded bodies with "|" in the order they were sent and empties the list. Each call
  // thus returns only what was sent since the one before, and an empty string means that no LED
  // request went out.
  str take() {
    str out = str::join(link_.bodies, "|");
    link_.bodies.clear();
    return out;
  }

 private:
  led_link& link_;
};

// Runs an own GUI against a recording link, with every key definition blank at the start. Tests
// define keys with key(), trigger a pass with set_leds() and read the result with take().
class leds : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    for (int i = 0; i < gui_keys::kFkeys; ++i) set(aid::fkey, i, str(""));
    world->link = &requests;
    g = std::make_unique<led_gui>(world->services(store.get()), requests);
    // Built from the phone state of the new GUI, so g has to exist first.
    conditions = std::make_unique<PhoneStateConditions>(*store, g->call_features_component().phone_state());
    conditions->Reload();
    // The keys component gets a plain pointer; the fixture stays the owner and must keep the
    // object alive as long as g uses it.
    g->keys_component().message_led_conditions = conditions.get();
    for (int i = 0; i < gui_keys::kFkeys; ++i)
      g->keys_component().get_fkey(i, 0)->Load(str(""), 0, 1, false, g->dialing_component().key_definitions());
    g->keys_component().set_leds(1);
    // Drops whatever the first pass sent, so that a test sees only its own requests.
    g->take();
  }
  // The GUI goes first because its keys component still points at the conditions.
  void TearDown() override {
    g.reset();
    conditions.reset();
    gui_test::TearDown();
  }
  // Writes the definition to the settings and also loads it into the key object, which keeps the
  // two in step. The index counts from 0, while LED numbers in the requests count from 1: key 0
  // answers as "Led: 1".
  void key(int index, const char* text) {
    set(aid::fkey, index, str(text));
    g->keys_component().get_fkey(index, 0)->Load(str(text), 0, 1, false, g->dialing_component().key_definitions());
  }
  led_link requests;
  std::unique_ptr<led_gui> g;
  std::unique_ptr<PhoneStateConditions> conditions;
};

// The arguments are index, mode, colour and whether to remember. Index 5 goes out as LED 5, but 13
// becomes 14 and 0 becomes 13, the message LED. Mode 0 is off and carries no colour, 1 is on, 3
// blinks with 500 and 4 with 2000; colour 0 is red, 1 green and 5 green_orange.
TEST_F(leds, RequestBodiesOfEachState) {
  g->keys_component().set_led(5, 3, 1, false);
  g->keys_component().set_led(13, 1, 0, false);
  g->keys_component().set_led(0, 4, 5, false);
  g->keys_component().set_led(2, 0, 1, false);
  EXPECT_EQ(g->take(), str("Led: 5\r\nFreq: 500\r\nState: Blink\r\nColor: green\r\n|"
                           "Led: 14\r\nState: On\r\nColor: red\r\n|"
                           "Led: 13\r\nFreq: 2000\r\nState: Blink\r\nColor: green_orange\r\n|"
                           "Led: 2\r\nState: Off\r\n"));
  set(sid::blink_very_fast, str("on"));
  // The same call as at the start of the test now gives 125 instead of 500, so the setting is
  // looked up when the LED is set. Mode 2 goes out with 1000 here.
  g->keys_component().set_led(5, 3, 1, false);
  g->keys_component().set_led(7, 2, 2, false);
  EXPECT_EQ(g->take(), str("Led: 5\r\nFreq: 125\r\nState: Blink\r\nColor: green\r\n|"
                           "Led: 7\r\nFreq: 1000\r\nState: Blink\r\nColor: orange\r\n"));
  // An index outside the range is logged and sends nothing, as the empty take() below shows.
  g->keys_component().set_led(139, 1, 0, true);
  EXPECT_TRUE(logged("Cannot Set LED cause it has an illegal index 139!"));
  EXPECT_EQ(g->take(), str());
}

// With the fourth argument true, a request goes out only if mode or colour differs from what was
// last remembered for that LED.
TEST_F(leds, RememberedStateAndColourAreNotSentAgain) {
  g->keys_component().set_led(3, 1, 0, true);
  g->keys_component().set_led(3, 1, 0, true);
  EXPECT_EQ(g->take(), str("Led: 3\r\nState: On\r\nColor: red\r\n"));
  g->keys_component().set_led(3, 1, 1, true);  // the colour alone changed
  EXPECT_EQ(g->take(), str("Led: 3\r\nState: On\r\nColor: green\r\n"));
  // LED 3 belongs to key 2, which has no definition, so the first pass computes off and sends it
  // once. The second pass finds off already remembered and stays silent.
  g->keys_component().set_leds(0);
  g->keys_component().set_leds(0);
  EXPECT_EQ(g->take(), str("Led: 3\r\nState: Off\r\n"));
}

TEST_F(leds, NamedModesAndColours) {
  g->keys_component().set_led_by_name(4, str("Blink"), str("Purple"));
  g->keys_component().set_led_by_name(4, str("On"), str("GreenOrange"));
  // An unknown mode name sends nothing, so only two bodies are expected. An accepted colour name
  // need not match the one sent: "Purple" above goes out as orange.
  g->keys_component().set_led_by_name(4, str("Sparkle"), str("Red"));
  EXPECT_EQ(g->take(), str("Led: 4\r\nFreq: 1000\r\nState: Blink\r\nColor: orange\r\n|"
                           "Led: 4\r\nState: On\r\nColor: green_orange\r\n"));
}

TEST_F(leds, KeyStatesByType) {
  key(0, "line");
  key(1, "blf sip:120@example.org");
  key(2, "presence sip:130@example.org");
  key(3, "mult sip:140@example.org");
  key(4, "keyevent F_HOLD");
  // A presence state is set on the key object itself, whereas the monitored dialogs below are set
  // in an array with the same key index.
  g->keys_component().get_fkey(2, 0)->SetState(str("AWAY"));
  g->keys_component().key_dialog_states[1].state = monitor_state::ringing;  // the monitored party rings
  g->keys_component().key_dialog_states[3].state = monitor_state::talking;
  // The third argument is the key the call sits on, here key 0, the line key.
  auto channel = g->calls_component().allocate_channel(7, false, 0, str("sip:150@example.org"), str(), 0);
  ASSERT_TRUE(channel.valid());
  channel->set_call_state(line_status::holding);
  g->keys_component().set_leds(0);
  // Line: green slow blink; blf: red slow blink; presence AWAY: on, orange;
  // mult active elsewhere: on, green; hold key: on, green; the message LED
  // blinks fast for the monitored ringing party, in the default orange.
  EXPECT_EQ(g->take(), str("Led: 1\r\nFreq: 2000\r\nState: Blink\r\nColor: green\r\n|"
                           "Led: 2\r\nFreq: 2000\r\nState: Blink\r\nColor: red\r\n|"
                           "Led: 3\r\nState: On\r\nColor: orange\r\n|"
                           "Led: 4\r\nState: On\r\nColor: green\r\n|"
                           "Led: 5\r\nState: On\r\nColor: green\r\n|"
                           "Led: 13\r\nFreq: 500\r\nState: Blink\r\nColor: orange\r\n"));
  // A talking monitored party lights the blf key in red.
  key(1, "blf sip:120@example.org");
  // This key gets LED 6, which never shows up below: its state stays off, and off is already
  // remembered.
  key(5, "dtmf 123");
  g->keys_component().key_dialog_states[1].state = monitor_state::talking;
  // Only differences are sent. LEDs 1, 3, 4 and 5 keep their state and are absent; the message LED
  // goes off because no monitored party rings any more.
  g->keys_component().set_leds(0);
  EXPECT_EQ(g->take(), str("Led: 2\r\nState: On\r\nColor: red\r\n|Led: 13\r\nState: Off\r\n"));
}

TEST_F(leds, TypeNamesIgnoreCaseAndUnknownTypesStayOff) {
  key(0, "LINE");
  key(1, "Blf sip:120@example.org");
  key(2, "speed sip:130@example.org");
  key(3, "");
  // All four keys get the same talking state, so the two missing LEDs, 3 and 4, are due to the key
  // type alone.
  for (int i = 0; i < 4; ++i) g->keys_component().key_dialog_states[i].state = monitor_state::talking;
  g->keys_component().set_leds(0);
  EXPECT_EQ(g->take(), str("Led: 1\r\nState: On\r\nColor: green\r\n|Led: 2\r\nState: On\r\nColor: red\r\n"));
}

// A call taking a line key refreshes the LEDs at once through a one-shot
// timer of its own name; the timer is gone once it has run.
TEST_F(leds, CallOnALineKeyRefreshesAtOnceAndLeavesNoTimerBehind) {
  key(1, "line");
  const int timers_before = g->links().timers.count();
  for (int call = 0; call < 3; ++call) {
    auto channel = g->calls_component().allocate_channel(7 + call, false, 1, str("sip:150@example.org"), str(), 0);
    ASSERT_TRUE(channel.valid());
    // No set_leds() call precedes the check, so the request can only come from the timer that runs
    // while the clock is moved on.
    advance(20);
    EXPECT_EQ(g->take(), str("Led: 2\r\nState: On\r\nColor: green\r\n")) << call;
    g->calls_component().delete_channel(channel, 0);
    // Brings the remembered state back to off; otherwise the next round's "On" would equal it and
    // not be sent.
    g->keys_component().set_leds(0);
    EXPECT_EQ(g->take(), str("Led: 2\r\nState: Off\r\n")) << call;
  }
  EXPECT_EQ(g->links().timers.count(), timers_before);
}

TEST_F(leds, MuteKeyFollowsTheRingerWhileACallRings) {
  key(0, "keyevent F_MUTE");
  // Key index -1 leaves the call without a line key.
  auto channel = g->calls_component().allocate_channel(7, false, -1, str("sip:150@example.org"), str(), 0);
  ASSERT_TRUE(channel.valid());
  channel->set_call_state(line_status::ringing);
  g->audio_component().ringer_muted = 1;
  g->keys_component().set_leds(0);
  // Looks for one body instead of comparing the whole text, since the ringing call may change
  // other LEDs too. The colour is left unchecked.
  EXPECT_NE(g->take().find(str("Led: 1\r\nState: On\r\n")), -1);
  g->audio_component().ringer_muted = 0;
  g->keys_component().set_leds(0);
  EXPECT_NE(g->take().find(str("Led: 1\r\nState: Off\r\n")), -1);
}

}  // namespace

// A multicast key is lit while its page (the stream "RP_MC" and the key
// index) runs; another key's stream leaves it dark.
TEST_F(leds, MulticastKeyIsOnWhileItsStreamRuns) {
  key(4, "multicast 239.255.42.7:5000");
  key(5, "multicast 239.255.42.8:5000");
  // The stream is named by the key index as text, so "4" belongs to key 4 and LED 5. Key 5 differs
  // only in its address and must not appear in the result.
  g->call_features_component().start_multicast(str("4"), str("239.255.42.7:5000"));
  g->keys_component().set_leds(0);
  EXPECT_EQ(g->take(), str("Led: 5\r\nState: On\r\nColor: red\r\n"));
  g->call_features_component().stop_multicast(str("4"));
  g->keys_component().set_leds(0);
  EXPECT_EQ(g->take(), str("Led: 5\r\nState: Off\r\n"));
}
