/*
 * Converts IP addresses between text and raw bytes, and splits and joins host-and-port texts. An
 * address is a str of 4 or 16 bytes, and its length alone tells the family to the printing
 * functions. Parsing picks the family from the text, not from the network mode; the mode changes
 * only normalize_ipv4_text and host_port_text, so it has to be set before their results are relied
 * on. The cached split keeps its last text and result in function statics.
 */
#include "core/ip.h"

#include <arpa/inet.h>

namespace {

bool g_ipv6_mode = false;

const char kHexLower[] = "0123456789abcdef";
const char kHexUpper[] = "0123456789ABCDEF";

// Whatever follows the "]" is dropped too: "[::1]:5060" gives "::1". Without a closing bracket the
// trimmed text is returned with its "[".
str strip_brackets(const str& text) {
  str t = text.trim();
  if (t.length() >= 2 && t[0] == '[') {
    int close = t.find(']');
    if (close > 0) return t.substr(1, close - 1);
  }
  return t;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal field of 1 to 3 digits worth at most 255.
bool octet_of(const char* field, int n, int& value) {
  // Three digits at most also keep value from overflowing; an empty field fails here, so "1..2.3"
  // is no address.
  if (n <= 0 || n > 3) return false;
  value = 0;
  for (int i = 0; i < n; ++i) {
    if (!is_digit(field[i])) return false;
    value = value * 10 + (field[i] - '0');
  }
  return value <= 255;
}

// Four dotted decimal fields from the first n bytes of d (at most 4 taken).
bool dotted_fields(const char* d, int n, unsigned char out[4]) {
  int fields = 0;
  int start = 0;
  // The step at i == n closes the last field. A fifth field is refused before out is written, but
  // a failure may leave earlier fields in out.
  for (int i = 0; i <= n; ++i) {
    if (i < n && d[i] != '.') continue;
    int v;
    if (fields == 4 || !octet_of(d + start, i - start, v)) return false;
    out[fields++] = static_cast<unsigned char>(v);
    start = i + 1;
  }
  return fields == 4;
}

// Four dotted decimal fields from the digits and dots at the start of t.
bool parse_ipv4(const str& t, unsigned char out[4]) {
  const char* d = t.data();
  int n = 0;
  while (n < t.length() && (is_digit(d[n]) || d[n] == '.')) ++n;
  return dotted_fields(d, n, out);
}

void append_group(str& out, unsigned g) {
  bool any = false;
  for (int shift = 12; shift >= 0; shift -= 4) {
    unsigned d = (g >> shift) & 0xf;
    // Leading zeros are skipped, yet the last digit is always written: 0x0db8 gives "db8" and 0
    // gives "0".
    if (d != 0 || any || shift == 0) {
      out.append(kHexLower[d]);
      any = true;
    }
  }
}

unsigned group_at(const str& bytes, int i) {
  // High byte first. The casts keep a byte of 0x80 or more from being sign-extended where char is
  // signed.
  return (static_cast<unsigned char>(bytes[2 * i]) << 8) | static_cast<unsigned char>(bytes[2 * i + 1]);
}

}  // namespace

void set_ipv6_network_mode(bool on) { g_ipv6_mode = on; }
bool ipv6_network_mode() { return g_ipv6_mode; }

str ip_from_text(const str& text) {
  str t = strip_brackets(text);
  int colon = t.find(':');
  int dot = t.find('.');
  if (colon >= 0 && (dot < 0 || colon < dot)) {
    // Drop a zone or prefix length after the address.
    int cut = t.length();
    for (int i = 0; i < t.length(); ++i) {
      if (t[i] == '%' || t[i] == '/') { cut = i; break; }
    }
    str a = t.substr(0, cut);
    unsigned char b[16];
    if (inet_pton(AF_INET6, a.c_str(), b) != 1) return str();
    // The length is given because zero bytes are ordinary in an address.
    return str(reinterpret_cast<const char*>(b), 16);
  }
  unsigned char b[4] = {0, 0, 0, 0};
  if (!parse_ipv4(t, b)) b[0] = b[1] = b[2] = b[3] = 0;
  return str(reinterpret_cast<const char*>(b), 4);
}

void ip_from_text(str& out, const str& text) { out = ip_from_text(text); }

str ipv6_to_text(const str& bytes) {
  if (bytes.length() != 16) return str();
  int best = -1, best_len = 0;
  for (int i = 0; i < 8;) {
    if (group_at(bytes, i) != 0) { ++i; continue; }
    int j = i;
    while (j < 8 && group_at(bytes, j) == 0) ++j;
    // The strict comparison keeps the first of equally long runs; a single zero group counts as a
    // run.
    if (j - i > best_len) { best = i; best_len = j - i; }
    i = j;
  }
  str out;
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      out.append("::");
      // The loop's own ++i completes the skip. For 2001:db8:0:0:0:0:0:1, best is 2 and best_len 5,
      // so i goes from 2 to 7, where no further ':' is added after the "::".
      i += best_len - 1;
      continue;
    }
    if (i > 0 && i != best + best_len) out.append(':');
    append_group(out, group_at(bytes, i));
  }
  return out;
}

str ipv6_to_text_full(const str& bytes) {
  if (bytes.length() != 16) return str();
  str out;
  for (int i = 0; i < 8; ++i) {
    if (i > 0) out.append(':');
    append_group(out, group_at(bytes, i));
  }
  return out;
}

str ip_to_text(const str& bytes, bool brackets) {
  if (bytes.length() == 4) {
    return str::format("%u.%u.%u.%u", static_cast<unsigned>(static_cast<unsigned char>(bytes[0])),
                       static_cast<unsigned>(static_cast<unsigned char>(bytes[1])),
                       static_cast<unsigned>(static_cast<unsigned char>(bytes[2])),
                       static_cast<unsigned>(static_cast<unsigned char>(bytes[3])));
  }
  if (bytes.length() == 16) {
    str t = ipv6_to_text(bytes);
    return brackets ? "[" + t + "]" : t;
  }
  // An empty str, which ip_from_text returns for a bad IPv6 text, ends up here.
  return str("0.0.0.0");
}

bool has_two_colons(const str& text) { return text.count_char(':') > 1; }

bool is_ipv4_literal(const str& text) {
  if (text.count_char('.') != 3) return false;
  unsigned char b[4];
  return dotted_fields(text.data(), text.length(), b);
}

int port_number_of_text(const str& text) {
  // Five digits at most keep v within 99999, so it cannot overflow. "0" gives the same result as a
  // bad text.
  if (text.empty() || text.length() > 5) return 0;
  int v = 0;
  for (int i = 0; i < text.length(); ++i) {
    if (!is_digit(text[i])) return 0;
    v = v * 10 + (text[i] - '0');
  }
  return v <= 65535 ? v : 0;
}

str normalize_ipv4_text(const str& text) {
  if (ipv6_network_mode() && has_two_colons(text)) return text;
  str out;
  int start = 0;
  for (int i = 0; i <= text.length(); ++i) {
    if (i < text.length() && text[i] != '.') continue;
    str f = text.substr(start, i - start).trim(" \t");
    bool digits = !f.empty();
    for (int k = 0; k < f.length(); ++k) digits = digits && is_digit(f[k]);
    if (start > 0) out.append('.');
    if (digits) {
      int k = 0;
      while (k < f.length() - 1 && f[k] == '0') ++k;
      out.append(f.substr(k));
    } else {
      out.append(f);
    }
    start = i + 1;
  }
  return out;
}

str multicast_mac_of_ipv4(const str& text) {
  if (text.count_char('.') != 3) return str();
  int v[4] = {0, 0, 0, 0};
  for (int i = 1; i < 4; ++i) {
    const str f = text.field(i, '.');
    if (!octet_of(f.data(), f.length(), v[i])) return str();
  }
  // An empty middle field would shift the fields; refuse it.
  if (text.field_count('.') != 4) return str();
  str out("01:00:5e");
  for (int i = 1; i < 4; ++i) {
    unsigned o = static_cast<unsigned>(v[i]) & (i == 1 ? 0x7fu : 0xffu);
    out.append(':');
    out.append(kHexUpper[o >> 4]);
    out.append(kHexUpper[o & 0xf]);
  }
  return out;
}

str ip_port_to_text(const host_port& hp) {
  if (hp.address.length() == 16) return str::format("[%s]:%d", ip_to_text(hp.address), hp.port);
  return str::format("%s:%d", ip_to_text(hp.address), hp.port);
}

namespace {

// host is written before port is cut from text, so neither output may be the same object as text.
void split_host_port(const str& text, str& host, str& port) {
  if (text.length() > 0 && text[0] == '[') {
    int close = text.find(']');
    if (close > 0) {
      host = text.substr(1, close - 1);
      // In "[::1]:5060" the bracket closes at 4, the ':' is at 5 and the port starts at 6. Other
      // text after the "]" gives an empty port.
      port = text.matches_at(":", close + 1) ? text.substr(close + 2) : str();
      return;
    }
  }
  // Has to come before the split at the first ':', which would cut "::1" into an empty host and
  // ":1".
  if (has_two_colons(text)) {
    host = text;
    port = str();
    return;
  }
  str h, p;
  text.split_at(":", h, p);
  host = h;
  port = p;
}

}  // namespace

str host_of_host_port(const str& text) {
  str h, p;
  split_host_port(text, h, p);
  return h;
}

str port_of_host_port(const str& text) {
  str h, p;
  split_host_port(text, h, p);
  return p;
}

void split_host_port_cached(const str& text, str& host, str& port) {
  static str last_text, last_host, last_port;
  static bool valid = false;
  if (!valid || !text.equals(last_text, true)) {
    split_host_port(text, last_host, last_port);
    last_text = text;
    valid = true;
  }
  // The outputs are written last, from the statics, so here host or port may be the same object as
  // text.
  host = last_host;
  port = last_port;
}

str host_port_text(const str& host, const str& port) {
  if (port.empty()) return host;
  // Without brackets "::1" and "5060" would join to "::1:5060", which split_host_port takes as all
  // host.
  if (ipv6_network_mode() && host.find(':') >= 0 && !(host.length() > 0 && host[0] == '['))
    return "[" + host + "]:" + port;
  return host + ":" + port;
}

void host_port_text(str& out, const str& host, const str& port) { out = host_port_text(host, port); }
