// Call completion on the wire, with the phone object, the real lid and a
// sipp notifier on 127.0.0.1: the watch of a party is a dialog SUBSCRIBE,
// and CANCEL on the Call_completion screen ends it with an unSUBSCRIBE
// (Expires: 0) in the same dialog, which the notifier closes.

#include <string>
#include <vector>

#include "sip_e2e_fixture.h"

TEST_F(sip_e2e, CancelledCallCompletionUnsubscribes) {
  if (!have("sipp")) GTEST_SKIP() << "no sipp";
  if (access(lid_program().c_str(), X_OK) != 0) GTEST_SKIP() << "lid is not built: " << lid_program();

  const int server_port = spare_udp_port();
  write_alice_config(server_port);
  ASSERT_TRUE(start_sipp(registrar_, scenario("events_server.xml"), server_port, {"-timeout", "120s"}, false));
  ASSERT_TRUE(start_lid()) << tail(lid_daemon_.read("stdout"));
  ASSERT_TRUE(spin([&] { return the_phone->sip.registrations[0].registered != 0; }, 15000)) << diagnostics();

  gui_object& gui = the_phone->gui;
  gui.call_features_component().call_completion_subscribe(
      str(("sip:200@127.0.0.1:" + std::to_string(server_port)).c_str()));
  const str id = gui.calls_component().marks.cc_subscription_id;
  auto subscribes = [&] {
    std::vector<std::string> out;
    for (const std::string& m : sent())
      if (m.compare(0, 10, "SUBSCRIBE ") == 0 && m.find("sip:200@") != std::string::npos) out.push_back(m);
    return out;
  };
  auto call_id = [](const std::string& m) {
    const size_t at = m.find("\r\nCall-ID: ");
    return at == std::string::npos ? std::string() : m.substr(at + 11, m.find('\r', at + 11) - at - 11);
  };
  auto watching = [&] {
    for (const subscription& s : the_phone->sip.subscriptions)
      if (s.name == id && s.established) return true;
    return false;
  };
  ASSERT_TRUE(spin(watching, 10000)) << diagnostics();

  gui.state_machine().goto_state(gui_state::call_completion);
  gui.keys_component().on_key(str("CANCEL"), true, false);
  gui.keys_component().on_key(str("CANCEL"), false, false);
  EXPECT_TRUE(gui.calls_component().marks.cc_subscription_id.empty());
  auto ended = [&] { return subscribes().size() >= 2; };
  ASSERT_TRUE(spin(ended, 10000)) << diagnostics();
  const std::vector<std::string> all = subscribes();
  EXPECT_EQ(call_id(all.back()), call_id(all.front())) << all.back();
  EXPECT_NE(all.back().find("\r\nExpires: 0\r\n"), std::string::npos) << all.back();
  EXPECT_NE(all.front().find("Event: dialog"), std::string::npos) << all.front();
}
