/*
 * Splits a URI's text into scheme, user, password, host, port, parameters and headers, and writes
 * it back from them. Assigning text only stores it and sets `dirty`; the look-ups, edits and
 * comparison call update(), which parses on first need. An edit sets `modified`, which makes
 * to_string() rebuild the text and keep it for later calls. So `dirty` means the text is newer
 * than the parts, and `modified` that the parts are newer than the text. Escapes are decoded after
 * the split and encoded again on writing.
 */
#include "sip/message/url.h"

#include <cstring>

#include "sip/base/sip_tools.h"

// Characters that may stand unescaped in a user or password. ':' and '@' are left out because
// parse() splits on them.
const char* const url::user_chars =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_.!~*'()&=+$,;?/";
// Leaves out ';', '=' and '?', which end a parameter's name or value in parse().
const char* const url::param_chars =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_.!~*'()[]/:&+$";
// Leaves out '&' and '=', which separate headers and their values.
const char* const url::header_chars =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_.!~*'()[]/?:+$";
const char* const url::placeholder_prefix = "{x-qelt-";

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void unescape_if_needed(str& t) {
  if (t.find('%', 0) >= 0) url::unescape(t);
}

}  // namespace

// Built from parts, so `modified` starts set and the first to_string() writes the text.
url::url(const str& scheme_text, const str& user_text, const str& host_text, const str& port_text)
    : modified(1), scheme(scheme_text), user(user_text), host(host_text), port(port_text) {}

url& url::operator=(const str& t) {
  text = t;
  dirty = 1;
  modified = 0;
  return *this;
}

void url::update() {
  if (dirty) parse();
}

void url::parse() {
  dirty = 0;
  str t = text.trim();
  scheme = str();
  user = str();
  password = str();
  host = str();
  port = str();
  params.clear();
  headers.clear();
  modified = 0;
  text = t;
  // Offsets into t; every part is a substring of it. `r` is where the part
  // not yet read starts.
  const char* d = t.data();
  const int n = t.length();
  // The length test keeps memchr from being called for empty text.
  const char* at_p = n > 0 ? static_cast<const char*>(std::memchr(d, '@', static_cast<size_t>(n))) : nullptr;
  const int at = at_p != nullptr ? static_cast<int>(at_p - d) : -1;
  int r = at >= 0 ? at + 1 : 0;
  // In "sip:alice:pw@host" the scheme ends at offset 3, the next colon is at 9 and '@' at 12,
  // which gives user "alice" and password "pw".
  if (at > 0) {
    int ub = 0;
    int i = 0;
    while (i < at && is_letter(d[i])) ++i;
    if (i < at && d[i] == ':') {
      scheme = t.substr(0, i);
      ub = i + 1;
    }
    int colon = -1;
    for (int k = ub; k < at; ++k) {
      if (d[k] == '%') {
        k += 2;
        continue;
      }
      if (d[k] == ':') {
        colon = k;
        break;
      }
    }
    if (colon >= 0) {
      user = t.substr(ub, colon - ub);
      password = t.substr(colon + 1, at - colon - 1);
    } else {
      user = t.substr(ub, at - ub);
    }
    // Decoding waits until the split is done, so an escaped "%3A" in the user isn't taken for the
    // password's colon.
    unescape_if_needed(user);
    unescape_if_needed(password);
  } else {
    int i = r;
    while (i < n && is_letter(d[i])) ++i;
    if (i > r && i < n && d[i] == ':') {
      const int after = i + 1;
      const char* semi = static_cast<const char*>(std::memchr(d + after, ';', static_cast<size_t>(n - after)));
      const int f_end = semi != nullptr ? static_cast<int>(semi - d) : n;
      // Without a user, a word before a colon may be a scheme or a host. It is a host when only a
      // number follows up to the first ';': "localhost:5060;lr" has host and port, while
      // "sip:localhost" has a scheme.
      if (!t.substr(after, f_end - after).is_number()) {
        scheme = t.substr(r, i - r);
        r = after;
      }
    }
  }
  // Host.
  int i = r;
  bool bracket = false;
  while (i < n) {
    char c = d[i];
    // Colons inside brackets belong to the address, so "[::1]:5060" gives host "[::1]", brackets
    // kept, and port "5060".
    if (c == '[') bracket = true;
    else if (c == ']') bracket = false;
    else if (!bracket && (c == ':' || c == ';' || c == '?')) break;
    ++i;
  }
  host = t.substr(r, i - r);
  r = i;
  if (r < n && d[r] == ':') {
    int j = r + 1;
    while (j < n && d[j] >= '0' && d[j] <= '9') ++j;
    port = t.substr(r + 1, j - r - 1);
    r = j;
  }
  // Each round takes one parameter: ";lr;transport=udp" gives "lr" with an empty value and
  // "transport" with "udp". A parameter with an empty name is dropped.
  while (r < n && d[r] == ';') {
    ++r;
    int end = r;
    while (end < n && d[end] != '=' && d[end] != ';' && d[end] != '?') ++end;
    str name = t.substr(r, end - r);
    str value;
    if (end < n && d[end] == '=') {
      int v = end + 1;
      int ve = v;
      while (ve < n && d[ve] != ';' && d[ve] != '?') ++ve;
      value = t.substr(v, ve - v);
      r = ve;
    } else {
      r = end;
    }
    unescape_if_needed(name);
    unescape_if_needed(value);
    if (!name.empty()) params.push_back(name_value(name, value));
  }
  if (r < n && d[r] == '?') {
    ++r;
    while (r < n) {
      int end = r;
      while (end < n && d[end] != '=' && d[end] != '&') ++end;
      str name = t.substr(r, end - r);
      r = end < n ? end + 1 : n;
      // The value runs to the next "&" (after a name without "=", that of
      // the piece after it).
      const char* amp = static_cast<const char*>(std::memchr(d + r, '&', static_cast<size_t>(n - r)));
      // So "?a=1&b=2" gives two headers, while "?a&b=1&c=2" gives "a" with the value "b=1", then
      // "c" with "2".
      const int value_end = amp != nullptr ? static_cast<int>(amp - d) : n;
      str value = t.substr(r, value_end - r);
      r = amp != nullptr ? value_end + 1 : n;
      unescape_if_needed(name);
      unescape_if_needed(value);
      if (!name.empty()) headers.push_back(name_value(name, value));
    }
  }
}

// A parameter without a value and a missing one both give an empty string; has_param() tells them
// apart.
str url::get_param(const str& name) {
  update();
  for (const name_value& nv : params)
    if (nv.name == name) return nv.value;
  return str();
}

bool url::has_param(const str& name) {
  update();
  for (const name_value& nv : params)
    if (nv.name == name) return true;
  return false;
}

str url::get_header(const str& name) {
  update();
  for (const name_value& nv : headers)
    if (nv.name == name) return nv.value;
  return str();
}

namespace {
// Changes the first match where it stands, which keeps the order, or appends a new entry.
void set_in(list<name_value>& l, const str& name, const str& value) {
  for (name_value& nv : l) {
    if (nv.name == name) {
      nv.value = value;
      return;
    }
  }
  l.push_back(name_value(name, value));
}
}  // namespace

void url::set_param(const str& name, const str& value) {
  // Pending text must be parsed before the edit, since a later parse() would clear the lists and
  // lose it.
  update();
  set_in(params, name, value);
  modified = 1;
}

void url::set_header(const str& name, const str& value) {
  update();
  set_in(headers, name, value);
  modified = 1;
}

void url::clear() {
  text = str();
  scheme = user = password = host = port = str();
  params.clear();
  headers.clear();
  dirty = 0;
  modified = 0;
}

str url::to_string() {
  // Text that was assigned and not edited comes back without being rebuilt; parsing only trims it.
  if (!modified) return text;
  modified = 0;
  str out;
  if (!scheme.empty()) {
    out.append(scheme);
    out.append(':');
  }
  if (!user.empty()) {
    out.append(escape(user, user_chars));
    if (!password.empty()) {
      out.append(':');
      out.append(escape(password, user_chars));
    }
    out.append('@');
  }
  // Port, parameters and headers are written only after a host, as a password is only after a
  // user.
  if (!host.empty()) {
    out.append(host);
    if (!port.empty()) {
      out.append(':');
      out.append(port);
    }
    for (const name_value& nv : params) {
      out.append(';');
      out.append(escape(nv.name, param_chars));
      // An empty value is written without '=', so ";lr=" becomes ";lr" once the text is rebuilt.
      if (!nv.value.empty()) {
        out.append('=');
        out.append(escape(nv.value, param_chars));
      }
    }
    bool first = true;
    for (const name_value& nv : headers) {
      out.append(first ? '?' : '&');
      first = false;
      out.append(escape(nv.name, header_chars));
      if (!nv.value.empty()) {
        out.append('=');
        out.append(escape(nv.value, header_chars));
      }
    }
  }
  text = out;
  return out;
}

bool url::operator==(url& o) {
  update();
  o.update();
  if (!(scheme == o.scheme)) return false;
  if (!user.equals(o.user, true) || !password.equals(o.password, true)) return false;
  if (!(host == o.host)) return false;
  // No default port is filled in, so a URI with port 5060 written out differs from one with no
  // port.
  if (!port.equals(o.port, true)) return false;
  if (headers.count() != o.headers.count()) return false;
  static const char* const kMustMatch[] = {"user", "ttl", "method", "maddr"};
  // A parameter in both URIs must have equal values. One found in `a` only matters just when it is
  // in kMustMatch: an extra ";lr" is ignored, an extra ";ttl=1" makes the URIs differ. As it looks
  // from one side, it is run both ways.
  auto check = [](url& a, url& b) {
    for (const name_value& nv : a.params) {
      bool found = false;
      for (const name_value& other : b.params) {
        if (other.name == nv.name) {
          if (!(other.value == nv.value)) return false;
          found = true;
          break;
        }
      }
      if (!found)
        for (const char* m : kMustMatch)
          if (nv.name == m) return false;
    }
    return true;
  };
  if (!check(*this, o) || !check(o, *this)) return false;
  // Headers are looked up by name, so their order doesn't matter.
  for (const name_value& h : headers)
    if (!(o.get_header(h.name) == h.value)) return false;
  return true;
}

str url::escape(const str& t, const char* chars) { return escape_outside(t, chars, true); }

void url::unescape(str& t) { t = sip_unescape(t); }
