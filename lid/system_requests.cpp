// Requests that concern lid and the phone as a whole: PHONE, INFO,
// SET_UBOOT_ENV, GET_UBOOT_VERSION, ETHERNET, CLOCK and STATE.

#include <fcntl.h>
#include <unistd.h>

#include "core/lpcp.h"
#include "lid/devices.h"
#include "lid/handlers.h"
#include "lid/lidutil.h"
#include "lid/netsvc.h"
#include "lid/settings_files.h"
#include "lid/supervise.h"
#include "platform/host_devices.h"

int clock_offset = 0;
str phoneapp_state_text;
str phoneapp_method_text;
uint32_t lid_random_seed = 0;

namespace {

str header(const str& request, const char* name) { return request_header(request, name); }

void set_realtime_scheduling(int flag) {
  bool realtime = flag == 0;
  if (!platform::privileged_set_realtime(0, realtime)) lid_log(6, "sched_setscheduler skipped on this host\n");
  if (phoneapp_pid > 0) platform::privileged_set_realtime(phoneapp_pid, false);
}

str env_value(const str& name) {
  str v = env_read(name);
  if (!v.empty() && v[v.length() - 1] == '\0') v = v.left(v.length() - 1);
  return v;
}

// The version after "U-Boot " in the boot loader's partition, or empty.
str search_uboot_version() {
  int fd = platform::device_open("/dev/mtdblock0", O_RDONLY);
  if (fd < 0) {
    lid_log(5, "Get Uboot version: Error opening uboot partition\n");
    return str();
  }
  static const char kNeedle[] = "U-Boot ";
  const int needle_len = 7;
  char block[1024];
  int matched = 0;
  bool found = false;
  bool collecting = false;
  str version;
  bool done = false;
  for (;;) {
    ssize_t n = read(fd, block, sizeof block);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n && !done; ++i) {
      char c = block[i];
      if (collecting) {
        if (c == ' ') {
          done = true;
        } else if (version.length() >= 100) {
          version = str();
          done = true;
          collecting = false;
        } else {
          version.append(c);
        }
        continue;
      }
      // A failed partial match starts again at the byte after the one where
      // it began; "U-Boot " has no repeated prefix, so this byte is tested
      // again as a first byte.
      if (c == kNeedle[matched]) {
        if (++matched == needle_len) {
          found = true;
          collecting = true;
        }
      } else {
        matched = c == kNeedle[0] ? 1 : 0;
      }
    }
    if (done) break;
  }
  close(fd);
  if (!found) {
    lid_log(5, "Get Uboot version: Couldn't find version string start\n");
    return str();
  }
  if (!done || version.empty()) {
    lid_log(5, "Get Uboot version: Couldn't find version string end\n");
    return str();
  }
  return version;
}

}  // namespace

bool uboot_env_writable(const str& name) { return name == "tmp_val"; }

void lpcp_phone(lpcp_link& link, const str& request) {
  str method = request_method(request);
  if (method == "INIT") {
    if (!(request_word(request, 2) == "DONE")) return;
    lpcp_room_enable();
    lpcp_write_pending(link);
    lpcp_update_room();
    set_realtime_scheduling(0);
    lid_log(6, "PHONE INIT DONE processed\n");
  } else if (method == "TYPE") {
    lcd_draw_text(0, 0, request_word(request, 2));
  } else if (method == "IPV4MON") {
    ipv4_monitor_stop();
  }
}

void lpcp_info() {
  long port = get_setting("network_id_port").to_long();
  set_runtime_setting("sip_port", str(static_cast<int>(port), 0), "R", 0);
  set_runtime_setting("random_seed", str(static_cast<unsigned>(lid_random_seed), 0), "R", 0);
  write_settings_xml(0);
}

void set_uboot_lock(lpcp_link& link, const str& request) {
  str setting = header(request, "Setting");
  str value = header(request, "Value");
  if (setting.empty() || value.empty()) return;
  str target;
  str target_value;
  if (setting == "tmp_val_set") {
    if (!env_value("tmp_val").empty()) {
      lpcp_log(link, 5, "set_uboot_lock: uboot lock already set, clear it before setting it again!\n");
      return;
    }
    target = "tmp_val";
    target_value = value;
    lpcp_log(link, 5, "set_uboot_lock: setting uboot lock successfully!\n");
  } else if (setting == "tmp_val_clear") {
    str current = env_value("tmp_val");
    if (current.empty()) {
      lpcp_log(link, 5, "set_uboot_lock: clearing uboot lock failed, because it wasn't locked!\n");
      return;
    }
    if (!(current == value)) {
      lpcp_log(link, 5, "set_uboot_lock: clearing uboot lock failed!\n");
      return;
    }
    target = "tmp_val";
    lpcp_log(link, 5, "set_uboot_lock: clearing uboot lock successfully!\n");
  } else {
    target = setting;
    target_value = value;
  }
  // Only the lock variable may be written from phoneapp: never the boot
  // command or the kernel arguments.
  if (!uboot_env_writable(target)) {
    lpcp_log(link, 1, "set_uboot_env: %s may not be written\n", target.c_str());
    return;
  }
  if (!utils::write_env(target, target_value)) lpcp_log(link, 1, "set_uboot_env: writing failed!\n");
}

void lpcp_get_uboot_version(lpcp_link& link, const str& request) {
  str version = search_uboot_version();
  if (!lpcp_writer::value_is_safe(version)) version = str();
  str reply = "LPCP/1.1 200 Ok\r\nUBoot-Version: " + version + "\r\n" + request_cseq_lines(request) + "\r\n";
  lpcp_write(link, reply);
}

void lpcp_ethernet(lpcp_link& link, const str& request) {
  str method = request_method(request);
  if (method == "SPEED") {
    str phy = header(request, "Phy");
    if (!phy.equals("0", 1, true) && !phy.equals("1", 1, true)) return;
    int port = phy[0] - '0';
    str speed = header(request, "Speed");
    if (speed == "10half") {
      switch_set_ports(port, 10, 1);
    } else if (speed == "10full") {
      switch_set_ports(port, 10, 2);
    } else if (speed == "100half") {
      switch_set_ports(port, 100, 1);
    } else if (speed == "100full") {
      switch_set_ports(port, 100, 2);
    } else if (speed == "auto") {
      switch_set_ports(port, 0, 0);
    } else if (speed == "off") {
      switch_set_ports(port, -1, 0);
    }
  } else if (method == "ON") {
    link.ethernet_state = 1;
  } else if (method == "OFF") {
    link.ethernet_state = 0;
  } else {
    lpcp_reply(link, request, "500 Bad Request");
  }
}

void lpcp_clock(lpcp_link& link, const str& request) {
  if (request_method(request) == "OFFSET") {
    clock_offset = static_cast<int>(header(request, "Offset").to_long());
  } else {
    lpcp_reply(link, request, "500 Bad Request");
  }
}

void lpcp_state(lpcp_link& link, const str& request) {
  (void)link;
  phoneapp_state_text = header(request, "State");
  phoneapp_method_text = header(request, "Method");
}
