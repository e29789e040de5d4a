#include "lid/lldp.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/files.h"
#include "core/mac_address.h"
#include "lid/devices.h"
#include "lid/handlers.h"
#include "lid/identity.h"
#include "lid/lidutil.h"
#include "lid/netif.h"
#include "lid/settings_files.h"
#include "lid/watchdog.h"
#include "platform/network.h"
#include "platform/platform.h"

namespace {

constexpr uint16_t kLldpType = 0x88CC;
const unsigned char kNearestBridge[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E};
const char* const kStoredPolicy = "/qeltconfig/lldp_settings.txt";
const char* const kStoredPolicyFolder = "/qeltconfig";
const char* const kStoredPolicyName = "lldp_settings.txt";
const char* const kRestartCount = "/qeltconfig/lldp_restarts.txt";

lldp_socket g_socket;

// What this run learnt.
bool g_policy_received = false;
int g_received_dscp = 0;
bool g_stored_loaded = false;
int g_stored_vlan = 0, g_stored_priority = 0, g_stored_dscp = 0;
bool g_report_pending = true;
// The uplink neighbour: the source address of the first frame taken from
// a router or bridge in this run. Frames of any other station are not used.
str g_neighbour;

unsigned byte_at(const str& s, int i) { return i >= 0 && i < s.length() ? static_cast<unsigned char>(s.data()[i]) : 0; }

str tlv(int type, const str& value) {
  str v = value.left(255);
  str out(static_cast<char>(type * 2), 1);
  out.append(static_cast<char>(v.length()));
  return out + v;
}

str bytes(std::initializer_list<int> values) {
  str out;
  for (int b : values) out.append(static_cast<char>(b));
  return out;
}

str med(int subtype, const str& value) { return tlv(127, bytes({0x00, 0x12, 0xBB, subtype}) + value); }

str mac_text(const unsigned char mac[6]) { return MacAddress::ToText(mac, false); }

void show_restart() {
  lcd_clear();
  lcd_draw_text(0, 0, "New network");
  lcd_draw_text(0, 1, "policy -> reboot");
  lcd_flush();
  lid_sleep(2);
  reboot_device();
}

// A restart for a changed policy; false (nothing to change) once the
// policy changed kLldpRestartLimit times in a row.
bool restart_allowed() {
  int count = lldp_restart_count();
  if (count >= kLldpRestartLimit) {
    lid_log(4, "LLDP: %d policy restarts in a row, keeping the stored policy\n", count);
    return false;
  }
  make_parent_dirs(kRestartCount);
  file_write_all(kRestartCount, str(count + 1, 0));
  return true;
}

void policy_confirmed() {
  if (lldp_restart_count() > 0) unlink(platform_path(kRestartCount).c_str());
}

// The voice policy TLV's position, or -1.
int find_voice_policy(const str& frame) {
  int p = 14;
  if (frame.length() < p + 7) return -1;
  while (p + 2 <= frame.length()) {
    unsigned a = byte_at(frame, p);
    int n = static_cast<int>(((a & 1) << 8) | byte_at(frame, p + 1));
    if (a == 0xFE && byte_at(frame, p + 2) == 0x00 && byte_at(frame, p + 3) == 0x12 && byte_at(frame, p + 4) == 0xBB &&
        byte_at(frame, p + 5) == 0x02) {
      unsigned app = byte_at(frame, p + 6);
      if (app == 1 || app == 3 || app == 5) return p;
    }
    if (a == 0) break;
    p += n + 2;
  }
  return -1;
}

void parse_policy(const str& frame) {
  int p = find_voice_policy(frame);
  if (p < 0) {
    lid_log(6, "LLDP: No Voice Application Type TLV packet found!\n");
    return;
  }
  lid_log(6, "LLDP: Found vlan id for application type:%d\n", static_cast<int>(byte_at(frame, p + 6)));
  uint32_t word = byte_at(frame, p + 7) << 16 | byte_at(frame, p + 8) << 8 | byte_at(frame, p + 9);
  g_received_dscp = static_cast<int>(word & 0x3f);
  int untagged = (word & 0x400000) == 0 ? 1 : 0;
  int vlan = static_cast<int>((word >> 9) & 0xfff);
  int priority = static_cast<int>((word >> 6) & 7);
  lid_log(6, "LLDP: UNTAGGED=%d, VLAN=%d, Priority=%d, DSCP=%d\n", untagged, vlan, priority, g_received_dscp);
  if (!g_stored_loaded)
    g_stored_loaded = lldp_load_settings(g_stored_vlan, g_stored_priority, g_stored_dscp);
  lid_log(6, "VLAN_current=%d, Priority_current=%d, DSCP_current=%d\n", g_stored_vlan, g_stored_priority,
          g_stored_dscp);
  bool changed = false;
  if (!untagged) {
    lid_log(6, "Switchport is tagged! We have to tag our packets ourself\n");
    changed = !g_stored_loaded || vlan != g_stored_vlan || priority != g_stored_priority ||
              g_received_dscp != g_stored_dscp;
  } else {
    lid_log(9, "LLDP: Switchport is untagged!\n");
    changed = g_stored_loaded;
  }
  g_policy_received = true;
  if (!changed) {
    policy_confirmed();
  } else if (restart_allowed()) {
    if (untagged) {
      lldp_clear_settings();
    } else {
      lldp_save_settings(vlan, priority, g_received_dscp);
    }
    lid_log(5, "LLDP: We have to reboot!\n");
    show_restart();
    return;
  }
  if (g_report_pending) {
    lpcp_send_lldp_params(lpcp_link_global(), str(untagged, 0), str(vlan, 0), str(priority, 0),
                          str(g_received_dscp * 4, 0));
    g_report_pending = false;
  }
}

}  // namespace

lldp_socket::lldp_socket(const str& device) : raw_socket(device, kNearestBridge) {
  if (platform::network_owned()) open(kLldpType);
}

void lldp_open_socket(const str& device) {
  if (!platform::network_owned()) {
    lid_log(6, "LLDP: not on this host's network\n");
    return;
  }
  g_socket = lldp_socket(device);
}

lldp_socket& lldp_global_socket() { return g_socket; }
int lldp_fd() { return g_socket.fd; }

str lldp_interface_address(const str& device) {
  str name = device;
  int vlan = 0, priority = 0, dscp = 0;
  if (lldp_load_settings(vlan, priority, dscp)) name = str::format("%s.%d", device, vlan);
  str address = interface_address(name);
  return address == "192.0.2.77" ? str("0.0.0.0") : address;
}

uint32_t lldp_policy_word() {
  uint32_t flags = 0;
  int vlan = 0, priority = 0, dscp = 0;
  if (g_policy_received) {
    dscp = g_received_dscp;
  } else {
    flags |= 0x800000;
  }
  if (lldp_load_settings(vlan, priority, dscp)) {
    flags |= 0x400000;
  } else if (!get_setting("vlan_id").empty()) {
    vlan = get_setting("vlan_id").to_int(0);
    priority = get_setting("vlan_qos").to_int(0);
    dscp = get_setting("codec_tos").to_int(0) / 4;
    flags |= 0x400000;
  }
  return flags | (static_cast<uint32_t>(vlan) & 0xfff) << 9 | (static_cast<uint32_t>(priority) & 7) << 6 |
         (static_cast<uint32_t>(dscp) & 0x3f);
}

str lldp_build_advertisement(const raw_socket& socket) {
  str mac = mac_text(socket.own_mac);
  uint32_t word = lldp_policy_word();
  str firmware = str(lid::kFirmwareName).left(32);
  str out;
  out += tlv(1, bytes({5, 1}) + ipv4_text_to_bytes(lldp_interface_address(socket.device)));
  out += tlv(2, bytes({7}) + mac + ":P1");
  out += tlv(3, bytes({0x00, 0xB4}));
  out += tlv(4, "NET PORT");
  out += tlv(5, lid::kModel);
  out += tlv(6, str::format("qelt;%S;lid:%S", lid::kFirmwareName, lid::kVersion));
  out += tlv(7, bytes({0x00, 0x24, 0x00, 0x24}));
  out += tlv(127, bytes({0x00, 0x12, 0x0F, 0x01, 0x03, 0x6C, 0x00, 0x00, 0x10}));
  out += med(1, bytes({0x00, 0x33, 0x03}));
  out += med(2, bytes({0x01, static_cast<int>(word >> 16) & 0xff, static_cast<int>(word >> 8) & 0xff,
                       static_cast<int>(word) & 0xff}));
  out += med(4, bytes({0x70, 0x00, 0x1C}));
  out += med(5, lid::kModel);
  out += med(6, firmware);
  out += med(7, firmware);
  out += med(8, mac);
  out += med(9, lid::kMakerName);
  out += med(10, str(lid::kModel).left(32));
  out += med(11, get_setting("lldp_asset_id").left(32));
  out += bytes({0x00, 0x00});
  return out;
}

void lldp_send_advertisement(const raw_socket& socket) {
  socket.send_frame(kLldpType, lldp_build_advertisement(socket));
}

bool lldp_from_network_device(const str& frame) {
  int p = 14;
  if (frame.length() < p + 9) return false;
  while (p + 2 <= frame.length()) {
    unsigned a = byte_at(frame, p);
    unsigned n = byte_at(frame, p + 1);
    if (a == 0x0E && n == 4) {
      unsigned enabled = byte_at(frame, p + 4) << 8 | byte_at(frame, p + 5);
      if (enabled == 0x0010 || enabled == 0x0004) return true;
    } else if (a == 0xFE && n == 7 && byte_at(frame, p + 2) == 0x00 && byte_at(frame, p + 3) == 0x12 &&
               byte_at(frame, p + 4) == 0xBB && byte_at(frame, p + 5) == 1 && byte_at(frame, p + 8) == 4) {
      return true;
    }
    if (a == 0) return false;
    p += static_cast<int>(((a & 1) << 8) | n) + 2;
  }
  return false;
}

void lldp_receive(const str& frame) {
  str source = frame.substr(6, 6);
  // Our own advertisements come back on the raw socket.
  if (source.length() == 6 && memcmp(source.data(), g_socket.own_mac, 6) == 0) return;
  if (!lldp_from_network_device(frame)) {
    lid_log(6, "LLDP: Skipped packet (%d bytes), not from router/bridge\n", frame.length());
    return;
  }
  if (g_neighbour.empty()) {
    g_neighbour = source;
  } else if (!g_neighbour.equals(source, true)) {
    lid_log(5, "LLDP: Skipped packet from %s, not the uplink neighbour %s\n", source.to_hex().c_str(),
            g_neighbour.to_hex().c_str());
    return;
  }
  parse_policy(frame);
}

bool lldp_policy_received() { return g_policy_received; }

void lldp_reset_state() {
  g_policy_received = false;
  g_received_dscp = 0;
  g_stored_loaded = false;
  g_stored_vlan = g_stored_priority = g_stored_dscp = 0;
  g_report_pending = true;
  g_neighbour = str();
}

bool lldp_load_settings(int& vlan, int& priority, int& dscp) {
  str data = file_read(kStoredPolicy);
  if (data.empty()) return false;
  vlan = static_cast<int>((byte_at(data, 0) & 0x0f) * 256 + byte_at(data, 1));
  priority = static_cast<int>(byte_at(data, 2) & 7);
  dscp = static_cast<int>(byte_at(data, 3) & 0x3f);
  return true;
}

void lldp_save_settings(int vlan, int priority, int dscp) {
  char b[4] = {static_cast<char>((vlan >> 8) & 0x0f), static_cast<char>(vlan & 0xff),
               static_cast<char>(priority & 0xff), static_cast<char>(dscp & 0xff)};
  make_parent_dirs(kStoredPolicy);
  file_write_all(kStoredPolicy, str(b, 4));
  lldp_forget_stored_policy();
}

void lldp_clear_settings() {
  unlink(platform_path(kStoredPolicy).c_str());
  lldp_forget_stored_policy();
}

namespace {

// The stored policy as last read, kept until an inotify watch on its folder
// reports a change of the file (every socket's TOS asks for it).
struct stored_policy {
  bool known = false;
  bool present = false;
  int vlan = 0, priority = 0, dscp = 0;
  std::string root;  // the root folder the watch is for
  int inotify_fd = -1;
  int watch = -1;
};
stored_policy g_stored;

bool watch_stored_policy() {
  if (g_stored.inotify_fd < 0) g_stored.inotify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (g_stored.inotify_fd < 0) return false;
  if (g_stored.watch >= 0 && g_stored.root == platform::root()) return true;
  if (g_stored.watch >= 0) inotify_rm_watch(g_stored.inotify_fd, g_stored.watch);
  g_stored.root = platform::root();
  g_stored.watch = inotify_add_watch(g_stored.inotify_fd, platform_path(kStoredPolicyFolder).c_str(),
                                     IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM |
                                         IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
  return g_stored.watch >= 0;
}

}  // namespace

bool lldp_stored_policy(int& vlan, int& priority, int& dscp) {
  if (!g_stored.known || g_stored.root != platform::root()) {
    // The watch comes first, so that a change after the read is reported.
    bool watched = watch_stored_policy();
    g_stored.present = lldp_load_settings(g_stored.vlan, g_stored.priority, g_stored.dscp);
    g_stored.known = watched;
  }
  if (!g_stored.present) return false;
  vlan = g_stored.vlan;
  priority = g_stored.priority;
  dscp = g_stored.dscp;
  return true;
}

void lldp_forget_stored_policy() { g_stored.known = false; }

int lldp_stored_policy_watch_fd() { return g_stored.watch >= 0 ? g_stored.inotify_fd : -1; }

void lldp_stored_policy_watch_read() {
  if (g_stored.inotify_fd < 0) return;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    ssize_t n = read(g_stored.inotify_fd, buffer, sizeof buffer);
    if (n <= 0) return;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((e->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) != 0 ||
          (e->len > 0 && strcmp(e->name, kStoredPolicyName) == 0))
        g_stored.known = false;
      // The folder itself went: the next read sets the watch up again.
      if ((e->mask & IN_IGNORED) != 0 && e->wd == g_stored.watch) g_stored.watch = -1;
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
}

int lldp_restart_count() { return file_read(kRestartCount).trim().to_int(0); }
