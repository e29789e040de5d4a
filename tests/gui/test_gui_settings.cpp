// The Settings state: its actions by identity configuration, the on/off
// and choice handlers, and its menu document as the display shows it.

#include "core/text_util.h"
#include "gui/gui_minibrowser.h"
#include "gui_fixture.h"
#include "settings/language.h"

namespace {

class SettingsState : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    old_base_ = file_uri_base_dir();
    set_file_uri_base_dir(str(PHONE_TEST_SOURCE_ROOT "/"));
    gui->MbRegisterFunctions();
  }
  void TearDown() override {
    gui->mb_clear_contexts();
    set_file_uri_base_dir(old_base_);
    gui_test::TearDown();
  }
  minibrowser::browser& mb() { return gui->mb_component().browser; }
  // Keys straight to the state machine (the fixture's on_key only records).
  bool key(const char* k) { return gui->gui_object::on_key(k); }
  // A key as the device link delivers it: the document first, then the
  // state; and the key that a closing document hands the state.
  void press(const char* k) {
    tap(str(k));
    for (const str& recorded : gui->keys) gui->gui_object::on_key(recorded);
    gui->keys.clear();
    advance(300);
  }
  void open() {
    gui->state_machine().goto_state(gui_state::idle);
    gui->mb_clear_contexts();
    gui->screens_component().settings_screen_open = false;
    gui->state_machine().goto_state(gui_state::settings);
    advance(300);
  }
  bool has_action(const char* name) { return mb().MbHasVar("Action", name); }
  void run(const char* name) { mb().MbCallVar("Action", name, str(), str()); }
  // The document's row of an entry.
  str row(const char* id) {
    minibrowser::mb_context& c = mb().current();
    for (int i = 0; i < c.item_data.count(); ++i)
      if (minibrowser::get_line_value("_id:", *c.item_data.at(i)) == id) return *c.items.at(i);
    return str();
  }
  str old_base_;
};

}  // namespace

TEST_F(SettingsState, TheSettingsKeyOpensTheMenuAndAgainLeavesIt) {
  gui->state_machine().state = gui_state::idle;
  gui->MbOpenUrl("<QeltIPPhoneText state=\"relevant\"><Text>x</Text></QeltIPPhoneText>", true, WebUri());
  EXPECT_EQ(gui->mb_stack_size(), 1);
  // The SETTINGS key with its default definition "keyevent F_SETTINGS".
  EXPECT_TRUE(gui->fkey_actions_component().fixed_key_is_configured("SETTINGS"));
  EXPECT_TRUE(gui->keys_component().on_key("SETTINGS", true, false));  // the document goes
  EXPECT_EQ(gui->state_machine().state, gui_state::settings);
  EXPECT_TRUE(gui->screens_component().settings_screen_open);
  advance(300);
  // The menu document of the page folder, in a context of the state.
  EXPECT_EQ(gui->mb_stack_size(), 1);
  EXPECT_EQ(row("language"), "Language");
  EXPECT_TRUE(gui->minibrowser_owns_screen());
  EXPECT_TRUE(screen_is("settings_menu"));
  gui->keys_component().on_key("SETTINGS", false, false);
  advance(300);
  EXPECT_TRUE(gui->keys_component().on_key("SETTINGS", true, false));
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
  // The bare key event does the same.
  EXPECT_TRUE(gui->keys_component().on_key("F_SETTINGS", true, false));
  EXPECT_EQ(gui->state_machine().state, gui_state::settings);
}

TEST_F(SettingsState, EnteringAgainKeepsTheRegisteredActions) {
  gui->identities_component().dfks_failed = 1;
  open();
  int count = mb().current().vars.count();
  EXPECT_GT(count, 40);
  EXPECT_EQ(gui->screens_component().confirm_action, -1);
  str dfks;
  EXPECT_TRUE(find_pair_value(mb().current().doc_vars, "dfks", dfks));
  EXPECT_EQ(dfks, "false");
  gui->state_machine().goto_state(gui_state::confirm);
  gui->screens_component().confirm_action = 2;
  gui->state_machine().goto_state(gui_state::settings);
  advance(300);
  EXPECT_EQ(gui->mb_stack_size(), 1);
  EXPECT_EQ(mb().current().vars.count(), count);
  EXPECT_TRUE(gui->minibrowser_owns_screen());
  EXPECT_TRUE(gui->screens_component().settings_screen_open);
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
    const char* row;
  };
  const toggle_case cases[] = {{"off", "on", "Guess number: on"},
                               {"on", "off", "Guess number: off"},
                               {"true", "off", "Guess number: off"},
                               {"maybe", "on", "Guess number: on"},
                               {"", "on", "Guess number: on"}};
  for (const toggle_case& c : cases) {
    set(sid::guess_number, c.stored);
    run("guess_number");
    advance(300);  // a document is parsed at most once in 200 ms
    EXPECT_EQ(store->get_value(sid::guess_number), c.written) << c.stored;
    EXPECT_EQ(row("guess_number"), c.row) << c.stored;
  }
  // Through the keys: the entry chosen on the screen, the row redrawn in
  // its place.
  set(sid::privacy_in, "off");
  gui->MbRefresh();
  advance(300);
  int rows = 0;
  while (row("privacy_in") != *mb().current().items.at(gui->selection_list.selected_index()) && rows++ < 60)
    press("DOWN");
  int at = gui->selection_list.selected_index();
  int cursor = gui->selection_list.get_cursor_row();
  press("ENTER");
  advance(300);
  EXPECT_EQ(gui->selection_list.get_cursor_row(), cursor);
  EXPECT_EQ(store->get_value(sid::privacy_in), "on");
  EXPECT_EQ(row("privacy_in"), "Privacy in: on");
  EXPECT_EQ(gui->selection_list.selected_index(), at);
  EXPECT_EQ(gui->state_machine().state, gui_state::settings);
  // Indexed toggles work on the current identity.
  set(sid::active_line, "2");
  set(aid::using_server_managed_fwd_all, 2, "on");
  set(aid::server_managed_fwd_all_state, 2, "off");
  open();
  EXPECT_EQ(row("sm_redirect_all"), "Sm redirect all: off");
  run("sm_redirect_all");
  advance(300);
  EXPECT_EQ(store->get_array_value(aid::server_managed_fwd_all_state, 2), "on");
  EXPECT_EQ(row("sm_redirect_all"), "Sm redirect all: on");
  EXPECT_EQ(row("redirect_all"), "");  // not registered: not listed
}

TEST_F(SettingsState, KeysOfTheScreen) {
  open();
  for (int i = 0; i < 15; ++i) press("DOWN");
  EXPECT_EQ(gui->selection_list.selected_index(), 15);
  press("UP");
  EXPECT_EQ(gui->selection_list.selected_index(), 14);
  // CANCEL on the top level closes the document and leaves the state.
  press("CANCEL");
  EXPECT_EQ(gui->mb_stack_size(), 0);
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
  // Other keys are the key actions' (once).
  open();
  EXPECT_TRUE(key("F_STATUS"));
  EXPECT_EQ(gui->state_machine().state, gui_state::status_messages);
  gui->state_machine().goto_state(gui_state::idle);
  // Without its document the state goes to the best state on any key.
  gui->mb_clear_contexts();
  gui->state_machine().state = gui_state::settings;
  EXPECT_FALSE(key("5"));
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
}

TEST_F(SettingsState, ChoiceAndTextEditsHandTheSettingToTheEditor) {
  set_text(list<str>{"enum100_disp_on", "On", "enum_disp_cw_visual", "Visual only"});
  open();
  set(sid::call_waiting, "");
  run("call_waiting");
  EXPECT_EQ(gui->state_machine().state, gui_state::edit);
  EXPECT_EQ(gui->edit_component().edit_buffer, "On");  // the first choice's text
  EXPECT_EQ(gui->edit_component().edit_name, "call_waiting");
  EXPECT_EQ(gui->edit_component().edit_choice, 5);
  EXPECT_EQ(gui->edit_component().edit_choice_count, 4);
  EXPECT_EQ(gui->edit_component().edit_return_state, gui_state::settings);

  gui->state_machine().goto_state(gui_state::settings);
  set(sid::call_waiting, "VISUAL");
  run("call_waiting");
  EXPECT_EQ(gui->edit_component().edit_buffer, "Visual only");
  gui->state_machine().goto_state(gui_state::settings);
  set(sid::call_waiting, "sometimes");  // no choice: the stored text
  run("call_waiting");
  EXPECT_EQ(gui->edit_component().edit_buffer, "sometimes");

  gui->state_machine().goto_state(gui_state::settings);
  set(sid::http_user, "admin");
  run("webserver_user");
  EXPECT_EQ(gui->edit_component().edit_buffer, "admin");
  EXPECT_EQ(gui->edit_component().edit_cursor, 5);
  EXPECT_EQ(gui->edit_component().edit_name, "http_user");
  EXPECT_EQ(gui->edit_component().edit_choice, 4);
  EXPECT_EQ(gui->edit_component().input_mode, text_mode::lower);
  EXPECT_EQ(gui_screens::find_setting_choices(sid::guess_number).count, 0);
  EXPECT_EQ(gui_screens::find_setting_choices(sid::guess_number).id, 551);
  set_text(list<str>{"enum100_disp_on", "", "enum_disp_cw_visual", ""});
}
