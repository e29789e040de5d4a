// The web call commands on a GUI's real calls: what each CTI command
// refuses and what it does to the call, and the web page's dialling and
// hang-up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_web_push/calls_fixture.h"
#include "gui/web_push/web_commands.h"
#include "settings/setting_ids.h"

namespace {

// What the commands ask of the components beside them, recorded; the dial
// plan gives "sip:<text>@id<identity>".
class recorded_steps : public web_commands_events {
 public:
  void channel_entry(int type, channel_iterator c) override { did("entry" + std::to_string(type), c); }
  void attended_transfer(channel_iterator held, channel_iterator active) override {
    did("attended " + std::to_string(held->id) + "->" + std::to_string(active->id));
  }
  void blind_transfer(channel_iterator* c, const str& target) override {
    did("blind " + std::string(target.c_str()), *c);
  }
  void deflect_call(channel_iterator c, const str& target) override {
    did("deflect " + std::string(target.c_str()), c);
  }
  void end_unaccepted_call_completion() override { did("end_cc"); }
  void make_dial_uri(const str& text, unsigned identity, bool, bool, bool, str& uri) override {
    uri = "sip:" + text + "@id" + str(static_cast<int>(identity), 0);
  }
  void press_enter() override { did("ENTER"); }

  void did(const std::string& what) { log.push_back(what); }
  void did(const std::string& what, channel_iterator c) { did(what + " " + std::to_string(c->id)); }

  std::vector<std::string> log;
};

class command_settings : public gui_settings_view {
 public:
  bool setting_bool(int id, int) override {
    return id == sid::csta_control ? csta_allowed : id == sid::block_url_dialing && url_blocked;
  }
  bool csta_allowed = true;
  bool url_blocked = false;
};

class dialing_host : public quiet_gui_host {
 public:
  bool web_dialing_allowed() override { return web_dialing; }
  bool web_dialing = true;
};

// The commands on a GUI's real calls (1 ringing, 2 talking, 3 held),
// audio, identities and screens; identity 5 the current one.
class web_commands_component : public gui_calls_test {
 protected:
  void SetUp() override {
    gui_calls_test::SetUp();
    set(sid::outgoing_identity, "5");
    for (int n = 1; n <= gui_web_commands::kIdentities; ++n)
      gui->identities_component().identities[n - 1].address = "sip:id" + str(n - 1, 0) + "@pbx";
    add_call(1, line_status::ringing);
    add_call(2, line_status::connected);
    add_call(3, line_status::holding);
    commands = std::make_unique<gui_web_commands>(view, host, gui->calls_component(), gui->audio_component(),
                                                  gui->identities_component(), gui->state_machine());
    subscription = std::make_unique<event_subscription<web_commands_events>>(commands->events, recorded);
  }
  void TearDown() override {
    subscription.reset();
    commands.reset();
    gui_calls_test::TearDown();
  }
  void add_call(int id, line_status::call_state_e state) {
    gui_calls_test::add_call(id, state, "sip:" + str(id, 0) + "@pbx", true);  // the SIP side holds and retrieves it
  }
  // The calls placed: "number from local", one a line.
  std::string dialled() const {
    std::string out;
    for (const line_status& c : gui->calls_component().channels)
      out += std::string(c.remote.c_str()) + " from " + c.local_address.c_str() + "\n";
    return out;
  }
  // The calls as "id:state id:state ...", oldest first.
  std::string calls() const {
    std::string out;
    for (const line_status& c : gui->calls_component().channels)
      out += (out.empty() ? "" : " ") + std::to_string(c.id) + ":" + c.call_state_name().c_str();
    return out;
  }

  command_settings view;
  dialing_host host;
  recorded_steps recorded;
  std::unique_ptr<gui_web_commands> commands;
  std::unique_ptr<event_subscription<web_commands_events>> subscription;
};

using steps = std::vector<std::string>;

TEST_F(web_commands_component, CtiCommandsRefusedLeaveTheCallsAlone) {
  struct {
    int type;
    const char* call;
    const char* second;
    const char* target;
    const char* answer;
  } cases[] = {
      {0, "9", "", "", "Invalid CallID"},                    // no such call
      {0, "2", "", "", "Invalid CallID for this command"},   // answer a talking call
      {1, "3", "", "", "Invalid CallID for this command"},   // clear a held call
      {2, "2", "", "", "Invalid CallID for this command"},   // reject a talking call
      {3, "1", "", "", "Invalid CallID for this command"},   // hold a ringing call
      {4, "2", "", "", "Invalid CallID for this command"},   // retrieve a talking call
      {5, "2", "9", "", "Invalid CallID"},                   // transfer to no such call
      {5, "2", "1", "", "Invalid CallID for this command"},  // the second call is not held
      {5, "3", "2", "", "Invalid CallID for this command"},  // the two the wrong way round
      {6, "2", "", "", "Invalid CallID for this command"},   // no transfer target
      {8, "2", "", "", "Command not Supported"},
  };
  const std::string untouched = calls();
  for (const auto& c : cases) {
    EXPECT_EQ(commands->remote_command(c.type, str(c.call), str(c.second), str(c.target), str()), str(c.answer))
        << c.type << " on " << c.call;
    EXPECT_EQ(recorded.log, steps()) << c.type << " on " << c.call;
    EXPECT_EQ(calls(), untouched) << c.type << " on " << c.call;
  }
  view.csta_allowed = false;
  EXPECT_EQ(commands->remote_command(0, str("1"), str(), str(), str()), str("CSTA control not allowed"));
  EXPECT_EQ(recorded.log, steps());
  EXPECT_EQ(calls(), untouched);
}

TEST_F(web_commands_component, CtiCommandsActOnTheNamedCall) {
  static const char kUntouched[] = "1:ringing 2:connected 3:holding";
  struct {
    int type;
    const char* call;
    const char* second;
    const char* target;
    steps done;
    const char* calls;  // afterwards
  } cases[] = {
      {0, "1", "", "", {"entry3 1"}, "1:connected 2:connected 3:holding"},
      {2, "1", "", "", {}, "2:connected 3:holding"},
      {3, "2", "", "", {}, kUntouched},  // the SIP side refuses to hold a leg without a dialog
      {4, "3", "", "", {}, kUntouched},
      {5, "2", "3", "", {"attended 3->2"}, kUntouched},
      {6, "2", "", "200", {"blind 200 2"}, kUntouched},
      {6, "1", "", "200", {"deflect 200 1"}, kUntouched},
      {6, "3", "", "200", {}, kUntouched},  // a held call is neither transferred nor deflected
  };
  for (const auto& c : cases) {
    gui->calls_component().channels.clear();
    add_call(1, line_status::ringing);
    add_call(2, line_status::connected);
    add_call(3, line_status::holding);
    recorded.log.clear();
    EXPECT_EQ(commands->remote_command(c.type, str(c.call), str(c.second), str(c.target), str()),
              str("Command successful"))
        << c.type << " on " << c.call;
    EXPECT_EQ(recorded.log, c.done) << c.type << " on " << c.call;
    EXPECT_EQ(calls(), c.calls) << c.type << " on " << c.call;
  }
}

TEST_F(web_commands_component, CtiMakeCallNeedsNoCallAndEscapesTheHash) {
  struct {
    const char* target;
    const char* calling;
    const char* placed;
  } cases[] = {
      {"", "", ""},
      {"12#3@pbx", "", "12%233@pbx from sip:id4@pbx\n"},  // the current identity's address
      {"12#3", "sip:you@pbx", "12#3 from sip:you@pbx\n"},
  };
  for (const auto& c : cases) {
    gui->calls_component().channels.clear();
    EXPECT_EQ(commands->remote_command(7, str(), str(), str(c.target), str(c.calling)), str("Command 200OK"));
    EXPECT_EQ(dialled(), c.placed) << c.target;
  }
}

TEST_F(web_commands_component, WebPageDialsOnTheNamedIdentityUnlessRefused) {
  struct {
    const char* command;
    const char* number;
    const char* line;
    bool url_blocked, web_dialing;
    const char* placed;
  } cases[] = {
      {"DIAL", " 12 3|4 ", "2", false, true, "sip:1234@id1 from sip:id1@pbx\n"},
      {"CONFERENCE", "55", "13", false, true, "sip:55@id4 from sip:id4@pbx\n"},  // no identity 13: the current one
      {"DIAL", " | ", "", false, true, ""},                                     // nothing left to dial
      {"DIAL", "bob", "", true, true, ""},
      {"DIAL", "+49 (30) 1#", "", true, true, "sip:+49(30)1#@id4 from sip:id4@pbx\n"},
      {"DIAL", "66", "", false, false, ""},
  };
  for (const auto& c : cases) {
    gui->calls_component().channels.clear();
    set(sid::outgoing_identity, "5");  // a call placed makes its identity the current one
    view.url_blocked = c.url_blocked;
    host.web_dialing = c.web_dialing;
    commands->web_remote_command(str(c.command), str(c.number), str(c.line), str());
    EXPECT_EQ(dialled(), c.placed) << c.command << " " << c.number;
  }
}

TEST_F(web_commands_component, WebPageHangUpAndForceIdle) {
  commands->web_remote_command(str("HANGUP"), str(), str(), str());
  EXPECT_EQ(recorded.log, (steps{"end_cc"}));
  EXPECT_EQ(calls(), "3:holding");  // hang-up leaves the held calls
  recorded.log.clear();
  add_call(4, line_status::connected);
  gui->state_machine().state = gui_state::menu;
  commands->web_remote_command(str("FORCEIDLE"), str(), str(), str());
  EXPECT_EQ(recorded.log, (steps{"end_cc"}));
  EXPECT_EQ(calls(), "");
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
  recorded.log.clear();
  commands->web_remote_command(str("ACCEPT"), str(), str(), str());
  commands->web_remote_command(str("REBOOT"), str(), str(), str());
  EXPECT_EQ(recorded.log, steps{"ENTER"});
}

}  // namespace
