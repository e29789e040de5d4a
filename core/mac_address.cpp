#include "core/mac_address.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "core/encode.h"
#include "core/files.h"
#include "core/log.h"

namespace {

MacAddress::BootEnvFn g_boot_env = nullptr;
bool g_cached = false;
unsigned char g_cache[6];

str& boot_params_file() {
  static str path("/proc/cmdline");
  return path;
}

// The address boot loaders report when none was programmed.
const unsigned char kFallbackMac[6] = {0, 0, 0, 0, 0, 0};

bool from_boot_params(unsigned char bytes[6]) {
  str cmdline = file_read(boot_params_file());
  list<str> words = cmdline.tokenize(str(" \t\r\n"), str(), true);
  for (auto it = words.begin(); it.valid(); ++it) {
    if (it->starts_with(str("ethaddr="), true)) return MacAddress::Parse(it->substr(8), bytes);
  }
  return false;
}

bool from_device(const str& device, unsigned char bytes[6]) {
  if (device.empty() || device.length() >= IFNAMSIZ) return false;
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  struct ifreq ifr;
  std::memset(&ifr, 0, sizeof ifr);
  std::memcpy(ifr.ifr_name, device.data(), static_cast<size_t>(device.length()));
  bool ok = ioctl(fd, SIOCGIFHWADDR, &ifr) == 0;
  close(fd);
  if (!ok) return false;
  std::memcpy(bytes, ifr.ifr_hwaddr.sa_data, 6);
  return true;
}

}  // namespace

void MacAddress::SetBootEnvHook(BootEnvFn fn) { g_boot_env = fn; }
void MacAddress::SetBootParamsFile(const str& path) { boot_params_file() = path; }
void MacAddress::ClearCache() { g_cached = false; }

bool MacAddress::IsValid(const unsigned char b[6]) {
  bool zero = true;
  for (int i = 0; i < 6; ++i) zero = zero && b[i] == 0;
  return !zero && (b[0] & 1) == 0;
}

bool MacAddress::Parse(const str& text, unsigned char bytes[6]) {
  str t = text.trim();
  str hex;
  if (t.find(':') >= 0 || t.find('-') >= 0) {
    char sep = t.find(':') >= 0 ? ':' : '-';
    if (t.count_char(sep) != 5) return false;
    for (int i = 0; i < 6; ++i) {
      str f = t.field(i, sep);
      if (f.empty() || f.length() > 2) return false;
      if (f.length() == 1) hex.append('0');
      hex.append(f);
    }
    if (t.field_count(sep) != 6) return false;
  } else {
    hex = t;
  }
  if (hex.length() != 12) return false;
  str out = hex_decode(hex);
  if (out.length() != 6) return false;
  std::memcpy(bytes, out.data(), 6);
  return true;
}

str MacAddress::ToText(const unsigned char b[6], bool colons) {
  static const char hex[] = "0123456789ABCDEF";
  str out;
  for (int i = 0; i < 6; ++i) {
    if (colons && i > 0) out.append(':');
    out.append(hex[b[i] >> 4]);
    out.append(hex[b[i] & 0xf]);
  }
  return out;
}

str MacAddress::RemoveColons(const str& text) {
  if (text.find(':') < 0) return text;
  str out;
  int field = 0;
  int start = 0;
  for (int i = 0; i <= text.length() && field < 6; ++i) {
    if (i < text.length() && text[i] != ':') continue;
    out.append(text.substr(start, i - start));
    ++field;
    start = i + 1;
  }
  return out.substr(0, 12);
}

bool MacAddress::Get(const str& device, unsigned char bytes[6]) {
  if (!(device == "eth0")) {
    unsigned char b[6];
    if (!from_device(device, b) || !IsValid(b)) return false;
    std::memcpy(bytes, b, 6);
    return true;
  }
  if (!g_cached || !IsValid(g_cache)) {
    unsigned char b[6] = {0, 0, 0, 0, 0, 0};
    bool found = from_boot_params(b) && IsValid(b);
    if (!found && g_boot_env != nullptr) found = Parse(g_boot_env(), b) && IsValid(b);
    if (!found || std::memcmp(b, kFallbackMac, 6) == 0) {
      unsigned char d[6];
      if (from_device(device, d) && IsValid(d)) std::memcpy(b, d, 6);
    }
    std::memcpy(g_cache, b, 6);
    g_cached = true;
    if (log_get_level(0) >= 5) log_printf(5, 0, "MacAddress::Get() MAC = >%s<\n", ToText(b, true).c_str());
  }
  if (!IsValid(g_cache)) return false;
  std::memcpy(bytes, g_cache, 6);
  return true;
}

str MacAddress::GetEth0() {
  unsigned char b[6];
  if (!Get("eth0", b)) return str();
  return ToText(b, false);
}
