#include "lid/mainloop.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/heap_pages.h"
#include "lid/devices.h"
#include "lid/dhcp.h"
#include "lid/handlers.h"
#include "lid/lidutil.h"
#include "lid/lldp.h"
#include "lid/media_engine.h"
#include "lid/netsvc.h"
#include "lid/phoneapp_link.h"
#include "lid/settings_files.h"
#include "lid/shutdown.h"
#include "lid/supervise.h"
#include "lid/tunnels.h"
#include "lid/watch_set.h"
#include "lid/watchdog.h"
#include "platform/host_devices.h"
#include "platform/platform.h"

int lid_connected = 0;

namespace {

int g_switch_fd = -1;
int g_oakcmd_fd = -1;
int g_voice_fd[2] = {-1, -1};
int g_dhcp_active = 0;
str g_display_device = "/dev/roda-port";
// The phoneapp's exit descriptor was readable: waitpid() at the next pass.
bool g_phoneapp_exit_seen = false;
// The longest wait of a pass while lid stops.
constexpr int kShutdownPollMs = 200;

// Each pass follows a wake: the timers that may run early ride it.
void run_due_timers() {
  lid::TickTime now = lid::TickTime::now();
  while (lid::timeout::first_due(now)) lid::timeout::next();
  lid::timeout::run_early(now);
}

// The time-out of one wait in whole milliseconds, rounded up so that a
// timer due in under a millisecond is not polled for in a busy loop.
int wait_ms(const timeval& tv) {
  long long ms = static_cast<long long>(tv.tv_sec) * 1000 + (tv.tv_usec + 999) / 1000;
  return ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms);
}

// The network services still fill and read fd_sets.
void add_netsvc_reads(watch_set& set) {
  fd_set reads;
  FD_ZERO(&reads);
  int highest = -1;
  icmp_add_to_read_set(reads, highest);
  if (capture_active) pcap_add_to_read_set(reads, highest);
  set.add_reads_from(reads, highest);
}

watch_set& loop_set() {
  static watch_set set;
  return set;
}

}  // namespace

namespace {

// Tells lid that the machine without PHONE_ROOT is its device.
const char kOnDeviceOption[] = "--on-device";

// The kernel and network of the machine lid runs on are set up only on the
// phone (its voice DSP is there) or when the command line says so; a
// missing PHONE_ROOT alone never makes a host the device.
bool may_act_on_this_machine(int argc, char** argv) {
  if (platform::host_mode()) return true;  // everything goes under the root folder
  if (access("/dev/oakcmd", F_OK) == 0) return true;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], kOnDeviceOption) == 0) return true;
  return false;
}

}  // namespace

void print_usage() {
  fputs(
      "usage: lid\n--device d: set audio device name (default is /dev/audio)\n--host <host>: work as client (use "
      "this option for every possible host)\n--keyboard d: set keyboard device name (default is /dev/kbd)\n--display "
      "d: set display device name (default is /dev/qeltdisp)\n--port n: use socket n for communication (default is "
      "1298)\n",
      stderr);
}

bool lid_parse_options(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    str opt(argv[i]);
    bool takes_value = opt.equals("--device", 8, true) || opt.equals("--host", 6, true) ||
                       opt.equals("--keyboard", 10, true) || opt.equals("--display", 9, true) ||
                       opt.equals("--port", 6, true) || opt.equals("--phoneapp", 10, true);
    if (opt.equals("--phadebug", 10, true)) {
      phadebug = 1;
      continue;
    }
    if (opt.equals(kOnDeviceOption, static_cast<int>(sizeof kOnDeviceOption) - 1, true)) continue;
    if (!takes_value || i + 1 >= argc || argv[i + 1][0] == '\0') {
      print_usage();
      return false;
    }
    str value(argv[++i]);
    if (opt.equals("--host", 6, true)) {
      set_runtime_setting("ctlserver1", value, "RW", 0);
    } else if (opt.equals("--display", 9, true)) {
      g_display_device = value;
    } else if (opt.equals("--port", 6, true)) {
      long port = value.to_long();
      if (port <= 0 || port > 65535) {
        print_usage();
        return false;
      }
      lpcp_port = static_cast<int>(port);
    } else if (opt.equals("--phoneapp", 10, true)) {
      phoneapp_path = value;
      phoneapp_path_is_host = 1;
    }
  }
  return true;
}

namespace {

void write_socket_buffer_limits() {
  const char* buffers[] = {"/proc/sys/net/core/rmem_max", "/proc/sys/net/core/rmem_default",
                           "/proc/sys/net/core/wmem_max", "/proc/sys/net/core/wmem_default"};
  for (const char* b : buffers) {
    if (platform::host_mode()) make_parent_dirs(b);
    file_write_all(b, "65535");
  }
}

void fatal_signal(int sig) {
  char text[64];
  int n = snprintf(text, sizeof text, "LID: fatal signal %d\n", sig);
  if (n > 0 && write(2, text, static_cast<size_t>(n)) < 0) {
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void lid_install_crash_handlers() {
  for (int sig : {SIGBUS, SIGSEGV, SIGFPE, SIGILL}) signal(sig, fatal_signal);
  // Ended from outside (a host's run script, Ctrl-C): phoneapp shuts
  // down as for a reboot first.
  if (platform::host_mode()) shutdown_install_handlers();
  signal(SIGPIPE, SIG_IGN);
}

void lid_startup(dhcp_client& dhcp) {
  load_key_remapping();
  keypad_poll_start();
  key_fifo_fd = platform::key_fifo_open();
  g_switch_fd = platform::device_open("/dev/roda-switch-lan", O_RDWR);
  // The DSP devices exist only on the phone; on the host the media code
  // runs its own software DSP, so nothing is opened for them here.
  if (!platform::host_mode()) {
    g_oakcmd_fd = platform::device_open("/dev/oakcmd", O_RDWR);
    g_voice_fd[0] = platform::device_open("/dev/oakvoice0", O_RDWR);
    g_voice_fd[1] = platform::device_open("/dev/oakvoice1", O_RDWR);
  }
  lcd_open(g_display_device);
  dsp_init();
  open_serial_line();
  init_mac_setting();
  str mac = get_setting("mac", true);
  setup_switch_mac_table(mac);
  lid_random_seed = make_random_seed(mac);
  srandom(lid_random_seed);
  set_all_local_leds(false);
  if (mac == "FFFFFFFFFFFF") factory_test_mode();
  if (get_setting("mac", true) == "02A3C523FFFF") {
    keypad_poll_stop();
    factory_test_mode();
  }
  setup_watchdog();
  set_df_bit(get_setting("ip_frag_enable") == "on");
  read_jitter_buffer_settings();
  start_network_services(mac);
  g_dhcp_active = dhcp_start(dhcp);
  lcd_clear();
  lcd_draw_text(0, 1, "IP-Adr: ");
  lcd_draw_text(0, 2, "   " + get_setting("ip_adr", true));
  lcd_draw_text(0, 4, "MAC: ");
  lcd_draw_text(0, 5, "   " + mac);
  lcd_flush();
  lid_sleep(2);
  start_boot_delay();
  check_update();
  lpcp_info();
  lid_connected = 0;
  if (g_switch_fd >= 0) ethernet_link_poll_start();
  ext_module_init();
}

namespace {
// The code and constants only start-up used leave the resident set once
// lid has run a while; so do those of each busy spell after.
void release_unused_pages() {
  static const int64_t started = clock_now_ms();
  static int64_t next_check = 0;
  const int64_t now = clock_now_ms();
  if (next_check == 0 && now - started >= kStartUpMs) {
    next_check = now + kQuietCheckMs;
    release_clean_file_pages();
  } else if (next_check != 0 && now >= next_check) {
    next_check = now + kQuietCheckMs;
    release_after_busy_spell();
  }
}
void flush_lpcp_output() {
  tcp_connection& lpcp = lpcp_socket();
  if (lpcp.pending_bytes() > 0 && lpcp_peer_checked()) {
    lpcp.flush(str());
    lpcp_update_room();
  }
}

// On the phone the watchdog resets the board when phoneapp stops sending
// KEEPALIVE; a host has no such board, so lid acts in its place: the
// watchdog's time-out runs from each ping, and when it runs out phoneapp
// is killed (the child check starts it again) and the watchdog is set up
// for the new one as at a start of the board.
lid::timeout g_host_watchdog_timer;
unsigned g_host_watchdog_pings = 0;
int g_host_watchdog_pid = -9999;

void host_watchdog_expired(uint32_t timeout_s, uint32_t) {
  if (watchdog_fd < 0 || phoneapp_pid <= 0) return;
  lid_log(0, "Watchdog: no keep-alive from phoneapp for %u s, phoneapp restarted\n", timeout_s);
  stop_phoneapp();
}

void supervise_host_watchdog() {
  if (!platform::host_mode() || watchdog_fd < 0) {
    g_host_watchdog_timer.stop();
    return;
  }
  if (phoneapp_pid != g_host_watchdog_pid) {
    g_host_watchdog_pid = phoneapp_pid;
    if (phoneapp_pid > 0) {
      watchdog_first_keepalive = 1;
      watchdog_pause_active = 0;
      platform::watchdog_set_timeout(watchdog_fd, watchdog_start_timeout_s());
    }
  }
  const platform::watchdog_state state = platform::host_watchdog_state();
  if (state.pings == g_host_watchdog_pings || state.timeout_s <= 0) return;
  g_host_watchdog_pings = state.pings;
  g_host_watchdog_timer.start(static_cast<uint32_t>(state.timeout_s), host_watchdog_expired,
                              static_cast<uint32_t>(state.timeout_s), 0, 1);
}

// The descriptors a pass watches: phoneapp's exit and LPCP socket are
// handed back. A phoneapp that is due is started here.
void watch_descriptors(dhcp_client& dhcp, watch_set& set, int& exit_fd, int& lpcp_fd) {
  set.clear();
  set.add_read(g_oakcmd_fd);
  set.add_read(g_voice_fd[0]);
  set.add_read(g_voice_fd[1]);
  if (serial_fd > 0) set.add_read(serial_fd);
  exit_fd = phoneapp_exit_fd();
  if ((exit_fd < 0 || g_phoneapp_exit_seen) && check_phoneapp_child()) lid_connected = 0;
  g_phoneapp_exit_seen = false;
  exit_fd = phoneapp_exit_fd();
  set.add_read(exit_fd);
  set.add_read(keypad_watched_fd());
  set.add_read(shutdown_wake_fd());
  // A reconnect that left no socket is tried again as a fresh connect.
  if (lid_connected && !lpcp_socket_open()) lid_connected = 0;
  // A stopping lid starts no phoneapp.
  if (!lid_connected && boot_delay_over && !dhcp_inform_pending(dhcp) && !shutdown_requested())
    lid_connected = connect_phoneapp();
  lpcp_fd = lpcp_socket().fd();
  if (lpcp_fd >= 0)
    set.add(lpcp_fd, true, lpcp_socket().pending_bytes() > 0 || lpcp_socket().state()->connecting);
  if (g_dhcp_active) set.add_read(dhcp_fd(dhcp));
  set.add_read(eapol_fd());
  set.add_read(lldp_fd());
  set.add_read(lldp_stored_policy_watch_fd());
  set.add_read(ipv4_monitor_fd());
  add_netsvc_reads(set);
  tunnels_add_to_sets(set);
}

// How long a pass may wait in ms (-1 without end); false when a timer is
// due now and the pass waits for nothing.
bool pass_wait_ms(int max_wait_ms, int& wait) {
  wait = -1;
  if (!lid::timeout::empty()) {
    timeval tv = lid::timeout::delay();
    if (tv.tv_sec == 0 && tv.tv_usec == 0) return false;
    wait = wait_ms(tv);
  }
  if (max_wait_ms >= 0 && (wait < 0 || max_wait_ms < wait)) wait = max_wait_ms;
  // A stop watches its time.
  if (shutdown_requested() && (wait < 0 || wait > kShutdownPollMs)) wait = kShutdownPollMs;
  return true;
}

// Phoneapp's exit, the keys, the serial line, the network services, the
// tunnels and the voice channels.
void serve_local_reads(watch_set& set, int exit_fd) {
  if (set.readable(exit_fd)) g_phoneapp_exit_seen = true;
  // Before the requests of this pass, which may set a TOS.
  if (set.readable(lldp_stored_policy_watch_fd())) lldp_stored_policy_watch_read();
  if (set.readable(key_fifo_fd) && keypad_watched_fd() == key_fifo_fd) key_fifo_read();
  if (serial_fd > 0 && set.readable(serial_fd)) {
    unsigned char b;
    if (read(serial_fd, &b, 1) == 1) serial_input(b);
  }
  fd_set netsvc_ready;
  set.readable_to(netsvc_ready);
  icmp_receive(netsvc_ready);
  if (capture_active) pcap_receive(netsvc_ready);
  tunnels_service_udp(set);
  tunnels_service_tcp(set);
  tunnels_service_listeners(set);
  if (set.readable(g_oakcmd_fd)) voice_command_read(g_oakcmd_fd);
  if (set.readable(g_voice_fd[0])) voice_channel_read(0, g_voice_fd[0]);
  if (set.readable(g_voice_fd[1])) voice_channel_read(1, g_voice_fd[1]);
}

// What serving the LPCP socket leaves the pass to do.
enum class lpcp_outcome {
  go_on,     // the rest of the pass runs
  pass_over, // the pass ends; the loop goes on
  stop,      // a reboot was asked for: the loop ends
};

// The LPCP socket's connect, its bytes in and its bytes out.
lpcp_outcome serve_lpcp(watch_set& set, int lpcp_fd) {
  if ((set.writable(lpcp_fd) || set.readable(lpcp_fd)) && lpcp_socket().fd() == lpcp_fd &&
      lpcp_socket().state()->connecting) {
    if (lpcp_socket().connect_failed()) {
      reconnect_phoneapp();
      return lpcp_outcome::pass_over;
    }
    lpcp_connection_established(lpcp_link_global());
  }
  // Nothing is read or sent before the other end is known.
  if (!lpcp_peer_checked()) return lpcp_outcome::go_on;
  if (set.readable(lpcp_fd)) {
    for (int i = 0; i < 17; ++i) {
      if (i > 0 && !fd_readable_now(lpcp_fd)) break;
      str bytes = lpcp_socket().receive();
      if (bytes.empty()) {
        lid_log(5, "LPCP: connection to phoneapp lost\n");
        // The new socket is served from the next pass on.
        reconnect_phoneapp();
        break;
      }
      lpcp_receive(lpcp_link_global(), bytes);
      if (lid_reboot_requested()) return lpcp_outcome::stop;
      // A short read took all there was; what came since is for the next pass.
      if (bytes.length() < tcp_connection::kReceiveChunk) break;
    }
  }
  if (set.writable(lpcp_fd) && lpcp_socket().fd() == lpcp_fd) {
    lpcp_socket().flush(str());
    lpcp_update_room();
  }
  return lpcp_outcome::go_on;
}

// The DHCP, EAPOL and LLDP sockets and the address monitor.
void serve_network_reads(dhcp_client& dhcp, watch_set& set) {
  if (g_dhcp_active && set.readable(dhcp_fd(dhcp))) {
    char buffer[2048];
    ssize_t r = recv(dhcp_fd(dhcp), buffer, sizeof buffer, MSG_DONTWAIT);
    if (r > 0) dhcp_handle_answer(dhcp, str(buffer, static_cast<int>(r)), false);
  }
  if (set.readable(eapol_fd())) {
    char buffer[1500];
    ssize_t r = recv(eapol_fd(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (r > 0) eap_handle_request(str(buffer, static_cast<int>(r)));
  }
  if (set.readable(lldp_fd())) {
    char buffer[1500];
    ssize_t r = recv(lldp_fd(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (r > 0) lldp_receive(str(buffer, static_cast<int>(r)));
  }
  if (set.readable(ipv4_monitor_fd())) ipv4_monitor_read();
}
}  // namespace

bool lid_loop_pass(dhcp_client& dhcp, int max_wait_ms) {
  release_unused_pages();
  // The pings of the last pass count before a time-out can run out.
  supervise_host_watchdog();
  run_due_timers();
  media_engine_settle();
  if (shutdown_requested() && !shutdown_step()) return false;
  if (lid_reboot_requested()) return false;
  // What the timers queued goes out before the wait, not after it woke for room.
  flush_lpcp_output();
  watch_set& set = loop_set();
  int exit_fd = -1, lpcp_fd = -1;
  watch_descriptors(dhcp, set, exit_fd, lpcp_fd);
  int wait = -1;
  if (!pass_wait_ms(max_wait_ms, wait)) return true;
  int n = set.wait(wait);
  if (n < 0 && errno == EINTR) return true;
  if (n == 0) return true;
  if (n < 0) {
    lid_exit(-1);
    return false;
  }
  serve_local_reads(set, exit_fd);
  switch (serve_lpcp(set, lpcp_fd)) {
    case lpcp_outcome::go_on: break;
    case lpcp_outcome::pass_over: return true;
    case lpcp_outcome::stop: return false;
  }
  serve_network_reads(dhcp, set);
  // What this pass queued for phoneapp leaves now, not after one more poll().
  flush_lpcp_output();
  return !lid_reboot_requested();
}

int lid_main(int argc, char** argv) {
  if (!may_act_on_this_machine(argc, argv)) {
    fputs("lid: this machine is no phone (it has no /dev/oakcmd): set PHONE_ROOT to run lid here in host mode, "
          "or start it with --on-device to let it set up this machine's kernel and network\n",
          stderr);
    return 1;
  }
  write_socket_buffer_limits();
  lid_install_crash_handlers();
  lid_sleep(1);
  if (!lid_parse_options(argc, argv)) return 1;
  dhcp_client dhcp;
  lid_startup(dhcp);
  while (lid_loop_pass(dhcp)) {
  }
  const bool stopped = shutdown_requested();
  lid_log(5, stopped ? "lid: loop ended for a stop\n" : "lid: loop ended for a reboot\n");
  if (lpcp_peer_checked()) lpcp_socket().flush(str());
  stop_phoneapp();
  // Status 1 has the phone software started again, as after QUIT.
  return stopped ? 0 : 1;
}
