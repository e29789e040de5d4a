// The web client's memory around large fetches: RSS and its peak (VmHWM)
// before, during and after fetching a 10 MB file from python3's http.server
// on 127.0.0.1 (Content-Length) six times in a row: first into a file
// (fetch_url_to_file, the body written in blocks as it arrives), then into
// memory (the body handed to the callback whole). The file fetches run
// first, so the peak after them is theirs.
//
// usage: bench_webclient [file|memory]   (default: both)

#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Common/eventloop/eventloop.h"
#include "core/clock.h"
#include "core/log.h"
#include "settings/settings.h"
#include "webclient/webclient.h"

namespace {

long status_kb(const char* field) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  return -1;
}

int done_code = 0;
int done_length = 0;
void on_done(const WebUri&, const str&, int code, const str& body) {
  done_code = code;
  done_length = body.length();
}

bool port_open(int port) {
  const std::string cmd = "python3 -c 'import socket,sys; socket.create_connection((\"127.0.0.1\"," +
                          std::to_string(port) + "),1)' 2>/dev/null";
  return system(cmd.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/bench-webclient-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  {
    std::ofstream f(dir + "/big.bin", std::ios::binary);
    std::string block(1 << 20, 'x');
    for (int i = 0; i < 10; ++i) f << block;
  }
  const int port = 20000 + getpid() % 20000;
  const pid_t server = fork();
  if (server == 0) {
    (void)freopen("/dev/null", "w", stdout);
    (void)freopen("/dev/null", "w", stderr);
    execlp("python3", "python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", dir.c_str(),
           std::to_string(port).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 100 && !port_open(port); ++i) usleep(50000);

  log_set_stderr(false);
  log_set_level(3);
  settings store;
  store.reset_to_defaults(str());
  webclient client;
  webclient_links links;
  links.store = &store;
  client.set_links(links);

  std::printf("rss before any fetch %ld kB, peak %ld kB\n", status_kb("VmRSS:"), status_kb("VmHWM:"));
  const WebUri uri(str::format("http://127.0.0.1:%d/big.bin", port), true, true);
  const std::string only = argc > 1 ? argv[1] : "";
  const str target((dir + "/fetched.bin").c_str());
  for (const char* mode : {"file", "memory"}) {
    if (!only.empty() && only != mode) continue;
    const bool to_file = std::string(mode) == "file";
    for (int round = 1; round <= 6; ++round) {
      done_code = 0;
      if (to_file) client.fetch_url_to_file(uri, target, on_done, str("bench"));
      else client.request(uri, "GET", str(), "Accept: */*\r\n", on_done, str("bench"), 30000);
      const int64_t end = clock_now_ms() + 60000;
      while (done_code == 0 && clock_now_ms() < end) EventLoop::pass(10);
      std::ifstream written(dir + "/fetched.bin", std::ios::binary | std::ios::ate);
      const long file_bytes = to_file && written ? static_cast<long>(written.tellg()) : 0;
      std::printf("%s fetch %d: code %d, %ld bytes; rss %ld kB, peak %ld kB\n", mode, round, done_code,
                  to_file ? file_bytes : static_cast<long>(done_length), status_kb("VmRSS:"), status_kb("VmHWM:"));
    }
  }
  malloc_trim(0);
  std::printf("after malloc_trim: rss %ld kB\n", status_kb("VmRSS:"));
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  (void)system(("rm -rf " + dir).c_str());
  return 0;
}
