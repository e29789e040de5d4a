// The options of a DHCP answer (RFC 2132; 120 of RFC 3361; 125 of RFC 3925
// with the TR-111 gateway sub-options) and what they set.
//
// Reading rules: the options field starts with the magic cookie; a byte
// read beyond its end counts as 0, so a truncated answer gives partial
// findings. Texts handed on into settings files must be printable: a value
// with a control character is refused whole.

#include <unistd.h>

#include "core/files.h"
#include "core/ip.h"
#include "lid/devices.h"
#include "lid/dhcp_private.h"
#include "lid/lidutil.h"
#include "lid/netif.h"
#include "lid/phoneapp_link.h"
#include "lid/settings_files.h"

namespace {

// Jumps through compression pointers for one name, and its length.
constexpr int kMaxNameJumps = 8;
constexpr int kMaxNameLength = 255;

unsigned byte_at(const str& s, int i) { return i >= 0 && i < s.length() ? static_cast<unsigned char>(s.data()[i]) : 0; }

// n bytes from start, the missing ones as 0.
str bytes_at(const str& s, int start, int n) {
  str out;
  for (int i = 0; i < n; ++i) out.append(static_cast<char>(byte_at(s, start + i)));
  return out;
}

str dotted_at(const str& s, int start) { return ip_to_text(bytes_at(s, start, 4)); }

bool contains_code(const list<unsigned char>& codes, unsigned code) {
  for (unsigned char c : codes)
    if (c == code) return true;
  return false;
}

bool decode_name_at(const str& options, int position, str& name, int& next, int jumps) {
  unsigned first = byte_at(options, position);
  if ((first & 0xc0) == 0xc0) {
    int target = static_cast<int>(((first & 0x3f) << 8) | byte_at(options, position + 1));
    next = position + 2;
    // Pointers lead backwards only, a few times at most: no loops.
    if (target >= position || jumps >= kMaxNameJumps) return false;
    int ignored = 0;
    return decode_name_at(options, target, name, ignored, jumps + 1);
  }
  int p = position;
  str out;
  while (p < options.length()) {
    int n = static_cast<int>(byte_at(options, p));
    if (n == 0) {
      ++p;
      break;
    }
    if ((n & 0xc0) != 0) return false;
    if (!out.empty()) out.append('.');
    out += bytes_at(options, p + 1, n);
    if (out.length() > kMaxNameLength) return false;
    p += n + 1;
  }
  name = out;
  next = p;
  return true;
}

void read_vendor(const str& options, int value, int length, dhcp_findings& f) {
  int at = 0;
  while (at < length) {
    int code = static_cast<int>(byte_at(options, value + at));
    int n = static_cast<int>(byte_at(options, value + at + 1));
    str text = dhcp_option_text(options, value + at + 2, n);
    if (code >= 1 && code <= 5) {
      f.cert_part[code - 1] = text;
    } else if (code == 66) {
      f.vendor_update_server = text;
    } else if (code == 67) {
      f.vendor_update_file = text;
    } else if (code == 132) {
      f.vendor_vlan_id = text;
    } else if (code == 133) {
      f.vendor_vlan_priority = text;
    }
    at += 2 + n;
  }
}

void read_sip_servers(const str& options, int value, int length, dhcp_findings& f) {
  list<str> servers;
  if (byte_at(options, value) != 0) {
    for (int at = 1; at < length; at += 4) servers.push_back(dotted_at(options, value + at));
  } else {
    int at = 1;
    while (at < length - 2) {
      str name;
      int next = 0;
      if (!decode_name_at(options, value + at, name, next, 0)) break;
      servers.push_back(name);
      at = next - value;
    }
  }
  f.sip_servers = str::join(servers, " ");
}

void read_gateway_info(const str& options, int value) {
  str map = file_read("/qeltconfig/param_map.xml");
  if (map.empty()) map = file_read("/qeltconfig/param_map.org");
  int at = 5;
  for (int i = 0; i < 3; ++i) {
    int code = static_cast<int>(byte_at(options, value + at));
    int n = static_cast<int>(byte_at(options, value + at + 1));
    str text = bytes_at(options, value + at + 2, n);
    const char* path = code == 4   ? "Device.GatewayInfo.ManufacturerOUI"
                       : code == 5 ? "Device.GatewayInfo.SerialNumber"
                       : code == 6 ? "Device.GatewayInfo.ProductClass"
                                   : nullptr;
    if (path != nullptr) {
      if (dhcp_text_ok(text)) {
        tr69_set(path, text, map);
      } else {
        lid_log(4, "tr69(lid)::Set param %s refused: control characters in the value\n", path);
      }
    }
    at += 2 + n;
  }
  make_parent_dirs("/qeltconfig/param_map.xml");
  file_write_all("/qeltconfig/param_map.xml", map);
}

// The names ignore_dhcp_findings blocks.
bool blocked(const list<str>& ignored, const char* name) {
  for (const str& i : ignored)
    if (i == name) return true;
  return false;
}

list<str> ignored_findings() { return get_setting("ignore_dhcp_findings").tokenize(" ", str(), true); }

void store(const list<str>& ignored, const char* name, const str& value) {
  if (value.empty() || blocked(ignored, name)) return;
  if (!dhcp_text_ok(value)) {
    lid_log(4, "DHCP: value for %s refused: not a printable text\n", name);
    return;
  }
  set_runtime_setting(name, value, "RW", 0);
}

// Found and allowed: the finding; else the configuration file's value.
void store_or_file(const list<str>& ignored, const char* name, const str& value) {
  str v = value;
  if (v.empty() || blocked(ignored, name) || !dhcp_text_ok(v)) v = get_setting(name);
  set_runtime_setting(name, v, "RW", 0);
}

// The certificate-service URL of option 43, taken only from an https source
// when the administrator opted in with accept_dhcp_cert_provisioning.
str cert_service_url(const dhcp_findings& f) {
  if (!f.cert_part[0].equals("qelt456")) return str();
  str port = f.cert_part[3].empty() ? str() : str::format(":%s", f.cert_part[3]);
  str url = str::format("%s://%s%s%s", f.cert_part[1], f.cert_part[2], port, f.cert_part[4]);
  if (!f.cert_part[1].equals("https")) {
    lid_log(4, "DHCP: certificate service %s refused: not https\n", url.c_str());
    return str();
  }
  str opt_in = get_setting("accept_dhcp_cert_provisioning");
  if (!(opt_in == "on" || opt_in == "true")) {
    lid_log(5, "DHCP: certificate service offered, accept_dhcp_cert_provisioning is off\n");
    return str();
  }
  return url;
}

int bounded(int value, int limit) { return value >= limit || value < 0 ? 0 : value; }

}  // namespace

str dhcp_option_text(const str& options, int start, int length) {
  str out = bytes_at(options, start, length);
  if (!out.empty() && out[out.length() - 1] == '\0') out = out.left(out.length() - 1);
  return out;
}

bool dhcp_text_ok(const str& text) {
  if (text.length() > 255) return false;
  for (int i = 0; i < text.length(); ++i) {
    unsigned char c = static_cast<unsigned char>(text.data()[i]);
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

bool dhcp_decode_name(const str& options, int position, str& name, int& next) {
  return decode_name_at(options, position, name, next, 0);
}

void dhcp_parse_options(const str& options, const list<unsigned char>& accepted, dhcp_findings& f) {
  f.lease = 600;
  if (options.length() <= 4) return;
  int p = 4;
  while (p < options.length()) {
    unsigned code = byte_at(options, p);
    if (code == 0) {
      ++p;
      continue;
    }
    int n = static_cast<int>(byte_at(options, p + 1));
    int v = p + 2;
    if (contains_code(accepted, code)) {
      switch (code) {
        case 1: f.subnet_mask = dotted_at(options, v); break;
        case 3: f.router = dotted_at(options, v); break;
        case 4:
          if (n > 0 && f.time_server.empty()) f.time_server = dotted_at(options, v);
          break;
        case 42:
          if (n > 0) f.time_server = dotted_at(options, v);
          break;
        case 6:
          if (n > 0) f.dns_server1 = dotted_at(options, v);
          if (n > 4) f.dns_server2 = dotted_at(options, v + 4);
          break;
        case 12: f.host_name = dhcp_option_text(options, v, n); break;
        case 15: f.domain = dhcp_option_text(options, v, n); break;
        case 43:
          if (n > 0) read_vendor(options, v, n, f);
          break;
        case 51:
          f.lease = byte_at(options, v) << 24 | byte_at(options, v + 1) << 16 | byte_at(options, v + 2) << 8 |
                    byte_at(options, v + 3);
          lid_log(8, "DHCP: Received Lease %lu\n", static_cast<unsigned long>(f.lease));
          break;
        case 66: f.tftp_server = dhcp_option_text(options, v, n); break;
        case 67: f.boot_file = dhcp_option_text(options, v, n); break;
        case 120: read_sip_servers(options, v, n, f); break;
        case 125: read_gateway_info(options, v); break;
        case 132: f.vlan_id = dhcp_option_text(options, v, n); break;
        case 133: f.vlan_priority = dhcp_option_text(options, v, n); break;
        case 255: break;
        default: lid_log(6, "DHCP option %u not supported\n", code); break;
      }
    }
    if (code == 255) break;
    p += n + 2;
  }
}

bool tr69_set_line_content(const str& path, const str& line, str& map) {
  int first = map.find('\n', 0);
  if (first < 0) {
    lid_log(5, "tr69(lid)::set_line: Corrupt Param Map File. \n");
    return false;
  }
  int start = first + 1;
  while (start < map.length()) {
    int end = map.find('\n', start);
    int stop = end < 0 ? map.length() : end + 1;
    str current = map.substr(start, stop - start);
    if (current.find(path, true, 0) >= 0) {
      lid_log(5, "tr69(lid)::Set new line for path %s to %s \n", path.c_str(), line.c_str());
      str replacement = line;
      if (replacement.find('\n', 1) < 0) replacement.append('\n');
      map = map.left(start) + replacement + map.substr(stop);
      return true;
    }
    start = stop;
  }
  lid_log(5, "tr69(lid)::set_line_content: line for %s not found\n", path.c_str());
  return false;
}

void tr69_set(const str& path, const str& value, str& map) {
  str line = "string:" + path + "!=" + value + "\n";
  if (tr69_set_line_content(path, line, map)) {
    lid_log(5, "tr69(lid)::Set param %s", path.c_str());
  } else {
    lid_log(5, "tr69(lid)::Could not set param %s\n", path.c_str());
  }
}

void dhcp_apply_network(const dhcp_findings& f, const str& leased) {
  list<str> ignored = ignored_findings();
  store(ignored, "dns_server2", f.dns_server2);
  store(ignored, "phone_name", f.host_name);
  store(ignored, "dns_domain", f.domain);
  store(ignored, "ntp_server", f.time_server);
  store(ignored, "sip_proxy", f.sip_servers);
  if (!blocked(ignored, "cert_provisioning_service")) store(ignored, "cert_provisioning_service", cert_service_url(f));
  store_or_file(ignored, "ip_adr", leased);
  store_or_file(ignored, "netmask", f.subnet_mask);
  store_or_file(ignored, "gateway", f.router);
  store_or_file(ignored, "dns_server1", f.dns_server1);
}

void dhcp_apply_renewal(const dhcp_findings& f) {
  list<str> ignored = ignored_findings();
  bool changed = false;
  struct {
    const char* name;
    const str& value;
  } items[] = {{"gateway", f.router},
               {"dns_server1", f.dns_server1},
               {"dns_server2", f.dns_server2},
               {"ntp_server", f.time_server}};
  for (const auto& item : items) {
    if (item.value.empty() || blocked(ignored, item.name) || !dhcp_text_ok(item.value)) continue;
    if (get_setting(item.name, true) == item.value) continue;
    lid_log(5, "DHCP: renewal changes %s to %s\n", item.name, item.value.c_str());
    replace_runtime_setting(item.name, item.value);
    changed = true;
  }
  if (changed) write_settings_xml(0);
}

void dhcp_apply_update_vlan(const dhcp_findings& f) {
  list<str> ignored = ignored_findings();
  str server = f.vendor_update_server.empty() ? f.tftp_server : f.vendor_update_server;
  str file = f.vendor_update_file.empty() ? f.boot_file : f.vendor_update_file;
  str vlan_text = f.vendor_vlan_id.trim().empty() ? f.vlan_id.trim() : f.vendor_vlan_id.trim();
  str priority_text = f.vendor_vlan_priority.trim().empty() ? f.vlan_priority.trim() : f.vendor_vlan_priority.trim();
  store(ignored, "update_server", server);
  store(ignored, "update_filename", file);
  if (vlan_text.empty()) return;

  int offered_id = bounded(vlan_text.to_int(0), 4095);
  str current_qos = get_setting("vlan_qos");
  int offered_priority = priority_text.empty() ? (current_qos.empty() ? 5 : current_qos.to_int(0))
                                               : priority_text.to_int(0);
  offered_priority = bounded(offered_priority, 8);
  str current_vlan = get_setting("vlan_id");
  int current_id = current_vlan.empty() ? 0 : bounded(current_vlan.to_int(0), 4095);
  int current_priority = current_qos.empty() ? 5 : bounded(current_qos.to_int(0), 8);
  int new_priority = blocked(ignored, "vlan_qos") ? current_priority : offered_priority;
  int new_id = blocked(ignored, "vlan_id") ? current_id : offered_id;

  bool changed = false;
  if (new_id != current_id) {
    changed = true;
    if (new_id != 0) {
      set_setting("vlan_id", str(new_id, 0), "RW");
    } else {
      set_setting("vlan_id", str(), "RW");
      set_setting("vlan_qos", str(), "RW");
    }
  }
  if ((new_id == current_id || new_id != 0) && new_priority != current_priority) {
    changed = true;
    set_setting("vlan_qos", str(new_priority, 0), "RW");
  }
  if (!changed) return;
  lcd_clear();
  lcd_draw_text(0, 2, "VLAN ID : " + str(new_id, 0));
  lcd_draw_text(0, 4, "VLAN QOS: " + str(new_priority, 0));
  lcd_flush();
  sync();
  lid_sleep(3);
  dhcp_configure_interface("0.0.0.0", "255.255.255.255", "0.0.0.0", network_device);
  lid_exit(1);
}
