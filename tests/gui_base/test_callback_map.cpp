// The named-callback registry: replacing, removing, parameter sets and
// calls by name.

#include <gtest/gtest.h>

#include "gui/base/callback_map.h"

TEST(callback_map, RegisterReplaceRemoveAndCall) {
  callback_map map;
  str heard;
  auto object = [&heard](const char* word) {
    return CallbackHandler::CallbackObject([&heard, word](var_set& p) { heard = str(word) + p.texts["ID"]; });
  };
  ComposedId key("StatusMessage", "FirmwareUpdateFailed", "");
  map.insert(key, object("first"));
  map.insert(key, object("second"));
  EXPECT_EQ(map.count(), 1);
  // Parts differing only in case name the same entry.
  bool found = false;
  map.find_vars(ComposedId("statusmessage", "FIRMWAREUPDATEFAILED", ""), found).texts.insert("ID", "7");
  EXPECT_TRUE(found);
  EXPECT_TRUE(map.call(key));
  EXPECT_EQ(heard, "second7");
  // A copy has its own parameter set.
  CallbackHandler::CallbackObject copy = *map.find(key);
  copy.params.texts.insert("ID", "9");
  EXPECT_EQ(map.find(key)->params.texts["ID"], "7");
  // Unknown names give the shared empty set; removing twice is harmless.
  var_set& none = map.find_vars(ComposedId("Sip", "aoc", ""), found);
  EXPECT_FALSE(found);
  EXPECT_TRUE(none.texts.empty());
  map.insert(key, CallbackHandler::CallbackObject(), true);
  EXPECT_EQ(map.find(key), nullptr);
  map.insert(key, CallbackHandler::CallbackObject(), true);
  EXPECT_EQ(map.count(), 0);
  EXPECT_FALSE(map.call(key));
}
