#pragma once
// The cookie jar of one web-client session: Set-Cookie values of the
// session's responses in, the Cookie header value of its next request out.
//
// The model is RFC 6265's with these differences: the name-value part ends
// at the first "; " (a ";" without a blank stays in the value); the cookie
// date is read token by token as RFC 6265, 5.1.1 says, as UTC; cookies are
// kept in one list sorted by name, domain and path (a longer path of the
// same prefix first); when the store is full the oldest (or an expired)
// cookie makes room. All times are seconds since 1970, -1 for "not set".

#include <cstdint>

#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"

struct HttpCookie {
  str name;
  str value;
  int64_t created = -1;   // when the Set-Cookie value was parsed; base of Max-Age
  int64_t last_set = -1;  // when last stored or replaced; -1 until parsed
  int64_t expires = -1;   // -1: a session cookie
  bool secure = false;
  bool http_only = false;
  bool host_only = true;
  str domain;  // ASCII form ("xn--" labels)
  str path;    // begins with "/"

  // Fills the cookie from one Set-Cookie value received for `uri` at time
  // `now`. False when the value is to be ignored (empty name, or a Domain
  // the request host does not domain-match).
  bool Parse(const WebUri& uri, const str& set_cookie, int64_t now);

  // The sending test: Secure only over https, HttpOnly only over http and
  // https, then domain and path.
  bool MatchesUri(const WebUri& uri) const;
  bool DomainMatches(const str& host) const;
  bool PathMatches(const str& path) const;
  bool IsExpired(int64_t now) const;
  // Same name, domain and path (no case).
  bool SameAs(const HttpCookie& other) const;
  // The store order: this cookie stands before `other`.
  bool StandsBefore(const HttpCookie& other) const;
};

// Seconds since 1970 of a cookie date (RFC 6265, 5.1.1), read as UTC; -1
// when the day, month, year or time is missing or out of range.
int64_t parse_cookie_date(const str& text);

class HttpCookieStore {
 public:
  using clock_fn = int64_t (*)();

  HttpCookieStore() = default;

  // The most cookies kept; 0 (the initial value) keeps none at all.
  void SetLimit(int limit) { limit_ = limit; }
  int Limit() const { return limit_; }
  // The wall clock the store reads; the system clock unless a test sets one.
  void SetClock(clock_fn now) { now_ = now; }

  // Stores the cookies of a block of "Set-Cookie: ..." lines (each ending
  // in CR LF) received for `uri`; other lines are skipped.
  void ParseSetCookieHeaders(const WebUri& uri, str headers);
  // Parses one Set-Cookie value and stores the cookie, replacing the same
  // cookie or making room when the store is full.
  void StoreCookie(const WebUri& uri, const str& set_cookie);
  // The Cookie header value for a request to `uri` ("name=value" joined
  // by "; "), empty for none. Expired cookies are removed on the way.
  str CookieString(const WebUri& uri);

  const list<HttpCookie>& Cookies() const { return cookies; }

 private:
  int64_t Now() const;

  int limit_ = 0;
  list<HttpCookie> cookies;
  clock_fn now_ = nullptr;
};
