#include "lid/shutdown.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>


#include "core/clock.h"
#include "lid/handlers.h"
#include "lid/lidutil.h"
#include "lid/phoneapp_link.h"
#include "lid/settings_files.h"
#include "lid/supervise.h"

namespace {

volatile sig_atomic_t g_requested = 0;
int g_wake[2] = {-1, -1};
bool g_started = false;
int64_t g_deadline_ms = 0;

// phoneapp's reboot timer counts whole seconds, and its QUIT has to cross
// the link: a little more than the setting before it is killed.
constexpr int kGraceMs = 2000;
constexpr int kDefaultTimeoutMs = 10000;

void on_stop_signal(int) {
  g_requested = 1;
  if (g_wake[1] >= 0) {
    const char b = 1;
    ssize_t n = write(g_wake[1], &b, 1);
    (void)n;
  }
}

int shutdown_timeout_ms() {
  const str text = get_setting("sip_shutdown_timeout");
  return text.is_number() ? text.to_int(kDefaultTimeoutMs) : kDefaultTimeoutMs;
}

}  // namespace

void shutdown_install_handlers() {
  if (g_wake[0] < 0 && pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;
  struct sigaction action = {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the wait of the loop returns
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

int shutdown_wake_fd() { return g_wake[0]; }

bool shutdown_requested() { return g_requested != 0; }

void shutdown_request() { on_stop_signal(0); }

void shutdown_clear() {
  g_requested = 0;
  g_started = false;
}

bool shutdown_step() {
  if (g_wake[0] >= 0) {
    char buffer[16];
    while (read(g_wake[0], buffer, sizeof buffer) > 0) {
    }
  }
  if (!g_started) {
    g_started = true;
    if (phoneapp_pid <= 0 || !lpcp_socket_open() || !lpcp_phone_initialised()) {
      lid_log(5, "lid: stopped\n");
      return false;
    }
    const int timeout_ms = shutdown_timeout_ms();
    g_deadline_ms = clock_now_ms() + timeout_ms + kGraceMs;
    lid_log(5, "lid: stopping, phoneapp has %d ms to shut down\n", timeout_ms);
    lpcp_send_stop_request(lpcp_link_global());
    return true;
  }
  if (phoneapp_pid <= 0) {
    lid_log(5, "lid: stopped\n");
    return false;
  }
  if (clock_now_ms() >= g_deadline_ms) {
    lid_log(5, "lid: phoneapp did not shut down in time\n");
    return false;
  }
  return true;
}
