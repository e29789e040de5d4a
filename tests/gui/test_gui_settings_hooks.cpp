// The GUI's settings hooks: display method, per-identity dial plans and
// moving the outgoing identity on.

#include "gui_fixture.h"

using SettingsHooks = gui_test;

TEST_F(SettingsHooks, DisplayMethodByName) {
  struct method_case {
    const char* value;
    int method;
  };
  const method_case cases[] = {{"display_number", 2},
                               {"DISPLAY_Number", 2},
                               {"display_name", 1},
                               {"display_name_number", 3},
                               {"display_number_name", 4},
                               {"display", 0},
                               {"", 0}};  // empty keeps the previous one
  for (const method_case& c : cases) {
    gui->apply_display_method(c.value);
    EXPECT_EQ(gui->phonebook_component().display_method, c.method) << c.value;
  }
}

TEST_F(SettingsHooks, DialPlanRulesSplitAtBlanksAndEndAtEmptyQuotes) {
  struct rule_case {
    const char* value;
    const char* rules;  // joined by "|"
  };
  const rule_case cases[] = {
      {"!^1$!sip:1@d!d !^2$!sip:2@d!", "!^1$!sip:1@d!d|!^2$!sip:2@d!"},
      {"  a   b\nc", "a|b|c"},
      {"a \"x y\" b", "a|x y|b"},
      {"a \"\" b", "a"},
      {"", ""},
  };
  for (const rule_case& c : cases) {
    gui->identities_component().set_identity_dialplan(aid::user_dp_str, 3, c.value);
    EXPECT_EQ(str::join(gui->identities_component().identities[2].number_rules, "|"), c.rules) << c.value;
  }
  gui->identities_component().set_identity_dialplan(aid::user_dp_exp, 3, "[0-9]+");
  EXPECT_EQ(gui->identities_component().identities[2].dialplan_expression, "[0-9]+");
  // Outside 1..12 and other settings are ignored.
  gui->identities_component().set_identity_dialplan(aid::user_dp_str, 13, "a");
  gui->identities_component().set_identity_dialplan(aid::user_dp_str, 0, "a");
  gui->identities_component().set_identity_dialplan(aid::user_name, 3, "a");
  EXPECT_TRUE(gui->identities_component().identities[2].number_rules.empty());

  set(aid::user_dp_str, 1, "r1 r2");
  set(aid::user_dp_exp, 12, "e");
  gui->identities_component().init_regex_dialplan();
  EXPECT_EQ(str::join(gui->identities_component().identities[0].number_rules, "|"), "r1|r2");
  EXPECT_EQ(gui->identities_component().identities[11].dialplan_expression, "e");
  gui->identities_component().reset_identity_states(false);
  EXPECT_TRUE(gui->identities_component().identities[0].number_rules.empty());
  EXPECT_TRUE(gui->identities_component().identities[11].dialplan_expression.empty());
}

TEST_F(SettingsHooks, SwitchIdentityTakesTheNextUsableOneRoundTheList) {
  // Identities 2, 5 and 11 are configured and registered; 5 is hidden.
  for (int n : {2, 5, 11}) {
    set(aid::user_name, n, str("u") + str(n, 0));
    set(aid::user_host, n, "example.test");
    gui->identities_component().identities[n - 1].registration_state = reg_state::registered;
  }
  set(aid::hide_identity, 5, "on");
  struct switch_case {
    const char* active;
    int previous;
    int chosen;
  };
  const switch_case cases[] = {
      {"2", 0, 11}, {"11", 0, 2}, {"2", 1, 11}, {"11", 1, 2}, {"3", 1, 2}, {"13", 0, 2}, {"13", 1, 11}, {"", 0, 2},
  };
  for (const switch_case& c : cases) {
    set(sid::active_line, c.active);
    gui->identities_component().switch_identity(c.previous);
    EXPECT_EQ(store->get_value(sid::active_line).to_int(0), c.chosen) << c.active << " " << c.previous;
    EXPECT_EQ(store->get_value(sid::outgoing_identity).to_int(0), c.chosen);
  }
  // With none usable the first identity is chosen; the active one itself
  // counts last.
  gui->identities_component().identities[10].registration_state = reg_state::failed;
  set(sid::active_line, "2");
  gui->identities_component().switch_identity(0);
  EXPECT_EQ(store->get_value(sid::active_line), "2");
  gui->identities_component().identities[1].registration_state = reg_state::failed;
  gui->identities_component().switch_identity(0);
  EXPECT_EQ(store->get_value(sid::active_line), "1");
  // Without scrolling nothing moves.
  gui->identities_component().identities[1].registration_state = reg_state::registered;
  set(sid::scroll_outgoing, "off");
  set(sid::active_line, "11");
  gui->identities_component().switch_identity(0);
  EXPECT_EQ(store->get_value(sid::active_line), "11");
}

TEST_F(SettingsHooks, LoginCompletionGivesBackItsValue) {
  EXPECT_EQ(gui_object::ignore_login_result(nullptr, nullptr, 7), 7);
  EXPECT_EQ(gui_object::ignore_login_result(nullptr, nullptr, 0), 0);
}
