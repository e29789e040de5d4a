// The Settings state: its actions by identity configuration, the on/off
// and choice handlers, and the menu as the display shows it.

#include "gui_fixture.h"
#include "settings/language.h"

namespace {

class SettingsState : public gui_test {
 protected:
  // Keys straight to the state machine (the fixture's on_key only records).
  bool key(const char* k) { return gui->gui_object::on_key(k); }
  void open() {
    gui->goto_state(gui_state::idle);
    gui->settings_screen_open = false;
    gui->goto_state(gui_state::settings);
    advance(300);
  }
  str action_names() {
    list<str> names;
    for (const settings_action& a : gui->settings_actions) names.push_back(a.name);
    return str::join(names, " ");
  }
  bool has_action(const char* name) {
    for (const settings_action& a : gui->settings_actions)
      if (a.name == name) return true;
    return false;
  }
};

}  // namespace

TEST_F(SettingsState, TheSettingsKeyOpensTheMenuAndAgainLeavesIt) {
  gui->state = gui_state::idle;
  gui->MbOpenUrl("<QeltIPPhoneText state=\"relevant\"><Text>x</Text></QeltIPPhoneText>", true, WebUri());
  EXPECT_EQ(gui->mb_stack_size(), 1);
  EXPECT_TRUE(gui->translate_key("SETTINGS").empty());  // the document goes
  EXPECT_EQ(gui->state, gui_state::settings);
  EXPECT_EQ(gui->mb_stack_size(), 0);
  EXPECT_TRUE(gui->settings_screen_open);
  advance(300);
  EXPECT_TRUE(screen_is("settings_menu"));
  EXPECT_TRUE(gui->translate_key("SETTINGS").empty());
  EXPECT_EQ(gui->state, gui_state::idle);
}

TEST_F(SettingsState, EnteringAgainKeepsTheRegisteredActions) {
  open();
  int count = gui->settings_actions.count();
  EXPECT_GT(count, 40);
  EXPECT_EQ(gui->confirm_action, -1);
  gui->goto_state(gui_state::confirm);
  gui->confirm_action = 2;
  gui->goto_state(gui_state::settings);
  EXPECT_EQ(gui->settings_actions.count(), count);
  EXPECT_TRUE(gui->settings_screen_open);
  EXPECT_EQ(gui->confirm_action, -1);
}

TEST_F(SettingsState, RedirectEntriesFollowTheIdentity) {
  set(sid::active_line, "1");
  open();
  EXPECT_TRUE(has_action("redirect_all") && has_action("redirect_busy_target") && has_action("redirect_time_delay"));
  EXPECT_FALSE(has_action("handle_redirect"));

  set(aid::using_server_managed_fwd_busy, 1, "on");
  open();
  for (const char* name : {"redirect_all", "redirect_all_target", "sm_redirect_busy", "sm_redirect_busy_target",
                           "redirect_time", "redirect_time_target", "redirect_time_delay"})
    EXPECT_TRUE(has_action(name)) << name;
  EXPECT_FALSE(has_action("redirect_busy"));
  EXPECT_FALSE(has_action("sm_redirect_all"));

  set(aid::user_server_type, 1, "OCS");
  open();
  EXPECT_TRUE(has_action("handle_redirect"));
  for (const char* name : {"redirect_all", "sm_redirect_busy", "redirect_time_delay"})
    EXPECT_FALSE(has_action(name)) << name;
}

TEST_F(SettingsState, ToggleFlipsTheSettingAndTheRow) {
  open();
  struct toggle_case {
    const char* stored;
    const char* written;
  };
  const toggle_case cases[] = {{"off", "on"}, {"on", "off"}, {"true", "off"}, {"maybe", "on"}, {"", "on"}};
  for (const toggle_case& c : cases) {
    set(sid::guess_number, c.stored);
    EXPECT_TRUE(gui->run_settings_action("guess_number"));
    EXPECT_EQ(store->get_value(sid::guess_number), c.written) << c.stored;
  }
  // Indexed toggles work on the current identity.
  set(sid::active_line, "2");
  set(aid::using_server_managed_fwd_all, 2, "on");
  set(aid::server_managed_fwd_all_state, 2, "off");
  open();
  EXPECT_TRUE(gui->run_settings_action("sm_redirect_all"));
  EXPECT_EQ(store->get_array_value(aid::server_managed_fwd_all_state, 2), "on");
  EXPECT_FALSE(gui->run_settings_action("no_such_action"));
}

TEST_F(SettingsState, ChoiceAndTextEditsHandTheSettingToTheEditor) {
  set_text(list<str>{"enum100_disp_on", "On", "enum_disp_cw_visual", "Visual only"});
  open();
  set(sid::call_waiting, "");
  gui->run_settings_action("call_waiting");
  EXPECT_EQ(gui->state, gui_state::edit);
  EXPECT_EQ(gui->edit_buffer, "On");  // the first choice's text
  EXPECT_EQ(gui->edit_name, "call_waiting");
  EXPECT_EQ(gui->edit_choice, 5);
  EXPECT_EQ(gui->edit_choice_count, 4);
  EXPECT_EQ(gui->edit_return_state, gui_state::settings);

  gui->goto_state(gui_state::settings);
  set(sid::call_waiting, "VISUAL");
  gui->run_settings_action("call_waiting");
  EXPECT_EQ(gui->edit_buffer, "Visual only");
  gui->goto_state(gui_state::settings);
  set(sid::call_waiting, "sometimes");  // no choice: the stored text
  gui->run_settings_action("call_waiting");
  EXPECT_EQ(gui->edit_buffer, "sometimes");

  gui->goto_state(gui_state::settings);
  set(sid::http_user, "admin");
  gui->run_settings_action("webserver_user");
  EXPECT_EQ(gui->edit_buffer, "admin");
  EXPECT_EQ(gui->edit_cursor, 5);
  EXPECT_EQ(gui->edit_name, "http_user");
  EXPECT_EQ(gui->edit_choice, 4);
  EXPECT_EQ(gui->input_mode, 1);
  EXPECT_EQ(gui_object::find_setting_choices(sid::guess_number).count, 0);
  EXPECT_EQ(gui_object::find_setting_choices(sid::guess_number).id, 551);
  set_text(list<str>{"enum100_disp_on", "", "enum_disp_cw_visual", ""});
}
