// Key names: function-key indexes, fixed and navigation key definitions,
// LED names and the identity a function key acts for.

#include "gui_fixture.h"

// Covers how key and LED names become zero-based indexes, how a key's setting splits into type and
// value, and which identity a key acts for. The definitions depend on the GUI state as well as on
// the settings. The last test turns to the identity list offered for choice, which can itself
// change the active line.
TEST_F(gui_test, FunctionKeyNamesAndIndexes) {
  struct {
    const char* key;
    int index;
    bool function_key;
  } cases[] = {{"p3", 2, true},      {"P12", 11, true},  {"P13", 12, false}, {"P0", -1, false},
               {"EK1", 12, true},    {"ek126", 137, true}, {"EK127", 138, false}, {"HELP", -1, true},
               {"DKEY_F1", -1, false}, {"5", -1, false}};
  for (const auto& c : cases) {
    // P names count from 0 and EK names follow at 12, so EK126 gives 12 + 125 = 137. The parser
    // still returns an index for P13 and EK127; the upper limits show up in is_function_key. HELP
    // is a function key without an index, so -1 does not mean that a name is no function key.
    EXPECT_EQ(gui_fkey_actions::parse_fkey_index(c.key), c.index) << c.key;
    EXPECT_EQ(gui->fkey_actions_component().is_function_key(c.key), c.function_key) << c.key;
  }
  struct {
    const char* value;
    int led;
  } leds[] = {{"dnd", 139}, {"HOOK", 150}, {"1", 0}, {"150", 149}, {"151", -1}, {"0", -1}, {"x", -1}};
  // Numbers 1 to 150 map to 0 to 149, while names give their index directly; HOOK at 150 is beyond
  // what a number can reach.
  for (const auto& l : leds) EXPECT_EQ(gui->fkey_actions_component().parse_led_key(l.value), l.led) << l.value;
}

TEST_F(gui_test, FixedKeyDefinitions) {
  str type, value;
  gui->fkey_actions_component().fixed_key_definition("settings", type, value);
  EXPECT_EQ(type, "keyevent");
  EXPECT_EQ(value, "F_SETTINGS");
  // Navigation keys have definitions only in idle states.
  EXPECT_TRUE(gui->fkey_actions_component().fixed_key_is_configured("ENTER"));
  gui->state_machine().state = gui_state::connected;
  EXPECT_FALSE(gui->fkey_actions_component().fixed_key_is_configured("ENTER"));
  // The marker shows that a key without a definition leaves the output arguments alone, so callers
  // must not expect them to be cleared.
  type = "untouched";
  gui->fkey_actions_component().fixed_key_definition("ENTER", type, value);
  EXPECT_EQ(type, "untouched");
  // An XML definition is taken whole as the type; a quoted value loses its
  // quotes.
  set(sid::dkey_help, "  <function_key><action/></function_key> ");
  gui->fkey_actions_component().fixed_key_definition("HELP", type, value);
  EXPECT_EQ(type, "<function_key><action/></function_key>");
  set(sid::dkey_redial, "speeddial \"12 34\"");
  gui->fkey_actions_component().fixed_key_definition("REDIAL", type, value);
  EXPECT_EQ(type, "speeddial");
  EXPECT_EQ(value, "12 34");
  set(aid::fkey, 4, "dest 100");
  EXPECT_EQ(gui->fkey_actions_component().fkey_type(4), "dest");
}

TEST_F(gui_test, FunctionKeyIdentity) {
  EXPECT_EQ(gui->fkey_actions_component().fkey_identity(3, 0), 0);  // "active"
  gui->fkey_actions_component().set_fkey_identity(3, 0, 7);
  EXPECT_EQ(gui->fkey_actions_component().fkey_identity(3, 0), 7);
  EXPECT_EQ(gui->fkey_actions_component().fkey_identity(3, 1), 0);
  EXPECT_EQ(gui->fkey_actions_component().fkey_identity(-1, 0), 0);
  // 13 is past the last identity, 12, so the call is ignored and 7 stays.
  gui->fkey_actions_component().set_fkey_identity(3, 0, 13);
  EXPECT_EQ(gui->fkey_actions_component().fkey_identity(3, 0), 7);
  gui->fkey_actions_component().set_fkey_identity(3, 0, 0);
  // Identity 0 is stored as the word "active", not as a number.
  EXPECT_EQ(store->get_array_value(aid::fkey_context, 3), "active");
}

TEST_F(gui_test, IdentityChoices) {
  for (int n = 1; n <= 12; ++n) set(aid::user_active, n, "off");
  for (int n : {2, 4}) {
    set(aid::user_active, n, "on");
    set(aid::user_name, n, "u" + str(n, 0));
    set(aid::user_host, n, "pbx");
  }
  // This array counts from 0 while the settings count from 1: element 3 is identity 4, element 1
  // is identity 2.
  gui->identities_component().identities[3].registration_state = reg_state::registered;
  gui->identities_component().identities[1].registration_state = reg_state::registering;
  set(sid::active_line, "1");
  list<str> texts, numbers, icons;
  EXPECT_EQ(gui->identities_component().identity_choices(texts, numbers, icons), 1);
  EXPECT_EQ(str::join(numbers, ","), "2,4");
  EXPECT_EQ(str::join(icons, ","), "\xe2\x98\x90,\xe2\x98\x8f");
  EXPECT_EQ(store->get_value(sid::active_line), "4");
  // Now 4 is active: its sign is the filled telephone.
  EXPECT_EQ(gui->identities_component().identity_choices(texts, numbers, icons), 1);
  EXPECT_EQ(icons.back(), "\xe2\x98\x8e");
  for (int n : {2, 4}) set(aid::user_active, n, "off");
  // With nothing to offer the result is -1, the lists come back empty and active_line keeps its
  // value.
  EXPECT_EQ(gui->identities_component().identity_choices(texts, numbers, icons), -1);
  EXPECT_TRUE(numbers.empty());
  EXPECT_EQ(store->get_value(sid::active_line), "4");
  gui->display_component().display_light = gui_display::blinking;
  EXPECT_EQ(gui_identities::display_light_mode_name(static_cast<int>(gui->display_component().display_light)),
            "blinking");
}
