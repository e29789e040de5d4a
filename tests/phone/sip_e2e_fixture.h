#pragma once
// The phone object in this process with the real lid as its device daemon,
// and sipp peers on 127.0.0.1: what the SIP end-to-end tests share.

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "phone_fixture.h"
#include "sip/sip_peers.h"
#include "support/spin.h"

inline bool have(const char* program) {
  std::string cmd = std::string("command -v ") + program + " > /dev/null 2>&1";
  return system(cmd.c_str()) == 0;
}

inline std::string scenario(const char* name) {
  return std::string(PHONE_TEST_SOURCE_ROOT) + "/tests/phone/" + name;
}

// The lid built next to this test.
inline std::string lid_program() {
  if (const char* dir = getenv("PHONE_BUILD_DIR"); dir != nullptr && *dir != '\0') return std::string(dir) + "/lid/lid";
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0) return std::string();
  std::string path(self, static_cast<size_t>(n));
  // <build>/tests/phone/test_phone
  for (int i = 0; i < 3 && !path.empty(); ++i) path.erase(path.rfind('/'));
  return path + "/lid/lid";
}

inline std::string text(const str& s) { return std::string(s.c_str(), static_cast<size_t>(s.length())); }

// The phone's LPCP listener comes from phone_link; its fake lid stays
// unused, the real one connects.
class sip_e2e : public phone_link {
 protected:
  void SetUp() override {
    phone_link::SetUp();
    log_set_level(6);
  }
  void TearDown() override {
    registrar_.stop();
    lid_daemon_.stop();  // lid takes its stand-in phoneapp with it
    phone_link::TearDown();
  }

  // The settings of identity 1, alice with the password secret, at the
  // registrar on 127.0.0.1:server_port.
  void write_alice_config(int server_port) {
    write_root_file("/qeltconfig/config.xml",
                    str::format("<settings><phone-settings e=\"2\">\n"
                                "<user_name idx=\"1\" perm=\"\">alice</user_name>\n"
                                "<user_pass idx=\"1\" perm=\"\">secret</user_pass>\n"
                                "<user_host idx=\"1\" perm=\"\">127.0.0.1:%d</user_host>\n"
                                "<user_expiry idx=\"1\" perm=\"\">60</user_expiry>\n"
                                "<ip_adr perm=\"\">127.0.0.1</ip_adr>\n<pnp_config perm=\"\">off</pnp_config>\n"
                                "</phone-settings></settings>\n",
                                server_port));
  }

  // Starts lid on the test's LPCP port and waits until the phone object it
  // connected to has finished its start-up.
  bool start_lid() {
    // lid starts "phoneapp" itself: here a stand-in that only waits for
    // lid to end, since the phone object runs in this process; --host has
    // lid take this process as its peer.
    std::string standin = root_ + "/phoneapp";
    write_root_file("/phoneapp", "#!/bin/sh\nwhile kill -0 $PPID 2>/dev/null; do /bin/sleep 1; done\n");
    chmod(standin.c_str(), 0755);
    if (!lid_daemon_.start(
            {lid_program(), "--port", std::to_string(port_), "--host", "127.0.0.1", "--phoneapp", standin}))
      return false;
    auto started = [&] {
      return the_phone != nullptr && lid_daemon_.read("stdout").find("PHONE INIT DONE processed") != std::string::npos;
    };
    return spin(started, 30000);
  }

  // A sipp server on the port that answers whoever sent the request; one
  // call unless `extra` says otherwise.
  bool start_sipp(peer_process& peer, const std::string& file, int port, const std::vector<std::string>& extra,
                  bool one_call = true) {
    std::vector<std::string> args = {"sipp", "-sf", file, "-i", "127.0.0.1", "-p", std::to_string(port), "-nostdin",
                                     "-trace_msg", "-message_file", peer.file("messages.log")};
    if (one_call) args.insert(args.end(), {"-m", "1", "-timeout", "60s"});
    args.insert(args.end(), extra.begin(), extra.end());
    return peer.start(args) && spin([&] { return udp_port_taken(port); }, 20000);
  }
  // A sipp client that sends to the phone's SIP port.
  bool start_client(peer_process& peer, const std::string& file, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"sipp", "127.0.0.1:" + std::to_string(sip_port_), "-sf", file, "-i",
                                     "127.0.0.1", "-p", std::to_string(spare_udp_port()), "-nostdin", "-trace_msg",
                                     "-message_file", peer.file("messages.log")};
    args.insert(args.end(), extra.begin(), extra.end());
    return peer.start(args);
  }

  connection* leg(const char* call_id) { return the_phone->sip.connections.find_by_call_id(str(call_id)); }

  // The registrar, a callee running `callee_scenario` on a port of its own,
  // and lid; once identity 1 is registered, a call from the GUI to the
  // callee, answered. The call's channel id, or -1 (the failure reported).
  int call_callee(peer_process& callee, const std::string& callee_scenario) {
    const int server_port = spare_udp_port();
    int callee_port = spare_udp_port();
    for (int i = 0; i < 20 && callee_port == server_port; ++i) callee_port = spare_udp_port();
    write_alice_config(server_port);
    peers_.push_back(&callee);
    if (!start_sipp(registrar_, scenario("events_server.xml"), server_port, {"-timeout", "120s"}, false) ||
        !start_sipp(callee, callee_scenario, callee_port, {"-timeout", "90s", "-timeout_error"})) {
      ADD_FAILURE() << "sipp did not start" << diagnostics();
      return -1;
    }
    if (!start_lid()) {
      ADD_FAILURE() << tail(lid_daemon_.read("stdout"));
      return -1;
    }
    if (!spin([&] { return the_phone->sip.registrations[0].registered != 0; }, 15000)) {
      ADD_FAILURE() << "not registered" << diagnostics();
      return -1;
    }
    gui_object& gui = the_phone->gui;
    const std::string uri = "sip:bob@127.0.0.1:" + std::to_string(callee_port);
    gui_calls::channel_iterator call = gui.calls_component().call_number(
        str(("<" + uri + ">").c_str()), gui.identities_component().usable_identity_address(), str(uri.c_str()), str());
    if (!call.valid()) {
      ADD_FAILURE() << "no call to the callee";
      return -1;
    }
    const int id = call->id;
    auto answered = [&] {
      connection* c = leg(std::to_string(id).c_str());
      return c != nullptr && c->dialog_state == dialog_phase::confirmed;
    };
    if (!spin(answered, 15000)) {
      ADD_FAILURE() << "the callee did not answer" << diagnostics();
      return -1;
    }
    return id;
  }

  // The messages the phone sent, oldest first.
  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    const sip_trace& t = the_phone->sip.trace;
    for (int i = 0; i < t.count; ++i) {
      const sip_trace::entry& e = t.entries[(t.next - t.count + i + sip_trace::kSize) % sip_trace::kSize];
      if (e.direction == 0) out.push_back(text(e.packet));
    }
    return out;
  }

  std::string diagnostics() const {
    std::string phone_log;
    for (int i = log_line_count() > 60 ? log_line_count() - 60 : 0; i < log_line_count(); ++i)
      phone_log += text(log_get_line(i));
    std::string peers;
    for (const peer_process* p : peers_)
      peers += "\n--- " + p->dir + "\n" + tail(p->read("stdout")) + tail(p->read("messages.log"));
    return "\n--- phone (tail)\n" + phone_log + peers + "\n--- lid (tail)\n" + tail(lid_daemon_.read("stdout"));
  }
  static std::string tail(const std::string& s) { return s.size() > 4000 ? s.substr(s.size() - 4000) : s; }

  int sip_port_ = 0;
  peer_process lid_daemon_, registrar_;
  std::vector<const peer_process*> peers_{&registrar_};
};
