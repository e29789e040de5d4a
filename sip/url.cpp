#include "sip/url.h"

#include "sip/sip_tools.h"

const char* const url::user_chars =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_.!~*'()&=+$,;?/";
const char* const url::param_chars =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_.!~*'()[]/:&+$";
const char* const url::header_chars =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_.!~*'()[]/?:+$";
const char* const url::placeholder_prefix = "{x-qelt-";

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void unescape_if_needed(str& t) {
  if (t.find('%', 0) >= 0) url::unescape(t);
}

}  // namespace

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
  str user_part, rest;
  int at = t.find('@', 0);
  if (at >= 0) {
    user_part = t.substr(0, at);
    rest = t.substr(at + 1);
  } else {
    rest = t;
  }
  if (!user_part.empty()) {
    int i = 0;
    while (i < user_part.length() && is_letter(user_part[i])) ++i;
    if (i < user_part.length() && user_part[i] == ':') {
      scheme = user_part.substr(0, i);
      user_part = user_part.substr(i + 1);
    }
    int colon = -1;
    for (int k = 0; k < user_part.length(); ++k) {
      if (user_part[k] == '%') {
        k += 2;
        continue;
      }
      if (user_part[k] == ':') {
        colon = k;
        break;
      }
    }
    if (colon >= 0) {
      user = user_part.substr(0, colon);
      password = user_part.substr(colon + 1);
    } else {
      user = user_part;
    }
    unescape_if_needed(user);
    unescape_if_needed(password);
  } else {
    int i = 0;
    while (i < rest.length() && is_letter(rest[i])) ++i;
    if (i > 0 && i < rest.length() && rest[i] == ':') {
      str after = rest.substr(i + 1);
      int semi = after.find(';', 0);
      str f = semi < 0 ? after : after.substr(0, semi);
      if (!f.is_number()) {
        scheme = rest.substr(0, i);
        rest = after;
      }
    }
  }
  // Host.
  int i = 0;
  bool bracket = false;
  const int n = rest.length();
  while (i < n) {
    char c = rest[i];
    if (c == '[') bracket = true;
    else if (c == ']') bracket = false;
    else if (!bracket && (c == ':' || c == ';' || c == '?')) break;
    ++i;
  }
  host = rest.substr(0, i);
  rest = rest.substr(i);
  if (!rest.empty() && rest[0] == ':') {
    int j = 1;
    while (j < rest.length() && rest[j] >= '0' && rest[j] <= '9') ++j;
    port = rest.substr(1, j - 1);
    rest = rest.substr(j);
  }
  while (!rest.empty() && rest[0] == ';') {
    rest = rest.substr(1);
    int end = 0;
    while (end < rest.length() && rest[end] != '=' && rest[end] != ';' && rest[end] != '?') ++end;
    str name = rest.substr(0, end);
    str value;
    if (end < rest.length() && rest[end] == '=') {
      int v = end + 1;
      int ve = v;
      while (ve < rest.length() && rest[ve] != ';' && rest[ve] != '?') ++ve;
      value = rest.substr(v, ve - v);
      rest = rest.substr(ve);
    } else {
      rest = rest.substr(end);
    }
    unescape_if_needed(name);
    unescape_if_needed(value);
    if (!name.empty()) params.push_back(name_value(name, value));
  }
  if (!rest.empty() && rest[0] == '?') {
    rest = rest.substr(1);
    while (!rest.empty()) {
      int end = 0;
      while (end < rest.length() && rest[end] != '=' && rest[end] != '&') ++end;
      str name = rest.substr(0, end);
      rest = end < rest.length() ? rest.substr(end + 1) : str();
      int amp = rest.find('&', 0);
      str value = amp < 0 ? rest : rest.substr(0, amp);
      rest = amp < 0 ? str() : rest.substr(amp + 1);
      unescape_if_needed(name);
      unescape_if_needed(value);
      if (!name.empty()) headers.push_back(name_value(name, value));
    }
  }
}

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
  if (!host.empty()) {
    out.append(host);
    if (!port.empty()) {
      out.append(':');
      out.append(port);
    }
    for (const name_value& nv : params) {
      out.append(';');
      out.append(escape(nv.name, param_chars));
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
  if (!port.equals(o.port, true)) return false;
  if (headers.count() != o.headers.count()) return false;
  static const char* const kMustMatch[] = {"user", "ttl", "method", "maddr"};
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
  for (const name_value& h : headers)
    if (!(o.get_header(h.name) == h.value)) return false;
  return true;
}

str url::escape(const str& t, const char* chars) { return escape_outside(t, chars, true); }

void url::unescape(str& t) { t = sip_unescape(t); }
