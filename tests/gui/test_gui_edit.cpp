// The value editor: what each field takes, where a confirmed value goes,
// and the administrator password prompt.

#include "core/files.h"
#include "gui/base/settings_screen.h"
#include "gui_root_fixture.h"
#include "settings/language.h"

namespace {

// Drives the value editor by setting its fields, entering the edit state and feeding it keys. The
// choice number decides which characters are taken and what ENTER does with the text: store it in
// the named setting, store the value behind a label, go to a selected state or check the
// administrator password. key_on_edit returns false when the editor is done with and true when a
// refused password keeps it open. The redirect tests let a function key open the editor instead,
// to check that nothing carries over from one edit to another.
class edit_test : public rooted_gui_test {
 protected:
  // Passing through idle ends an earlier editor, so each call enters the edit state anew. The
  // fields are filled before that entry because it already works with them: a choice field, for
  // instance, shows its first label at once. The cursor goes behind the text, so typed keys are
  // appended, and digits mode makes "7" a 7 rather than a letter.
  void open(int choice, const str& key, const str& text = str()) {
    gui->state_machine().goto_state(gui_state::idle);
    gui->edit_component().edit_choice = choice;
    gui->edit_component().edit_name = key;
    gui->edit_component().edit_buffer = text;
    gui->edit_component().edit_cursor = text.length();
    gui->edit_component().edit_return_state = gui_state::idle;
    gui->edit_component().input_mode = text_mode::digits;
    gui->state_machine().goto_state(gui_state::edit);
  }
  void type(const char* keys) {
    for (const char* k = keys; *k != '\0'; ++k) {
      // The keys go straight to the editor, so the last key is recorded here by hand to agree with
      // the one passed.
      gui->keys_component().last_key.key = str(k, 1);
      gui->edit_component().key_on_edit(str(k, 1));
    }
  }
};

TEST_F(edit_test, FieldsTakeOnlyTheirCharacters) {
  struct {
    // Choice 0 keeps digits only, choice 1 stops after four characters, and choice 13 also takes *
    // and # but still drops the dot.
    int choice;
    const char* typed;
    const char* kept;
  } cases[] = {{0, "1*2#3.4", "1234"}, {1, "123456", "1234"}, {13, "1*2#3.", "1*2#3"}};
  for (const auto& c : cases) {
    open(c.choice, "");
    type(c.typed);
    EXPECT_EQ(gui->edit_component().edit_buffer, str(c.kept)) << c.choice;
  }
}

TEST_F(edit_test, ConfirmedTextGoesIntoTheNamedSetting) {
  // The number at the end of the name is the index: this is entry 2 of the user_realname array.
  open(4, "user_realname2", "Bob");
  type("7");
  EXPECT_FALSE(gui->edit_component().key_on_edit("ENTER"));
  EXPECT_EQ(store->get_array_value(aid::user_realname, 2), str("Bob7"));
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
  // A name that matches no setting must still let the user out of the editor.
  open(4, "no_such_setting", "x");
  EXPECT_FALSE(gui->edit_component().key_on_edit("ENTER"));
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
}

TEST_F(edit_test, CancelLeavesTheSettingAlone) {
  set(sid::redirect_number, "old");
  open(4, "redirect_number", "new");
  EXPECT_FALSE(gui->edit_component().key_on_edit("CANCEL"));
  EXPECT_EQ(store->get_value(sid::redirect_number), str("old"));
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
}

TEST_F(edit_test, UserNameWithHostSplitsIntoBoth) {
  open(4, "user_name2", "bob@pbx.example");
  gui->edit_component().key_on_edit("ENTER");
  EXPECT_EQ(store->get_array_value(aid::user_name, 2), str("bob"));
  EXPECT_EQ(store->get_array_value(aid::user_host, 2), str("pbx.example"));
  // Nothing follows the "@" here; the name must still be stored without it.
  open(4, "user_name3", "carol@");
  gui->edit_component().key_on_edit("ENTER");
  EXPECT_EQ(store->get_array_value(aid::user_name, 3), str("carol"));
}

TEST_F(edit_test, ChoiceFieldsStepThroughTheirLabelsAndStoreTheValue) {
  // Each item pairs the stored value with the number of its label text. The array is static
  // because the editor is handed the array and its length separately and must not be left with a
  // dead one after the test.
  static const setting_choice items[] = {{"a", 92}, {"b", 93}, {"c", 90}};
  gui->edit_component().edit_choice_list = items;
  gui->edit_component().edit_choice_count = 3;
  // The labels need distinct texts before the editor opens, or the comparisons below could not
  // tell them apart.
  set_text(list<str>{"on", "On", "off", "Off", "yes", "Yes"});
  open(5, "redirect_number");
  EXPECT_EQ(gui->edit_component().edit_buffer, get_text(92));  // empty: the first label
  gui->edit_component().key_on_edit("LEFT");
  EXPECT_EQ(gui->edit_component().edit_buffer, get_text(90));  // wraps to the last
  gui->edit_component().key_on_edit("RIGHT");
  EXPECT_EQ(gui->edit_component().edit_buffer, get_text(92));
  gui->edit_component().key_on_edit("RIGHT");
  gui->edit_component().key_on_edit("ENTER");
  // From the first item one step right is the second; its value "b" is stored, not the label on
  // the screen.
  EXPECT_EQ(store->get_value(sid::redirect_number), str("b"));
  // The texts are shared beyond this test, so they are emptied again.
  set_text(list<str>{"on", "", "off", "", "yes", ""});
}

TEST_F(edit_test, SelectionOnlyGoesToStatesThatExist) {
  list<str> items, values;
  for (const char* v : {"7", "99", "-1", "0x10", "12345678901"}) {
    items.push_back(str(v));
    values.push_back(str(v));
  }
  for (int line = 1; line < 5; ++line) {
    gui->selection_list.items = items;
    gui->selection_list.values = values;
    open(7, "");
    gui->selection_list.down(line);
    log_clear();
    gui->edit_component().key_on_edit("ENTER");
    EXPECT_EQ(gui->state_machine().state, gui_state::idle) << line;
  }
  gui->selection_list.items = items;
  gui->selection_list.values = values;
  open(7, "");
  log_clear();
  gui->edit_component().key_on_edit("ENTER");
  EXPECT_FALSE(logged("Edit: no state"));
}

TEST_F(edit_test, AdminPasswordIsExactNeverEmptyAndItsFailuresAreKept) {
  set(sid::admin_mode_password, "7391");
  set(sid::admin_mode, "off");
  // Empty, one character short and one too long: neither a prefix nor an extension of "7391" may
  // pass.
  for (const char* wrong : {"", "739", "73911"}) {
    open(11, "admin_mode_login", wrong);
    EXPECT_TRUE(gui->edit_component().key_on_edit("ENTER")) << wrong;
    EXPECT_EQ(gui->state_machine().state, gui_state::edit);
  }
  EXPECT_TRUE(gui->inactivity_timer.armed());
  EXPECT_EQ(file_read("/qeltconfig/admin_failures").trim(), str("3"));
  open(11, "admin_mode_login", "7391");
  EXPECT_FALSE(gui->edit_component().key_on_edit("ENTER"));
  EXPECT_TRUE(store->get_bool(sid::admin_mode, -1));
  // A size of -1 means the file is gone: the right password wipes the count of failures.
  EXPECT_EQ(file_size("/qeltconfig/admin_failures"), -1);
  // Both empty is no match either.
  set(sid::admin_mode_password, "");
  set(sid::admin_mode, "off");
  open(11, "admin_mode_login", "");
  EXPECT_TRUE(gui->edit_component().key_on_edit("ENTER"));
  EXPECT_FALSE(store->get_bool(sid::admin_mode, -1));
}

TEST_F(edit_test, AdminPasswordRefusedForAWhileAfterManyFailures) {
  set(sid::admin_mode_password, "7391");
  set(sid::admin_mode, "off");
  for (int i = 0; i < 5; ++i) {
    open(11, "admin_mode_login", "0000");
    gui->edit_component().key_on_edit("ENTER");
  }
  open(11, "admin_mode_login", "7391");
  // After five failures even the right password is refused and the editor stays open. 61 seconds
  // later the same entry is accepted, so the refusal in between has not started a longer wait.
  EXPECT_TRUE(gui->edit_component().key_on_edit("ENTER"));
  EXPECT_FALSE(store->get_bool(sid::admin_mode, -1));
  advance(61000);
  open(11, "admin_mode_login", "7391");
  EXPECT_FALSE(gui->edit_component().key_on_edit("ENTER"));
  EXPECT_TRUE(store->get_bool(sid::admin_mode, -1));
}

TEST_F(edit_test, PasswordFieldShowsStarsOnly) {
  open(11, "auth_tmp_pass1");
  type("4711");
  // The buffer holds the real digits, since they are needed for the check, but they must not turn
  // up in the dial text.
  EXPECT_EQ(gui->edit_component().edit_buffer, str("4711"));
  EXPECT_TRUE(gui->dialing_component().dial_text.empty());
}

}  // namespace

// A redirect key without a target once typed its number into whatever
// setting the last editor had named (after a cancelled web-user edit,
// http_user became "200") and never turned forwarding on.
TEST_F(edit_test, RedirectKeyAsksForItsOwnTargetAndSwitchesForwardingOn) {
  set(sid::http_user, "admin");
  // This leaves http_user behind as the last name edited, which the redirect key has to replace
  // with its own.
  open(4, "http_user", "admin");
  EXPECT_FALSE(gui->edit_component().key_on_edit("CANCEL"));
  for (const char* key : {"redirect", "keyevent F_REDIRECT"}) {
    SCOPED_TRACE(key);
    set(sid::redirect_allways, "off");
    set(sid::redirect_number, "");
    set(aid::fkey, 0, key);
    gui->state_machine().goto_state(gui_state::idle);
    // Entry 0 of the fkey settings belongs to the key "P1". With no target stored, pressing it
    // opens the editor rather than switching forwarding on.
    gui->fkey_actions_component().handle_fkey("P1", true);
    ASSERT_EQ(gui->state_machine().state, gui_state::edit);
    EXPECT_EQ(gui->edit_component().edit_name, str("redirect_number"));
    EXPECT_EQ(gui->edit_component().edit_choice, 4);
    type("200");
    EXPECT_FALSE(gui->edit_component().key_on_edit("ENTER"));
    EXPECT_EQ(gui->state_machine().state, gui_state::idle);
    EXPECT_EQ(store->get_value(sid::redirect_number), str("200"));
    EXPECT_TRUE(store->get_bool(sid::redirect_allways, -1));
    EXPECT_EQ(store->get_value(sid::http_user), str("admin"));
    // Pressed again, the key switches forwarding off.
    gui->fkey_actions_component().handle_fkey("P1", true);
    EXPECT_FALSE(store->get_bool(sid::redirect_allways, -1));
  }
}

// The editor's forwarding flag ends with the editor: a later edit of
// another setting stores its own value.
TEST_F(edit_test, ForwardingEntryLeftUnconfirmedDoesNotCaptureTheNextEdit) {
  // The empty target makes this open the editor with forwarding pending. The test then leaves by a
  // change of state, without CANCEL or ENTER, so clearing the flag in the key handling alone would
  // not be enough: "Bob" would be taken for a redirect target.
  gui->fkey_actions_component().handle_fkey_redirect(str(), str(), -1, false);
  ASSERT_EQ(gui->state_machine().state, gui_state::edit);
  gui->state_machine().goto_state(gui_state::idle);
  open(4, "user_realname2", "Bob");
  EXPECT_FALSE(gui->edit_component().key_on_edit("ENTER"));
  EXPECT_EQ(store->get_array_value(aid::user_realname, 2), str("Bob"));
  EXPECT_FALSE(store->get_bool(sid::redirect_allways, -1));
}
