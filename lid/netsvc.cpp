#include "lid/netsvc.h"

#include <cstring>

#include "core/files.h"
#include "core/pending.h"
#include "lid/devices.h"
#include "lid/lidutil.h"
#include "lid/settings_files.h"
#include "lid/watchdog.h"
#include "platform/platform.h"

namespace {
int g_icmp_listen_port = 0;
}

void dhcp_configure_interface(const str& address, const str& netmask, const str& gateway,
                              const str& interface) {
  // An interface ioctl: privileged, logged and skipped on this host.
  lid_log(6, "dhcp_configure_interface %s %s %s %s skipped\n", interface.c_str(), address.c_str(),
          netmask.c_str(), gateway.c_str());
  PENDING("lid network dhcp_configure_interface");
}

void show_flash_result(int result, int error, const str& text, bool wait_for_key) {
  lcd_clear();
  if (result >= 0) {
    lcd_draw_text(0, 0, text + " done");
    lcd_flush();
    lid_sleep(1);
    return;
  }
  lcd_draw_text(0, 0, text + " failed");
  lcd_draw_text(0, 1, str("errtxt: ") + strerror(error));
  lcd_draw_text(0, 2, "errno:  " + str(error, 0));
  lcd_flush();
  if (wait_for_key) {
    wait_any_key();
  } else {
    lid_sleep(3);
  }
}

int flash_step_result(int result, int error, const str& text, int level) {
  if (result < 0)
    lid_log(level, "%s nok: errtxt: %s errno: %d\n", text.c_str(), strerror(error), error);
  return result;
}

void init_mac_setting() {
  // The MAC of the boot environment; a host without one gets a fixed,
  // locally administered stand-in.
  str mac = mac_from_boot_env();
  if (mac.length() != 12) mac = "02A3C5000001";
  set_setting_defaults("mac", mac, "R", 0, 0);
}

int dhcp_start() {
  PENDING("lid network dhcp_start");
  return 0;
}
bool dhcp_inform_pending() { return false; }
int dhcp_fd() { return -1; }
void dhcp_handle_answer(const str&) { PENDING("lid network dhcp_handle_answer"); }
void check_update() { PENDING("lid network check_update"); }
void icmp_set_listen_port(int port) { g_icmp_listen_port = port; }
int icmp_listen_port() { return g_icmp_listen_port; }
void icmp_add_to_read_set(fd_set&, int&) { PENDING("lid network icmp raw socket"); }
void icmp_receive(const fd_set&) {}
void pcap_open_socket() { PENDING("lid network pcap_open_socket"); }
void pcap_close_socket() { PENDING("lid network pcap_close_socket"); }
void pcap_add_to_read_set(fd_set&, int&) {}
void pcap_receive(const fd_set&) {}
void eapol_open_socket(const str&) { PENDING("lid network eapol_open_socket"); }
int eapol_fd() { return -1; }
void eap_handle_request(const str&) {}
bool eap_md5_result(const str&, const str&) {
  PENDING("lid network eap_md5_result");
  return false;
}
void lldp_open_socket(const str&) { PENDING("lid network lldp_socket"); }
int lldp_fd() { return -1; }
void lldp_receive(const str&) {}
void lldp_build_advertisement() { PENDING("lid network lldp_build_advertisement"); }

bool lldp_load_settings(int& vlan, int& priority, int& dscp) {
  str data = file_read("/qeltconfig/lldp_settings.txt");
  if (data.length() < 4) return false;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(data[i]);
  vlan = static_cast<int>(v >> 20) & 0xfff;
  priority = static_cast<int>(v >> 17) & 0x7;
  dscp = static_cast<int>(v >> 11) & 0x3f;
  PENDING("lid network lldp_load_settings layout");
  return true;
}

void lldp_clear_settings() { file_remove("/qeltconfig/lldp_settings.txt"); }
bool lldp_policy_learnt() { return false; }
int ipv4_monitor_fd() { return -1; }
void ipv4_monitor_read() {}
void ipv4_monitor_stop() { PENDING("lid network IPv4Monitor::Stop"); }

void interface_bring_up(const str& interface) {
  lid_log(6, "interface_bring_up %s skipped\n", interface.c_str());
  PENDING("lid network interface_bring_up");
  // On a host the phone's interface is the loopback, unless the stored
  // settings give an address of their own.
  if (platform::host_mode() && get_setting("ip_adr").empty()) {
    set_setting_defaults("ip_adr", "127.0.0.1", "R", 0, 0);
    set_setting_defaults("netmask", "255.0.0.0", "R", 0, 0);
  }
}
void setup_vlan_interface() { PENDING("lid network setup_vlan_interface"); }
void set_accept_redirects() { PENDING("lid network set_accept_redirects"); }
void settings_file_list(int) { PENDING("lid network settings_file_list"); }
void wait_any_key() { PENDING("lid network wait_any_key"); }
