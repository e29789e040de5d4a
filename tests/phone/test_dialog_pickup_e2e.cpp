// The Dialog screen of the phone object, with the real lid as its device
// daemon, against sipp on 127.0.0.1: a watched extension reports a ringing
// call in a dialog-info NOTIFY, the call is listed with its parties, and
// ENTER picks it up with an INVITE that replaces the ringing dialog, sent
// to the caller's target.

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
  peer_process extension_, caller_;
};

}  // namespace

TEST_F(dialog_pickup_e2e, RingingDialogIsListedAndPickedUpWithReplaces) {
  if (!have("sipp")) GTEST_SKIP() << "no sipp";
  if (access(lid_program().c_str(), X_OK) != 0) GTEST_SKIP() << "lid is not built: " << lid_program();

  const int server_port = spare_udp_port();
  int extension_port = spare_udp_port();
  for (int i = 0; i < 20 && extension_port == server_port; ++i) extension_port = spare_udp_port();
  int caller_port = spare_udp_port();
  for (int i = 0; i < 20 && (caller_port == server_port || caller_port == extension_port); ++i)
    caller_port = spare_udp_port();
  write_alice_config(server_port);
  ASSERT_TRUE(start_sipp(registrar_, scenario("events_server.xml"), server_port, {"-timeout", "120s"}, false));
  ASSERT_TRUE(start_sipp(extension_, scenario("dialog_pickup_notifier.xml"), extension_port,
                         {"-key", "target_port", std::to_string(caller_port)}));
  ASSERT_TRUE(start_sipp(caller_, scenario("dialog_pickup_target.xml"), caller_port, {}));
  peers_.push_back(&extension_);
  peers_.push_back(&caller_);
  ASSERT_TRUE(start_lid()) << tail(lid_daemon_.read("stdout"));
  ASSERT_TRUE(spin([&] { return the_phone->sip.registrations[0].registered != 0; }, 15000)) << diagnostics();

  // The watch a busy-lamp key of extension 201 makes.
  gui_object& gui = the_phone->gui;
  const std::string watched = "<sip:201@127.0.0.1:" + std::to_string(extension_port) + ">";
  the_phone->sip.subscribe_dialog_state(str("3"), str(watched.c_str()), str(), 0, true);
  auto listed = [&] {
    list<str> items, values;
    gui.build_dialog_list(items, values);
    return items.count() == 1;
  };
  ASSERT_TRUE(spin(listed, 10000)) << diagnostics();

  gui.goto_state(26);
  ASSERT_TRUE(spin([&] { return gui.selection_list.size() == 1; }, 5000)) << diagnostics();
  EXPECT_EQ(text(gui.selection_list.items.front()), "carol \xE0\xA1\x98 201");
  gui.OnKey(str("ENTER"), true);
  gui.OnKey(str("ENTER"), false);

  ASSERT_TRUE(spin([&] { return caller_.wait_exit(10); }, 15000)) << diagnostics();
  EXPECT_EQ(sipp_total(caller_.read("stdout"), "Successful call"), 1) << diagnostics();
  std::string invite;
  for (const std::string& m : sent())
    if (m.compare(0, 7, "INVITE ") == 0) invite = m;
  EXPECT_EQ(invite.compare(0, invite.find('\r'), "INVITE sip:carol@127.0.0.1:" + std::to_string(caller_port) +
                                                  " SIP/2.0"),
            0)
      << invite;
}
