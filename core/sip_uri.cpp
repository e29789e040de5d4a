#include "core/sip_uri.h"

#include "core/encode.h"
#include "core/ip.h"
#include "core/uri.h"

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

const str kTrimSet(" \t\r\n");



// The value of `name` in a ";"-separated parameter list.
str param_value(const str& params, const str& name) {
  int n = params.field_count(';', true);
  for (int i = 0; i < n; ++i) {
    str p = params.field(i, ';', false, false).trim(kTrimSet);
    str key, value;
    p.split_at("=", key, value);
    if (key.trim(kTrimSet) == name) return value.trim(kTrimSet);
  }
  return str();
}

}  // namespace

HostPort::HostPort(const str& host_text, int port_number) : port(port_number) {
  str h = host_text;
  if (h.length() >= 2 && h[0] == '[' && h[h.length() - 1] == ']') h = h.substr(1, h.length() - 2);
  host = h;
  if (h.find(':') >= 0) {
    address = ip_from_text(h);
    is_ip = address.length() == 16;
    if (!is_ip) address = str();
  } else if (is_ipv4_literal(h)) {
    address = ip_from_text(h);
    is_ip = true;
  }
}

str HostPort::ToString() const {
  str out = host.find(':') >= 0 ? "[" + host + "]" : host;
  if (port != 0) {
    out.append(':');
    out.append(str(port, 0));
  }
  return out;
}

void BaseUri::Clear() {
  scheme_ = str();
  host_port_ = HostPort();
}

void BaseUri::SetHost(const str& host) { host_port_ = HostPort(host, host_port_.port); }

void SipUri::Clear() {
  BaseUri::Clear();
  user_ = user_params_ = password_ = params_ = headers_ = str();
}

bool SipUri::Parse(const str& text) {
  Clear();
  str t = text.trim(kTrimSet);
  if (t.empty()) return false;

  // Scheme: leading letters and ':'. "host:5060" has none.
  int i = 0;
  while (i < t.length() && is_alpha(t[i])) ++i;
  if (i > 0 && i < t.length() && t[i] == ':') {
    str letters = t.substr(0, i);
    str after = t.substr(i + 1);
    str first = after.field(0, ';', false, false);
    bool number = !first.empty();
    for (int k = 0; k < first.length(); ++k) number = number && is_digit(first[k]);
    if (letters == "sip" || letters == "sips" || letters == "tel") {
      scheme_ = letters;
      t = after;
    } else if (!number) {
      return false;  // another scheme
    }
  }

  int q = t.find('?');
  if (q >= 0) {
    headers_ = t.substr(q + 1);
    t = t.substr(0, q);
  }

  if (IsTel()) {
    str number, rest;
    t.split_at(";", number, rest);
    user_ = percent_decode(number.trim(kTrimSet));
    user_params_ = rest;
    return !user_.empty();
  }

  int at = t.find('@');
  if (at >= 0) {
    str info = t.substr(0, at);
    t = t.substr(at + 1);
    str userpart, pw;
    bool has_pw = info.split_at(":", userpart, pw);
    if (has_pw) password_ = percent_decode(pw);
    str u, up;
    userpart.split_at(";", u, up);
    user_ = percent_decode(u);
    user_params_ = up;
  }

  // Host: up to ':' or ';' outside brackets.
  int end = 0;
  bool in_brackets = false;
  while (end < t.length()) {
    char c = t[end];
    if (c == '[') in_brackets = true;
    else if (c == ']') in_brackets = false;
    else if (!in_brackets && (c == ':' || c == ';')) break;
    ++end;
  }
  str host = t.substr(0, end).trim(kTrimSet);
  t = t.substr(end);
  int port = 0;
  if (t.length() > 0 && t[0] == ':') {
    int k = 1;
    while (k < t.length() && is_digit(t[k])) ++k;
    port = port_number_of_text(t.substr(1, k - 1));
    t = t.substr(k);
  }
  host_port_ = HostPort(host, port);
  if (t.length() > 0 && t[0] == ';') params_ = t.substr(1);
  return !host_port_.host.empty();
}

str SipUri::ToString(unsigned mask, bool percent_encode) const {
  str out;
  if ((mask & kSipScheme) && !scheme_.empty()) {
    out.append(scheme_);
    out.append(':');
  }
  str userpart;
  if (mask & kSipUser) userpart.append(percent_encode ? url_escape(user_) : user_);
  if ((mask & kSipUserParams) && !user_params_.empty()) {
    userpart.append(';');
    userpart.append(user_params_);
  }
  if ((mask & kSipPassword) && !password_.empty()) {
    userpart.append(':');
    userpart.append(percent_encode ? url_escape(password_) : password_);
  }
  out.append(userpart);
  bool host = (mask & kSipHost) && !host_port_.host.empty() && !IsTel();
  if (host) {
    if (!userpart.empty()) out.append('@');
    out.append(host_port_.host.find(':') >= 0 ? "[" + host_port_.host + "]" : host_port_.host);
  }
  if ((mask & kSipPort) && host_port_.port != 0 && !IsTel()) {
    out.append(':');
    out.append(str(host_port_.port, 0));
  }
  if ((mask & kSipUriParams) && !params_.empty()) {
    out.append(';');
    out.append(params_);
  }
  if ((mask & kSipHeaders) && !headers_.empty()) {
    out.append('?');
    out.append(headers_);
  }
  return out;
}

str SipUri::GetParam(const str& name) const { return param_value(params_, name); }

bool SipUri::IsTelephoneUser() const {
  if (GetParam("user") == "phone") return true;
  int i = 0;
  if (user_.length() > 0 && user_[0] == '+') ++i;
  bool digit = false;
  for (; i < user_.length(); ++i) {
    char c = user_[i];
    if (is_digit(c)) digit = true;
    else if (c != '-' && c != '.' && c != '(' && c != ')') return false;
  }
  return digit;
}

str SipUri::GetUserWithParams(unsigned mask) const {
  if ((mask & kSipUserParams) && !user_params_.empty() && IsTelephoneUser()) return user_ + ";" + user_params_;
  return user_;
}

str SipUri::GetUserAndParams() const { return user_params_.empty() ? user_ : user_ + ";" + user_params_; }

bool SipUri::PartPresent(unsigned part) const {
  switch (part) {
    case kSipScheme: return !scheme_.empty();
    case kSipUser: return !user_.empty();
    case kSipUserParams: return !user_params_.empty();
    case kSipPassword: return !password_.empty();
    case kSipHost: return !host_port_.host.empty();
    case kSipPort: return host_port_.port != 0;
    case kSipUriParams: return !params_.empty();
    case kSipHeaders: return !headers_.empty();
    default: return false;
  }
}

bool SipUri::AllPartsEmpty(unsigned mask) const {
  for (unsigned bit = 1; bit <= kSipHeaders; bit <<= 1) {
    if ((mask & bit) && PartPresent(bit)) return false;
  }
  return true;
}

bool SipUri::HasParts(unsigned mask) const {
  for (unsigned bit = 1; bit <= kSipHeaders; bit <<= 1) {
    if ((mask & bit) && !PartPresent(bit)) return false;
  }
  return true;
}

bool SipUri::operator==(const SipUri& o) const {
  return scheme_ == o.scheme_ && user_.equals(o.user_, true) && user_params_ == o.user_params_ &&
         password_.equals(o.password_, true) && host_port_ == o.host_port_ && params_ == o.params_ &&
         headers_ == o.headers_;
}

SipNameAddr::SipNameAddr(const str& text) {
  if (!text.empty()) Parse(text);
}

void SipNameAddr::Clear() {
  display_name_ = params_ = str();
  uri_.Clear();
}

bool SipNameAddr::Parse(const str& text) {
  Clear();
  str t = text.trim(kTrimSet);
  bool quoted = false;
  if (t.length() > 0 && t[0] == '"') {
    quoted = true;
    str name;
    int i = 1;
    for (; i < t.length() && t[i] != '"'; ++i) {
      if (t[i] == '\\' && i + 1 < t.length()) ++i;
      name.append(t[i]);
    }
    display_name_ = name;
    t = t.substr(i + 1).trim(kTrimSet);
  }
  int lt = t.find('<');
  str uri_text;
  if (lt >= 0) {
    if (!quoted) display_name_ = t.substr(0, lt).trim(kTrimSet);
    int gt = t.find('>', lt);
    if (gt < 0) {
      uri_text = t.substr(lt + 1);
    } else {
      uri_text = t.substr(lt + 1, gt - lt - 1);
      str rest = t.substr(gt + 1).trim(kTrimSet);
      if (rest.length() > 0 && rest[0] == ';') rest = rest.substr(1);
      params_ = rest;
    }
  } else {
    // Bare URI: parameters after the host belong to the name-address.
    int from = t.find('@');
    int semi = t.find(';', from < 0 ? 0 : from);
    if (semi >= 0) {
      uri_text = t.substr(0, semi);
      params_ = t.substr(semi + 1).trim(kTrimSet);
    } else {
      uri_text = t;
    }
  }
  return uri_.Parse(uri_text.trim(kTrimSet));
}

str SipNameAddr::GetParam(const str& name) const { return param_value(params_, name); }

str SipNameAddr::ToString() const {
  str out;
  if (!display_name_.empty()) {
    out.append('"');
    for (int i = 0; i < display_name_.length(); ++i) {
      char c = display_name_[i];
      if (c == '"' || c == '\\') out.append('\\');
      out.append(c);
    }
    out.append("\" ");
  }
  out.append('<');
  out.append(uri_.ToString());
  out.append('>');
  if (!params_.empty()) {
    out.append(';');
    out.append(params_);
  }
  return out;
}
