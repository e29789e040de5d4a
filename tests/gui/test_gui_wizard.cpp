// The setup wizard: which page is needed, its pages and keys, and the zone
// list with its reduced form and group jumps.

#include "gui/screens/time_zones.h"
#include "gui_fixture.h"
#include "settings/language.h"

namespace {

class Wizard : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    // A phone with everything but what a test clears.
    set(sid::language, "English");
    set(sid::ip_adr, "192.0.2.10");
    set(sid::netmask, "255.255.255.0");
    set(sid::timezone, "GER+1");
    set(sid::tone_scheme, "GER");
    set(sid::logon_wizard, "off");
    gui->screens_component().logon_wizard_enabled = 0;  // as the settings hook sets it
  }
  bool key(const char* k) { return gui->screens_component().key_on_wizard(k); }
  // Empties the language texts of the key, text pairs.
  static void clear_texts(const list<str>& pairs) {
    list<str> cleared;
    // The list holds key, text, key, text...: each key with an empty text.
    for (auto it = pairs.begin(); it.valid();) {
      cleared.push_back(*it);
      cleared.push_back(str());
      ++it;
      if (it.valid()) ++it;
    }
    set_text(cleared);
  }
  // The zone rows listed, by key, joined by blanks.
  str listed_zones() {
    list<str> keys;
    for (const str& v : gui->selection_list.values) keys.push_back(time_zones[v.to_int(0)].key);
    return str::join(keys, " ");
  }
  str selected_zone() {
    str item, value;
    if (gui->selection_list.get_selected(item, value) < 0) return "(none)";
    return time_zones[value.to_int(0)].key;
  }
  void zone_page(int page) {
    gui->state_machine().goto_state(gui_state::idle);
    gui->screens_component().wizard_first = 0;
    gui->screens_component().wizard_step = page;
    gui->state_machine().goto_state(gui_state::wizard);
  }
};

}  // namespace

TEST_F(Wizard, NeededPageInOrder) {
  struct need_case {
    sid::setting_name cleared;
    const char* value;
    int page;
  };
  const need_case cases[] = {
      {sid::ip_adr, "", 1},
      {sid::ip_adr, "0.0.0.0", 1},
      {sid::netmask, "", 1},
      {sid::timezone, "", 8},
      {sid::tone_scheme, "", 7},
      {sid::logon_wizard, "on", 9},
      {sid::logon_wizard, "skip welcome", 9},
  };
  EXPECT_EQ(gui->screens_component().wizard_needed_page(), 0);
  for (const need_case& c : cases) {
    str kept = store->get_value(c.cleared);
    set(c.cleared, c.value);
    EXPECT_EQ(gui->screens_component().wizard_needed_page(), c.page) << c.value;
    set(c.cleared, kept);
  }
  // The zone page is skipped while offset and rule are both set.
  set(sid::timezone, "");
  set(sid::utc_offset, "3600");
  set(sid::dst, "0");
  EXPECT_EQ(gui->screens_component().wizard_needed_page(), 0);
  // One GUI language only: no language page.
  set(sid::language, "");
  EXPECT_EQ(gui->screens_component().wizard_needed_page(), 0);
  gui->screens_component().gui_language_count = 2;
  EXPECT_EQ(gui->screens_component().wizard_needed_page(), 6);
  // A registered identity ends the account page.
  gui->screens_component().gui_language_count = 1;
  set(sid::logon_wizard, "on");
  EXPECT_EQ(gui->screens_component().wizard_needed_page(), 9);
  gui->identities_component().identities[4].registration_state = reg_state::registered;
  EXPECT_EQ(gui->screens_component().wizard_needed_page(), 0);
}

TEST_F(Wizard, FirstEntryWaitsASecondThenShowsTheNeededPage) {
  gui->state_machine().goto_state(gui_state::wizard);
  EXPECT_EQ(gui->state_machine().state, gui_state::wizard);
  advance(900);
  EXPECT_EQ(gui->state_machine().state, gui_state::wizard);
  advance(200);  // nothing needed: the best state
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);

  set(sid::timezone, "");
  gui->state_machine().goto_state(gui_state::wizard);  // a later entry: the checker runs
  EXPECT_EQ(gui->links().timers.GetTimerState("wizard_checker"), 0);
  gui->screens_component().wizard_step = gui->screens_component().wizard_next_page();
  EXPECT_EQ(gui->screens_component().wizard_step, 8);
  EXPECT_TRUE(gui->screens_component().zone_list_reduced);
  set(sid::timezone, "FRA+1");  // chosen on the web: the wizard follows
  advance(600);
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
  EXPECT_EQ(gui->links().timers.GetTimerState("wizard_checker"), 2);
}

TEST_F(Wizard, ReducedZoneListOfTheLanguageAndGroupJumps) {
  const list<str> texts{"cntry_AUT", "Austria",    "cntry_BEL", "Belgium", "cntry_GER",        "Germany",
                        "cntry_LUX", "Luxembourg", "cntry_NAM", "Namibia", "menu100_timezone", "Time zone"};
  set_text(texts);
  set(sid::language, "Deutsch");
  zone_page(8);
  EXPECT_EQ(listed_zones(), "AUT+1 BEL+1 GER+1 LUX+1 NAM+1 CHE+1");
  EXPECT_EQ(selected_zone(), "GER+1");
  EXPECT_EQ(gui->selection_list.extras.front(), "+1:");
  gui->screens_component().display_wizard();
  EXPECT_TRUE(screen_is("wizard_zones"));

  EXPECT_TRUE(key("F_ALL"));
  EXPECT_EQ(gui->selection_list.size(), kTimeZones);
  EXPECT_EQ(selected_zone(), "GER+1");
  gui->selection_list.select(0);  // USA-10
  EXPECT_TRUE(key("F_JUMP"));
  EXPECT_EQ(selected_zone(), "USA-9");  // USA2-10 shares the hour
  EXPECT_TRUE(key("LEFT"));
  EXPECT_EQ(selected_zone(), "USA2-10");

  // Back to the reduced list from a zone it does not hold: the first zone
  // of the same offset text, else the last of a smaller or equal hour.
  gui->selection_list.select(find_time_zone("ITA+1"));
  EXPECT_TRUE(key("F_REDUCED"));
  EXPECT_EQ(selected_zone(), "AUT+1");
  EXPECT_TRUE(key("F_ALL"));
  EXPECT_EQ(selected_zone(), "AUT+1");
  gui->selection_list.select(find_time_zone("IND+5.5"));
  EXPECT_TRUE(key("F_REDUCED"));
  EXPECT_EQ(selected_zone(), "CHE+1");

  // A language no zone lists: all zones, the first selected.
  set(sid::language, "Klingon");
  set(sid::timezone, "");
  zone_page(8);
  EXPECT_EQ(gui->selection_list.size(), kTimeZones);
  EXPECT_EQ(selected_zone(), "USA-10");
  clear_texts(texts);
}

TEST_F(Wizard, ZonePageOkWritesTheZoneAndMovesOn) {
  set(sid::timezone, "");
  set(sid::tone_scheme, "");
  zone_page(8);
  ASSERT_GT(gui->selection_list.size(), 0);
  gui->selection_list.select(2);
  str item, value;
  gui->selection_list.get_selected(item, value);
  EXPECT_TRUE(key("ENTER"));
  EXPECT_EQ(store->get_value(sid::timezone), time_zones[value.to_int(0)].key);
  EXPECT_EQ(gui->screens_component().wizard_step, 7);  // the country comes next
  EXPECT_TRUE(key("CANCEL"));      // does nothing there
  EXPECT_EQ(gui->screens_component().wizard_step, 7);

  // From the settings menu the same page returns to Settings.
  zone_page(13);
  EXPECT_FALSE(gui->screens_component().zone_list_reduced);
  EXPECT_FALSE(key("ENTER"));
  EXPECT_EQ(gui->state_machine().state, gui_state::settings);
}

TEST_F(Wizard, AddressPagesCheckAndChainTheAddresses) {
  set(sid::netmask, "");
  gui->screens_component().wizard_first = 0;
  gui->screens_component().wizard_step = 2;
  gui->edit_component().edit_buffer = gui_edit::pad_ip_address("10.0.0");
  gui->state_machine().goto_state(gui_state::wizard);
  EXPECT_FALSE(key("ENTER"));  // not an address: nothing happens
  EXPECT_EQ(gui->screens_component().wizard_step, 2);
  gui->edit_component().edit_buffer = gui_edit::pad_ip_address("010.000.000.007");
  EXPECT_TRUE(key("F_OK"));
  EXPECT_EQ(store->get_value(sid::ip_adr), "10.0.0.7");
  EXPECT_EQ(gui->screens_component().wizard_step, 3);
  EXPECT_EQ(gui_edit::strip_ip_address(gui->edit_component().edit_buffer), "255.255.255.0");

  // The DHCP question: CANCEL answers no and opens the address.
  gui->screens_component().wizard_step = 1;
  EXPECT_TRUE(key("CANCEL"));
  EXPECT_EQ(store->get_value(sid::dhcp), "off");
  EXPECT_EQ(gui->screens_component().wizard_step, 2);
  EXPECT_EQ(gui_edit::strip_ip_address(gui->edit_component().edit_buffer), "10.0.0.7");
}

TEST_F(Wizard, AccountTextOfPageNine) {
  struct account_case {
    const char* text;
    const char* user;
    const char* host;
  };
  const account_case cases[] = {
      {"alice@pbx.test", "alice", "pbx.test"},
      {"bob@pbx.test@extra", "bob", "pbx.test"},
      {"@pbx.test", "", ""},
      {"carol", "", ""},
  };
  for (const account_case& c : cases) {
    set(aid::user_name, 1, "");
    set(aid::user_host, 1, "");
    gui->state_machine().goto_state(gui_state::idle);
    gui->screens_component().wizard_first = 0;
    gui->screens_component().wizard_step = 9;
    gui->edit_component().edit_buffer = c.text;
    gui->state_machine().goto_state(gui_state::wizard);
    EXPECT_EQ(store->get_array_value(aid::user_name, 1), c.user) << c.text;
    EXPECT_EQ(store->get_array_value(aid::user_host, 1), c.host) << c.text;
    EXPECT_EQ(gui->state_machine().state, gui_state::idle) << c.text;
  }
}

TEST_F(Wizard, LogonPageLeadsToTheAccountOfIdentityOne) {
  set(sid::logon_wizard, "on");
  gui->screens_component().logon_wizard_enabled = 1;
  gui->screens_component().wizard_first = 0;
  gui->screens_component().start_logon_wizard();
  EXPECT_EQ(gui->state_machine().state, gui_state::wizard);
  EXPECT_EQ(gui->screens_component().wizard_step, 10);
  set_text(list<str>{"wiz_welcome", "Welcome! Press a key to log on."});
  gui->screens_component().display_wizard();
  EXPECT_TRUE(screen_is("wizard_logon"));
  EXPECT_TRUE(gui->screens_component().logon_page_shown);
  set_text(list<str>{"wiz_welcome", ""});
  EXPECT_TRUE(key("5"));
  advance(300);
  EXPECT_EQ(gui->screens_component().wizard_step, 9);
  EXPECT_FALSE(gui->screens_component().logon_page_shown);
  EXPECT_EQ(gui->screens_component().selected_identity, 0);
  EXPECT_EQ(gui->screens_component().account_edit_step, 1);  // the Registrations state ran its first prompt
  EXPECT_EQ(gui->state_machine().state, gui_state::edit);
}

TEST_F(Wizard, IdleWithoutIdentityRestsOnTheLogonPage) {
  gui->screens_component().wizard_first = 0;
  set(sid::logon_wizard, "on");
  gui->screens_component().logon_wizard_enabled = 1;
  gui->state_machine().goto_state(gui_state::idle);
  EXPECT_EQ(gui->state_machine().state, gui_state::wizard);
  EXPECT_EQ(gui->screens_component().wizard_step, 10);
  EXPECT_TRUE(gui->state_machine().is_idle_state());
  // The phone's own way back to idle ends there as well.
  gui->state_machine().goto_best_state(true);
  EXPECT_EQ(gui->state_machine().state, gui_state::wizard);

  // With an identity, or with the wizard off, idle is idle.
  set(aid::user_name, 1, "alice");
  set(aid::user_host, 1, "pbx.test");
  gui->state_machine().goto_state(gui_state::idle);
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
  set(aid::user_name, 1, "");
  set(sid::logon_wizard, "off");
  gui->screens_component().logon_wizard_enabled = 0;
  gui->state_machine().goto_state(gui_state::idle);
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
}

TEST_F(Wizard, CountryListOfTheToneSchemes) {
  const list<str> texts{"cntry_CHE", "Switzerland", "cntry_USA", "USA", "cntry_GER", "Germany",
                        "cntry_AUT", "Austria"};
  set_text(texts);
  auto selected_key = [&] {
    str item, value;
    if (gui->selection_list.get_selected(item, value) < 0) return str("(none)");
    return gui_screens::wizard_country_key(value.to_int(-1));
  };
  // The first-time page proposes the country of the chosen zone.
  set(sid::timezone, "CHE+1");
  set(sid::tone_scheme, "");
  zone_page(7);
  EXPECT_EQ(gui->selection_list.size(), gui_audio::tone_scheme_count());
  EXPECT_EQ(selected_key(), "SWI");
  str item, value;
  gui->selection_list.get_selected(item, value);
  EXPECT_EQ(item, " Switzerland");
  // Sorted by the shown names: Austria before Germany.
  auto position = [&](const char* text) {
    int i = 0;
    for (const str& it : gui->selection_list.items) {
      if (it == text) return i;
      ++i;
    }
    return -1;
  };
  int austria = position(" Austria");
  int germany = position(" Germany");
  EXPECT_GE(austria, 0);
  EXPECT_LT(austria, germany);
  EXPECT_FALSE(key("ENTER"));  // nothing else needed: idle
  EXPECT_EQ(store->get_value(sid::tone_scheme), "SWI");
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);

  // From the settings menu the stored key counts, in any case; a key no
  // row has selects nothing and OK writes nothing.
  set(sid::tone_scheme, "usa");
  zone_page(12);
  EXPECT_EQ(selected_key(), "USA");
  set(sid::tone_scheme, "XYZ");
  zone_page(12);
  EXPECT_EQ(selected_key(), "(none)");
  EXPECT_FALSE(key("ENTER"));
  EXPECT_EQ(store->get_value(sid::tone_scheme), "XYZ");
  EXPECT_EQ(gui_screens::wizard_country_key(-1), "");
  EXPECT_EQ(gui_screens::wizard_country_key(gui_audio::tone_scheme_count()), "");
  clear_texts(texts);
}
