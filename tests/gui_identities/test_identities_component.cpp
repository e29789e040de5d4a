// The identities on fakes of their settings and events, without a GUI:
// what a registration event asks, the memo of normal forms behind the address
// look-up, the outgoing identity an address selects, a log-off, settings
// reloads held back by calls and the completion server's reports.

#include <gtest/gtest.h>

#include <vector>

#include "core/log.h"
#include "gui/gui_world.h"
#include "gui/identities/identities.h"
#include "gui/state/state_machine.h"
#include "settings/settings.h"
#include "support/quiet_gui_host.h"

namespace {

// A host of one settings store; what the identities ask it to do, what
// they write and the events they raise are recorded, and normal forms are
// counted.
class fake_host : public gui_settings_view,
                  public identities_events,
                  public quiet_gui_host {
 public:
  str setting(sid::setting_name id) override { return db.get_value(id); }
  str setting(aid::array_setting_name id, int index) override { return db.get_array_value(id, index); }
  bool setting_bool(int id, int index) override {
    if (index >= 0) return db.get_bool(id, index);
    return id == sid::save_latest_callrecords_to_flash ? keep_lists : db.get_value(id).equals(str("true"));
  }
  bool has_store() override { return store; }
  void store_value(sid::setting_name id, const str& value) override {
    db.set_value(id, value);
    log.push_back("STORE " + value);
  }
  void action_url(const str& event, const str& argument) override { log.push_back("URL " + event + argument); }
  // The GUI goes to the best state when the Edit screen asks for the
  // confirmed identity's credentials.
  void identity_confirmed(int n) override {
    if (n == editing) log.push_back("BEST");
  }
  void redraw(bool now) override { log.push_back(now ? "REDRAW ALL" : "REDRAW"); }
  void identity_registered() override { log.push_back("REDIRECT"); }
  void identities_unregistered() override { log.push_back("NONE LEFT"); }
  // The temporary credentials are cleared password first.
  void store_array_value(aid::array_setting_name id, int index, const str& value) override {
    if (id == aid::auth_tmp_pass) log.push_back("CLEAR " + str(index, 0));
    db.set_array_value(id, index, value);
  }
  void call_lists_cleared(bool stored) override {
    log.push_back("LISTS");
    if (stored) log.push_back("STORED LISTS");
  }
  void request_store_to_flash(bool now) override { log.push_back(now ? "FLASH NOW" : "FLASH"); }
  void logon_wizard_wanted() override { log.push_back("WIZARD"); }
  void ongoing_calls(list<std::pair<int, str>>& asked) override { asked = calls; }
  void settings_sync_held(bool held) override { sync_pending = held ? 1 : 0; }
  void settings_reload_wanted() override { log.push_back("RELOAD FLAG"); }
  void config_load_wanted(int& result) override {
    log.push_back("LOAD");
    result = 1;
  }
  void completion_server_configured(const str& text) override {
    log.push_back("PROXY " + text);
    log.push_back("REQUEST");
  }
  void completion_answered() override { log.push_back("ANSWERED"); }
  void dial_text_replaced(const str& text) override { shown = text; }
  void credentials_wanted(int index, const str& realm) override {
    log.push_back("PROMPT " + str(index, 0) + " " + realm);
  }
  void best_state_wanted() override { log.push_back("BEST QUIET"); }
  void ntp_wait_started(int ms) override { log.push_back("NTP WAIT " + str(ms, 0)); }
  void ntp_wait_ended() override { log.push_back("NTP STOP"); }
  void time_event_wanted() override { log.push_back("TIME EVENT"); }
  void ntp_server_unreachable(bool unreachable) override { ntp_unreachable = unreachable ? 1 : 0; }
  void message(int title_id, int text_id, int ms) override {
    log.push_back("MESSAGE " + str(title_id, 0) + " " + str(text_id, 0) + " " + str(ms, 0));
  }

  settings db;
  bool store = true;
  int editing = 0;
  list<std::pair<int, str>> calls;
  int sync_pending = 0;
  bool keep_lists = false;
  bool guess = false;
  str shown;
  str typed;
  int ntp_unreachable = 0;
  list<str> log;
};

class identities_component : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    log_set_level(3);
    host.db.reset_to_defaults(str());
  }
  void TearDown() override { log_set_level(9); }
  str take() {
    str out = str::join(host.log, " | ");
    host.log.clear();
    return out;
  }

  fake_host host;
  // The web services and mailboxes a log-off reaches; the host is the phone.
  gui_world world;
  gui_services services = world.services(&host.db, host);
  gui_screen_stack screens;
  gui_state_machine machine{screens};
  gui_identities ids{host, machine, services};
  identities_events_registration subscription{ids.events, host};
};

}  // namespace

// A registration event: its action URL, the credentials cleared and the
// best state (only for the identity the Edit screen asks about) on a
// confirmation, no redraw while ringing, the redirection state only once
// registered, and the notice when no identity is left registered.
TEST_F(identities_component, ARegistrationEventTellsTheHostWhatChanged) {
  struct row {
    const char* type;
    const char* word;
    int editing;
    bool ringing;
    bool other_registered;
    const char* asked;
  };
  const row rows[] = {
      {"REGISTRAR", "CONFIRMED", 0, false, false, "URL log_on2 | CLEAR 3 | REDRAW | REDIRECT"},
      {"REGISTRAR", "CONFIRMED", 3, true, false, "URL log_on2 | CLEAR 3 | BEST | REDIRECT"},
      {"REGISTRAR", "CONFIRMED", 2, false, false, "URL log_on2 | CLEAR 3 | REDRAW | REDIRECT"},
      {"REGISTRAR", "REFUSED", 0, false, false, "URL reg_failed | REDRAW | NONE LEFT"},
      {"REGISTRAR", "REFUSED", 0, false, true, "URL reg_failed | REDRAW"},
      {"GATEWAY", "INACTIVE", 0, true, false, "NONE LEFT"},
      {"REGISTRAR", "CLOSED", 0, false, false, "REDRAW"},
      {"PROXY", "CONFIRMED", 0, false, false, "NONE LEFT"},
  };
  for (const row& r : rows) {
    gui_identities fresh{host, machine, services};
    identities_events_registration heard{fresh.events, host};
    fresh.identities[5].address = r.other_registered ? "sip:bob@pbx" : "";
    fresh.identities[5].registration_state = r.other_registered ? reg_state::registered : reg_state::empty;
    host.editing = r.editing;
    machine.state = r.ringing ? gui_state::ringing : gui_state::idle;
    fresh.on_registration_state(r.type, r.word, "2", "sip:eve@pbx", "OK");
    EXPECT_EQ(take(), r.asked) << r.type << " " << r.word << " " << r.editing;
    EXPECT_EQ(fresh.registration_pending, 0);
  }
  ids.on_registration_state("REGISTRAR", "CONFIRMED", "-1", "sip:eve@pbx", "OK");
  EXPECT_EQ(take(), "");
  EXPECT_EQ(ids.registration_pending, 1);
}

// The look-up keeps the normal forms of the texts it was asked: asking
// again parses nothing (except from log level 4 on, where each parse may
// log), and a changed address is parsed again.
TEST_F(identities_component, TheAddressLookUpParsesEachTextOnce) {
  ids.identities[0].address = "sip:Alice@PBX";
  ids.identities[1].address = "sip:bob@pbx";
  // Each memo's normal form keeps its buffer until it is parsed again.
  auto normals = [this] {
    return std::vector<const char*>{ids.asked_address_normal.normal.data(), ids.identities[0].address_normal.normal.data(),
                                    ids.identities[1].address_normal.normal.data()};
  };
  EXPECT_EQ(ids.identity_for_address(" SIP:BOB@PBX ", true), 2);
  const std::vector<const char*> first = normals();
  EXPECT_EQ(ids.identity_for_address(" SIP:BOB@PBX ", true), 2);
  EXPECT_EQ(normals(), first);
  log_set_level(4);
  EXPECT_EQ(ids.identity_for_address(" SIP:BOB@PBX ", true), 2);
  const std::vector<const char*> again = normals();
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_NE(again[i], first[i]) << i;
  log_set_level(3);
  ids.identities[1].address = "sip:carol@pbx";
  EXPECT_EQ(ids.identity_for_address(" SIP:BOB@PBX ", true), -1);
  EXPECT_EQ(normals()[0], again[0]);
  EXPECT_EQ(normals()[1], again[1]);
  EXPECT_NE(normals()[2], again[2]);
  EXPECT_EQ(ids.identity_for_address("SIP:CAROL@PBX", true), 2);
  EXPECT_EQ(ids.identity_for_address("sip:alice@pbx", true), 1);

  // Not strict: the address made of user name and host counts, and a
  // number names an identity whether registered or not.
  host.db.set_array_value(aid::user_name, 4, "dave", true);
  host.db.set_array_value(aid::user_host, 4, "pbx:5070", true);
  EXPECT_EQ(ids.identity_for_address("dave@pbx:5070", true), -1);
  EXPECT_EQ(ids.identity_for_address("dave@pbx:5070", false), 4);
  EXPECT_EQ(ids.identity_for_address("DAVE@pbx:5070", false), 4);
  EXPECT_EQ(ids.identity_for_address("7", false), 7);
  EXPECT_EQ(ids.identity_for_address("7", true), -1);
  ids.identities[6].registration_state = reg_state::registered;
  EXPECT_EQ(ids.identity_for_address("+7", true), 7);
}

// An address selects the outgoing identity it belongs to; an unknown one
// leaves a set outgoing identity and fills an empty one from active_line;
// without a store nothing is stored.
TEST_F(identities_component, AnAddressSelectsTheOutgoingIdentity) {
  ids.identities[2].address = "sip:eve@pbx";
  ids.select_identity_for_address("sip:eve@pbx");
  EXPECT_EQ(take(), "STORE 3");
  ids.select_identity_for_address("sip:nobody@elsewhere");
  EXPECT_EQ(take(), "");
  host.store = false;
  ids.select_identity_for_address("sip:eve@pbx");
  EXPECT_EQ(take(), "");
}

// A log-off empties the identity and hands its keys to the active line,
// and the web services and the mailbox forget that identity only; the
// logon wizard starts only when no identity is left configured and the
// caller allows it, the settings are written at once then. A bad index
// does nothing, and without a store nothing is written.
TEST_F(identities_component, ALogoffEmptiesTheIdentityAndStartsTheWizardWhenNoneIsLeft) {
  struct row {
    bool other_configured;
    int no_wizard;
    bool keep_lists;
    bool store;
    const char* asked;
  };
  const row rows[] = {
      {false, 0, false, true, "LISTS | FLASH NOW | WIZARD | REDRAW ALL"},
      {false, 1, true, true, "LISTS | STORED LISTS | FLASH NOW | REDRAW ALL"},
      {true, 0, false, true, "LISTS | FLASH | REDRAW ALL"},
      {true, 0, false, false, "LISTS | REDRAW ALL"},
  };
  for (const row& r : rows) {
    host.db.reset_to_defaults(str());
    host.db.set_array_value(aid::user_name, 3, "carol");
    host.db.set_array_value(aid::user_host, 3, "pbx.example");
    host.db.set_array_value(aid::fkey_context, 0, "3");
    host.db.set_array_value(aid::fkey, 0, "speed");
    host.db.set_array_value(aid::fkey_context, 1, "2");
    host.db.set_array_value(aid::fkey, 1, "blf");
    if (r.other_configured) {
      host.db.set_array_value(aid::user_name, 1, "alice");
      host.db.set_array_value(aid::user_host, 1, "pbx.example");
    }
    host.keep_lists = r.keep_lists;
    host.store = r.store;
    for (int n : {2, 3}) {
      world.web_services.AddOperation(WebService::Operation(n, 10, 1, "https://pool.example/mex", str()));
      world.mwi.Update(n - 1, "sip:vm@pbx.example", true, "1", "0");
      world.mwi.AddMessage(n - 1, "sip:bob@pbx.example", "hello");
    }
    ids.If_logoff(2, r.no_wizard);
    EXPECT_EQ(take(), r.asked) << r.other_configured << r.no_wizard << r.store;
    EXPECT_EQ(world.web_services.FindOperation(WebService::Id(3, 10, 1)), nullptr);
    EXPECT_NE(world.web_services.FindOperation(WebService::Id(2, 10, 1)), nullptr);
    EXPECT_FALSE(world.mwi.HasAccount(2) || world.mwi.HasMessage(2));
    EXPECT_TRUE(world.mwi.HasAccount(1) && world.mwi.HasMessage(1));
    const bool emptied = r.store;
    EXPECT_EQ(host.db.get_array_value(aid::user_name, 3).empty(), emptied);
    EXPECT_EQ(host.db.get_array_value(aid::fkey_context, 0), str(emptied ? "active" : "3"));
    EXPECT_EQ(host.db.get_array_value(aid::fkey, 0), str(emptied ? "line" : "speed"));
    EXPECT_EQ(host.db.get_array_value(aid::fkey_context, 1), str("2"));
    EXPECT_EQ(host.db.get_array_value(aid::fkey, 1), str("blf"));
  }
  ids.If_logoff(12, 0);
  ids.If_logoff(-1, 0);
  EXPECT_EQ(take(), "");
}

// A reload request loads the settings at once when no call exists; with
// calls it is held back for the idle phone and loads nothing.
TEST_F(identities_component, ASettingsReloadWaitsForTheCallsToEnd) {
  EXPECT_EQ(ids.check_sync(), 1);
  EXPECT_EQ(take(), "RELOAD FLAG | LOAD");
  EXPECT_EQ(host.sync_pending, 0);

  host.calls.push_back({7, str("connected")});
  EXPECT_EQ(ids.check_sync(), 0);
  EXPECT_EQ(take(), "");
  EXPECT_EQ(host.sync_pending, 1);

  EXPECT_EQ(ids.load_settings_now(), 1);
  EXPECT_EQ(take(), "RELOAD FLAG | LOAD");
  EXPECT_EQ(host.sync_pending, 0);
}

// The completion server's configuration starts a request only while
// numbers are guessed; a failed request is answered only on the number
// entry, and its text is shown only while the typed number is.
TEST_F(identities_component, TheCompletionServerIsHeardOnlyWhileNumbersAreGuessed) {
  ids.if_proxy_config("server=pbx", host.guess);
  host.guess = true;
  ids.if_proxy_config("", host.guess);
  EXPECT_EQ(take(), "");
  ids.if_proxy_config("server=pbx", host.guess);
  EXPECT_EQ(take(), "PROXY server=pbx | REQUEST");

  struct row {
    bool guess;
    bool entry_shown;
    const char* shown;
    const char* text;
    const char* asked;
    const char* shown_after;
  };
  const row rows[] = {
      {true, true, "12", "1234\nmore", "ANSWERED | REDRAW", "1234"},
      {true, true, "1299", "1234", "ANSWERED", "1299"},
      {true, true, "12", "", "ANSWERED", "12"},
      {true, false, "12", "1234", "", "12"},
      {false, true, "12", "1234", "", "12"},
  };
  for (const row& r : rows) {
    host.guess = r.guess;
    machine.state = r.entry_shown ? gui_state::edit_number : gui_state::idle;
    host.typed = "12";
    host.shown = r.shown;
    ids.if_completion_failed(r.text, {host.guess, host.shown, host.typed});
    EXPECT_EQ(take(), r.asked) << r.shown << " " << r.text;
    EXPECT_EQ(host.shown, str(r.shown_after)) << r.shown << " " << r.text;
  }
}

// A challenge opens the credential prompt only from a quiet screen, with
// the setting on and for an identity 0..11; the best state is chosen
// again in every case.
TEST_F(identities_component, AChallengePromptsOnlyWhenAllowed) {
  struct row {
    bool quiet;
    const char* setting;
    const char* identity;
    const char* asked;
  };
  const row rows[] = {
      {true, "true", "0", "PROMPT 0 realm | BEST QUIET"},
      {true, "true", "11", "PROMPT 11 realm | BEST QUIET"},
      {true, "true", "12", "BEST QUIET"},
      {true, "true", "x", "BEST QUIET"},
      {true, "false", "0", "BEST QUIET"},
      {false, "true", "0", "BEST QUIET"},
  };
  for (const row& r : rows) {
    machine.state = r.quiet ? gui_state::idle : gui_state::ringing;
    host.db.set_value(sid::challenge_response, r.setting);
    ids.if_challenge(r.identity, "realm", "user");
    EXPECT_EQ(take(), r.asked) << r.quiet << r.setting << r.identity;
  }
}

// The wait for the network time: the timer and the time event start
// together; when the timer runs out the message shows unless the time is
// known by then, which ends the wait as the event would.
TEST_F(identities_component, TheNtpWaitShowsItsMessageOnlyWithoutTheTime) {
  ids.InterfaceWaitingOnNtp();
  EXPECT_EQ(take(), "NTP WAIT 120000 | TIME EVENT");

  ids.ntp_wait_timeout();
  EXPECT_EQ(host.ntp_unreachable, 1);
  EXPECT_EQ(take(), "MESSAGE 976 1184 15000");

  // The world's time client asks its server (the request is kept, not
  // sent) and takes the answer to it.
  struct request {
    str packet;
    static bool keep(const str& packet, const str&, int, void* self) {
      static_cast<request*>(self)->packet = packet;
      return true;
    }
  } sent;
  world.ntp.set_sender(&request::keep, &sent);
  world.ntp.set_time_handler([](uint32_t, void*) {}, nullptr);
  world.ntp.set_server("127.0.0.1");
  ASSERT_EQ(sent.packet.length(), 48);
  str answer(static_cast<char>(0), 48);
  answer.set_at(0, static_cast<char>((4 << 3) | 4));
  answer.set_at(1, 3);
  answer.set_at(40, 0x70);
  for (int i = 0; i < 8; ++i) answer.set_at(24 + i, sent.packet[40 + i]);
  world.ntp.on_ntp_packet(answer);
  ASSERT_TRUE(world.ntp.has_time());
  ids.ntp_wait_timeout();
  EXPECT_EQ(host.ntp_unreachable, 0);
  EXPECT_EQ(take(), "NTP STOP");
}

// Changed account settings register that identity again (1..12 only). The
// outgoing identity moves on only with a store and scrolling on, and goes
// into both the active line and the outgoing identity.
TEST_F(identities_component, SettingsHooksRegisterAgainAndMoveTheOutgoingIdentity) {
  // The stack takes up lines 1 and 12 again (without their settings it marks
  // them inactive) and leaves the others alone.
  for (registration& reg : world.sip.registrations) reg.status_text = "old";
  for (int line : {0, 1, 12, 13}) ids.on_identity_settings_changed(line);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(world.sip.registrations[i].status_text, str(i == 0 || i == 11 ? "Inactive" : "old")) << i;
  EXPECT_EQ(take(), "");

  for (int n : {4, 9}) {
    host.db.set_array_value(aid::user_name, n, "u" + str(n, 0), true);
    host.db.set_array_value(aid::user_host, n, "pbx.example", true);
    ids.identities[n - 1].registration_state = reg_state::registered;
  }
  host.db.set_value(sid::active_line, "4", true);
  host.db.set_value(sid::scroll_outgoing, "true", true);
  host.store = false;
  ids.switch_identity(0);
  EXPECT_EQ(take(), "");
  host.store = true;
  ids.switch_identity(0);
  EXPECT_EQ(take(), "STORE 9 | STORE 9");
  EXPECT_EQ(host.db.get_value(sid::outgoing_identity), "9");
  ids.switch_identity(1);
  EXPECT_EQ(take(), "STORE 4 | STORE 4");
  host.db.set_value(sid::scroll_outgoing, "false", true);
  ids.switch_identity(0);
  EXPECT_EQ(take(), "");
}

// The identity in use is outgoing_identity's, else active_line's; a set
// value that names none of 1..12 gives the first, without falling back.
TEST_F(identities_component, TheIdentityInUseIsTheOutgoingOneElseTheActiveLine) {
  struct {
    const char *outgoing, *active;
    int index;
  } cases[] = {{"3", "5", 2}, {"", "5", 4}, {"12", "", 11}, {"", "", 0}, {"0", "5", 0}};
  for (const auto& c : cases) {
    host.db.set_value(sid::outgoing_identity, c.outgoing, true);
    host.db.set_value(sid::active_line, c.active, true);
    EXPECT_EQ(ids.current_identity(), c.index) << c.outgoing << "/" << c.active;
  }
}
