#include "webclient/http_cookies.h"

#include <ctime>

#include "core/idn.h"
#include "core/log.h"

namespace {

const str kWhite(" \t\r\n");

// "name=******; name2=******": what the logs show of cookies, which are
// bearer credentials of their session.
str masked_pairs(const list<HttpCookie>& cookies, const WebUri* only_for) {
  str out;
  for (const HttpCookie& c : cookies) {
    if (only_for != nullptr && !c.MatchesUri(*only_for)) continue;
    if (!out.empty()) out += "; ";
    out += c.name + "=******";
  }
  return out;
}

str ascii_host(const WebUri& uri) { return idn_host_to_ascii(uri.GetHost()); }

// "/" and the URI's full path (directory and decoded file name).
str request_path(const WebUri& uri) { return "/" + uri.GetFullPath(); }

bool is_cookie_delimiter(unsigned char c) {
  if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == 0x7f) return true;
  static const char kSet[] = "!\"#$%&'()*,-./;<=>?@[\\]^_`{|}~";
  for (const char* p = kSet; *p != 0; ++p)
    if (c == static_cast<unsigned char>(*p)) return true;
  return false;
}

bool decimal(const str& token, int& value) {
  if (!token.is_number()) return false;
  value = token.trim().to_int(0);
  return true;
}

bool cookie_month(const str& token, int& month) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (token.length() != 3) return false;
  for (int m = 0; m < 12; ++m)
    if (token == kMonths[m]) {
      month = m;
      return true;
    }
  return false;
}

bool cookie_year(const str& token, int& year) {
  int y = 0;
  if (!decimal(token, y)) return false;
  if (y >= 70 && y <= 99) y += 1900;
  else if (y >= 0 && y <= 69) y += 2000;
  else if (y < 1601) return false;
  else if (y < 1900) y = 1900;
  year = y;
  return true;
}

bool cookie_time(const str& token, int& hour, int& minute, int& second) {
  str h, rest, m, s;
  if (!token.split_at(":", h, rest)) return false;
  rest.split_at(":", m, s);
  int hh = 0, mm = 0, ss = 0;
  if (!decimal(h, hh) || !decimal(m, mm) || !decimal(s, ss)) return false;
  if (hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 || ss >= 60) return false;
  hour = hh;
  minute = mm;
  second = ss;
  return true;
}

}  // namespace

int64_t parse_cookie_date(const str& text) {
  bool have_day = false, have_month = false, have_year = false, have_time = false;
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  int i = 0;
  const int n = text.length();
  const char* p = text.data();
  while (i < n) {
    while (i < n && is_cookie_delimiter(static_cast<unsigned char>(p[i]))) ++i;
    int start = i;
    while (i < n && !is_cookie_delimiter(static_cast<unsigned char>(p[i]))) ++i;
    if (i == start) continue;
    str token = text.substr(start, i - start);
    int d = 0;
    if (!have_day && decimal(token, d) && d >= 1 && d <= 31) {
      day = d;
      have_day = true;
    } else if (!have_month && cookie_month(token, month)) {
      have_month = true;
    } else if (!have_year && cookie_year(token, year)) {
      have_year = true;
    } else if (!have_time && cookie_time(token, hour, minute, second)) {
      have_time = true;
    }
  }
  if (!have_day || !have_month || !have_year || !have_time) return -1;
  std::tm tm{};
  tm.tm_sec = second;
  tm.tm_min = minute;
  tm.tm_hour = hour;
  tm.tm_mday = day;
  tm.tm_mon = month;
  tm.tm_year = year - 1900;
  tm.tm_isdst = 0;
  // The dates of Set-Cookie headers are UTC (RFC 6265, 5.1.1).
  time_t t = timegm(&tm);
  return t == static_cast<time_t>(-1) ? -1 : static_cast<int64_t>(t);
}

bool HttpCookie::Parse(const WebUri& uri, const str& set_cookie, int64_t now) {
  str pair, attributes;
  set_cookie.split_at("; ", pair, attributes);
  str raw_name, raw_value;
  pair.split_at("=", raw_name, raw_value);
  name = raw_name.trim(kWhite);
  value = raw_value.trim(kWhite);
  if (name.empty()) return false;
  created = now;
  bool max_age_seen = false;
  while (!attributes.empty()) {
    str attribute, rest;
    attributes.split_at(";", attribute, rest);
    attributes = rest;
    str attr_name, attr_value;
    attribute.trim(kWhite).split_at("=", attr_name, attr_value);
    attr_name = attr_name.trim(kWhite);
    attr_value = attr_value.trim(kWhite);
    if (attr_name == "Expires") {
      if (max_age_seen) continue;
      int64_t t = parse_cookie_date(attr_value);
      if (t != -1) expires = t;
    } else if (attr_name == "Max-Age") {
      max_age_seen = true;
      if (attr_value.is_number()) expires = created + attr_value.to_long();
    } else if (attr_name == "Domain") {
      if (attr_value.empty()) continue;
      str d = attr_value[0] == '.' ? attr_value.substr(1) : attr_value;
      domain = idn_host_to_ascii(d.trim(kWhite));
      host_only = false;
    } else if (attr_name == "Path") {
      if (attr_value.starts_with("/", true)) path = attr_value;
    } else if (attr_name == "Secure") {
      secure = true;
    } else if (attr_name == "HttpOnly") {
      http_only = true;
    }
  }
  str host = ascii_host(uri);
  if (domain.empty()) {
    domain = host;
  } else if (!DomainMatches(host)) {
    return false;
  }
  if (path.empty()) {
    str full = uri.GetFullPath();
    int slash = full.rfind("/");
    path = slash > 0 ? "/" + full.left(slash) : str("/");
  }
  last_set = created;
  return true;
}

bool HttpCookie::DomainMatches(const str& host) const {
  if (host.length() == domain.length()) return host == domain;
  if (host_only) return false;
  int extra = host.length() - domain.length();
  if (extra < 2) return false;  // one character and the dot at least
  return host.ends_with(domain, true) && host[extra - 1] == '.';
}

bool HttpCookie::PathMatches(const str& request) const {
  if (request == path) return true;
  if (path.length() >= request.length() || !request.starts_with(path, true)) return false;
  return path.ends_with("/", true) || request[path.length()] == '/';
}

bool HttpCookie::MatchesUri(const WebUri& uri) const {
  if (secure && !uri.HasScheme("https")) return false;
  if (http_only && !uri.HasScheme("http") && !uri.HasScheme("https")) return false;
  return DomainMatches(ascii_host(uri)) && PathMatches(request_path(uri));
}

bool HttpCookie::IsExpired(int64_t now) const { return last_set == -1 || (expires != -1 && now >= expires); }

bool HttpCookie::SameAs(const HttpCookie& other) const {
  return name == other.name && domain == other.domain && path == other.path;
}

bool HttpCookie::StandsBefore(const HttpCookie& other) const {
  if (str::less_nocase(name, other.name)) return true;
  if (name != other.name) return false;
  if (str::less_nocase(domain, other.domain)) return true;
  if (domain != other.domain) return false;
  if (str::less_nocase(path, other.path)) return true;
  const str& shorter = other.path;
  if (path.length() <= shorter.length() || !path.starts_with(shorter, true)) return false;
  return shorter.ends_with("/", true) || path[shorter.length()] == '/';
}

int64_t HttpCookieStore::Now() const { return now_ != nullptr ? now_() : static_cast<int64_t>(time(nullptr)); }

void HttpCookieStore::ParseSetCookieHeaders(const WebUri& uri, str headers) {
  if (log_get_level() >= LOG_DEBUG0)
    log_printf(LOG_DEBUG0, LOG_MOD_PHN, "HttpCookieStore::ParseSetCookieHeaders: limit_=%d, uri=%s/%s\n", limit_,
               uri.GetHost().c_str(), uri.GetPathQueryFragment().c_str());
  if (limit_ == 0) return;
  while (!headers.empty()) {
    str line = headers.pop_line();
    str value = str::header_value(line, "Set-Cookie", str(), ':', kWhite);
    if (log_get_level() >= LOG_DEBUG0) {
      str shown = value.empty() ? line : value.field(0, '=') + "=******";
      log_printf(LOG_DEBUG0, LOG_MOD_PHN, "HttpCookieStore::ParseSetCookieHeaders: parsing %s\n", shown.c_str());
    }
    if (!value.empty()) StoreCookie(uri, value);
  }
}

void HttpCookieStore::StoreCookie(const WebUri& uri, const str& set_cookie) {
  if (limit_ == 0) return;
  int64_t now = Now();
  const bool full = cookies.count() >= limit_;
  HttpCookie fresh;
  if (!fresh.Parse(uri, set_cookie, now)) return;

  list<HttpCookie>::iterator candidate = full ? cookies.begin() : list<HttpCookie>::iterator();
  bool placed = false;
  bool added = false;
  bool searching = full;
  for (auto c = cookies.begin(); c.valid(); ++c) {
    if (!placed && !c->StandsBefore(fresh)) {
      if (c->SameAs(fresh)) {
        int64_t kept_created = c->created;
        *c = fresh;
        c->created = kept_created;
      } else {
        cookies.insert(c, fresh);
        added = true;
      }
      placed = true;
      if (!full) break;
    }
    if (!searching) {
      if (placed) break;
      continue;
    }
    if (candidate->IsExpired(now)) {
      searching = false;
      if (placed) break;
    } else if (c->IsExpired(now) || c->last_set < candidate->last_set) {
      candidate = c;
    }
  }
  if (!placed) {
    cookies.push_back(fresh);
    added = true;
  }
  // A replacement keeps the count; only a cookie added to a full store
  // makes room.
  if (full && added && candidate.valid()) cookies.erase(candidate);
}

str HttpCookieStore::CookieString(const WebUri& uri) {
  int64_t now = Now();
  str out;
  for (auto c = cookies.begin(); c.valid();) {
    if (c->IsExpired(now)) {
      c = cookies.erase(c);
      continue;
    }
    if (c->MatchesUri(uri)) {
      if (!out.empty()) out += "; ";
      out += c->name + "=" + c->value;
    }
    ++c;
  }
  if (log_get_level() >= LOG_DEBUG0)
    log_printf(LOG_DEBUG0, LOG_MOD_PHN, "HttpCookieStore::CookieString: cookies: %d, uri=%s/%s, result=%s\n",
               cookies.count(), uri.GetHost().c_str(), uri.GetPathQueryFragment().c_str(),
               masked_pairs(cookies, &uri).c_str());
  return out;
}
