#pragma once
// A Python peer of tests/lid/peer.py, started for one test and killed at
// its end. The first line it prints is its port.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

class python_peer {
 public:
  explicit python_peer(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return;
    std::string script = std::string(LID_TEST_SOURCE_DIR) + "/tests/lid/peer.py";
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>("python3"));
      argv.push_back(script.data());
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execvp("python3", argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = fdopen(out[0], "r");
    port_ = std::atoi(line().c_str());
  }
  ~python_peer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ != nullptr) fclose(out_);
  }
  int port() const { return port_; }
  // The next line the peer printed (blocking).
  std::string line() {
    char buf[4096];
    if (out_ == nullptr || fgets(buf, sizeof buf, out_) == nullptr) return "";
    std::string s(buf);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  int port_ = 0;
};
