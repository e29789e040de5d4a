// The web call commands on a host of their own, without a GUI: what each
// CTI command refuses and what it does to the call, and the web page's
// dialling and hang-up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/web_push/web_commands.h"
#include "settings/setting_ids.h"

namespace {

class fake_commands_host : public gui_web_commands_host {
 public:
  fake_commands_host() {
    add_call(1, line_status::ringing);
    add_call(2, line_status::connected);
    add_call(3, line_status::holding);
  }
  void add_call(int id, call_state_e state) {
    line_status call;
    call.id = id;
    call.call_state = state;
    calls.push_back(call);
  }

  bool setting_bool(int id, int) override {
    return id == sid::csta_control ? csta_allowed : id == sid::block_url_dialing && url_blocked;
  }
  channel_iterator find_channel_by_id_text(const str& id) override {
    for (channel_iterator it = calls.begin(); it.valid(); ++it)
      if (it->id == id.to_int(0)) return it;
    return calls.end();
  }
  void set_intercom_audio_device() override { did("intercom"); }
  bool hold_other_channels(channel_iterator keep) override { return did("hold_others", keep); }
  void add_channel_entry(int type, channel_iterator c) override { did("entry" + std::to_string(type), c); }
  void answer_call(channel_iterator c) override { did("answer", c); }
  void reject_ringing_call() override { did("reject"); }
  bool hold_channel(channel_iterator c, int) override { return did("hold", c); }
  bool retrieve_channel(channel_iterator c, bool) override { return did("retrieve", c); }
  void attended_transfer(channel_iterator held, channel_iterator active) override {
    did("attended " + std::to_string(held->id) + "->" + std::to_string(active->id));
  }
  bool blind_transfer_channel(channel_iterator* c, const str& target) override {
    return did("blind " + std::string(target.c_str()), *c);
  }
  void deflect_call(channel_iterator c, const str& target) override {
    did("deflect " + std::string(target.c_str()), c);
  }
  bool web_dialing_allowed() override { return web_dialing; }
  int current_identity() override { return 4; }
  str usable_identity_address() override { return str("sip:me@pbx"); }
  str stored_identity_address(int index) override { return "sip:id" + str(index, 0) + "@pbx"; }
  str make_dial_uri(const str& text, unsigned identity, bool, bool, bool) override {
    return "sip:" + text + "@id" + str(static_cast<int>(identity), 0);
  }
  void dial(int kind, const str& number, const str& local, const str& tag) override {
    did("dial" + std::to_string(kind) + " " + number.c_str() + " from " + local.c_str() + " " + tag.c_str());
  }
  void cancel_outgoing_calls(int) override { did("cancel_outgoing"); }
  void delete_channels(call_state_e a, call_state_e b, int) override {
    did("delete " + std::to_string(a) + "," + std::to_string(b));
  }
  void terminate_all_channels() override { did("terminate_all"); }
  void end_unaccepted_call_completion() override { did("end_cc"); }
  void goto_best_state(bool force) override { did(force ? "best!" : "best"); }
  void goto_state(gui_state state) override { did("state " + std::to_string(static_cast<int>(state))); }
  void press_enter() override { did("ENTER"); }

  bool did(const std::string& what) {
    log.push_back(what);
    return true;
  }
  bool did(const std::string& what, channel_iterator c) { return did(what + " " + std::to_string(c->id)); }

  list<line_status> calls;
  std::vector<std::string> log;
  bool csta_allowed = true;
  bool url_blocked = false;
  bool web_dialing = true;
};

using steps = std::vector<std::string>;

TEST(web_commands_component, CtiCommandsRefusedLeaveTheCallsAlone) {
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
  for (const auto& c : cases) {
    fake_commands_host host;
    gui_web_commands commands(host);
    EXPECT_EQ(commands.remote_command(c.type, str(c.call), str(c.second), str(c.target), str()), str(c.answer))
        << c.type << " on " << c.call;
    EXPECT_EQ(host.log, steps()) << c.type << " on " << c.call;
  }
  fake_commands_host host;
  host.csta_allowed = false;
  gui_web_commands commands(host);
  EXPECT_EQ(commands.remote_command(0, str("1"), str(), str(), str()), str("CSTA control not allowed"));
  EXPECT_EQ(host.log, steps());
}

TEST(web_commands_component, CtiCommandsActOnTheNamedCall) {
  struct {
    int type;
    const char* call;
    const char* second;
    const char* target;
    steps done;
  } cases[] = {
      {0, "1", "", "", {"intercom", "hold_others 1", "entry3 1", "answer 1", "best!"}},
      {2, "1", "", "", {"reject"}},
      {3, "2", "", "", {"hold 2", "best!"}},
      {4, "3", "", "", {"retrieve 3", "best!"}},
      {5, "2", "3", "", {"attended 3->2"}},
      {6, "2", "", "200", {"blind 200 2", "best!"}},
      {6, "1", "", "200", {"deflect 200 1", "best!"}},
      {6, "3", "", "200", {"best!"}},  // a held call is neither transferred nor deflected
  };
  for (const auto& c : cases) {
    fake_commands_host host;
    gui_web_commands commands(host);
    EXPECT_EQ(commands.remote_command(c.type, str(c.call), str(c.second), str(c.target), str()),
              str("Command successful"))
        << c.type << " on " << c.call;
    EXPECT_EQ(host.log, c.done) << c.type << " on " << c.call;
  }
}

TEST(web_commands_component, CtiMakeCallNeedsNoCallAndEscapesTheHash) {
  fake_commands_host host;
  gui_web_commands commands(host);
  EXPECT_EQ(commands.remote_command(7, str(), str(), str(), str()), str("Command 200OK"));
  EXPECT_EQ(host.log, steps());
  EXPECT_EQ(commands.remote_command(7, str(), str(), str("12#3@pbx"), str()), str("Command 200OK"));
  EXPECT_EQ(commands.remote_command(7, str(), str(), str("12#3"), str("sip:you@pbx")), str("Command 200OK"));
  EXPECT_EQ(host.log, (steps{"dial3 12%233@pbx from sip:me@pbx ", "dial3 12#3 from sip:you@pbx "}));
}

TEST(web_commands_component, WebPageDialsOnTheNamedIdentityUnlessRefused) {
  fake_commands_host host;
  gui_web_commands commands(host);
  commands.web_remote_command(str("DIAL"), str(" 12 3|4 "), str("2"), str());
  commands.web_remote_command(str("CONFERENCE"), str("55"), str("13"), str());  // no identity 13: the current one
  commands.web_remote_command(str("DIAL"), str(" | "), str(), str());           // nothing left to dial
  host.url_blocked = true;
  commands.web_remote_command(str("DIAL"), str("bob"), str(), str());
  commands.web_remote_command(str("DIAL"), str("+49 (30) 1#"), str(), str());
  host.web_dialing = false;
  commands.web_remote_command(str("DIAL"), str("66"), str(), str());
  EXPECT_EQ(host.log, (steps{"dial3 sip:1234@id1 from sip:id1@pbx ", "dial3 sip:55@id4 from sip:id4@pbx CONFERENCE",
                             "dial3 sip:+49(30)1#@id4 from sip:id4@pbx "}));
}

TEST(web_commands_component, WebPageHangUpAndForceIdle) {
  fake_commands_host host;
  gui_web_commands commands(host);
  commands.web_remote_command(str("HANGUP"), str(), str(), str());
  EXPECT_EQ(host.log, (steps{"cancel_outgoing", "delete 0,2", "delete 4,5", "end_cc", "best"}));
  host.log.clear();
  commands.web_remote_command(str("FORCEIDLE"), str(), str(), str());
  EXPECT_EQ(host.log, (steps{"cancel_outgoing", "terminate_all", "end_cc",
                             "state " + std::to_string(static_cast<int>(gui_state::idle))}));
  host.log.clear();
  commands.web_remote_command(str("ACCEPT"), str(), str(), str());
  commands.web_remote_command(str("REBOOT"), str(), str(), str());
  EXPECT_EQ(host.log, steps{"ENTER"});
}

}  // namespace
