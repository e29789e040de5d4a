// The Confirm, Change_volume, Info and Change_presence states driven
// through their key handlers.

#include "emergency/emergency_calls.h"
#include "gui/base/setting_reads.h"
#include "gui_fixture.h"
#include "pidf/document.h"
#include "settings/language.h"

namespace {

class screen_states : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    // The Settings state that answers return to shows its page-folder
    // document.
    old_base_ = file_uri_base_dir();
    set_file_uri_base_dir(str(PHONE_TEST_SOURCE_ROOT "/"));
    gui->MbRegisterFunctions();
    gui->display_component().init_softkey_labels();
  }
  void TearDown() override {
    gui->mb_clear_contexts();
    set_file_uri_base_dir(old_base_);
    gui_test::TearDown();
  }
  str old_base_;
  // A key given to the current state's handler, then the redraw.
  bool key(const char* k) {
    bool used = gui->gui_object::on_key(k);
    gui->state_machine().DisplayState(false, true);
    return used;
  }
  void confirm(int action) {
    gui->screens_component().confirm_action = action;
    gui->state_machine().goto_state(gui_state::confirm);
    gui->state_machine().DisplayState(true, true);
  }
};

}  // namespace

TEST_F(screen_states, ResetPasswordIsExactAndLimited) {
  set(sid::admin_mode_password, "Secret");
  confirm(0);
  // The prompt opens masked; a wrong-case answer is wrong.
  ASSERT_EQ(gui->state_machine().state, gui_state::edit);
  EXPECT_EQ(gui->edit_component().edit_choice, 11);
  EXPECT_EQ(gui->edit_component().edit_return_state, gui_state::confirm);
  for (int k = 0; k < gui_screens::kMaxPasswordTries - 1; ++k) {
    gui->edit_component().edit_buffer = "secret";
    gui->state_machine().goto_state(gui_state::confirm);
    gui->state_machine().DisplayState(true, true);
    ASSERT_EQ(gui->state_machine().state, gui_state::edit) << k;
  }
  gui->edit_component().edit_buffer = "SECRET";
  gui->state_machine().goto_state(gui_state::confirm);
  gui->state_machine().DisplayState(true, true);
  EXPECT_EQ(gui->state_machine().state, gui_state::settings);
  EXPECT_EQ(gui->edit_component().edit_buffer, "");
  // A new question counts again; the exact password is taken.
  confirm(0);
  gui->edit_component().edit_buffer = "Secret";
  gui->state_machine().goto_state(gui_state::confirm);
  gui->state_machine().DisplayState(true, true);
  EXPECT_EQ(gui->state_machine().state, gui_state::settings);
  EXPECT_EQ(gui->screens_component().confirm_password_tries, 0);
}

TEST_F(screen_states, ConfirmAnswers) {
  struct {
    int action;
    const char* key;
    gui_state state;
  } cases[] = {
      {1, "CANCEL", gui_state::settings},  {1, "CLEAR", gui_state::settings},
      {2, "F_CANCEL", gui_state::idle},    {3, "CLEAR", gui_state::addressbook},
      {4, "ENTER", gui_state::addressbook}, {4, "CANCEL", gui_state::addressbook},
      {5, "CANCEL", gui_state::idle},      {7, "F_OK", gui_state::idle},
  };
  for (const auto& c : cases) {
    // Without the settings screen's document open.
    gui->screens_component().settings_screen_open = false;
    confirm(c.action);
    key(c.key);
    EXPECT_EQ(gui->state_machine().state, c.state) << c.action << " " << c.key;
  }
  // A dial key is passed on; leaving clears the pending-reboot flag.
  store->need_reboot_pending = 1;
  confirm(1);
  EXPECT_FALSE(gui->screens_component().key_on_confirm("5"));
  EXPECT_EQ(gui->state_machine().state, gui_state::confirm);
  key("CANCEL");
  EXPECT_EQ(store->need_reboot_pending, 0);
  // The conference question stays only while a conference exists.
  gui->screens_component().confirm_action = 5;
  EXPECT_FALSE(gui->screens_component().confirm_still_valid());
  gui->screens_component().confirm_action = 1;
  EXPECT_TRUE(gui->screens_component().confirm_still_valid());
}

TEST_F(screen_states, VolumeLevelsAndLimits) {
  struct {
    int target;
    sid::setting_name setting;
    const char* stored;
    const char* key;
    int level;
  } cases[] = {
      {2, sid::vol_speaker, "14", "VOLUME_UP", 14}, {2, sid::vol_speaker, "2", "VOLUME_DOWN", 2},
      {5, sid::vol_speaker, "3", "LEFT", 2},        {5, sid::vol_speaker, "8", "RIGHT", 10},
      {0, sid::vol_handset, "15", "RIGHT", 15},     {3, sid::vol_handset, "1", "LEFT", 1},
      {8, sid::vol_ringer, "7", "F_RIGHT", 8},
  };
  for (const auto& c : cases) {
    set(c.setting, c.stored);
    gui->screens_component().volume_target = c.target;
    gui->state_machine().goto_state(gui_state::change_volume);
    key(c.key);
    EXPECT_EQ(gui->edit_component().edit_cursor, c.level) << c.target << " " << c.key;
    key("CANCEL");
    EXPECT_EQ(gui->setting(c.setting), c.stored);
  }
  // A digit confirms, as does a rest of three seconds.
  set(sid::vol_ringer, "10");
  gui->screens_component().volume_target = 8;
  gui->state_machine().goto_state(gui_state::change_volume);
  key("VOLUME_DOWN");
  key("5");
  EXPECT_EQ(gui->setting(sid::vol_ringer), "9");
  set(sid::vol_handset, "5");
  gui->screens_component().volume_target = 6;
  gui->state_machine().goto_state(gui_state::change_volume);
  key("RIGHT");
  EXPECT_TRUE(screen_is("volume_six"));
  advance(3100);
  EXPECT_EQ(gui->setting(sid::vol_handset), "6");
  EXPECT_NE(gui->state_machine().state, gui_state::change_volume);
}

TEST_F(screen_states, ContrastIsStoredDoubled) {
  set(sid::contrast, "20");
  gui->screens_component().volume_target = 9;
  gui->state_machine().goto_state(gui_state::change_volume);
  EXPECT_EQ(gui->edit_component().edit_cursor, 10);
  key("RIGHT");
  EXPECT_EQ(gui->screens_component().contrast, 22);
  key("ENTER");
  EXPECT_EQ(gui->setting(sid::contrast), "22");
  EXPECT_EQ(gui->state_machine().state, gui_state::settings);
}

TEST_F(screen_states, InfoCountersAndKeys) {
  const char* dev =
      "Inter-|   Receive\n"
      " face |bytes    packets errs\n"
      "    lo: 100 2 0 0 0 0 0 0 100 2 0 0 0 0 0 0\n"
      "  eth0: 1500 17 0 0 0 0 0 0 900 11 0 0 0 0 0 0\n";
  EXPECT_EQ(gui_screens::net_dev_field(dev, 1), "17");
  EXPECT_EQ(gui_screens::net_dev_field(dev, 9), "11");
  EXPECT_EQ(gui_screens::net_dev_field("  lo: 1 2 3\n", 1), "");
  gui->state_machine().goto_state(gui_state::info);
  EXPECT_EQ(gui->selection_list.size(), 3);
  EXPECT_TRUE(gui->screens_component().clock_timer.armed());
  key("CLEAR");
  EXPECT_EQ(gui->state_machine().state, gui_state::settings);
  EXPECT_FALSE(gui->screens_component().clock_timer.armed());
}

TEST_F(screen_states, PresenceWithoutActivities) {
  // Without offered activities ENTER changes nothing; CANCEL rests in Idle.
  gui->state_machine().goto_state(gui_state::change_presence);
  EXPECT_EQ(gui->state_machine().home_state, gui_state::change_presence);
  EXPECT_EQ(gui->screens_component().presence_identity, 1);
  EXPECT_TRUE(key("ENTER"));
  EXPECT_EQ(gui->state_machine().state, gui_state::change_presence);
  EXPECT_EQ(gui->setting(aid::presence_state, 1), "Available");
  key("CANCEL");
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
  EXPECT_EQ(gui->state_machine().home_state, gui_state::idle);
  EXPECT_EQ(gui->screens_component().presence_identity, 0);
}

TEST_F(screen_states, MenuFiguresAndPages) {
  struct {
    uint64_t count;
    const char* text;
  } counts[] = {{10240, "10240B"}, {10241, "10KB"}, {10240ull * 1024, "10240KB"}, {10240ull * 1024 + 1, "10MB"}};
  for (const auto& c : counts) EXPECT_EQ(gui_screens::packet_count_text(c.count), c.text) << c.count;
  const uint64_t mb = 1048576;
  EXPECT_EQ(gui_screens::nominal_memory_mb(30 * mb), 32);
  EXPECT_EQ(gui_screens::nominal_memory_mb(33 * mb), 64);
  EXPECT_EQ(gui_screens::nominal_memory_mb(4096 * mb), 1024);

  // The outgoing identity page lists the named identities and selects the
  // active one; ENTER stores the choice.
  set(aid::user_name, 1, "alice");
  set(aid::user_host, 1, "example.com");
  set(aid::user_name, 3, "carol");
  set(aid::user_host, 3, "example.com");
  set(sid::active_line, "3");
  gui->screens_component().menu_page = 2;
  gui->screens_component().menu_return_state = gui_state::idle;
  gui->state_machine().goto_state(gui_state::menu);
  EXPECT_EQ(gui->selection_list.size(), 2);
  EXPECT_EQ(gui->selection_list.selected_index(), 1);
  key("F_UP");
  key("ENTER");
  EXPECT_EQ(gui->setting(sid::active_line), "1");
  EXPECT_EQ(gui->setting(sid::outgoing_identity), "1");
  EXPECT_NE(gui->state_machine().state, gui_state::menu);
  // The log-in page leaves out registered identities and names the others
  // without a user by number.
  gui->identities_component().identities[0].registration_state = reg_state::registered;
  gui->identities_component().identities[0].address = "alice@example.com";
  gui->screens_component().menu_page = 4;
  gui->state_machine().goto_state(gui_state::menu);
  EXPECT_EQ(gui->selection_list.size(), 11);
  EXPECT_EQ(gui->selection_list.items.front(), "2:");
  // A page out of range leaves at once.
  gui->screens_component().menu_page = 9;
  gui->state_machine().goto_state(gui_state::menu);
  EXPECT_NE(gui->state_machine().state, gui_state::menu);
}

TEST_F(screen_states, MenuLoginAndLocationPages) {
  // ENTER on the log-in page asks for the chosen identity's user name.
  gui->screens_component().menu_page = 4;
  gui->screens_component().menu_return_state = gui_state::idle;
  gui->state_machine().goto_state(gui_state::menu);
  key("F_DOWN");
  key("ENTER");
  EXPECT_EQ(gui->state_machine().state, gui_state::edit);
  EXPECT_EQ(gui->edit_component().edit_title, get_text(1249));
  // The password of identity 2 is asked for next.
  ASSERT_EQ(gui->edit_component().challenges.size(), 1);
  EXPECT_EQ(gui->edit_component().challenges.front().tag, "pwd:2");

  // The location page shows the last civic address in the template's form.
  ASSERT_EQ(pidf::parse_document(world->emergency.location(),
                                 str("<presence entity=\"pres:a@example.com\"><tuple id=\"1\"><status><geopriv>"
                                     "<location-info><civicAddress><country>DE</country><A3>Berlin</A3>"
                                     "<RD>Hauptstr</RD><HNO>5</HNO></civicAddress></location-info><usage-rules/>"
                                     "</geopriv></status></tuple></presence>")),
            1);
  set(sid::location_template, "{RD} {HNO}, {A3}");
  gui->screens_component().menu_page = 8;
  gui->state_machine().goto_state(gui_state::menu);
  ASSERT_EQ(gui->selection_list.size(), 1);
  EXPECT_EQ(gui->selection_list.items.front(), "Hauptstr 5, Berlin");
  // CANCEL on a page that is not due only leaves the menu.
  key("CANCEL");
  EXPECT_NE(gui->state_machine().state, gui_state::menu);
  EXPECT_FALSE(world->emergency.must_show_location());
}

TEST_F(screen_states, UnlockQuestionUnlocksWithoutPin) {
  set(sid::enable_keyboard_lock, "on");
  set(sid::keyboard_lock, "on");
  set(sid::keyboard_lock_pw, "");
  gui->screens_component().confirm_action = 8;
  gui->state_machine().goto_state(gui_state::confirm);
  gui->screens_component().key_on_confirm("ENTER");
  EXPECT_FALSE(gui->setting_bool(sid::keyboard_lock));
  EXPECT_TRUE(logged("Keyboard unlocked."));
  EXPECT_NE(gui->state_machine().state, gui_state::confirm);
}

TEST_F(screen_states, AgentStateMenuEntries) {
  set_text(list<str>{"acd_ready", "Ready", "acd_log_on", "Log on"});
  EXPECT_EQ(gui_object::acd_states_function(""), "|");
  EXPECT_EQ(gui_object::acd_states_function("  "), "|");
  EXPECT_EQ(gui_object::acd_states_function("ready bogus loggedOn ready"),
            "|Ready|ready|qelt://mb_exit#xsiacd=F_CALL_AGENT_HACK_SEND_AVAILABLE|"
            "Log on|loggedOn|qelt://mb_exit#xsiacd=F_CALL_AGENT_HACK_SEND_LOG_ON|"
            "Ready|ready|qelt://mb_exit#xsiacd=F_CALL_AGENT_HACK_SEND_AVAILABLE|");
  set_text(list<str>{"acd_ready", "", "acd_log_on", ""});
}

TEST_F(screen_states, MenuLogOffOfTheLastIdentityOpensTheLogonPageOnlyWhenItIsOn) {
  // Identity 1 is configured but not registered: logging it off leaves no
  // usable identity.
  set(aid::user_name, 1, "alice");
  set(aid::user_host, 1, "example.com");
  gui->identities_component().identities[0].address = "sip:alice@example.com";
  gui->identities_component().identities[0].registration_state = reg_state::failed;
  for (const char* logon : {"off", "on"}) {
    SCOPED_TRACE(logon);
    set(sid::logon_wizard, logon);
    gui->screens_component().logon_wizard_enabled = str(logon) == "on" ? 1 : 0;
    gui->state_machine().goto_state(gui_state::idle);
    gui->screens_component().menu_page = 1;
    gui->screens_component().menu_return_state = gui_state::idle;
    gui->state_machine().goto_state(gui_state::menu);
    ASSERT_EQ(gui->selection_list.size(), 1);
    key("ENTER");
    if (gui->screens_component().logon_wizard_enabled != 0) {
      EXPECT_EQ(gui->state_machine().state, gui_state::wizard);
      EXPECT_EQ(gui->screens_component().wizard_step, 10);
    } else {
      EXPECT_EQ(gui->state_machine().state, gui_state::idle);
    }
  }
}

TEST_F(screen_states, MenuLogOnPageEditsTheAccountAndEndsInIdle) {
  // With the logon wizard on and no account yet, the account typed in
  // ends on the idle screen, not on the logon page.
  set(sid::logon_wizard, "on");
  gui->screens_component().logon_wizard_enabled = 1;
  gui->screens_component().menu_page = 3;
  gui->screens_component().menu_return_state = gui_state::settings;
  gui->state_machine().goto_state(gui_state::menu);
  ASSERT_EQ(gui->selection_list.size(), 12);
  EXPECT_EQ(gui->selection_list.items.front(), "1:");
  key("F_DOWN");
  key("ENTER");
  ASSERT_EQ(gui->state_machine().state, gui_state::edit);
  EXPECT_EQ(gui->edit_component().edit_name, gui_settings::element_name(gui->store(), aid::user_name, 2));
  gui->edit_component().edit_buffer = "bob";
  gui->edit_component().edit_cursor = 3;
  key("ENTER");
  ASSERT_EQ(gui->state_machine().state, gui_state::edit);
  EXPECT_EQ(gui->edit_component().edit_name, gui_settings::element_name(gui->store(), aid::user_host, 2));
  gui->edit_component().edit_buffer = "pbx.example.com";
  gui->edit_component().edit_cursor = 15;
  key("ENTER");
  EXPECT_EQ(gui->setting(aid::user_name, 2), "bob");
  EXPECT_EQ(gui->setting(aid::user_host, 2), "pbx.example.com");
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
}
