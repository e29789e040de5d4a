// Digest challenges from stock servers, with the phone object on the real
// lid: registrars and a proxy and callee on the call's path whose realms
// are words, addresses and host names.

#include <string>
#include <vector>

#include "sip_e2e_fixture.h"

namespace {

class sip_challenge_e2e : public sip_e2e {
 protected:
  void SetUp() override {
    sip_e2e::SetUp();
    peers_.push_back(&callee_);
    for (peer_process& p : registrars_) peers_.push_back(&p);
  }
  void TearDown() override {
    callee_.stop();
    for (peer_process& p : registrars_) p.stop();
    sip_e2e::TearDown();
  }
  // Unique ports for several peers at once.
  static std::vector<int> ports(int n) {
    std::vector<int> out;
    while (static_cast<int>(out.size()) < n) {
      int p = spare_udp_port();
      bool fresh = true;
      for (int q : out) fresh = fresh && q != p;
      if (fresh) out.push_back(p);
    }
    return out;
  }
  peer_process callee_;
  peer_process registrars_[3];
};

// A registrar or server that names its Digest realm with a word of its own
// (a PBX's name), an address or another host was refused, since the realm
// had to equal the registrar's host. Registration and calls through a
// challenging proxy and a challenging callee now work whatever the realm.
TEST_F(sip_challenge_e2e, RealmsOfAnyKindAreAnsweredForRegistrationAndCalls) {
  if (!have("sipp")) GTEST_SKIP() << "no sipp";
  if (access(lid_program().c_str(), X_OK) != 0) GTEST_SKIP() << "lid is not built: " << lid_program();
  const char* const realms[] = {"pbx", "192.0.2.7", "sip.example.net"};
  const std::vector<int> p = ports(5);
  std::string config = "<settings><phone-settings e=\"2\">\n<ip_adr perm=\"\">127.0.0.1</ip_adr>\n<pnp_config perm=\"\">off</pnp_config>\n";
  for (int i = 0; i < 3; ++i)
    config += str::format("<user_name idx=\"%d\" perm=\"\">alice</user_name>\n"
                          "<user_pass idx=\"%d\" perm=\"\">secret</user_pass>\n"
                          "<user_host idx=\"%d\" perm=\"\">127.0.0.1:%d</user_host>\n",
                          i + 1, i + 1, i + 1, p[i])
                  .c_str();
  write_root_file("/qeltconfig/config.xml", str((config + "</phone-settings></settings>\n").c_str()));
  const std::string registrar = std::string(PHONE_TEST_SOURCE_ROOT) + "/tests/phone/challenge_registrar.xml";
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(start_sipp(registrars_[i], registrar, p[i], {"-key", "realm", realms[i]}))
        << realms[i] << "\n" << registrars_[i].read("stdout");
  ASSERT_TRUE(start_lid()) << tail(lid_daemon_.read("stdout"));
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(spin([&] { return the_phone->sip.registrations[i].registered != 0; }, 15000))
        << realms[i] << "\n" << registrars_[i].read("messages.log") << diagnostics();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(sipp_total(registrars_[i].read("stdout"), "Successful call"), 1) << realms[i];

  // Identity 2 calls: a proxy on the path answers 407, then the callee
  // 401, each with a realm of its own; the last INVITE carries both answers.
  const int callee_port = p[3];
  ASSERT_TRUE(start_sipp(callee_, scenario("challenge_callee.xml"), callee_port,
                         {"-key", "proxy_realm", "proxy.example.net", "-key", "realm", "asterisk"}));
  const std::string uri = "<sip:300@127.0.0.1:" + std::to_string(callee_port) + ">";
  the_phone->sip.start_outgoing_call(str("1"), str(uri.c_str()), str(), str(), str(), 0, false);
  ASSERT_TRUE(spin([&] { return leg("1") != nullptr && leg("1")->dialog_state == dialog_phase::confirmed; }, 8000))
      << diagnostics();
  ASSERT_TRUE(spin([&] { return callee_.wait_exit(10); }, 8000)) << diagnostics();
  EXPECT_EQ(sipp_total(callee_.read("stdout"), "Successful call"), 1) << diagnostics();
  int invites = 0, both = 0;
  for (const std::string& m : sent()) {
    if (m.rfind("INVITE ", 0) != 0) continue;
    ++invites;
    both += m.find("Proxy-Authorization: Digest username=\"alice\",realm=\"proxy.example.net\"") != std::string::npos &&
            m.find("\nAuthorization: Digest username=\"alice\",realm=\"asterisk\"") != std::string::npos;
  }
  EXPECT_EQ(invites, 3);
  EXPECT_EQ(both, 1);
}

}  // namespace
