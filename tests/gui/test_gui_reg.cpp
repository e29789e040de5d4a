// The SIP stack's reports about registrations and the server's requests:
// settings reloads held back while calls exist, the log-off of an
// identity, the feature-event answer, and the completion server's
// configuration, answers and failures.

#include "gui_fixture.h"

namespace {

// Settings reloads so far: without a network each one ends with this line.
int reloads() {
  int n = 0;
  for (int i = 0; i < log_line_count(); ++i)
    if (log_get_line(i).contains("Loading config without proper network setup")) ++n;
  return n;
}

class reg_test : public gui_test {};

TEST_F(reg_test, CheckSyncReloadsOnceWhenTheLastCallIsGone) {
  gui->identities_component().check_sync();
  EXPECT_EQ(reloads(), 1);
  EXPECT_EQ(gui->screens_component().settings_reload_requested, 1);

  gui_calls::channel_iterator c = gui->calls_component().allocate_channel(7, false, -1, "", "", 1);
  ASSERT_TRUE(c.valid());
  c->set_call_state(line_status::connected);
  gui->identities_component().check_sync();
  gui->identities_component().check_sync();
  EXPECT_EQ(reloads(), 1);
  EXPECT_TRUE(logged("if_check_sync: delaying settings loading until calls are released"));
  EXPECT_TRUE(logged("if_check_sync: state of ongoing call[7]: connected"));
  // Turning idle with the call still there loads nothing.
  gui->screens_component().when_phone_turns_idle();
  EXPECT_EQ(reloads(), 1);

  gui->calls_component().delete_channel(gui->calls_component().find_channel_by_id(7), 0);
  gui->screens_component().when_phone_turns_idle();
  gui->screens_component().when_phone_turns_idle();
  EXPECT_EQ(reloads(), 2);
  EXPECT_EQ(gui->screens_component().settings_sync_pending, 0);
}

TEST_F(reg_test, LogoffEmptiesTheIdentityAndGivesItsKeysToTheActiveLine) {
  set(aid::user_name, 3, "carol");
  set(aid::user_host, 3, "pbx.example");
  set(aid::user_pass, 3, "secret");
  set(aid::user_name, 1, "alice");
  set(aid::user_host, 1, "pbx.example");
  struct key_row {
    int key;
    const char* context;
    const char* type;
    const char* context_after;
    const char* type_after;
  };
  const key_row keys[] = {
      {0, "3", "speed", "active", "line"},
      {1, "2", "blf", "2", "blf"},
      {2, "active", "dest", "active", "dest"},
      {3, "13", "dest", "13", "dest"},
  };
  for (const key_row& k : keys) {
    set(aid::fkey_context, k.key, k.context);
    set(aid::fkey, k.key, k.type);
  }
  gui->identities_component().If_logoff(2, 1);
  for (const key_row& k : keys) {
    EXPECT_EQ(store->get_array_value(aid::fkey_context, k.key), str(k.context_after)) << k.key;
    EXPECT_EQ(store->get_array_value(aid::fkey, k.key), str(k.type_after)) << k.key;
  }
  EXPECT_EQ(store->get_array_value(aid::user_name, 3), str());
  EXPECT_EQ(store->get_array_value(aid::user_pass, 3), str());
  EXPECT_EQ(store->get_array_value(aid::user_name, 1), str("alice"));
  EXPECT_TRUE(logged("If_logoff(2)"));
  EXPECT_NE(gui->state_machine().state, gui_state::wizard);

  // The last identity gone: the logon wizard, unless asked not to.
  set(sid::logon_wizard, "on");
  gui->screens_component().logon_wizard_enabled = 1;
  gui->identities_component().If_logoff(0, 1);
  EXPECT_NE(gui->state_machine().state, gui_state::wizard);
  set(aid::user_name, 1, "alice");
  set(aid::user_host, 1, "pbx.example");
  gui->identities_component().If_logoff(0, 0);
  EXPECT_EQ(gui->state_machine().state, gui_state::wizard);
}

TEST_F(reg_test, FeatureEventAnswerSetsTheRefusal) {
  gui->identities_component().set_feature_event_refused(true);
  EXPECT_EQ(gui->identities_component().dfks_failed, 1);
  gui->identities_component().set_feature_event_refused(false);
  EXPECT_EQ(gui->identities_component().dfks_failed, 0);
}

TEST_F(reg_test, ProxyConfigStartsACompletionRequestOnlyWhileGuessing) {
  gui->dialing_component().guess_active = 0;
  gui->dialing_sip_.if_proxy_config("server=pbx");
  EXPECT_EQ(gui->dialing_component().proxy_text, str());
  EXPECT_FALSE(gui->dialing_component().url_guess_timer.armed());
  gui->dialing_component().guess_active = 1;
  gui->dialing_sip_.if_proxy_config("");
  EXPECT_FALSE(gui->dialing_component().url_guess_timer.armed());
  gui->dialing_sip_.if_proxy_config("server=pbx");
  EXPECT_EQ(gui->dialing_component().proxy_text, str("server=pbx"));
  EXPECT_TRUE(gui->dialing_component().url_guess_timer.armed());
}

class completion_test : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    set(sid::guess_number, "on");
    gui->state_machine().goto_state(gui_state::edit_number);
    ASSERT_EQ(gui->state_machine().state, gui_state::edit_number);
    gui->edit_component().edit_buffer = "1234";
    gui->dialing_component().dial_text = "1234";
    gui->dialing_component().guess_active = 1;
    gui->dialing_component().guess_request_pending = true;
  }
};

TEST_F(completion_test, FailureShowsItsTextOnlyWithoutACompletion) {
  gui->if_completion_failed("");
  EXPECT_FALSE(gui->dialing_component().guess_request_pending);
  EXPECT_EQ(gui->dialing_component().dial_text, str("1234"));
  gui->if_completion_failed("1234 Bob\r\nsecond line");
  EXPECT_EQ(gui->dialing_component().dial_text, str("1234 Bob"));
  gui->dialing_component().guess_request_pending = true;
  gui->if_completion_failed("1234 Carol");
  EXPECT_EQ(gui->dialing_component().dial_text, str("1234 Bob"));  // a completion is shown already
  EXPECT_FALSE(gui->dialing_component().guess_request_pending);

  // Outside the dialling state, or without guessing, nothing changes.
  gui->dialing_component().guess_request_pending = true;
  gui->dialing_component().guess_active = 0;
  gui->if_completion_failed("x");
  EXPECT_TRUE(gui->dialing_component().guess_request_pending);
}

TEST_F(completion_test, AnswerKeepsItsTagAndListsItsResults) {
  gui->dialing_component().completion_answer(
      200, "tag: t-17\r\nheader\r\n12345 Bob\r\n12346 Carol\r\n\r\nafter the end\r\n");
  EXPECT_FALSE(gui->dialing_component().guess_request_pending);
  EXPECT_EQ(gui->dialing_component().guess_tag, str("t-17"));
  EXPECT_EQ(str::join(gui->dialing_component().guess_names, "|"), str("12345 Bob|12346 Carol"));
  EXPECT_EQ(str::join(gui->dialing_component().guess_numbers, "|"), str("12345 Bob|12346 Carol"));
  // The list shows the typed text first; F_DOWN moves to a guess.
  EXPECT_EQ(gui->selection_list.size(), 3);
  EXPECT_TRUE(gui->dialing_component().key_on_edit_number("F_DOWN"));
  EXPECT_EQ(gui->selection_list.selected_index(), 1);
  gui->dialing_component().display_on_edit_number();
  EXPECT_TRUE(screen_is("number_entry_guesses"));

  // A failed answer only ends the request.
  gui->dialing_component().guess_names.clear();
  gui->dialing_component().guess_numbers.clear();
  gui->dialing_component().guess_request_pending = true;
  gui->dialing_component().completion_answer(404, "tag: other\r\n\r\n9 Nobody\r\n");
  EXPECT_FALSE(gui->dialing_component().guess_request_pending);
  EXPECT_EQ(gui->dialing_component().guess_tag, str("t-17"));
  EXPECT_TRUE(gui->dialing_component().guess_names.empty());
}

TEST_F(completion_test, GuessesAreSortedWhenAskedFor) {
  const list<str> names{str("12347 dora"), str("12345 Bob"), str("12346 carol")};
  const list<str> numbers{str("12347"), str("12345"), str("12346")};
  gui->dialing_component().add_guesses(names, numbers);
  EXPECT_EQ(str::join(gui->dialing_component().guess_numbers, "|"), str("12347|12345|12346"));
  gui->dialing_component().guess_names.clear();
  gui->dialing_component().guess_numbers.clear();
  set(sid::ldap_sort_results, "on");
  gui->dialing_component().add_guesses(names, numbers);
  EXPECT_EQ(str::join(gui->dialing_component().guess_names, "|"), str("12345 Bob|12346 carol|12347 dora"));
  EXPECT_EQ(str::join(gui->dialing_component().guess_numbers, "|"), str("12345|12346|12347"));
}

TEST_F(completion_test, GuessesForTooShortATextAreDropped) {
  gui->edit_component().edit_buffer = "12";
  gui->dialing_component().dial_text = "12";
  gui->dialing_component().add_guesses(list<str>{str("1200 Dan")}, list<str>{str("1200")});
  EXPECT_TRUE(gui->dialing_component().guess_names.empty());
  EXPECT_FALSE(gui->dialing_component().guess_request_pending);
}

}  // namespace
