#pragma once
// lid's network services for real: two network namespaces joined by a veth
// pair, "eth0" in the phone's and "srv0" (10.33.0.1/24) in the server's,
// where the peers run (dnsmasq, hostapd, lldpd, arping). The test thread
// enters the phone's namespace, so every socket lid opens is there; the
// host's own interfaces are never touched. Without root or `ip netns` the
// tests skip.

#include <fcntl.h>
#include <sys/stat.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "lid/dhcp_private.h"
#include "lid/startup_wait.h"
#include "net_fixture.h"

inline int netns_shell(const std::string& command) {
  int rc = system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

class NetnsTest : public NetTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0 || netns_shell("ip netns list") != 0) GTEST_SKIP() << "needs root and ip netns";
    std::string id = std::to_string(getpid());
    phone_ns_ = "l33p" + id;
    server_ns_ = "l33s" + id;
    bool made = netns_shell("ip netns add " + phone_ns_) == 0 && netns_shell("ip netns add " + server_ns_) == 0 &&
                netns_shell("ip -n " + phone_ns_ + " link add eth0 type veth peer name srv0 netns " + server_ns_) == 0 &&
                netns_shell("ip -n " + phone_ns_ + " link set lo up") == 0 &&
                netns_shell("ip -n " + phone_ns_ + " link set eth0 up") == 0 &&
                netns_shell("ip -n " + server_ns_ + " link set lo up") == 0 &&
                netns_shell("ip -n " + server_ns_ + " addr add 10.33.0.1/24 dev srv0") == 0 &&
                netns_shell("ip -n " + server_ns_ + " link set srv0 up") == 0;
    if (!made) {
      remove_namespaces();
      GTEST_SKIP() << "cannot build network namespaces here";
    }
    home_ns_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    int phone = open(("/var/run/netns/" + phone_ns_).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(phone, 0);
    ASSERT_EQ(setns(phone, CLONE_NEWNET), 0);
    close(phone);
    entered_ = true;
    setenv("PHONE_NETWORK", "netns", 1);
    NetTest::SetUp();
    // Peers that drop their rights (lldpd) reach their files below it.
    chmod(root_.c_str(), 0755);
    raw_socket_set_sink(nullptr);
    ASSERT_TRUE(platform::network_owned());
    set_placeholder_address("eth0");
    init_mac_setting();
    // No start-up wait outlives the test: a key press after 20 seconds
    // ends a DHCP acquisition that gets no answer.
    guard_.start(20000, [](uint32_t, uint32_t) {
      key_flag = true;
      key_flag_char = 'x';
    }, 0, 0);
  }

  void TearDown() override {
    for (pid_t p : peers_) {
      kill(p, SIGTERM);
      waitpid(p, nullptr, 0);
    }
    guard_.stop();
    if (entered_) {
      NetTest::TearDown();
      setns(home_ns_, CLONE_NEWNET);
      close(home_ns_);
      unsetenv("PHONE_NETWORK");
      platform::reload_network();
    }
    remove_namespaces();
  }

  void remove_namespaces() {
    if (!phone_ns_.empty()) netns_shell("ip netns del " + phone_ns_);
    if (!server_ns_.empty()) netns_shell("ip netns del " + server_ns_);
    if (!station_ns_.empty()) netns_shell("ip netns del " + station_ns_);
  }

  // A peer in the server's namespace, its output in <root>/<log>.
  void run_peer(const std::vector<std::string>& args, const std::string& log) {
    pid_t pid = fork();
    if (pid == 0) {
      int out = open(path("/" + log).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(out, 1);
      dup2(out, 2);
      std::vector<std::string> all = {"ip", "netns", "exec", server_ns_};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp("ip", argv.data());
      _exit(127);
    }
    peers_.push_back(pid);
  }

  // Runs a command in the server's namespace; its exit status.
  int in_server(const std::string& command) { return netns_shell("ip netns exec " + server_ns_ + " " + command); }

  // Waits up to `ms` for a line of the peer's log.
  bool log_has(const std::string& log, const std::string& text, int ms = 5000) {
    for (int waited = 0; waited <= ms; waited += 50) {
      if (read_host_file("/" + log).find(text) != std::string::npos) return true;
      usleep(50 * 1000);
    }
    return false;
  }

  void start_dnsmasq(const std::string& range, const std::vector<std::string>& extra = {},
                     const std::string& log = "dnsmasq.log") {
    std::vector<std::string> args = {"dnsmasq", "--no-daemon", "--user=root", "--conf-file=/dev/null", "--port=0",
                                     "--interface=" + server_if_, "--bind-interfaces", "--dhcp-authoritative",
                                     "--log-dhcp", "--dhcp-range=" + range,
                                     "--dhcp-leasefile=" + path("/leases"),
                                     "--pid-file=" + path("/dnsmasq.pid"),
                                     "--dhcp-option=option:router,10.33.0.1",
                                     "--dhcp-option=option:dns-server,10.33.0.53,10.33.0.54",
                                     "--dhcp-option=option:domain-name,lab.test",
                                     "--dhcp-option=option:ntp-server,10.33.0.123"};
    args.insert(args.end(), extra.begin(), extra.end());
    run_peer(args, log);
    ASSERT_TRUE(log_has(log, "dnsmasq-dhcp: DHCP, "));
  }

  void stop_peers() {
    for (pid_t p : peers_) {
      kill(p, SIGTERM);
      waitpid(p, nullptr, 0);
    }
    peers_.clear();
  }

  // The phone's MAC as dnsmasq writes it.
  std::string mac_text() {
    char t[18];
    const unsigned char* m = lid_mac();
    snprintf(t, sizeof t, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    return t;
  }

  // One datagram of the port-68 socket to the DHCP client, within `ms`.
  bool serve_port68(int ms) {
    for (int waited = 0; waited < ms; waited += 20) {
      int fd = dhcp_fd(dhcp);
      fd_set set;
      FD_ZERO(&set);
      FD_SET(fd, &set);
      timeval tv = {0, 20 * 1000};
      if (select(fd + 1, &set, nullptr, nullptr, &tv) > 0) {
        char buffer[2048];
        ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0 && dhcp_handle_answer(dhcp, str(buffer, static_cast<int>(n)), false)) return true;
      }
    }
    return false;
  }

  // Runs lid's timers that are due, and the link sockets, for `ms`.
  void serve_link(int ms) {
    for (int waited = 0; waited < ms; waited += 20) {
      while (lid::timeout::first_due(lid::TickTime::now())) lid::timeout::next();
      fd_set ready;
      FD_ZERO(&ready);
      int highest = -1;
      for (int fd : {eapol_fd(), lldp_fd()}) {
        if (fd < 0) continue;
        FD_SET(fd, &ready);
        if (fd > highest) highest = fd;
      }
      timeval tv = {0, 20 * 1000};
      if (highest >= 0 && select(highest + 1, &ready, nullptr, nullptr, &tv) > 0) {
        startup_serve_link(ready);
      } else if (highest < 0) {
        usleep(20 * 1000);
      }
    }
  }

  // A third station on the server's link, behind a bridge of the server,
  // holding `address`; dnsmasq then serves the bridge.
  void add_station(const std::string& address) {
    std::string s = "ip -n " + server_ns_ + " ";
    station_ns_ = "l33c" + std::to_string(getpid());
    bool made = netns_shell(s + "addr flush dev srv0") == 0 && netns_shell(s + "link add br0 type bridge") == 0 &&
                netns_shell(s + "link set srv0 master br0") == 0 &&
                netns_shell("ip netns add " + station_ns_) == 0 &&
                netns_shell("ip -n " + station_ns_ + " link add eth0 type veth peer name st0 netns " + server_ns_) == 0 &&
                netns_shell(s + "link set st0 master br0") == 0 && netns_shell(s + "link set st0 up") == 0 &&
                netns_shell(s + "addr add 10.33.0.1/24 dev br0") == 0 && netns_shell(s + "link set br0 up") == 0 &&
                netns_shell("ip -n " + station_ns_ + " addr add " + address + "/24 dev eth0") == 0 &&
                netns_shell("ip -n " + station_ns_ + " link set eth0 up") == 0;
    ASSERT_TRUE(made) << "cannot add a station behind a bridge";
    server_if_ = "br0";
  }

  std::string phone_ns_, server_ns_, station_ns_;
  std::string server_if_ = "srv0";
  lid::timeout guard_;
  int home_ns_ = -1;
  bool entered_ = false;
  std::vector<pid_t> peers_;
};
