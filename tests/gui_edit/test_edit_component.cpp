// The text entry and value editor on a host of their own, without a GUI:
// multi-tap repeats against the stutter timeout, the number rules and the
// dial plan on the typed text, the credential prompts and where their
// values go, an opened prompt across the move, and the editor's timers.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/log.h"
#include "gui/calls_world.h"
#include "gui/display/display.h"
#include "gui/edit/edit.h"
#include "gui/gui_world.h"
#include "gui/sip_world.h"
#include "gui/state/state_machine.h"
#include "settings/settings.h"
#include "support/spin.h"
#include "webclient/client_fixture.h"
#include "webclient/webclient.h"

namespace {

// A host of one settings store and the last two keys; what the editor
// asks it to do and the events it raises are recorded.
class fake_host : public gui_settings_view, public edit_events {
 public:
  fake_host() { screen = gui_state::edit; }
  str setting(sid::setting_name id) override { return db.get_value(id); }
  str setting(aid::array_setting_name id, int index) override { return db.get_array_value(id, index); }

  void last_keys(edit_key_pair& last) override { last = keys; }
  void multitap_back() override {
    log.push_back("BACK");
    if (edit->edit_cursor <= 0) return;
    const int n = gui_edit::last_char_length(edit->edit_buffer.left(edit->edit_cursor));
    edit->edit_buffer = edit->edit_buffer.left(edit->edit_cursor - n) + edit->edit_buffer.substr(edit->edit_cursor);
    edit->edit_cursor -= n;
  }
  void dial_plan(const str& number, str&, bool& send_now, str&) override { send_now = number == plan_dials; }
  void guessed_number(const str& typed, str& shown) override { shown = typed + "0"; }
  void dial_text(str& text) override { text = dialled; }
  void dial_text_changed(const str& text) override { dialled = text; }

  settings* store() override { return &db; }
  bool setting_bool(int id, int index) override { return db.get_bool(id, index < 0 ? -1 : index); }
  void left_unused() override { log.push_back("CLOSE"); }
  void pin_check(const str&, bool& right) override { right = true; }
  void inactivity_timer(timeout*& timer) override { timer = &inactivity; }

  settings db;
  edit_key_pair keys;
  gui_edit* edit = nullptr;
  // The screen the editor reads, Edit at first; the states entered are
  // recorded as "GOTO" and the state's number.
  struct entering_host : state_machine_events {
    explicit entering_host(list<str>& log) : log(log) {}
    void state_step(gui_state s, const char* step) override {
      if (str(step) == "enter") log.push_back(str("GOTO ") + str(gui_state_number(s), 0));
    }
    list<str>& log;
  };
  list<str> log;
  entering_host machine_host{log};
  gui_screen_stack screens;
  gui_state_machine machine{screens};
  state_machine_events_registration machine_subscription{machine.events, machine_host};
  gui_state& screen = machine.state;
  SelectionListCtx choices;
  // The identities' records; identity 1 (the one in use) holds the rules.
  identity_state identities[12];
  list<str>& rules = identities[0].number_rules;
  str plan_dials = "never";
  str dialled;
  timeout inactivity;
};

class edit_component : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    clock_set_manual(true);
    clock_set_ms(1000000);
    host.db.reset_to_defaults(str());
    host.db.set_array_value(aid::user_host, 1, "pbx.example.com", true);
    host.edit = &edit;
    char folder[] = "/tmp/edit-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    edit.admin_failures_file = folder_ + "/admin_failures";
  }
  void TearDown() override {
    host.inactivity.stop();
    clock_set_manual(false);
    std::remove(edit.admin_failures_file.c_str());
    rmdir(folder_.c_str());
  }
  // The failed administrator logins as the editor's file counts them.
  int failures() const { return file_read(edit.admin_failures_file).trim().to_int(0); }
  // Types `key` `gap_ms` after the key before; the result of the entry.
  int type(const str& key, int gap_ms = 100) {
    clock_advance_ms(gap_ms);
    const gui_time now = gui_time::now();
    host.keys.previous_key = host.keys.key;
    host.keys.previous_pressed = host.keys.pressed;
    host.keys.previous_event = host.keys.event;
    host.keys.key = key;
    host.keys.pressed = now;
    host.keys.event = now;
    str identity;
    return edit.insert_typed_key(false, identity, 0);
  }
  static str moved_to(gui_state s) { return str("GOTO ") + str(gui_state_number(s), 0); }
  str take() {
    str out = str::join(host.log, " | ");
    host.log.clear();
    return out;
  }

  // The machine's redraw asked for since the last look; forgotten.
  bool redrawn() {
    const bool asked = host.machine.next_loop_timer.armed();
    host.machine.next_loop_timer.stop();
    return asked;
  }

  str folder_;
  fake_host host;
  gui_world world;
  gui_services services = world.services(&host.db);
  quiet_display_host display_host;
  gui_display display{host, world.lpcp, world.host, host.machine, display_host};
  gui_edit edit{host, services, host.identities, host.machine, host.choices, display};
  edit_events_registration subscription{edit.events, host};
  // The machine runs the Edit screen's steps; leaving the dialling screen
  // drops the typed text, as the dialling does with no call off hook.
  int registered = (register_edit_states(host.screens, edit),
                    host.screens.register_state(gui_state::edit_number, {.leave = [this] { edit.edit_buffer.clear(); }}),
                    0);
};

}  // namespace

// A letter key pressed again within the stutter timeout steps back and
// takes the next letter; a pause, another key, digits mode or "*" start a
// new character.
TEST_F(edit_component, MultiTapRepeatsOnlyWithinTheStutterTimeoutInLetterModes) {
  host.db.set_value(sid::stutter_timeout, "500");
  struct row {
    text_mode mode;
    const char* first;
    const char* second;
    int gap_ms;
    const char* typed;
    const char* steps;
  };
  const row rows[] = {
      {text_mode::lower, "2", "2", 100, "b", "BACK"}, {text_mode::lower, "2", "2", 499, "b", "BACK"},
      {text_mode::lower, "2", "2", 501, "aa", ""},    {text_mode::lower, "2", "3", 100, "ad", ""},
      {text_mode::upper, "2", "2", 100, "B", "BACK"}, {text_mode::digits, "2", "2", 100, "22", ""},
      {text_mode::lower, "*", "*", 100, "**", ""},
  };
  for (const row& r : rows) {
    edit.edit_buffer.clear();
    edit.edit_cursor = 0;
    edit.input_mode = r.mode;
    type(r.first, 2000);
    take();
    type(r.second, r.gap_ms);
    const int mode = text_mode_number(r.mode);
    EXPECT_EQ(edit.edit_buffer, r.typed) << mode << " " << r.first << r.second << " " << r.gap_ms;
    EXPECT_EQ(take(), r.steps) << mode << " " << r.first << r.second << " " << r.gap_ms;
  }
}

// On the dialling screen a number rule whose flags hold "d" dials its
// substitution at once; without rules the dial plan decides, and elsewhere
// the typed text is only shown.
TEST_F(edit_component, NumberRulesAndTheDialPlanDecideWhenTheTypedTextIsDialled) {
  host.screen = gui_state::edit_number;
  host.rules.push_back("/^(1..)$/\\1/d");
  EXPECT_EQ(type("1"), 0);
  type("2");
  EXPECT_EQ(type("3"), 1);
  EXPECT_EQ(host.dialled, "123");

  host.rules.clear();
  edit.edit_buffer.clear();
  edit.edit_cursor = 0;
  host.plan_dials = "45";
  EXPECT_EQ(type("4"), 0);
  EXPECT_EQ(type("5"), 1);

  host.screen = gui_state::edit;
  edit.edit_buffer.clear();
  edit.edit_cursor = 0;
  EXPECT_EQ(type("4"), 0);
  EXPECT_EQ(type("5"), 0);
  EXPECT_EQ(host.dialled, "45");
}

// A challenge opens the password prompt of its identity, except over the
// wizard or another prompt; the realm is kept either way.
TEST_F(edit_component, AChallengeOpensThePasswordPromptOnlyOutsideTheWizardAndTheEditor) {
  host.db.set_array_value(aid::user_name, 2, "bob", true);
  host.db.set_array_value(aid::user_host, 2, "pbx.example.com", true);
  const gui_state refused[] = {gui_state::wizard, gui_state::edit};
  for (gui_state s : refused) {
    host.screen = s;
    edit.challenge_user(1, "office");
    EXPECT_EQ(take(), "") << gui_state_number(s);
    EXPECT_EQ(host.db.get_array_value(aid::auth_tmp_realm, 2), "office");
  }
  host.screen = gui_state::idle;
  edit.challenge_user(1, str());
  EXPECT_EQ(take(), moved_to(gui_state::edit));
  EXPECT_EQ(host.db.get_array_value(aid::auth_tmp_realm, 2), "empty realm");
  EXPECT_EQ(edit.edit_choice, 11);
  EXPECT_EQ(edit.edit_name, "auth_tmp_pass2");
  EXPECT_EQ(edit.edit_hint, "bob@pbx.example.com");
  EXPECT_EQ(edit.edit_identity, 2);
  EXPECT_EQ(edit.edit_return_state, gui_state::idle);
}

// The typed password becomes the identity's digest hash for the realm and
// registers it again; the clear text is gone. Cancelling drops it.
TEST_F(edit_component, ATypedRealmPasswordBecomesTheDigestHashAndCancellingDropsIt) {
  host.db.set_array_value(aid::user_name, 1, "alice", true);
  host.screen = gui_state::idle;
  edit.challenge_user(0, "office");
  edit.edit_buffer = "secret";
  take();
  // The stack registers identity 1 afresh.
  sip_world sip{world.sip};
  world.sip.registrations[0].registered = false;
  EXPECT_FALSE(edit.key_on_edit("ENTER"));
  EXPECT_EQ(sip.requests("REGISTER").size(), 1u);
  EXPECT_EQ(take(), moved_to(gui_state::idle));
  // md5("alice:office:secret")
  EXPECT_EQ(host.db.get_array_value(aid::user_hash, 1), "c892a8e3b6451ffc4ac93b8f808de2aa");
  EXPECT_EQ(host.db.get_array_value(aid::auth_tmp_pass, 1), "");
  EXPECT_EQ(host.db.get_array_value(aid::auth_tmp_realm, 1), "");

  edit.challenge_user(0, "office");
  edit.edit_buffer = "other";
  take();
  EXPECT_FALSE(edit.key_on_edit("CANCEL"));
  EXPECT_TRUE(edit.edit_cancelled);
  EXPECT_EQ(take(), moved_to(gui_state::idle));
  EXPECT_EQ(sip.requests("REGISTER").size(), 1u);
  EXPECT_EQ(host.db.get_array_value(aid::auth_tmp_realm, 1), "");
  EXPECT_EQ(host.db.get_array_value(aid::user_hash, 1), "c892a8e3b6451ffc4ac93b8f808de2aa");
}

// The web client's prompt asks the user name, then the password in the
// same editor, and restarts the request with both: the server's digest
// challenge is answered. A prompt cancelled ends its request as refused.
TEST_F(edit_component, TheWebClientsPromptAsksUserThenPasswordAndRestartsTheRequest) {
  // The services' web client asks a real server that challenges.
  clock_set_manual(false);
  static int prompts = 0;
  prompts = 0;
  webclient client;
  webclient_links links;
  links.store = &host.db;
  links.prompt_user = [](int, const str&) { ++prompts; };
  client.set_links(links);
  services.web_client = &client;
  results().clear();
  const int port = http_peer::get().port();
  ASSERT_NE(port, 0) << "the Python HTTP peer did not start";
  const WebUri uri(str::format("http://127.0.0.1:%d/digest", port), true, true);
  auto challenged = [&](const char* tag) {
    client.request(uri, "GET", str(), str(), record_result, tag, 5000, false, false, false, 1);
    return spin([&] { return client.is_waiting_for_user(); });
  };

  // The prompt cancelled: the request ends with 401.
  ASSERT_TRUE(challenged("cancelled"));
  host.screen = gui_state::idle;
  edit.prompt_http_client_user(0, "alice");
  edit.key_on_edit("CANCEL");
  EXPECT_FALSE(client.is_waiting_for_user());
  ASSERT_TRUE(spin([] { return !results().empty(); }));
  EXPECT_EQ(results().back().code, 401);
  EXPECT_EQ(results().back().tag, "cancelled");

  results().clear();
  ASSERT_TRUE(challenged("typed"));
  EXPECT_EQ(prompts, 2);
  host.screen = gui_state::idle;
  edit.prompt_http_client_user(0, "alice");
  EXPECT_EQ(edit.edit_name, "HTTP_CLIENT_USER");
  EXPECT_EQ(edit.input_mode, text_mode::lower);
  EXPECT_EQ(edit.edit_cursor, 5);
  take();
  EXPECT_TRUE(edit.key_on_edit("ENTER"));
  EXPECT_EQ(edit.edit_name, "HTTP_CLIENT_PW");
  EXPECT_EQ(edit.edit_choice, 11);
  EXPECT_EQ(edit.edit_buffer, "");
  EXPECT_FALSE(edit.key_on_edit("ENTER"));  // no password yet: stays
  EXPECT_EQ(take(), "");
  EXPECT_TRUE(client.is_waiting_for_user());
  edit.edit_buffer = "s3cret";
  EXPECT_FALSE(edit.key_on_edit("ENTER"));
  EXPECT_EQ(take(), moved_to(gui_state::idle));
  ASSERT_TRUE(spin([] { return !results().empty(); }));
  EXPECT_EQ(results().back().code, 200);
  EXPECT_EQ(results().back().tag, "typed");
  services.web_client = nullptr;
  clock_set_manual(true);
}

// A prompt opened from the dialling screen keeps its text only with
// keep_text: leaving that screen drops the typed text.
TEST_F(edit_component, AnOpenedPromptKeepsItsTextAcrossTheMoveOnlyWhenAskedTo) {
  for (bool keep : {true, false}) {
    host.screen = gui_state::edit_number;
    edit.edit_identity = 5;
    edit_prompt prompt;
    prompt.title = "Name";
    prompt.purpose = "callback";
    prompt.text = "abc";
    prompt.input_mode = text_mode::upper;
    prompt.keep_text = keep;
    edit.open_prompt(prompt);
    EXPECT_EQ(host.screen, gui_state::edit);
    EXPECT_EQ(edit.edit_title, "Name");
    EXPECT_EQ(edit.edit_name, "callback");
    EXPECT_EQ(edit.edit_identity, 0);
    EXPECT_EQ(edit.edit_buffer, keep ? "abc" : "") << keep;
    if (keep) {
      EXPECT_EQ(edit.edit_cursor, 3);
    }
    EXPECT_EQ(edit.input_mode, text_mode::upper);
  }
}

// A minute of no input on the editor cancels it; three wrong
// administrator passwords leave it after three seconds, and from the
// fifth every entry is refused for a minute.
TEST_F(edit_component, TheEditorsTimersCancelItAndWrongAdminPasswordsLockItOut) {
  host.screen = gui_state::idle;
  edit_prompt prompt;
  prompt.kind = 11;
  prompt.purpose = "admin_mode_login";
  prompt.return_state = gui_state::settings;
  edit.open_prompt(prompt);
  take();
  clock_advance_ms(119999);
  timeout::runDue();
  EXPECT_EQ(host.screen, gui_state::edit);
  clock_advance_ms(1);
  timeout::runDue();
  EXPECT_EQ(host.screen, gui_state::settings);
  EXPECT_EQ(take(), moved_to(gui_state::settings));

  host.db.set_value(sid::admin_mode_password, "1234");
  edit.open_prompt(prompt);
  for (int i = 1; i <= 2; ++i) {
    edit.edit_buffer = "0000";
    EXPECT_TRUE(edit.key_on_edit("ENTER"));
  }
  EXPECT_EQ(failures(), 2);
  edit.edit_buffer = "0000";
  EXPECT_TRUE(edit.key_on_edit("ENTER"));
  take();
  clock_advance_ms(3000);
  timeout::runDue();
  // The best state of a phone without calls.
  EXPECT_EQ(take(), "CLOSE | " + moved_to(gui_state::idle));

  ASSERT_TRUE(write_file(edit.admin_failures_file, "4"));
  edit.open_prompt(prompt);
  edit.edit_buffer = "0000";
  EXPECT_TRUE(edit.key_on_edit("ENTER"));
  edit.edit_buffer = "1234";
  EXPECT_TRUE(edit.key_on_edit("ENTER"));  // refused though right
  EXPECT_EQ(failures(), 5);
  clock_advance_ms(60001);
  edit.edit_buffer = "1234";
  EXPECT_FALSE(edit.key_on_edit("ENTER"));
  EXPECT_EQ(file_size(edit.admin_failures_file), -1);  // a right password removes the count
  EXPECT_TRUE(host.db.get_bool(sid::admin_mode, -1));
}

// The input mode: read from its setting (digits while URL dialling is
// blocked), cycled and kept only on the number-entry screen, and the held
// star key's step refused there while URL dialling is blocked.
TEST_F(edit_component, InputModesFollowTheirSettingAndTheBlockedUrlDialling) {
  const struct {
    const char* stored;
    const char* blocked;
    text_mode loaded;
  } loads[] = {{"abc", "off", text_mode::lower}, {"cyr", "off", text_mode::upper}, {"heb", "off", text_mode::upper},
               {"123", "off", text_mode::digits}, {"ABC", "on", text_mode::digits}};
  for (const auto& c : loads) {
    host.db.set_value(sid::edit_alpha_mode, c.stored);
    host.db.set_value(sid::block_url_dialing, c.blocked);
    edit.load_input_mode();
    EXPECT_EQ(edit.input_mode, c.loaded) << c.stored << " " << c.blocked;
  }

  host.db.set_value(sid::block_url_dialing, "off");
  host.db.set_value(sid::edit_alpha_mode, "123");
  edit.input_mode = text_mode::lower;
  host.screen = gui_state::edit;
  edit.cycle_input_mode();
  EXPECT_EQ(edit.input_mode, text_mode::upper);
  EXPECT_EQ(host.db.get_value(sid::edit_alpha_mode), "123");  // kept only on the number-entry screen
  host.screen = gui_state::edit_number;
  redrawn();
  edit.edit_mode_timeout();
  EXPECT_EQ(edit.input_mode, text_mode::digits);
  EXPECT_EQ(host.db.get_value(sid::edit_alpha_mode), "123");
  EXPECT_TRUE(redrawn());
  edit.edit_mode_timeout();
  EXPECT_EQ(host.db.get_value(sid::edit_alpha_mode), "abc");
  EXPECT_TRUE(redrawn());

  host.db.set_value(sid::block_url_dialing, "on");
  edit.edit_mode_timeout();
  EXPECT_EQ(edit.input_mode, text_mode::lower);
  EXPECT_TRUE(redrawn());
  host.screen = gui_state::edit;
  edit.edit_mode_timeout();
  EXPECT_EQ(edit.input_mode, text_mode::upper);
}


// Both credential steps of a dialog return to the dialog's screen: the
// user name's editor opens at once, the password's step waits.
TEST_F(edit_component, DialogCredentialStepsReturnToTheDialogsScreen) {
  edit.dialog_return_state = gui_state::registrations;
  edit.queue_credential_steps(text_mode::lower, str("User"), str("ann"), str("Password"), str(), str("user"),
                              str("pwd"));
  EXPECT_EQ(edit.edit_return_state, gui_state::registrations);
  ASSERT_EQ(edit.challenges.count(), 1);
  EXPECT_EQ(edit.challenges.front().return_state, gui_state::registrations);
}
