// The message LED's phone-state conditions: parsing the names with their
// looks, merging neighbours, and the first condition that holds.

#include <gtest/gtest.h>

#include <memory>

#include "core/log.h"
#include "fake_fkey_host.h"
#include "fkeys/phone_state_conditions.h"
#include "settings/settings.h"

namespace {

// The position is the state's number: connected is 0, ringing 4 and calling 7. The tests put these
// bare numbers into calls, so the order must not change.
const char* const kCallStates[] = {"connected", "holding", "on_hold", "offered", "ringing",
                                   "closed",    "offhook", "calling", "ringback", "auto_redial"};

// The phone's state as a test sets it.
class fake_phone_state : public phone_state_host {
 public:
  int call_state_of_name(const str& name) override {
    for (int s = 0; s < 10; ++s)
      if (name == kCallStates[s]) return s;
    // An unknown name gives 10, one past the last state, while an unknown status message below
    // gives -1.
    return 10;
  }
  int status_message_of_name(const str& name) override {
    if (name == "CurrentIdentityHasVoiceMessages") return 35;
    if (name == "PhoneHasVoiceMessages") return 37;
    if (name == "PhoneHasMissedCalls") return 38;
    return -1;
  }
  // One matching call state is enough, and an empty list matches nothing.
  bool has_call_in_states(const list<int>& states) override {
    for (int s : states)
      if (calls.contains(s)) return true;
    return false;
  }
  bool has_call() override { return !calls.empty(); }
  bool call_is_mute() override { return mute; }
  bool status_message_shown(int id) override { return shown.contains(id); }

  list<int> calls;  // the call states of the calls
  list<int> shown;  // the status messages active and not blocked
  bool mute = false;
};

class PhoneStateTest : public ::testing::Test {
 protected:
  // Each test starts from default settings. The condition lists are not loaded here, so a test
  // changes its settings first and then calls Reload.
  void SetUp() override {
    set = std::make_unique<settings>();
    set->reset_to_defaults(str());
    conditions = std::make_unique<PhoneStateConditions>(*set, phone);
  }
  // "mode/colour" of the message LED now.
  std::string led(int ringing_key = 0) {
    // -1 is a value no case expects, so an Evaluate that left a result unset would show up in the
    // text.
    int mode = -1, colour = -1;
    conditions->Evaluate(1, ringing_key, mode, colour);
    return std::to_string(mode) + "/" + std::to_string(colour);
  }
  std::unique_ptr<settings> set;
  fake_phone_state phone;
  // Declared after the settings and the phone it was built on, so it is destroyed before them.
  std::unique_ptr<PhoneStateConditions> conditions;
};

}  // namespace

// States are only added, never removed, so each new look shows that the added condition ranks
// above the earlier ones: missed calls give mode 0, voice messages 2, and a ringing key or call 4.
// Mode 1 is the LED switched off.
TEST_F(PhoneStateTest, DefaultSettingsRingingThenMessagesThenMissedCalls) {
  conditions->Reload();
  EXPECT_EQ(conditions->Conditions(1).count(), 5);
  EXPECT_EQ(led(), "1/0");
  phone.shown.push_back(38);
  EXPECT_EQ(led(), "0/0");
  phone.shown.push_back(37);
  EXPECT_EQ(led(), "2/0");
  EXPECT_EQ(led(1), "4/0");
  // The ringing key argument is back at 0 here, so the fast blinking comes from the call in state
  // 4 alone.
  phone.calls.push_back(4);
  EXPECT_EQ(led(), "4/0");
  int mode = -1, colour = -1;
  conditions->Evaluate(0, 1, mode, colour);  // index 0 has no setting: always off
  EXPECT_EQ(mode, 1);
  conditions->Evaluate(7, 1, mode, colour);
  EXPECT_EQ(mode, 1);
}

// Mode and colour are looked up separately. A call-state condition with no entry of its own
// borrows that of PhoneHasCall: ringing has its own mode 4 but takes colour 4 from there, and
// connected takes both, giving 3 and 4. A name that isn't recognised gets mode 1 and colour 0, the
// same as off.
TEST_F(PhoneStateTest, NamesAndTheirLooks) {
  set->set_value(sid::led_red, str("PhoneCallIsMute PhoneHasCall"));
  set->set_value(sid::led_blink_medium, str("PhoneCallIsMute PhoneHasCall"));
  struct {
    const char* name;
    PhoneStateCondition::Kind kind;
    int mode;
    int colour;
  } cases[] = {
      {"PhoneHasCallInStateRINGING", PhoneStateCondition::Kind::CallInState, 4, 4},  // colour of PhoneHasCall
      {"phonehascallinstateRinging", PhoneStateCondition::Kind::Invalid, 1, 0},  // the prefix is exact
      {"PhoneHasCallInState", PhoneStateCondition::Kind::Invalid, 1, 0},
      {"PhoneHasCallInStatefailed", PhoneStateCondition::Kind::Invalid, 1, 0},
      {"PhoneHasCallInStateConnected", PhoneStateCondition::Kind::CallInState, 3, 4},  // looks like PhoneHasCall
      {"phonecallismute", PhoneStateCondition::Kind::CallIsMute, 3, 4},
      {"PhoneHasMonitoringLineKeyInStateRinging", PhoneStateCondition::Kind::MonitoringLineKeyRinging, 4, 0},
      {"PhoneHasMissedCalls", PhoneStateCondition::Kind::StatusMessage, 0, 0},
      {"NoSuchCondition", PhoneStateCondition::Kind::Invalid, 1, 0},
  };
  for (const auto& c : cases) {
    // The condition is built directly from the name and reads the settings at once, so no Reload
    // is needed.
    const PhoneStateCondition condition(str(c.name), *set, phone);
    EXPECT_EQ(condition.kind, c.kind) << c.name;
    EXPECT_EQ(condition.mode, c.mode) << c.name;
    EXPECT_EQ(condition.colour, c.colour) << c.name;
  }
}

TEST_F(PhoneStateTest, NeighboursOfOneLookMerge) {
  set->set_value(sid::led_message_usage,
                 str("PhoneHasCallInStateRinging PhoneHasCallInStateRinging PhoneHasCallInStateCalling "
                     "PhoneHasMissedCalls PhoneHasCallInStateConnected"));
  // Calling gets the same look as ringing, without which the two could not merge.
  set->set_value(sid::led_blink_fast, str("PhoneHasCallInStateRinging PhoneHasCallInStateCalling"));
  conditions->Reload();
  const list<PhoneStateCondition>& merged = conditions->Conditions(1);
  // Five names become three conditions. The two ringing entries and calling merge into states 4
  // and 7, with the repeat dropped. The missed calls stand between them and connected, so the last
  // call state stays on its own.
  ASSERT_EQ(merged.count(), 3);
  EXPECT_EQ(merged.front().states, (list<int>{4, 7}));
  EXPECT_EQ(merged.back().kind, PhoneStateCondition::Kind::CallInState);
  phone.calls.push_back(7);
  EXPECT_EQ(led(), "4/0");
  phone.calls.clear();
  phone.calls.push_back(0);
  EXPECT_EQ(led(), "1/0");  // a condition no setting gives a look: it holds, and leaves the LED off

  // All ten states in a row are the same as having a call.
  set->set_value(sid::led_blink_fast, str());
  str all;
  for (const char* s : kCallStates) all += str("PhoneHasCallInState") + s + " ";
  set->set_value(sid::led_message_usage, all);
  conditions->Reload();
  ASSERT_EQ(conditions->Conditions(1).count(), 1);
  EXPECT_EQ(conditions->Conditions(1).front().kind, PhoneStateCondition::Kind::HasCall);

  set->set_value(sid::led_message_usage, str());
  conditions->Reload();
  EXPECT_TRUE(conditions->Conditions(1).empty());
  // Without conditions a ringing key and the call still present from above leave the LED off.
  EXPECT_EQ(led(1), "1/0");
}
