// A call from the phone object, with the real lid as its device daemon, to
// sipp peers on 127.0.0.1: held and retrieved by re-INVITE, then the
// callee's REFER makes the phone call the transfer target. Every message
// the phone sent must read in tshark without a malformed field.

#include <string>
#include <vector>

#include "sip_e2e_fixture.h"

namespace {

class sip_call_e2e : public sip_e2e {
 protected:
  void SetUp() override {
    sip_e2e::SetUp();
    peers_.push_back(&callee_);
    peers_.push_back(&target_);
  }
  void TearDown() override {
    callee_.stop();
    target_.stop();
    sip_e2e::TearDown();
  }
  peer_process callee_, target_;
};

TEST_F(sip_call_e2e, CallHeldRetrievedAndTransferredByReferThroughRealLid) {
  if (!have("sipp")) GTEST_SKIP() << "no sipp";
  if (!have("tshark") || !have("text2pcap")) GTEST_SKIP() << "no tshark or text2pcap";
  if (access(lid_program().c_str(), X_OK) != 0) GTEST_SKIP() << "lid is not built: " << lid_program();

  // Identity 1 registers with a sipp registrar (401, then 200) and places
  // the call; the phone has a fixed address (nothing hands one out here).
  const int registrar_port = spare_udp_port();
  write_root_file("/qeltconfig/config.xml",
                  str::format("<settings><phone-settings e=\"2\">\n"
                              "<user_name idx=\"1\" perm=\"\">alice</user_name>\n"
                              "<user_pass idx=\"1\" perm=\"\">secret</user_pass>\n"
                              "<user_host idx=\"1\" perm=\"\">127.0.0.1:%d</user_host>\n"
                              "<user_expiry idx=\"1\" perm=\"\">20</user_expiry>\n"
                              "<ip_adr perm=\"\">127.0.0.1</ip_adr>\n<pnp_config perm=\"\">off</pnp_config>\n"
                              "</phone-settings></settings>\n",
                              registrar_port));
  ASSERT_TRUE(start_sipp(registrar_, std::string(PHONE_TEST_SOURCE_ROOT) + "/tests/e2e/register_uas.xml",
                         registrar_port, {}));
  ASSERT_TRUE(start_lid()) << tail(lid_daemon_.read("stdout"));
  ASSERT_EQ(the_phone->sip.udp_socket.state(), kTplConnected);
  sip_port_ = the_phone->sip.udp_socket.localAddress().port();
  ASSERT_TRUE(spin([&] { return the_phone->sip.registrations[0].registered != 0; }, 15000))
      << registrar_.read("messages.log");

  const int callee_port = spare_udp_port();
  int target_port = spare_udp_port();
  for (int i = 0; i < 20 && target_port == callee_port; ++i) target_port = spare_udp_port();
  ASSERT_TRUE(start_sipp(target_, scenario("call_target.xml"), target_port, {})) << diagnostics();
  ASSERT_TRUE(start_sipp(callee_, scenario("call_callee.xml"), callee_port,
                         {"-key", "target_port", std::to_string(target_port)}))
      << diagnostics();

  // The GUI's place-call entry; lid opens the media ports, then the INVITE leaves.
  const std::string callee_uri = "sip:200@127.0.0.1:" + std::to_string(callee_port);
  the_phone->sip.start_outgoing_call(str("1"), str(("<" + callee_uri + ">").c_str()), str(), str(), str(), 0, false);
  ASSERT_NE(leg("1"), nullptr);
  ASSERT_TRUE(spin(
      [&] {
        return leg("1") != nullptr && leg("1")->dialog_state == dialog_phase::confirmed && leg("1")->invite_completed;
      },
      8000))
      << diagnostics();

  // Hold: a re-INVITE whose offer is sendonly (the callee checks it).
  ASSERT_FALSE(the_phone->sip.is_hold_blocked(str("1")));
  ASSERT_TRUE(the_phone->sip.process_hold(str("1"), str(), 0));
  ASSERT_TRUE(spin([&] { return leg("1")->service_state == 0 && !the_phone->sip.is_hold_blocked(str("1")); }, 8000))
      << diagnostics();
  EXPECT_TRUE(leg("1")->local_hold);

  // Retrieve: sendrecv again; then the callee's REFER starts the new call.
  ASSERT_TRUE(the_phone->sip.unhold_call(str("1")));
  ASSERT_TRUE(spin([&] { return target_.wait_exit(10); }, 15000)) << diagnostics();
  EXPECT_EQ(sipp_total(target_.read("stdout"), "Successful call"), 1) << diagnostics();
  ASSERT_TRUE(spin([&] { return callee_.wait_exit(10); }, 8000)) << diagnostics();
  EXPECT_EQ(sipp_total(callee_.read("stdout"), "Successful call"), 1) << diagnostics();
  EXPECT_FALSE(leg("1")->local_hold);

  // The call to the transfer target is up (whichever call id it has now).
  const std::string target_uri = "sip:300@127.0.0.1:" + std::to_string(target_port);
  int to_target = 0;
  for (connection& c : the_phone->sip.connections.legs)
    if (text(c.remote_target.uri) == target_uri && c.dialog_state == dialog_phase::confirmed) ++to_target;
  EXPECT_EQ(to_target, 1);

  // Every message the phone sent, as UDP packets for tshark: od's dump of
  // each one starts at offset 0, which text2pcap reads as a new packet.
  std::vector<std::string> packets = sent();
  ASSERT_GE(packets.size(), 8u);  // INVITE, ACK, hold, ACK, retrieve, ACK, 202, INVITE, ACK
  std::string dump = callee_.file("sent.txt");
  for (size_t i = 0; i < packets.size(); ++i) {
    std::string one = callee_.file("packet" + std::to_string(i));
    callee_.write("packet" + std::to_string(i), packets[i]);
    std::string cmd = "od -Ax -tx1 -v '" + one + "' >> '" + dump + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  std::string pcap = callee_.file("sent.pcap");
  std::string convert = "text2pcap -q -u " + std::to_string(sip_port_) + "," + std::to_string(callee_port) + " '" +
                        dump + "' '" + pcap + "'";
  ASSERT_EQ(system(convert.c_str()), 0);
  std::string fields = callee_.file("tshark.txt");
  std::string read = "tshark -n -r '" + pcap + "' -d udp.port==" + std::to_string(sip_port_) +
                     ",sip -T fields -e sip.Method -e sip.Status-Line -e _ws.malformed > '" +
                     fields + "' 2>&1";
  ASSERT_EQ(system(read.c_str()), 0);
  std::string decoded = callee_.read("tshark.txt");
  EXPECT_EQ(count_of(decoded, "INVITE"), 4) << decoded;
  EXPECT_NE(decoded.find("SIP/2.0 202 Accepted"), std::string::npos) << decoded;
  EXPECT_EQ(decoded.find("alformed"), std::string::npos) << decoded;
}

}  // namespace
