#include "lid/settings_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/files.h"
#include "lid/devices.h"
#include "lid/lidutil.h"
#include "lid/lldp.h"
#include "platform/host_devices.h"
#include "platform/platform.h"

int setting_missing = 0;

namespace {

// Index of the value of the first match, or -1. Bytes that break a partial
// match are not compared again with the first key byte.
int env_find_value(const char* block, int size, const str& key, int from = 0) {
  int matched = 0;
  int n = key.length();
  if (n == 0) return -1;
  for (int i = from; i < size; ++i) {
    char c = block[i];
    // A match starts only at the start of an entry: a key never matches the
    // end of a longer variable name.
    bool can_continue = matched > 0 || i == 4 || (i > 4 && block[i - 1] == '\0');
    if (c != '\0' && c == key[matched] && can_continue) {
      ++matched;
      if (matched == n) {
        int value = i + 1;
        if (value < size && block[value] == '$') {
          matched = 0;
          continue;
        }
        return value;
      }
    } else {
      matched = 0;
    }
  }
  return -1;
}

}  // namespace

str env_get_in_block(const char* block, int size, const str& key) {
  int v = env_find_value(block, size, key);
  if (v < 0) return str();
  int end = v;
  while (end < size && block[end] != '\0') ++end;
  if (end >= size) return str(block + v, end - v);
  return str(block + v, end - v + 1);
}

bool env_set_in_block(char* block, int size, const str& key, const str& value) {
  int v = env_find_value(block, size, key);
  if (v >= 0) {
    int old_end = v;
    while (old_end < size && block[old_end] != '\0') ++old_end;
    if (old_end >= size) return false;
    // The entries after the old value, through the terminating empty entry.
    int tail_start = old_end + 1;
    int tail_end = tail_start;
    if (tail_start < size && block[tail_start] == '\0') {
      tail_end = tail_start + 1;  // old entry was the last: a single NUL
    } else {
      while (tail_end + 1 < size && !(block[tail_end] == '\0' && block[tail_end + 1] == '\0')) ++tail_end;
      if (tail_end + 1 >= size) return false;
      tail_end += 2;
    }
    int tail_len = tail_end - tail_start;
    int needed = v + value.length() + 1 + tail_len;
    if (needed > size) return false;  // would run past the block
    str tail(block + tail_start, tail_len);
    if (value.length() > 0) memcpy(block + v, value.data(), static_cast<size_t>(value.length()));
    block[v + value.length()] = '\0';
    memcpy(block + v + value.length() + 1, tail.data(), static_cast<size_t>(tail_len));
    return true;
  }
  for (int i = 4; i + 1 < size; ++i) {
    if (block[i] == '\0' && block[i + 1] == '\0') {
      int at = i + 1;
      int needed = at + key.length() + value.length() + 2;
      if (needed > size) return false;
      memcpy(block + at, key.data(), static_cast<size_t>(key.length()));
      if (value.length() > 0)
        memcpy(block + at + key.length(), value.data(), static_cast<size_t>(value.length()));
      block[at + key.length() + value.length()] = '\0';
      block[at + key.length() + value.length() + 1] = '\0';
      return true;
    }
  }
  return false;
}

namespace {
bool read_env_block(int fd, char* block) {
  int done = 0;
  while (done < kEnvBlockSize) {
    ssize_t r = read(fd, block + done, static_cast<size_t>(kEnvBlockSize - done));
    if (r <= 0) return false;
    done += static_cast<int>(r);
  }
  return true;
}
}  // namespace

str env_read(const str& name) {
  int fd = platform::device_open("/dev/mtd1", O_RDWR);
  if (fd < 0) return str();
  static char block[kEnvBlockSize];
  bool ok = read_env_block(fd, block);
  close(fd);
  if (!ok) return str();
  return env_get_in_block(block, kEnvBlockSize, name + "=");
}

namespace utils {
bool write_env(const str& name, const str& value) {
  str current = env_read(name);
  str current_value = current.empty() ? current : current.left(current.length() - 1);
  if ((!current.empty() && current_value == value) || (current.empty() && value.empty())) {
    lid_log(6, "utils::write_env: Attempt to write the env setting %s which has not changed. \n",
            name.c_str());
    return false;
  }
  lid_log(6, "utils::write_env: Going to write env setting %s. \n", name.c_str());
  int fd = platform::device_open("/dev/mtd1", O_RDWR);
  if (fd < 0) return false;
  static char block[kEnvBlockSize];
  if (!read_env_block(fd, block)) {
    close(fd);
    return false;
  }
  if (!env_set_in_block(block, kEnvBlockSize, name + "=", value)) {
    close(fd);
    return false;
  }
  unsigned crc = crc32_update(0, block + 4, kEnvBlockSize - 4);
  block[0] = static_cast<char>(crc >> 24);
  block[1] = static_cast<char>(crc >> 16);
  block[2] = static_cast<char>(crc >> 8);
  block[3] = static_cast<char>(crc);
  mtd_erase(fd, 0, -1, 0);
  if (lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return false;
  }
  ssize_t w = write(fd, block, kEnvBlockSize);
  close(fd);
  if (w != kEnvBlockSize) return false;
  lid_log(6, "utils::write_env: env %s was written successfully\n", name.c_str());
  return true;
}
}  // namespace utils

namespace {
const char* const kAddressSettings[] = {
    "ntp_server",  "gateway",       "dns_server1",     "ip_adr",        "dns_server2",
    "netmask",     "http_proxy",    "emergency_proxy", "stun_server",   "update_server",
    "syslog_server", "ctlserver1",  "ldap_server",     "vpn_netcatserver", "ocip_server",
    "setting_server", "sip_proxy"};

bool is_address_setting(const str& name) {
  for (const char* a : kAddressSettings)
    if (name == a) return true;
  return false;
}

str rebuild_dotted(const str& value) {
  if (value.count_char('.') != 3) return value;
  str out;
  for (int i = 0; i < 4; ++i) {
    str f = value.field(i, '.');
    if (f.empty() || f.length() >= 4) return value;
    for (int k = 0; k < f.length(); ++k)
      if (f[k] < '0' || f[k] > '9') return value;
    if (i > 0) out.append('.');
    out.append(str(static_cast<int>(f.to_long()), 0));
  }
  return out;
}

str xml_unescape_text(const str& text) {
  if (text.find('&', 0) < 0) return text;
  return text.replace_all("&lt;", "<").replace_all("&gt;", ">").replace_all("&quot;", "\"")
      .replace_all("&apos;", "'").replace_all("&amp;", "&");
}
}  // namespace

str xml_escape_text(const str& text) {
  str out;
  for (int i = 0; i < text.length(); ++i) {
    char c = text[i];
    switch (c) {
      case '&': out.append("&amp;"); break;
      case '<': out.append("&lt;"); break;
      case '>': out.append("&gt;"); break;
      case '"': out.append("&quot;"); break;
      default: out.append(c); break;
    }
  }
  return out;
}

str read_setting_from_files(const str& name) {
  setting_missing = 0;
  str file = file_read("/qeltconfig/config.xml");
  str tag = "<" + name + " ";
  int rel = file.empty() ? -1 : file.find(tag, false, 1);  // counted from index 1
  int at = rel >= 0 ? rel + 1 : -1;
  if (at >= 1) {
    str rest = file.substr(at);
    str third = rest.field(2, ' ');
    str value;
    if (third.find(str("value="), false, 1) >= 0) {
      value = third.field(1, '=');
    } else {
      int gt = rest.find('>', 0);
      int lt = gt >= 0 ? rest.find('<', gt + 1) : -1;
      if (gt >= 0 && lt > gt) value = rest.substr(gt + 1, lt - gt - 1);
      if (gt >= 0 && gt > 0 && rest[gt - 1] == '/') value = str();
    }
    value = xml_unescape_text(value);
    if (is_address_setting(name)) value = rebuild_dotted(value);
    return value;
  }
  if (name == "dhcp_options_on_ip_aquire") return "1 3 4 6 12 15 42 43 51 66 67 120 125 132 133";
  if (name == "dhcp_options_on_inform") return "43 120 125";
  setting_missing = 1;
  return str();
}

void write_config_setting(const str& name, const str& value, const str& permission) {
  if (name.empty()) return;
  str start = "<" + name + " perm=\"" + xml_escape_text(permission) + "\">" + xml_escape_text(value);
  str element = start + "</" + name + ">";
  str file = file_read("/qeltconfig/config.xml");
  str out;
  if (file.empty()) {
    out = str("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<phone-settings e=\"2\">\r\n") + element +
          "\r\n</phone-settings>\r\n";
  } else {
    int at = file.find("<" + name + " ", false, 0);
    if (at >= 0) {
      str end_tag = "</" + name + ">";
      int end_rel = file.find(end_tag, false, at);
      if (end_rel < 0) return;
      int end = at + end_rel;
      out = file.left(at) + start + file.substr(end);
    } else {
      int root_end = file.find(str("</phone-settings>"), false, 0);
      if (root_end < 0) return;
      out = file.left(root_end) + element + "\r\n" + file.substr(root_end);
    }
  }
  make_parent_dirs("/qeltconfig/config.xml");
  file_write_all("/qeltconfig/config.xml", out);
}

void write_settings_xml(int kind) {
  mkdir(platform_path("/qeltconfig").c_str(), 0777);
  str root = kind == 0 ? "network-settings" : "debug-settings";
  str out = str("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<") + root + ">\r\n";
  for (const setting_entry& e : settings_table()) {
    if (e.kind != kind) continue;
    out += "<" + e.name + " perm=\"" + xml_escape_text(e.permission) + "\">" + xml_escape_text(e.value) +
           "</" + e.name + ">\r\n";
  }
  out += "</" + root + ">";
  str path = kind == 0 ? "/tmp/network.xml" : "/qeltconfig/debug.xml";
  make_parent_dirs(path);
  file_write_all(path, out);
}

list<setting_entry>& settings_table() {
  static list<setting_entry> table;
  return table;
}

bool is_valid_setting_name(const str& name) {
  if (name.empty()) return false;
  for (int i = 0; i < name.length(); ++i) {
    char c = name[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

list<setting_entry>::iterator find_runtime_setting(const str& name, int file_class) {
  for (auto it = settings_table().begin(); it.valid(); ++it)
    if (it->kind == file_class && it->name == name) return it;
  return settings_table().end();
}

namespace {

// Each exit of phoneapp adds its records; the oldest beyond this many per
// name are dropped, so a phoneapp that keeps failing cannot grow the table
// and debug.xml without end.
constexpr int kDebugHistory = 10;

void trim_debug_history(const str& name) {
  int seen = 0;
  for (auto it = settings_table().begin(); it.valid();) {
    if (it->kind == 2 && it->name == name && ++seen > kDebugHistory) {
      it = settings_table().erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

void set_runtime_setting(const str& name, const str& value, const str& permission, int file_class) {
  if (!is_valid_setting_name(name)) return;
  // The lookup is always among the network settings: debug records never
  // match one and pile up, newest first.
  auto it = find_runtime_setting(name, 0);
  if (!it.valid()) {
    setting_entry e;
    e.name = name;
    e.permission = permission.empty() ? str("RW") : permission;
    e.value = value;
    e.kind = file_class;
    settings_table().push_front(e);
    if (file_class == 2) trim_debug_history(name);
    return;
  }
  // The first value set with a writable permission stays.
  if (permission.find('W', 0) >= 0) return;
  it->value = value;
  if (!permission.empty()) it->permission = permission;
}

void replace_runtime_setting(const str& name, const str& value) {
  auto it = find_runtime_setting(name, 0);
  if (!it.valid()) {
    set_runtime_setting(name, value, "RW", 0);
    return;
  }
  it->value = value;
}

str get_setting(const str& name, bool from_runtime) {
  if (from_runtime) {
    auto it = find_runtime_setting(name, 0);
    return it.valid() ? it->value.trim() : str();
  }
  return read_setting_from_files(name).trim();
}

void set_setting(const str& name, const str& value, const str& permission) {
  write_config_setting(name, value, permission.empty() ? str("RW") : permission);
}

void record_update_result(bool ok) {
  set_setting("swupd_failed", ok ? str() : str("true"), "RW");
  set_setting("update_host_f", str(), "R");
}

namespace {

void truncate_file(const char* path) {
  make_parent_dirs(path);
  file_write_all(path, str());
}

void remove_tree_files(const char* directory) {
  list<str> files;
  if (!file_list_tree(directory, str(), false, files)) return;
  for (const str& f : files) unlink(platform_path(f.view()).c_str());
}

}  // namespace

void remove_certificates() {
  remove_tree_files("/qeltconfig/certificates/provisioned_certs/");
  remove_tree_files("/qeltconfig/certificates/server_certs/");
  truncate_file("/qeltconfig/certificates/tls_server_authentication_enabled");
}

void factory_reset_files() {
  remove_certificates();
  truncate_file("/qeltconfig/config.xml");
  copy_file("/qeltconfig/defaults.xml", "/qeltconfig/config.xml", false, true);
  for (const char* f : {"/qeltconfig/fkeys.xml", "/qeltconfig/firmware.xml", "/qeltconfig/tbook.xml",
                        "/qeltconfig/dialplan.xml"})
    truncate_file(f);
  unlink(platform_path("/qeltconfig/lldp_settings.txt").c_str());
  lldp_forget_stored_policy();
  truncate_file("/tmp/network.xml");
  unlink(platform_path("/qeltconfig/param_map.xml").c_str());
}
