// Function-key records: key names to groups and indexes, slots and the
// settings behind the records.

#include "gui_fixture.h"

namespace {

using fkey_records = gui_test;

TEST_F(fkey_records, KeyNamesResolveToTheirGroupAndIndex) {
  struct {
    const char* key;
    int group, index;
  } cases[] = {
      {"P1", 0, 0},      {"p12", 0, 11},        {"EK1", 0, 12},     {"EK126", 0, 137}, {"P13", 7, -1},
      {"EK127", 7, -1},  {"P0", 7, -1},         {"f2", 4, 1},       {"DKEY_F2", 4, 1}, {"F_REMOTE_F2", 4, 1},
      {"F5", 7, -1},     {"ENTER", 2, 0},       {"right", 2, 5},    {"record", 3, 0},  {"DND", 3, 11},
      {"HELP", 3, 8},    {"SOMETHING", 7, -1},
  };
  for (const auto& c : cases) {
    int group = -1;
    EXPECT_EQ(gui->keys_component().key_to_fkey_index(str(c.key), group), c.index) << c.key;
    EXPECT_EQ(group, c.group) << c.key;
  }
  set(sid::key_enter_remapped, str("P5X"));
  int group = -1;
  EXPECT_EQ(gui->keys_component().key_to_fkey_index(str("P5X"), group), 0);
  EXPECT_EQ(group, 2);
  EXPECT_EQ(gui->keys_component().key_to_fkey_index(str("ENTER"), group), -1);
  EXPECT_EQ(group, 7);
}

TEST_F(fkey_records, OutOfRangeLookupsGiveTheInvalidRecord) {
  EXPECT_EQ(gui->keys_component().get_fkey(4, 4), gui->keys_component().invalid_fkey());
  EXPECT_TRUE(logged("Cannot set up key of type 4, cause index is invalid (4)"));
  EXPECT_EQ(gui->keys_component().get_fkey(0, 1), gui->keys_component().invalid_fkey());
  EXPECT_EQ(gui->keys_component().get_fkey(0, 7), gui->keys_component().invalid_fkey());
  EXPECT_NE(gui->keys_component().get_fkey(137, 0), gui->keys_component().invalid_fkey());
  EXPECT_NE(gui->keys_component().get_fkey(3, 4), gui->keys_component().get_fkey(0, 2));
  EXPECT_NE(gui->keys_component().get_fkey(11, 6), gui->keys_component().invalid_fkey());
}

TEST_F(fkey_records, SlotsAndSettings) {
  int group = -1;
  EXPECT_EQ(gui_keys::fkey_slot_to_index(178, group), 11);
  EXPECT_EQ(group, 6);
  int element = 0;
  EXPECT_EQ(gui_keys::fkey_setting_id(11, 6, element), aid::user_event_list_uri);
  EXPECT_EQ(element, 12);
  EXPECT_EQ(gui_keys::fkey_slot_to_index(179, group), -1);
  EXPECT_EQ(group, 7);
  EXPECT_EQ(gui_keys::fkey_slot_to_index(140, group), 2);
  EXPECT_EQ(group, 4);
  EXPECT_EQ(gui_keys::fkey_setting_id(6, 2, element), -1);

  set(sid::gui_fkey2, str("keyevent F_MUTE"));
  EXPECT_EQ(gui->keys_component().fkey_setting_text(1, 4), str("keyevent F_MUTE"));
  gui->keys_component().set_fkey_setting_text(3, 0, str("speed 120"));
  EXPECT_EQ(store->get_array_value(aid::fkey, 3), str("speed 120"));
}

TEST_F(fkey_records, ValueAndIdentityOfAFunctionKey) {
  set(aid::fkey, 2, str("speed \"<sip:120@example.org>;dtmf=1 2\""));
  EXPECT_EQ(gui->fkey_actions_component().fkey_type(2), str("speed"));
  EXPECT_EQ(gui->fkey_value(2), str("<sip:120@example.org>;dtmf=1 2"));
  set(sid::outgoing_identity, str("3"));
  EXPECT_EQ(gui->fkey_identity_text(2), str("3"));  // "active"
  EXPECT_EQ(gui->fkey_identity_text(-1), str("3"));
  set(aid::fkey_context, 2, str("5"));
  EXPECT_EQ(gui->fkey_identity_text(2), str("5"));
}

TEST_F(fkey_records, SharedLineNeedsAServerThatKnowsIt) {
  set(aid::user_shared_line, 2, str("on"));
  EXPECT_FALSE(gui->is_shared_line(2));
  set(aid::user_server_type, 2, str("BroadSoft"));
  EXPECT_TRUE(gui->is_shared_line(2));
  EXPECT_FALSE(gui->is_shared_line(13));
}

}  // namespace
