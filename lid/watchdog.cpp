#include "lid/watchdog.h"

#include <fcntl.h>
#include <linux/watchdog.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/random.h"
#include "lid/devices.h"
#include "lid/handlers.h"
#include "lid/lidutil.h"
#include "lid/netsvc.h"
#include "lid/phoneapp_link.h"
#include "lid/settings_files.h"
#include "lid/supervise.h"
#include "platform/host_devices.h"

int jitter_buffer_on = 0;
int jitter_drop_depth_ms = 40;
int jitter_wait_limit_ms = 160;

namespace {
bool g_reboot_requested = false;
lid::timeout g_lldp_advertise_timer;
lid::timeout g_lldp_fallback_timer;

void sync3() {
  sync();
  sync();
  sync();
}

void system_reboot() {
  if (!platform::privileged_reboot()) {
    lid_log(5, "reboot skipped on this host\n");
    g_reboot_requested = true;
  }
}

void lldp_advertise_timer_cb(uint32_t, uint32_t) {
  lid_log(9, "send lldp advertisment\n");
  lldp_send_advertisement(lldp_global_socket());
  g_lldp_advertise_timer.start(60000, lldp_advertise_timer_cb, 0, 0);
}

void lldp_fallback_check_cb(uint32_t, uint32_t) {
  lid_log(5, "testNetworkPolicyIsSet\n");
  if (lldp_policy_received()) return;
  int vlan = 0, prio = 0, dscp = 0;
  if (!lldp_load_settings(vlan, prio, dscp)) return;
  lldp_clear_settings();
  lcd_draw_text(0, 0, "LLDP fallback to VLAN reset");
  lcd_flush();
  lid_sleep(1);
  reboot_device();
}
}  // namespace

bool lid_reboot_requested() { return g_reboot_requested; }

void restart_board() { system_reboot(); }
void lid_clear_reboot_request() { g_reboot_requested = false; }

int watchdog_start_timeout_s() {
  return !get_setting("update_host_f").empty() && !get_setting("firmware").empty() ? 1800 : 960;
}

void setup_watchdog() {
  lid_log(6, "Watchdog: setting up\n");
  str setting = get_setting("watchdog");
  bool missing = setting_missing != 0;
  lid_log(6, "Watchdog: setting >%s<\n", setting.c_str());
  bool used = setting == "on" || setting == "true" || missing;
  if (used) {
    lid_log(6, "Watchdog: open device\n");
    watchdog_fd = platform::device_open("/dev/watchdog", O_WRONLY);
    if (watchdog_fd < 0) flash_step_result(-1, errno, "watchdog open", 5);
    if (watchdog_fd >= 0) {
      int t = watchdog_start_timeout_s();
      lid_log(6, "Watchdog: open\n");
      if (platform::watchdog_set_timeout(watchdog_fd, t) != 0) flash_step_result(-1, errno, "watchdog set timeout", 5);
      lid_log(6, "Watchdog: set timeout to: %d\n", t);
      int r = platform::watchdog_keepalive(watchdog_fd);
      int e = errno;
      show_flash_result(r, e, "watchdog start", false);
      flash_step_result(r, e, "watchdog start", 5);
      lid_log(6, "Watchdog: triggered\n");
    }
    return;
  }
  lid_log(6, "Watchdog: open device for stopping\n");
  int fd = platform::device_open("/dev/watchdog", O_WRONLY);
  if (fd >= 0) {
    if (write(fd, "V", 1) != 1) flash_step_result(-1, errno, "watchdog released", 5);
    close(fd);
    lid_log(6, "Watchdog: stopped\n");
  }
}

void set_df_bit(bool enable) {
  int fd = platform::device_open("/proc/sys/net/ipv4/ip_no_pmtu_disc", O_RDWR);
  if (fd < 0) {
    lid_log(0, "/proc/sys/net/ipv4/ip_no_pmtu_disc doesn't exist\n");
    return;
  }
  if (enable) {
    if (write(fd, "1", 1) == 1) lid_log(6, "Enabled IP Fragmentation DF-Bit=0\n");
  } else {
    if (write(fd, "0", 1) == 1) lid_log(6, "Disabled IP Fragmentation DF-Bit=1\n");
  }
  close(fd);
}

void read_jitter_buffer_settings() {
  jitter_buffer_on = get_setting("jb") == "on";
  str max = get_setting("jb_max");
  str min = get_setting("jb_min");
  if (max.is_number()) jitter_drop_depth_ms = max.to_int();
  if (min.is_number()) jitter_wait_limit_ms = min.to_int();
}

uint32_t make_random_seed(const str& mac) {
  uint32_t a = 0;
  for (int g = 0; g < 3; ++g) {
    str group = mac.substr(g * 4, 4);
    if (group.length() != 4) break;
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
      char c = group[i];
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) ok = false;
    }
    if (ok) a ^= group.parse_hex_int();
  }
  lid_log(9, "Random seed part from mac: %u\n", a);
  timeval tv;
  if (gettimeofday(&tv, nullptr) == 0) {
    lid_log(9, "Random seed part from usec: %ld\n", static_cast<long>(tv.tv_usec));
    a ^= static_cast<uint32_t>(tv.tv_usec);
  }
  dsp_set_audio_device(4, 0);
  dsp_set_audio_mode(1);
  // The microphone noise is the DSP's; on this host the kernel's random
  // source stands in for it.
  uint32_t b = 0;
  random_fill(&b, sizeof b);
  lid_log(9, "Random seed part from audio: %u\n", b);
  dsp_set_audio_device(3, 0);
  dsp_set_audio_mode(0);
  uint32_t seed = a ^ b;
  lid_log(8, "Random seed: %u\n", seed);
  return seed;
}

void setup_switch_mac_table(const str& mac) {
  reset_switch_mac_table();
  add_switch_mac_entries(mac);
  add_fixed_mac_entries();
}

void start_network_services(const str& mac) {
  network_device = "eth0";
  set_placeholder_address("eth0");
  setup_switch_mac_table(mac);
  str user = get_setting("ieee8021x_eap_md5_username");
  str password = get_setting("ieee8021x_eap_md5_password");
  eapol_open_socket("eth0");
  lldp_open_socket("eth0");
  if (!user.empty()) {
    lcd_clear();
    lcd_draw_text(0, 0, "Trying IEEE802.1X...");
    lcd_flush();
    bool ok = dot1x_authenticate(eapol_global_socket(), user, password);
    lcd_clear();
    lcd_draw_text(0, 0, ok ? "IEEE802.1X authenticated." : "IEEE802.1X not authenticated!");
    lcd_flush();
  }
  g_lldp_advertise_timer.stop();
  lldp_advertise_timer_cb(0, 0);
  g_lldp_fallback_timer.start(360000, lldp_fallback_check_cb, 0, 0);
  setup_vlan_interface();
  setup_switch_mac_table(mac);
  set_accept_redirects();
}

void reboot_now() {
  lcd_clear();
  lcd_draw_text(0, 0, "Rebooting...");
  lcd_flush();
  sync3();
  stop_phoneapp();
  sync3();
  system_reboot();
}

void reset_and_reboot() {
  lcd_clear();
  lcd_draw_text(0, 0, "Reset/Reboot...");
  lcd_flush();
  sync3();
  stop_phoneapp();
  factory_reset_files();
  sync3();
  system_reboot();
}

void reboot_device() {
  sync3();
  stop_phoneapp();
  dhcp_configure_interface("0.0.0.0", "255.255.255.255", "0.0.0.0", network_device);
  lid_exit(1);
}

str mac_from_boot_env() {
  str v = env_read("ethaddr");
  if (!v.empty() && v[v.length() - 1] == '\0') v = v.left(v.length() - 1);
  if (v.find(':', 0) >= 0) {
    str joined;
    for (int i = 0; i < 6; ++i) joined.append(v.field(i, ':'));
    v = joined.left(12);
  }
  return v.to_upper();
}
