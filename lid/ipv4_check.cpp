#include "lid/ipv4_check.h"

#include <cerrno>

#include "Common/ipv4_monitor/ipv4_monitor.h"
#include "lid/devices.h"
#include "lid/dhcp_private.h"
#include "lid/handlers.h"
#include "lid/lidutil.h"
#include "lid/phoneapp_link.h"
#include "lid/settings_files.h"
#include "lid/startup_wait.h"
#include "lid/timer_queue.h"
#include "platform/network.h"

namespace {

// The monitor's timer on lid's queue (one monitor in the process).
class lid_monitor_timer : public IPv4MonitorTimer {
 public:
  void Start(int ms, fire_fn fire, void* monitor) override {
    fire_ = fire;
    monitor_ = monitor;
    timer_.start(static_cast<uint32_t>(ms < 0 ? 0 : ms), &lid_monitor_timer::expired, 0, 0);
  }
  void Stop() override { timer_.stop(); }

 private:
  static void expired(uint32_t, uint32_t);
  fire_fn fire_ = nullptr;
  void* monitor_ = nullptr;
  lid::timeout timer_;
};

lid_monitor_timer g_timer;
bool g_done = false;
bool g_conflict = false;
bool g_detect_only = false;
lid::timeout g_wait_timer;

void lid_monitor_timer::expired(uint32_t, uint32_t) {
  if (g_timer.fire_ != nullptr) g_timer.fire_(g_timer.monitor_);
}

void log_state(IPv4Monitor* m, int level, bool with_remote) {
  if (with_remote) {
    lid_log(level, "IPv4Monitor: Device %s, IP %s, State %s, Remote %s\n", m->device.c_str(), m->address.c_str(),
            m->StateName(), m->remote_mac.c_str());
  } else {
    lid_log(level, "IPv4Monitor: Device %s, IP %s, State %s\n", m->device.c_str(), m->address.c_str(),
            m->StateName());
  }
}

str check_device() {
  str vlan = get_setting("vlan_id");
  if (!vlan.empty() && vlan.is_number()) return "eth0." + vlan;
  return "eth0";
}

void wait_expired(uint32_t, uint32_t) { lid_exit(-1); }

}  // namespace

IPv4Monitor& lid_ipv4_monitor() {
  static IPv4Monitor monitor(ipv4mon_on_state, &g_timer);
  return monitor;
}

void ipv4mon_show(const str& text1, const str& value1, const str& text2, const str& value2) {
  lcd_clear();
  lcd_draw_text(0, 1, str::format("%S%s", text1.c_str(), value1));
  lcd_draw_text(0, 2, text2.empty() ? str() : str::format("%S%s", text2.c_str(), value2));
  lcd_flush();
}

bool ipv4_conflict_check(const str& address) {
  str mode = get_setting("ipv4_conflict_detection");
  if (!(mode.empty() || mode == "detect_only" || mode == "detect_defend")) return false;
  if (!platform::network_owned()) {
    lid_log(6, "IPv4Monitor: check of %s skipped on this host\n", address.c_str());
    return false;
  }
  return ipv4mon_run(address, mode == "detect_only");
}

bool ipv4mon_run(const str& address, bool detect_only) {
  IPv4Monitor& m = lid_ipv4_monitor();
  str device = check_device();
  int rc = m.Init(device);
  if (rc != 0) {
    ipv4mon_show("IPv4Mon init failed:", str(), "R: ", str::format("%s %d", device, rc));
    lid_sleep(3);
    return false;
  }
  g_done = false;
  g_conflict = false;
  g_detect_only = detect_only;
  if (!m.StartDetection(address)) {
    ipv4mon_show("IPv4 invalid", str(), address, str());
    lid_sleep(10);
    m.Stop();
    return true;
  }
  while (!g_done) {
    fd_set ready;
    int n = startup_wait_pass({m.fd}, ready);
    if (n < 0) {
      ipv4mon_show("IPv4 error", str(errno, 0), str(), str());
      lid_sleep(2);
      lid_exit(-1);
      return true;
    }
    if (fd_ready(m.fd, ready)) m.OnReadEvent();
    startup_serve_link(ready);
  }
  if (g_conflict || g_detect_only) m.Stop();
  return g_conflict;
}

void ipv4mon_on_state(IPv4Monitor* m) {
  switch (m->state) {
    case IPv4Monitor::kDetecting:
      ipv4mon_show("IPv4 ", m->address, m->StateName(), str());
      lid_sleep(2);
      log_state(m, 8, false);
      break;
    case IPv4Monitor::kDetectConflict:
      log_state(m, 4, true);
      ipv4mon_show("IP Conflict with", str(), m->remote_mac, str());
      lid_sleep(2);
      g_conflict = true;
      g_done = true;
      break;
    case IPv4Monitor::kDetectNoConflict:
      log_state(m, 8, false);
      m->SendAnnouncement();
      if (!g_detect_only) m->StartDefending(m->address);
      g_done = true;
      break;
    case IPv4Monitor::kDefendConflict:
      log_state(m, 4, true);
      m->SendAnnouncement();
      break;
    default:
      log_state(m, 8, false);
      break;
  }
}

void ipv4_conflict_wait() {
  g_wait_timer.start(static_cast<uint32_t>(dhcp_random_between(25, 35)), wait_expired, 0, 0, 1);
  key_waiting = true;
  bool go_on = false;
  while (!go_on) {
    fd_set ready;
    if (startup_wait_pass({}, ready) < 0) {
      lid_exit(-1);
      break;
    }
    startup_serve_link(ready);
    if (!g_wait_timer.pending()) break;  // expired: lid ends
    if (key_flag) {
      if (key_flag_char == 'g') {
        go_on = true;
      } else if (key_flag_char == 'h') {
        lid_exit(-1);
        break;
      }
      key_flag = false;
    }
  }
  key_waiting = false;
  key_flag = false;
  g_wait_timer.stop();
}

int ipv4_monitor_fd() { return lid_ipv4_monitor().fd; }
void ipv4_monitor_read() { lid_ipv4_monitor().OnReadEvent(); }
void ipv4_monitor_stop() { lid_ipv4_monitor().Stop(); }
