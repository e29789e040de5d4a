// Emergency numbers and the keys an emergency call accepts.

#include <gtest/gtest.h>

#include "emergency/emergency_calls.h"

// Checks EmergencyCalls without a GUI fixture; tests that need an object build their own, so no
// numbers or targets carry over. A lookup has two separate sources, the number list and the target
// map, and the bool argument of is_emergency_number picks one: false asks the list, true the map.
// The key filter is static and works from the key and the list handed to it.
TEST(emergency, NumbersByTable) {
  EmergencyCalls e;
  e.set_numbers("911 112 110 999 19222");
  struct {
    const char* dialled;
    bool emergency;
  } cases[] = {
      {"112", true},
      {"sip:112@pbx.example.com", true},
      {"\"Police\" <sip:112@pbx.example.com>;tag=1", true},
      {"tel:112", true},
      {"<tel:112>", true},
      {"0112", false},
      {"+112", false},
      {"1120", false},
      {"112 ", false},
      {"sip:112a@pbx.example.com", false},
      {"tel:112a", false},
      {"", false},
  };
  // The whole number must match a listed one: 0112 and 1120 contain 112 and still miss, as does a
  // trailing blank.
  for (const auto& c : cases) EXPECT_EQ(e.is_emergency_number(c.dialled, false), c.emergency) << c.dialled;
  // The target map is empty: nothing hits by it.
  EXPECT_FALSE(e.is_emergency_number("112", true));
  EXPECT_EQ(e.target_of("112"), "");
}

TEST(emergency, SetNumbersReplacesTheList) {
  EmergencyCalls e;
  e.set_numbers("911  112");
  EXPECT_EQ(str::join(e.numbers(), ","), "911,112");
  e.set_numbers("112");
  EXPECT_FALSE(e.is_emergency_number("911", false));
  EXPECT_TRUE(e.is_emergency_number("112", false));
  e.set_numbers("   ");
  EXPECT_TRUE(e.numbers().empty());
  EXPECT_FALSE(e.is_emergency_number("112", false));
}

TEST(emergency, TargetMap) {
  EmergencyCalls e;
  e.set_target("SOS", "112");
  e.set_target("", "1");
  e.set_numbers("911");
  EXPECT_TRUE(e.is_emergency_number("sos", true));
  EXPECT_EQ(e.target_of("Sos"), "112");
  // List numbers come before target names, which keep the spelling given to set_target. The empty
  // name adds no entry.
  EXPECT_EQ(str::join(e.numbers(), ","), "911,SOS");
}

TEST(emergency, RefusedKeys) {
  const str defaults = "OFFHOOK,ONHOOK,CANCEL,F_CANCEL,F_HOLD,VOLUME_UP,VOLUME_DOWN,SPEAKER,HEADSET,*,#,0,1,2,3,4,5,6,7,8,9";
  EXPECT_FALSE(EmergencyCalls::is_key_refused("volume_up", defaults));
  EXPECT_TRUE(EmergencyCalls::is_key_refused("F_TRANSFER", defaults));
  // An empty list refuses nothing.
  EXPECT_FALSE(EmergencyCalls::is_key_refused("F_TRANSFER", ""));
  // Blanks around a name are not part of it.
  EXPECT_FALSE(EmergencyCalls::is_key_refused("ONHOOK", "OFFHOOK, ONHOOK"));
}
