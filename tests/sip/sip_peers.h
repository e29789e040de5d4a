#pragma once
// Real peers on 127.0.0.1 for the end-to-end tests: dnsmasq and sipp, each
// on a spare port in its own temporary directory, stopped at the end.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/loopback_port.h"

extern char** environ;

// The cumulative count of a row ("Successful call", "Failed call") of
// sipp's final statistics screen; -1 when the row is absent. sipp prints
// every row label whatever happened, so only the count tells.
inline int sipp_total(const std::string& out, const char* row) {
  size_t at = out.rfind(std::string("  ") + row + " ");
  if (at == std::string::npos) return -1;
  size_t end = out.find('\n', at);
  std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
  size_t bar = line.rfind('|');
  if (bar == std::string::npos) return -1;
  return atoi(line.c_str() + bar + 1);
}

// A spare even port with the three above it free too: sipp binds its RTP
// echo sockets at start (6000 by default), so parallel sipp runs each need
// their own media ports, and it exits when one is taken. They are drawn
// below the kernel's ephemeral range: a port from that range, free when
// checked, can be handed to any other socket before sipp binds it.
inline int spare_media_port() {
  int ephemeral_low = 32768;
  if (FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
    if (std::fscanf(f, "%d", &ephemeral_low) != 1) ephemeral_low = 32768;
    std::fclose(f);
  }
  constexpr int kLow = 10000;
  const int slots = (ephemeral_low - 4 - kLow) / 2;
  static unsigned draw = static_cast<unsigned>(getpid()) * 2654435761u;
  for (int i = 0; slots > 0 && i < 200; ++i) {
    draw = draw * 1103515245u + 12345u;
    const int p = kLow + 2 * static_cast<int>((draw >> 8) % static_cast<unsigned>(slots));
    if (!udp_port_taken(p) && !udp_port_taken(p + 1) && !udp_port_taken(p + 2) && !udp_port_taken(p + 3)) return p;
  }
  for (int i = 0; i < 200; ++i) {
    int p = spare_udp_port() & ~1;
    if (p < 1024 || p > 65530) continue;
    if (!udp_port_taken(p) && !udp_port_taken(p + 1) && !udp_port_taken(p + 2) && !udp_port_taken(p + 3)) return p;
  }
  return 0;
}

// One child process with its own temporary directory.
class peer_process {
 public:
  peer_process() {
    char tmpl[] = "/tmp/sip-peer-XXXXXX";
    if (mkdtemp(tmpl) != nullptr) dir = tmpl;
  }
  ~peer_process() {
    stop();
    if (!dir.empty()) {
      std::string cmd = "rm -rf '" + dir + "'";
      if (std::system(cmd.c_str()) != 0) {
      }
    }
  }
  bool start(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    bool is_sipp = !args.empty() && args[0] == "sipp";
    for (const std::string& a : args)
      if (a == "-mp") is_sipp = false;
    if (is_sipp) {
      args.push_back("-mp");
      args.push_back(std::to_string(spare_media_port()));
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    std::string out = dir + "/stdout";
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    int rc = posix_spawnp(&pid, args[0].c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) pid = -1;
    return pid > 0;
  }
  // Waits for the child to end by itself (up to ms); true when it did.
  bool wait_exit(int ms) {
    for (int i = 0; pid > 0 && i < ms / 10; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return true;
      }
      usleep(10000);
    }
    return pid <= 0;
  }
  void stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      if (!wait_exit(2000)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
      pid = -1;
    }
  }
  std::string file(const std::string& name) const { return dir + "/" + name; }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void write(const std::string& name, const std::string& text) const { std::ofstream(file(name)) << text; }

  std::string dir;
  pid_t pid = -1;
};

inline int count_of(const std::string& text, const std::string& needle) {
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}
