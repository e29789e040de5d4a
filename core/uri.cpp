#include "core/uri.h"

#include <climits>
#include <cstdlib>

#include "core/encode.h"
#include "core/files.h"
#include "core/ip.h"
#include "core/list.h"
#include "platform/platform.h"

const str kDummyUrl("http://127.0.0.1/dummy.htm");

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }


int default_port_of(const str& scheme) {
  if (scheme == "tftp") return 69;
  if (scheme == "https") return 443;
  if (scheme == "http" || scheme == "qelt") return 80;
  return 0;
}

str encode_part(const str& text, bool raw) { return raw ? text : url_encode(text, true); }

// The non-empty "/"-separated segments of a path, each encoded unless raw,
// each followed by "/".
str encoded_segments(const str& path, bool raw) {
  str out;
  int start = 0;
  for (int i = 0; i <= path.length(); ++i) {
    if (i < path.length() && path[i] != '/') continue;
    if (i > start) {
      out.append(encode_part(path.substr(start, i - start), raw));
      out.append('/');
    }
    start = i + 1;
  }
  return out;
}

}  // namespace

WebUri::WebUri(const str& text, bool guess_scheme, bool default_port)
    : guess_scheme_(guess_scheme), default_port_(default_port) {
  Parse(text);
}

void WebUri::Clear(bool keep_trusted) {
  bool trusted = keep_trusted && trusted_;
  *this = WebUri();
  trusted_ = trusted;
}

void WebUri::Reparse(const str& text, bool guess_scheme, bool default_port) {
  Clear(true);
  guess_scheme_ = guess_scheme;
  default_port_ = default_port;
  Parse(text);
}

void WebUri::Parse(const str& text) {
  str t = text.trim();
  if (t.empty()) return;
  int hash = t.find('#');
  if (hash >= 0) {
    fragment_ = t.substr(hash + 1);
    t = t.substr(0, hash);
  }
  int question = t.find('?');
  if (question >= 0) {
    query_ = t.substr(question + 1);
    t = t.substr(0, question);
  }
  // Scheme: a letter, then letters, digits, "+", "-" or ".", then "://".
  int i = 0;
  if (i < t.length() && is_alpha(t[i])) {
    while (i < t.length() && (is_alpha(t[i]) || is_digit(t[i]) || t[i] == '+' || t[i] == '-' || t[i] == '.')) ++i;
    if (t.matches_at("://", i, true)) {
      scheme_ = t.substr(0, i);
      t = t.substr(i + 3);
    }
  }
  int slash = t.find('/');
  ParseAuthority(slash >= 0 ? t.substr(0, slash) : t);
  ParsePath(slash >= 0 ? t.substr(slash + 1) : str());

  if (scheme_.empty() && guess_scheme_) {
    scheme_ = port_ == 69 ? "tftp" : port_ == 443 ? "https" : "http";
  }
  if (port_ == 0 && default_port_) port_ = default_port_of(scheme_);
}

void WebUri::ParseAuthority(const str& authority) {
  user_ = password_ = host_ = str();
  port_ = 0;
  ipv6_host_ = false;
  str hostport = authority;
  int at = authority.rfind("@");
  if (at >= 0) {
    str info = authority.substr(0, at);
    hostport = authority.substr(at + 1);
    int colon = info.find(':');
    if (colon >= 0) {
      user_ = info.substr(0, colon);
      password_ = info.substr(colon + 1);
    } else {
      user_ = info;
    }
  }
  if (hostport.length() > 0 && hostport[0] == '[') {
    int close = hostport.find(']');
    if (close > 0) {
      host_ = hostport.substr(1, close - 1);
      ipv6_host_ = true;
      if (hostport.matches_at(":", close + 1)) port_ = port_number_of_text(hostport.substr(close + 2));
      return;
    }
  }
  if (hostport.count_char(':') > 1) {
    // A bare IPv6 address: no port can be told apart.
    host_ = hostport;
    ipv6_host_ = true;
    return;
  }
  str h, p;
  hostport.split_at(":", h, p);
  host_ = h;
  port_ = port_number_of_text(p);
}

void WebUri::ParsePath(const str& path) {
  path_ = base_name_ = extension_ = str();
  has_dot_ = false;
  str p = path;
  while (p.length() > 0 && p[0] == '/') p = p.substr(1);
  int last = p.rfind("/");
  str file = last >= 0 ? p.substr(last + 1) : p;
  path_ = last >= 0 ? p.substr(0, last + 1) : str();
  int dot = file.rfind(".");
  if (dot >= 0) {
    base_name_ = file.substr(0, dot);
    extension_ = file.substr(dot + 1);
    has_dot_ = true;
  } else {
    base_name_ = file;
  }
}

bool WebUri::IsSet() const {
  return !scheme_.empty() || !user_.empty() || !password_.empty() || !host_.empty() || !path_.empty() ||
         !base_name_.empty() || !extension_.empty() || has_dot_ || !query_.empty() || !fragment_.empty() ||
         port_ != 0;
}

bool WebUri::IsLocal() const {
  return scheme_ == "file" || host_ == "127.0.0.1" || host_ == "localhost" || host_ == "::1";
}

bool WebUri::HasScheme() const {
  return scheme_ == "http" || scheme_ == "https" || scheme_ == "tftp" || scheme_ == "file" || scheme_ == "qelt";
}

bool WebUri::NormalizeScheme(bool fill_default_port) {
  if (!HasScheme()) return false;
  if (fill_default_port && port_ == 0) port_ = default_port_of(scheme_);
  return true;
}

str WebUri::GetUser(bool decode) const { return decode ? percent_decode(user_) : user_; }
void WebUri::SetUser(const str& user, bool raw) { user_ = encode_part(user, raw); }
str WebUri::GetPassword(bool decode) const { return decode ? percent_decode(password_) : password_; }
void WebUri::SetPassword(const str& password, bool raw) { password_ = encode_part(password, raw); }

void WebUri::SetHost(const str& host) {
  if (host.length() >= 2 && host[0] == '[' && host[host.length() - 1] == ']') {
    host_ = host.substr(1, host.length() - 2);
    ipv6_host_ = true;
    return;
  }
  host_ = host;
  ipv6_host_ = host.find(':') >= 0;
}

void WebUri::SetPath(const str& path, bool raw) { path_ = encoded_segments(path, raw); }

void WebUri::AppendPath(const str& path, bool raw) { path_.append(encoded_segments(path, raw)); }

str WebUri::GetFileName(bool decode) const {
  str name = base_name_;
  if (has_dot_) {
    name.append('.');
    name.append(extension_);
  }
  return decode ? percent_decode(name) : name;
}

str WebUri::GetBaseName(bool decode) const { return decode ? percent_decode(base_name_) : base_name_; }
str WebUri::GetExtension(bool decode) const { return decode ? percent_decode(extension_) : extension_; }

void WebUri::SetFileName(const str& name, bool raw) {
  int dot = name.rfind(".");
  has_dot_ = dot >= 0;
  base_name_ = encode_part(dot >= 0 ? name.substr(0, dot) : name, raw);
  extension_ = dot >= 0 ? encode_part(name.substr(dot + 1), raw) : str();
}

void WebUri::SetBaseName(const str& name, bool raw) { base_name_ = encode_part(name, raw); }

void WebUri::AddQueryParameter(const str& name, const str& value) {
  if (!query_.empty()) query_.append('&');
  query_.append(name);
  if (!value.empty()) {
    query_.append('=');
    query_.append(url_encode(value, true));
  }
}

str WebUri::GetHostPort() const {
  str out;
  if (ipv6_host_) {
    out.append('[');
    out.append(host_);
    out.append(']');
  } else {
    out = host_;
  }
  if (port_ != 0) {
    out.append(':');
    out.append(str(port_, 0));
  }
  return out;
}

str WebUri::UserInfo() const {
  if (user_.empty() && password_.empty()) return str();
  if (password_.empty()) return user_;
  return user_ + ":" + password_;
}

str WebUri::GetAuthority() const {
  str info = UserInfo();
  if (info.empty()) return GetHostPort();
  return info + "@" + GetHostPort();
}

str WebUri::GetPathQuery() const {
  str out = path_ + GetFileName(false);
  if (!query_.empty()) {
    out.append('?');
    out.append(query_);
  }
  return out;
}

str WebUri::GetPathQueryFragment() const {
  str out = GetPathQuery();
  if (!fragment_.empty()) {
    out.append('#');
    out.append(fragment_);
  }
  return out;
}

str WebUri::GetFullPath() const { return path_ + GetFileName(true); }

str WebUri::ToString(bool without_fragment) const {
  if (!IsSet()) return str();
  str out;
  if (!scheme_.empty()) {
    out.append(scheme_);
    out.append("://");
  }
  out.append(GetAuthority());
  out.append('/');
  out.append(without_fragment ? GetPathQuery() : GetPathQueryFragment());
  return out;
}

void WebUri::Merge(const WebUri& o) {
  if (!o.scheme_.empty()) scheme_ = o.scheme_;
  if (!o.user_.empty()) user_ = o.user_;
  if (!o.password_.empty()) password_ = o.password_;
  if (!o.host_.empty()) {
    host_ = o.host_;
    ipv6_host_ = o.ipv6_host_;
  }
  if (o.port_ != 0) port_ = o.port_;
  if (!o.path_.empty()) path_ = o.path_;
  if (!o.base_name_.empty() || !o.extension_.empty() || o.has_dot_) {
    base_name_ = o.base_name_;
    extension_ = o.extension_;
    has_dot_ = o.has_dot_;
  }
  if (!o.query_.empty()) query_ = o.query_;
  if (!o.fragment_.empty()) fragment_ = o.fragment_;
}

bool WebUri::operator==(const WebUri& o) const {
  // The password compares exactly.
  return scheme_ == o.scheme_ && user_ == o.user_ && password_.equals(o.password_, true) && host_ == o.host_ &&
         port_ == o.port_ && path_ == o.path_ && base_name_ == o.base_name_ &&
         extension_ == o.extension_ && has_dot_ == o.has_dot_ && query_ == o.query_ &&
         fragment_ == o.fragment_;
}

namespace {

// Replaces every exact occurrence in `text`; false when there is none.
bool replace_in(str& text, const str& find, const str& replace) {
  if (find.empty() || !text.contains(find, true)) return false;
  text = text.replace_all(find, replace);
  return true;
}

}  // namespace

bool uri_replace(WebUri& uri, const str& find, const str& replace, int part) {
  switch (part) {
    case WebUri::kScheme:
      return replace_in(uri.scheme_, find, replace);
    case WebUri::kUser:
      return replace_in(uri.user_, find, replace);
    case WebUri::kPassword:
      return replace_in(uri.password_, find, replace);
    case WebUri::kHost: {
      str h = uri.host_;
      if (!replace_in(h, find, replace)) return false;
      uri.SetHost(h);
      return true;
    }
    case WebUri::kPort: {
      str p = uri.port_ != 0 ? str(uri.port_, 0) : str();
      if (!replace_in(p, find, replace)) return false;
      uri.port_ = port_number_of_text(p);
      return true;
    }
    case WebUri::kAuthority: {
      // The port is left out of the text, so a replacement that brings its
      // own port does not collide with the one already set.
      str host = uri.ipv6_host_ ? "[" + uri.host_ + "]" : uri.host_;
      str info = uri.UserInfo();
      str a = info.empty() ? host : info + "@" + host;
      if (!replace_in(a, find, replace)) return false;
      int port = uri.port_;
      uri.ParseAuthority(a);
      if (uri.port_ == 0) uri.port_ = port;
      return true;
    }
    case WebUri::kPath: {
      str p = uri.path_ + uri.GetFileName(false);
      if (!replace_in(p, find, replace)) return false;
      uri.ParsePath(p);
      return true;
    }
    case WebUri::kQuery:
      return replace_in(uri.query_, find, replace);
    case WebUri::kFragment:
      return replace_in(uri.fragment_, find, replace);
    case WebUri::kWhole: {
      str t = uri.ToString(false);
      if (!replace_in(t, find, replace)) return false;
      uri.Reparse(t, uri.guess_scheme_, uri.default_port_);
      return true;
    }
    default:
      return false;
  }
}

bool uri_is_usable(const WebUri& uri) {
  const str& scheme = uri.GetScheme();
  if (scheme.empty()) return false;
  if (scheme == "tftp" && uri.GetPath().empty() && uri.GetFileName().empty()) return false;
  if (scheme != "file" && (uri.GetHost().empty() || uri.GetPort() == 0)) return false;
  return true;
}

WebUri file_uri_of_path(const str& path) {
  str text("file://");
  if (!(path.length() > 0 && path[0] == '/')) text.append('/');
  text.append(path);
  return WebUri(text, false, false);
}

namespace {

str& base_dir_store() {
  static str dir("html/");
  return dir;
}

}  // namespace

void set_file_uri_base_dir(const str& dir) { base_dir_store() = dir; }
const str& file_uri_base_dir() { return base_dir_store(); }

str local_path_of_uri(const WebUri& uri) { return local_path_of_uri(uri, file_uri_base_dir()); }

str local_path_of_uri(const WebUri& uri, const str& base_dir) {
  if (!(uri.GetScheme() == "file")) return str();
  str full = uri.GetFullPath();
  for (int i = 0; i < full.length(); ++i) {
    if (full[i] == 0) return str();
  }
  // Keep only real names: "..", "." and empty segments can not climb out of
  // the base directory or make the path absolute.
  str out = base_dir;
  if (!out.empty() && out[out.length() - 1] != '/') out.append('/');
  bool first = true;
  int start = 0;
  for (int i = 0; i <= full.length(); ++i) {
    if (i < full.length() && full[i] != '/') continue;
    str seg = full.substr(start, i - start);
    start = i + 1;
    if (seg.empty() || seg.equals(".", 1, true) || seg.equals("..", 2, true)) continue;
    if (!first) out.append('/');
    out.append(seg);
    first = false;
  }
  return out;
}

str local_file_of_uri(const WebUri& uri) { return local_file_of_uri(uri, file_uri_base_dir()); }

str local_file_of_uri(const WebUri& uri, const str& base_dir) {
  str lexical = local_path_of_uri(uri, base_dir);
  if (lexical.empty()) return str();
  return file_resolves_under(lexical, base_dir) ? lexical : str();
}

namespace {

bool is_user_char(unsigned char c) {
  if (is_alpha(static_cast<char>(c)) || is_digit(static_cast<char>(c))) return true;
  switch (c) {
    case '-': case '_': case '.': case '!': case '~': case '*': case '\'': case '(': case ')':
    case '&': case '=': case '+': case '$': case ',': case ';': case '?': case '/':
      return true;
    default:
      return false;
  }
}

void escape_byte(str& out, unsigned char c) {
  static const char hex[] = "0123456789abcdef";
  out.append('%');
  out.append(hex[c >> 4]);
  out.append(hex[c & 0xf]);
}

}  // namespace

str url_escape(const str& text) {
  str out;
  for (int i = 0; i < text.length(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (is_user_char(c)) out.append(static_cast<char>(c));
    else escape_byte(out, c);
  }
  return out;
}

namespace {

// The host with bytes outside the user characters escaped; the brackets
// and colons of an IPv6 reference stay as they are.
str escape_host(const str& host) {
  bool bracketed = host.length() >= 2 && host[0] == '[' && host[host.length() - 1] == ']';
  str out;
  for (int i = 0; i < host.length(); ++i) {
    unsigned char c = static_cast<unsigned char>(host[i]);
    if (is_user_char(c) || (bracketed && (c == '[' || c == ']' || c == ':'))) out.append(static_cast<char>(c));
    else escape_byte(out, c);
  }
  return out;
}

}  // namespace

str make_sip_url(const str& scheme, const str& user, const str& host, const str& port,
                 const str& params, const str& headers) {
  static str last_in[6];
  static str last_out;
  static bool cached = false;
  const str* in[6] = {&scheme, &user, &host, &port, &params, &headers};
  bool same = cached;
  for (int i = 0; same && i < 6; ++i) same = in[i]->equals(last_in[i], true);
  if (same) return last_out;

  str out = scheme.empty() ? str("sip") : scheme;
  out.append(':');
  if (!user.empty()) {
    out.append(url_escape(user));
    out.append('@');
  }
  out.append(escape_host(host));
  if (!port.empty()) {
    out.append(':');
    out.append(port);
  }
  if (!params.empty()) {
    if (params[0] != ';') out.append(';');
    out.append(params);
  }
  if (!headers.empty()) {
    out.append('?');
    out.append(headers);
  }
  for (int i = 0; i < 6; ++i) last_in[i] = *in[i];
  last_out = out;
  cached = true;
  return out;
}
