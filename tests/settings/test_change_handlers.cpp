// Handlers of changed settings: who hears of a change, in which order, and
// what the store has done by then.

#include <string>
#include <vector>

#include "settings_fixture.h"

TEST_F(SettingsTest, ChangeHandlersRunAfterTheStoresOwnEffectsInOrder) {
  std::vector<std::string> heard;
  set->on_change(sid::keyboard_lock_timeout, [&heard](settings& s, int id, const str& value) {
    // The store wrote the value itself before the handlers run.
    heard.push_back("first " + std::to_string(id) + " " + std::string(value.view()) + " " +
                    std::string(s.get_value(sid::keyboard_lock_timeout).view()));
  });
  set->on_change(sid::keyboard_lock_timeout, [&heard](settings&, int, const str&) { heard.push_back("second"); });
  set->on_any_change([&heard](settings& s, int id, const str&) {
    if (id == sid::keyboard_lock_timeout || id == sid::ip_adr)
      heard.push_back("any " + std::to_string(id) + " reboot " + std::to_string(s.need_reboot_pending));
  });
  set->set_finished(true);
  set->set_value(sid::keyboard_lock_timeout, "30");
  set->set_value(sid::ip_adr, "10.0.0.9");  // needs a reboot: counted before the any-change handlers
  set->set_value(sid::keyboard_lock_timeout, "40", false, true);  // deferred: no side effects
  const std::vector<std::string> expected = {
      "first " + std::to_string(sid::keyboard_lock_timeout) + " 30 30", "second",
      "any " + std::to_string(sid::keyboard_lock_timeout) + " reboot 0", "any " + std::to_string(sid::ip_adr) + " reboot 1"};
  EXPECT_EQ(heard, expected);
}

TEST_F(SettingsTest, ArrayHandlersHearTheIndexButNotAccountChanges) {
  std::vector<std::string> heard;
  set->on_array_change(aid::user_xml_screen_url, [&heard](settings&, int, int index, const str& value) {
    heard.push_back(std::to_string(index) + " " + std::string(value.view()));
  });
  set->on_array_change(aid::user_name, [&heard](settings&, int, int, const str&) { heard.push_back("account"); });
  set->on_any_array_change([&heard](settings&, int id, int index, const str&) {
    heard.push_back("any " + std::to_string(id) + " " + std::to_string(index));
  });
  set->set_array_value(aid::user_xml_screen_url, 3, "http://x/");
  set->set_array_value(aid::user_name, 3, "bob");  // the identity's account: its own bookkeeping only
  const std::vector<std::string> expected = {"3 http://x/", "any " + std::to_string(aid::user_xml_screen_url) + " 3"};
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(set->identity_dirty[2], 1);

  heard.clear();
  set->clear_change_handlers();
  set->set_array_value(aid::user_xml_screen_url, 3, "http://y/");
  EXPECT_TRUE(heard.empty());
}
