// The Ethernet switch: its MAC table through the driver's control file, the
// port speeds, and the link poll that tells phoneapp about the network port.

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "lid/devices.h"
#include "lid/handlers.h"
#include "lid/lidutil.h"
#include "lid/phoneapp_link.h"
#include "lid/timer_queue.h"
#include "platform/host_devices.h"
#include "platform/platform.h"

namespace {

// The switch device, opened again when the root folder changes (tests).
int switch_fd() {
  static int fd = -1;
  static std::string root;
  if (fd >= 0 && root != platform::root()) {
    close(fd);
    fd = -1;
  }
  if (fd < 0) {
    fd = platform::device_open("/dev/roda-switch-lan", O_RDWR | O_APPEND);
    root = platform::root();
  }
  return fd;
}

void command(const str& text) {
  if (!platform::switch_command(text.c_str())) lid_log(4, "switch: cannot write \"%s\"\n", text.c_str());
}

// "02A3C5000001" as "02:A3:C5:00:00:01"; empty when it is not 12 hex digits.
str mac_with_colons(const str& mac) {
  if (mac.length() != 12) return str();
  str out;
  for (int i = 0; i < 12; ++i) {
    char c = mac[i];
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return str();
    if (i > 0 && i % 2 == 0) out.append(':');
    out.append(c);
  }
  return out;
}

bool g_confirm_armed = true;
lid::timeout g_poll_timer;
// The port is read every 5 s, or up to a second sooner when lid wakes
// anyway then (the clock's redraw each second): no wake of its own.
constexpr uint32_t kPollMs = 5000;
constexpr uint32_t kPollEarlyMs = 1000;
// A difference is read again a second later before it is reported.
constexpr uint32_t kConfirmMs = 1000;

void start_poll(uint32_t delay_ms);

void report_properties(int port, const platform::switch_port& p) {
  lpcp_send_ethernet_properties(lpcp_link_global(), port, p.speed, p.duplex, p.autoneg, p.link, p.properties);
}

void link_poll_cb(uint32_t, uint32_t) {
  platform::switch_port port;
  const bool read = platform::switch_get_port(switch_fd(), 0, port);
  lpcp_link& link = lpcp_link_global();
  int state = port.link;
  uint32_t next = kPollMs;
  if (state == link.ethernet_state) {
    g_confirm_armed = true;
  } else if (g_confirm_armed) {
    g_confirm_armed = false;
    lid_log(6, "ETH STATUS: first time (%d)\n", state);
    next = kConfirmMs;
  } else {
    lpcp_send_ethernet(link, state != 0);
    lid_log(6, "ETH STATUS: propagated (%d)\n", state);
  }
  // Port 0 as read above: one read of the port per poll.
  if (read) report_properties(0, port);
  switch_report_properties(1);
  start_poll(next);
}

void start_poll(uint32_t delay_ms) {
  if (delay_ms == kPollMs)
    g_poll_timer.start_early(kPollMs, kPollEarlyMs, link_poll_cb, 0, 0);
  else
    g_poll_timer.start(delay_ms, link_poll_cb, 0, 0);
}

}  // namespace

void reset_switch_mac_table() { command("sw21553_SwMacResetMacTable"); }

void add_switch_mac_entries(const str& mac) {
  str address = mac_with_colons(mac);
  if (address.empty()) {
    lid_log(4, "switch: no MAC table entry for \"%s\"\n", mac.c_str());
    return;
  }
  command("sysSwMacAddTableEntry " + address + " 2 1 0");
}

void add_fixed_mac_entries() {
  static const char* const kFixed[5][2] = {
      {"01:00:5e:00:00:01", "2 1 0"}, {"01:80:c2:00:00:00", "0 1 0"}, {"01:80:c2:00:00:03", "3 0 0"},
      {"01:80:c2:00:00:0e", "3 0 0"}, {"33:33:00:00:00:01", "0 1 0"},
  };
  for (const auto& e : kFixed) {
    command(str("sysSwMacClearEntryByMac ") + e[0]);
    command(str("sysSwMacAddTableEntry ") + e[0] + " " + e[1]);
  }
}

void switch_set_ports(int port, int speed, int duplex) {
  if (port == 1) {
    if (speed == -1) {
      command("sysSwSpPtSetPorts 0 0");
      return;
    }
    command("sysSwSpPtSetPorts 0 3");
  }
  platform::switch_port p;
  if (duplex == 0) {
    p.autoneg = 1;
  } else if (duplex == 1 || duplex == 2) {
    p.speed = speed;
    p.duplex = duplex;
  } else {
    return;
  }
  if (!platform::switch_set_port(switch_fd(), port, p)) lid_log(3, "Error RODA_SWITCH_IOC_SET_PROPERTIES\n");
  lid_sleep(1);
}

void switch_report_properties(int port) {
  platform::switch_port p;
  if (platform::switch_get_port(switch_fd(), port, p)) report_properties(port, p);
}

void ethernet_link_poll_start() {
  g_confirm_armed = true;
  start_poll(kPollMs);
}

void ethernet_link_poll_stop() { g_poll_timer.stop(); }
