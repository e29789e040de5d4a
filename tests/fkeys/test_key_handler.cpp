// Key and action names to action types.

#include <gtest/gtest.h>

#include "fkeys/key_handler.h"

// Checks ActionByName from both sides: one table lists names with the action type each must give,
// another lists one name for each type number. Lookup ignores letter case, so "enter" and
// "f_half_left" are found, while an empty or unknown name gives None. A prefix belongs to the name
// and can change the result: "RETRIEVE" is Retrieve, but "F_RETRIEVE" is Message.
TEST(KeyHandler, NamesToActionTypes) {
  const KeyHandler handler;
  struct {
    const char* name;
    int type;
  } cases[] = {
      {"ENTER", KeyHandler::Ok},           {"enter", KeyHandler::Ok},
      {"Enter", KeyHandler::Ok},           {"F_OK", KeyHandler::Ok},
      {"", KeyHandler::None},              {"F_NOSUCHKEY", KeyHandler::None},
      {"RETRIEVE", KeyHandler::Retrieve},  {"F_RETRIEVE", KeyHandler::Message},
      {"F_MESSAGE", KeyHandler::Message},  {"F_DUAL_AUDIO_OFF", KeyHandler::DualAudio},
      {"F_DUAL_AUDIO_ON", KeyHandler::DualAudio}, {"F_UNMUTE", KeyHandler::Mute},
      {"F_REDIRECT_ON", KeyHandler::Redirect},    {"F_REDIRECT_OFF", KeyHandler::RedirectOff},
      {"F_REDIAL", KeyHandler::DialedList},       {"TKEY_TRANSFER", KeyHandler::Transfer},
      {"KEY_F_PKEY_LIST", KeyHandler::PkeyList},  {"F_SAFETRANSFER", KeyHandler::SafeTransfer},
      {"f_half_left", KeyHandler::Left},          {"TKEY_IDLE_FAVORITES", KeyHandler::Favorites},
  };
  for (const auto& c : cases) EXPECT_EQ(handler.ActionByName(str(c.name)), c.type) << c.name;
}

TEST(KeyHandler, EveryTypeButThirtyOneHasAName) {
  // The map is rebuilt from scratch: building twice gives the same map.
  KeyHandler handler;
  // The lookups below therefore run against a map that was built a second time, so leftovers or
  // lost entries would show up here.
  handler.BuildActionMap();
  const char* some_name_of[] = {
      "LEFT", "RIGHT", "UP", "DOWN", "ENTER", "CANCEL", "F_ABORT", "VOLUME_UP", "VOLUME_DOWN", "MUTE",
      "HEADSET_MUTE", "SPEAKER", "HEADSET", "F_DUAL_AUDIO", "OFFHOOK", "ONHOOK", "HEADSET_OFFHOOK",
      "HEADSET_ONHOOK", "F_DENYALL", "F_DENY", "TRANSFER", "F_HOLD", "F_HOLD_PRIVATE", "RETRIEVE", "CONFERENCE",
      "F_CONF_SPLIT", "F_CONF_KICK", "F_ADD2CONF", "F_CMC", "F_SPEED_DIAL", "F_PRESENCE", nullptr,
      "F_DIRECTORY_SEARCH", "F_ABS", "F_OCIP", "F_FAVORITES", "PHONE_BOOK", "F_DIALOG", "F_CONTACTPOOL",
      "F_CALL_LIST", "F_MISSED_LIST", "F_ACCEPTED_LIST", "F_LIST_DIALED", "F_REDIRECT", "F_REDIRECT_OFF",
      "F_STATUS", "F_CLOCK", "KEY_F_PKEY_LIST", "F_REGS", "F_MESSAGE", "F_DELETE", "F_CLEAR", "F_DETAILS",
      "F_PARKORBIT", "F_SAFETRANSFER"};
  // The position in the table is the type number: "LEFT" stands for 0, "ENTER" for 4. A type added
  // or moved in the enum needs the same change here. The table has 55 entries, so None must not
  // exceed 55 or the loop reads past its end.
  for (int type = 0; type < KeyHandler::None; ++type) {
    if (some_name_of[type] == nullptr) continue;
    EXPECT_EQ(handler.ActionByName(str(some_name_of[type])), type) << some_name_of[type];
  }
}
