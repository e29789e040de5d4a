#include "lid/supervise.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "lid/devices.h"
#include "lid/handlers.h"
#include "lid/lidutil.h"
#include "lid/peer_owner.h"
#include "lid/phoneapp_link.h"
#include "lid/settings_files.h"
#include "lid/shutdown.h"
#include "lid/timer_queue.h"
#include "lid/tunnels.h"
#include "platform/platform.h"

int phoneapp_pid = -9999;
str phoneapp_last_key;
int lpcp_port = 1298;
int phadebug = 0;
str phoneapp_path = "/mnt/phoneapp";
int phoneapp_path_is_host = 0;
int boot_delay_over = 0;
int attempt_counter = 0;
int lpcp_peer_check = 1;

namespace {
lid::timeout g_boot_delay_timer;
// A pidfd of the running phoneapp: readable once it has ended, so the loop
// need not ask waitpid() on every pass. -1 where the kernel has none.
int g_exit_fd = -1;

void close_exit_fd() {
  if (g_exit_fd >= 0) close(g_exit_fd);
  g_exit_fd = -1;
}

void open_exit_fd(pid_t pid) {
  close_exit_fd();
#ifdef SYS_pidfd_open
  g_exit_fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (g_exit_fd < 0) g_exit_fd = -1;
#endif
}

void show_boot_delay(uint32_t r) {
  lcd_draw_text(0, 2, "Delay boot: " + str(static_cast<unsigned>(r), 0) + "s ");
  lcd_flush();
}

void boot_delay_timer_cb(uint32_t r, uint32_t) {
  if (r > 0) --r;
  show_boot_delay(r);
  if (r == 0) {
    boot_delay_over = 1;
  } else {
    g_boot_delay_timer.start(1000, boot_delay_timer_cb, r, 0);
  }
}
}  // namespace

int start_phoneapp() {
  // A path given on the command line is the host's own; the default one is
  // a path of the phone's file system.
  std::string program = phoneapp_path_is_host ? std::string(phoneapp_path.view()) : platform_path(phoneapp_path.view());
  std::vector<std::string> args;
  if (phadebug) {
    args.push_back(platform_path("/usr/bin/gdbserver"));
    args.push_back(":1001");
  }
  args.push_back(program);
  args.push_back("--html-dir");
  args.push_back("/mnt/html/");
  if (lpcp_port != 1298) {
    // A host running several phones side by side gives each its own port.
    args.push_back("--server-port");
    args.push_back(std::to_string(lpcp_port));
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The child gets an empty environment; on a host it keeps the root.
  std::string root_env = "PHONE_ROOT=" + platform::root();
  std::vector<char*> envp;
  if (platform::host_mode()) envp.push_back(root_env.data());
  envp.push_back(nullptr);

  lcd_clear();
  lcd_draw_text(0, 2, "Starting phone app.");
  lcd_flush();
  const pid_t lid_pid = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    // phoneapp ends with lid, however lid ends: left running, it would
    // hold the LPCP and SIP ports against the phoneapp of the next lid.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != lid_pid) _exit(127);  // lid ended before that took hold
    // On a host phoneapp works in the root folder, so that what it writes
    // to relative paths (debug.log) stays under the root.
    if (platform::host_mode() && chdir(platform::root().c_str()) != 0) {
      // Not fatal: it then works in lid's folder.
    }
    // A terminal's Ctrl-C reaches lid alone, which then has phoneapp shut
    // down in order.
    if (platform::host_mode()) setpgid(0, 0);
    execve(argv[0], argv.data(), envp.data());
    int e = errno;
    lcd_draw_text(0, 0, "Start Application...");
    lcd_draw_text(0, 1, "exec:ret=-1;errno=" + str(e, 0));
    lcd_flush();
    lid_sleep(5);
    _exit(127);  // never go on as a second lid
  }
  if (pid < 0) {
    int e = errno;
    phoneapp_pid = -9999;
    lcd_draw_text(0, 0, "Start Application...");
    lcd_draw_text(0, 1, "fork:pid=" + str(static_cast<int>(pid), 0) + ";errno=" + str(e, 0));
    lcd_flush();
    lid_sleep(5);
    return -1;
  }
  phoneapp_pid = pid;
  open_exit_fd(pid);
  lid_log(5, "phoneapp started (pid %d)\n", static_cast<int>(pid));
  lcd_draw_text(0, 4, "qelt456-SIP 5.2.6.14.3");
  lcd_flush();
  return 0;
}

void stop_phoneapp() {
  if (phoneapp_pid > 0) kill(phoneapp_pid, SIGKILL);
}

str exit_record_text(int status) {
  str time = local_time_text(clock_offset);
  int code = (status >> 8) & 0xff;
  int low = status & 0xff;
  if (code != 0) return "exit " + str(code, 0) + " " + time;
  if (low != 0x7f && (low & 0x7f) != 0) return "term " + str(low & 0x7f, 0) + " " + time;
  if (low == 0x7f) return "stop 0 " + time;
  return str();
}

bool check_phoneapp_child() {
  if (phoneapp_pid < 0) return false;
  int status = 0;
  pid_t r = waitpid(phoneapp_pid, &status, WNOHANG);
  if (r != phoneapp_pid) return false;
  phoneapp_pid = -9999;
  close_exit_fd();
  lid_log(5, "phoneapp exited (status %d)\n", status);
  set_runtime_setting("lastexit", exit_record_text(status), "R", 2);
  set_runtime_setting("laststate", phoneapp_state_text, "R", 2);
  set_runtime_setting("lastmethod", phoneapp_method_text, "R", 2);
  set_runtime_setting("lastkey", phoneapp_last_key, "R", 2);
  write_settings_xml(2);
  return true;
}

int phoneapp_exit_fd() { return phoneapp_pid > 0 ? g_exit_fd : -1; }

namespace {
// lid works as a client when a control host is configured or named with
// --host (which sets ctlserver1 for this run only).
bool control_host_set() {
  return !get_setting("ctlserver1").empty() || !get_setting("ctlserver2").empty() ||
         !get_setting("ctlserver1", true).empty();
}
}  // namespace

str choose_control_host() {
  str c[3] = {get_setting("ctlserver1"), get_setting("ctlserver2"), "127.0.0.1"};
  if (c[0].empty() && c[1].empty()) return "127.0.0.1";
  while (c[0].empty()) {
    c[0] = c[1];
    c[1] = c[2];
    c[2] = str();
  }
  while (c[1].empty() && !c[2].empty()) {
    c[1] = c[2];
    c[2] = str();
  }
  ++attempt_counter;
  str host = attempt_counter == 1 ? c[0] : attempt_counter == 2 ? c[1] : c[2];
  // After the configured hosts, the local phoneapp is tried.
  if (host.empty()) host = "127.0.0.1";
  return host;
}

str prepare_connection() {
  // Tunnels belong to the connection they were set up on: a phoneapp that
  // connects again (restarted or not) sets up its own.
  tunnels_close_for_connection_end();
  str host = choose_control_host();
  // A stopping lid starts nothing.
  if (phoneapp_pid < 0 && !shutdown_requested()) {
    lpcp_room_disable();
    start_phoneapp();
  }
  return host;
}

namespace {
void open_lpcp_socket(const str& host) {
  tcp_connection& s = lpcp_socket();
  s.connect(host, lpcp_port, 0);
  s.set_nodelay();
  s.set_send_limit(65534);
  s.set_send_buffer(65534);
  s.set_receive_buffer(65534);
  if (s.state() != nullptr) s.state()->check_peer = lpcp_peer_check;
  // A new connection starts with an empty receive buffer.
  lpcp_link_global().receive_buffer = str();
}

void report_stranger(const str& where, const peer_finding& found) {
  std::string holder = "a process lid cannot see";
  if (found.pid > 0) {
    holder = "pid " + std::to_string(found.pid);
    const std::string name = process_name(found.pid);
    if (!name.empty()) holder += ", " + name;
  }
  fprintf(stderr,
          "lid: %s is answered by another program (%s), not by the phoneapp this lid started: end that program, "
          "or give this phone a port of its own (--port)\n",
          where.c_str(), holder.c_str());
  fflush(stderr);
}
}  // namespace

bool lpcp_peer_checked() {
  tcp_connection& s = lpcp_socket();
  tcp_connection_state* state = s.state();
  if (state == nullptr || state->fd < 0 || state->connecting) return false;
  if (!state->check_peer) return true;
  state->check_peer = 0;
  // Without a control host lid talks to the phoneapp it started, and to no
  // other program that took its port; a control host is another machine's,
  // or a program put in phoneapp's place on purpose, and is taken as it is.
  if (control_host_set()) return true;
  const peer_finding found = loopback_peer_owner(state->fd, phoneapp_pid);
  if (found.owner == peer_owner::expected) return true;
  if (found.owner == peer_owner::unknown) {
    lid_log(3, "LPCP: the other end of %s could not be checked\n", s.peer().c_str());
    return true;
  }
  report_stranger(s.peer(), found);
  // Not one byte for it, and no phoneapp left behind.
  s.reset();
  stop_phoneapp();
  lid_exit(kStrangerExitStatus);
  return false;
}

bool connect_phoneapp() {
  str host = prepare_connection();
  set_runtime_setting("random_seed", str(static_cast<unsigned>(lid_random_seed), 0), "R", 0);
  write_settings_xml(0);
  if (!(host == "127.0.0.1")) {
    lcd_clear();
    lcd_draw_text(0, 1, "Connect host:");
    lcd_draw_text(0, 2, "   " + host);
    lcd_flush();
  }
  open_lpcp_socket(host);
  lid_sleep(3);
  if (lpcp_socket().open()) {
    lid_log(8, "Connect host: %s\n", host.c_str());
    return true;
  }
  lcd_clear();
  lcd_draw_text(0, 1, "Reconnect Application");
  lcd_flush();
  return false;
}

void reconnect_phoneapp() {
  if (shutdown_requested()) {
    // phoneapp has let go of a stopping lid: the stop ends once it is gone
    // (or its time is over), without a new connection.
    lid_log(5, "lid: phoneapp closed the link while stopping\n");
    lpcp_socket().reset();
    return;
  }
  str host = prepare_connection();
  open_lpcp_socket(host);
  lpcp_info();
}

void start_boot_delay() {
  lid_sleep(1);
  str setting = get_setting("max_boot_delay");
  unsigned n = setting.to_unsigned();
  if (setting.empty() || n == 0) {
    boot_delay_over = 1;
    return;
  }
  srandom(lid_random_seed);
  uint32_t r = static_cast<uint32_t>(random() % n);
  lcd_clear();
  show_boot_delay(r);
  boot_delay_timer_cb(r, 0);
}

void stop_boot_delay() {
  g_boot_delay_timer.stop();
  boot_delay_over = 1;
}
