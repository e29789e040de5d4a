// The Dialog screen of the phone object, with the real lid as its device
// daemon, against sipp on 127.0.0.1: a watched extension reports a ringing
// call in a dialog-info NOTIFY, the call is listed with its parties, and
// ENTER picks it up with an INVITE that replaces the ringing dialog, sent
// to the caller's target. When the watch's key carries a pickup code (*8),
// ENTER dials the code in front of the extension (*8201) instead.

#include <algorithm>
#include <string>
#include <vector>

#include "sip_e2e_fixture.h"

namespace {

class dialog_pickup_e2e : public sip_e2e {
 protected:
  void TearDown() override {
    extension_.stop();
    caller_.stop();
    sip_e2e::TearDown();
  }
  // Starts the registrar and lid; false (with the failure reported) when
  // something did not come up.
  bool registered(int server_port) {
    write_alice_config(server_port);
    if (!start_sipp(registrar_, scenario("events_server.xml"), server_port, {"-timeout", "120s"}, false)) {
      ADD_FAILURE() << "registrar";
      return false;
    }
    if (!start_lid()) {
      ADD_FAILURE() << tail(lid_daemon_.read("stdout"));
      return false;
    }
    if (!spin([&] { return the_phone->sip.registrations[0].registered != 0; }, 15000)) {
      ADD_FAILURE() << diagnostics();
      return false;
    }
    return true;
  }
  // The watch a busy-lamp key of index 3 makes, its one ringing dialog
  // listed on the Dialog screen and picked up with ENTER.
  void pick_up_listed_dialog(const std::string& watched, const char* listed_text) {
    gui_object& gui = the_phone->gui;
    the_phone->sip.subscribe_dialog_state(str("3"), str(watched.c_str()), str(), 0, true);
    auto listed = [&] {
      list<str> items, values;
      gui.call_features_component().build_dialog_list(items, values);
      return items.count() == 1;
    };
    ASSERT_TRUE(spin(listed, 10000)) << diagnostics();
    gui.state_machine().goto_state(gui_state::dialog);
    ASSERT_TRUE(spin([&] { return gui.selection_list.size() == 1; }, 5000)) << diagnostics();
    EXPECT_EQ(text(gui.selection_list.items.front()), listed_text);
    gui.keys_component().on_key(str("ENTER"), true, false);
    gui.keys_component().on_key(str("ENTER"), false, false);
  }
  std::string last_invite() const {
    std::string invite;
    for (const std::string& m : sent())
      if (m.compare(0, 7, "INVITE ") == 0) invite = m;
    return invite;
  }
  int other_port(const std::vector<int>& taken) {
    int port = spare_udp_port();
    for (int i = 0; i < 20 && std::find(taken.begin(), taken.end(), port) != taken.end(); ++i)
      port = spare_udp_port();
    return port;
  }
  peer_process extension_, caller_;
};

}  // namespace

TEST_F(dialog_pickup_e2e, RingingDialogIsListedAndPickedUpWithReplaces) {
  if (!have("sipp")) GTEST_SKIP() << "no sipp";
  if (access(lid_program().c_str(), X_OK) != 0) GTEST_SKIP() << "lid is not built: " << lid_program();

  const int server_port = spare_udp_port();
  const int extension_port = other_port({server_port});
  const int caller_port = other_port({server_port, extension_port});
  ASSERT_TRUE(start_sipp(extension_, scenario("dialog_pickup_notifier.xml"), extension_port,
                         {"-key", "target_port", std::to_string(caller_port)}));
  ASSERT_TRUE(start_sipp(caller_, scenario("dialog_pickup_target.xml"), caller_port, {}));
  peers_.push_back(&extension_);
  peers_.push_back(&caller_);
  ASSERT_TRUE(registered(server_port));

  pick_up_listed_dialog("<sip:201@127.0.0.1:" + std::to_string(extension_port) + ">", "carol \xE0\xA1\x98 201");
  ASSERT_TRUE(spin([&] { return caller_.wait_exit(10); }, 15000)) << diagnostics();
  EXPECT_EQ(sipp_total(caller_.read("stdout"), "Successful call"), 1) << diagnostics();
  const std::string invite = last_invite();
  EXPECT_EQ(invite.compare(0, invite.find('\r'), "INVITE sip:carol@127.0.0.1:" + std::to_string(caller_port) +
                                                  " SIP/2.0"),
            0)
      << invite;
}

TEST_F(dialog_pickup_e2e, PickupCodeIsDialledInFrontOfTheExtension) {
  if (!have("sipp")) GTEST_SKIP() << "no sipp";
  if (access(lid_program().c_str(), X_OK) != 0) GTEST_SKIP() << "lid is not built: " << lid_program();

  // One server reports the ringing extension and serves the pickup code.
  const int server_port = spare_udp_port();
  const int extension_port = other_port({server_port});
  ASSERT_TRUE(start_sipp(extension_, scenario("group_pickup_server.xml"), extension_port,
                         {"-m", "2", "-timeout", "60s", "-timeout_error"}, false));
  peers_.push_back(&extension_);
  ASSERT_TRUE(registered(server_port));

  const std::string extension = "<sip:201@127.0.0.1:" + std::to_string(extension_port) + ">";
  the_phone->set.set_array_value(aid::fkey, 3, str(("speed " + extension + "|*8").c_str()), true);
  pick_up_listed_dialog(extension, "carol \xE0\xA1\x98 201");

  gui_object& gui = the_phone->gui;
  auto talking = [&] {
    gui_calls::channel_iterator c = gui.calls_component().find_channel(line_status::connected);
    if (!c.valid()) return false;
    connection* l = leg(std::to_string(c->id).c_str());
    return l != nullptr && l->dialog_state == dialog_phase::confirmed;
  };
  ASSERT_TRUE(spin(talking, 15000)) << diagnostics();
  const std::string invite = last_invite();
  EXPECT_EQ(invite.substr(0, invite.find('\r')),
            "INVITE sip:*8201@127.0.0.1:" + std::to_string(extension_port) + " SIP/2.0")
      << invite;
  EXPECT_EQ(invite.find("Replaces:"), std::string::npos) << invite;

  gui.calls_component().find_channel(line_status::connected)->terminate(3);
  ASSERT_TRUE(spin([&] { return extension_.wait_exit(10); }, 15000)) << diagnostics();
  EXPECT_EQ(sipp_total(extension_.read("stdout"), "Successful call"), 2) << diagnostics();
}
