// The cookie store: which cookies a Set-Cookie value gives, which requests
// carry them, dates, expiry and eviction, on a clock the tests set.

#include <gtest/gtest.h>

#include "core/log.h"
#include "webclient/http_cookies.h"

namespace {

int64_t fake_now = 1700000000;
int64_t read_fake_now() { return fake_now; }

WebUri uri(const char* text) { return WebUri(str(text), true, true); }

class CookieStore : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_now = 1700000000;
    store.SetLimit(50);
    store.SetClock(&read_fake_now);
  }
  HttpCookieStore store;
};

struct sending_case {
  const char* set_uri;
  const char* set_cookie;
  const char* request_uri;
  const char* expected;
};

TEST_F(CookieStore, DomainPathSecureAndPartsDecideWhatIsSent) {
  const sending_case cases[] = {
      // Path: equal in any case, or continued by "/".
      {"http://h.test/docs/x", "a=1; Path=/docs", "http://h.test/docs", "a=1"},
      {"http://h.test/docs/x", "a=1; Path=/docs", "http://h.test/DOCS", "a=1"},
      {"http://h.test/docs/x", "a=1; Path=/docs", "http://h.test/docs/more/y", "a=1"},
      {"http://h.test/docs/x", "a=1; Path=/docs", "http://h.test/docsx", ""},
      {"http://h.test/docs/x", "a=1; Path=/docs/", "http://h.test/docs/y", "a=1"},
      {"http://h.test/docs/x", "a=1; Path=/docs/", "http://h.test/docs", ""},
      // The default path is the request's directory.
      {"http://h.test/app/page.html", "a=1", "http://h.test/app/other", "a=1"},
      {"http://h.test/app/page.html", "a=1", "http://h.test/", ""},
      // A ";" without a blank stays inside the value; the path is the default.
      {"http://h.test/app/p", "a=v;Path=/x", "http://h.test/app/q", "a=v;Path=/x"},
      // Domain: a leading dot is dropped; sub-domains match, middles do not.
      {"http://www.example.test/", "d=1; Domain=.example.test", "http://example.test/", "d=1"},
      {"http://www.example.test/", "d=1; Domain=.example.test", "http://a.b.example.test/", "d=1"},
      {"http://www.example.test/", "d=1; Domain=.example.test", "http://example.test.evil/", ""},
      {"http://www.example.test/", "d=1; Domain=.example.test", "http://badexample.test/", ""},
      {"http://www.example.test/", "d=1", "http://WWW.EXAMPLE.TEST/", "d=1"},
      {"http://www.example.test/", "d=1", "http://a.www.example.test/", ""},
      // A Domain the host does not match is ignored as a whole.
      {"http://www.example.test/", "d=1; Domain=other.test", "http://other.test/", ""},
      // Secure only over https; an empty name drops the value.
      {"https://h.test/", "s=1; Secure", "http://h.test/", ""},
      {"https://h.test/", "s=1; Secure", "https://h.test/", "s=1"},
      {"http://h.test/", "=nameless", "http://h.test/", ""},
      // Max-Age 0 has expired at once.
      {"http://h.test/", "id=42; Path=/; Max-Age=0", "http://h.test/", ""},
  };
  for (const sending_case& c : cases) {
    HttpCookieStore s;
    s.SetLimit(50);
    s.SetClock(&read_fake_now);
    s.StoreCookie(uri(c.set_uri), c.set_cookie);
    EXPECT_EQ(s.CookieString(uri(c.request_uri)).view(), c.expected)
        << c.set_cookie << " from " << c.set_uri << " to " << c.request_uri;
  }
}

TEST_F(CookieStore, ExpiresAndMaxAge) {
  struct date_case {
    const char* text;
    int64_t expected;
  };
  const date_case dates[] = {
      {"Wed, 09 Jun 21 10:18:14 GMT", 1623233894},
      {"Wed, 09-Jun-2021 10:18:14 GMT", 1623233894},
      {"Wed, 01 Jan 2031 00:00:00 GMT", 1924992000},
      {"Wed, 09 Jun 2021 GMT", -1},        // no time
      {"09 Foo 2021 10:18:14", -1},        // no month
      {"32 Jun 2021 10:18:14", -1},        // 32 is no day (it is taken as the year 2032)
      {"Wed, 09 Jun 2021 24:00:00", -1},   // hour out of range
  };
  for (const date_case& d : dates) EXPECT_EQ(parse_cookie_date(d.text), d.expected) << d.text;

  HttpCookie c;
  ASSERT_TRUE(c.Parse(uri("http://h.test/"), "a=1; Max-Age=60; Expires=Wed, 01 Jan 2031 00:00:00 GMT", fake_now));
  EXPECT_EQ(c.expires, fake_now + 60);
  HttpCookie d;
  ASSERT_TRUE(d.Parse(uri("http://h.test/"), "a=1; Expires=Wed, 01 Jan 2031 00:00:00 GMT; Max-Age=60", fake_now));
  EXPECT_EQ(d.expires, fake_now + 60);

  store.StoreCookie(uri("http://h.test/"), "short=1; Max-Age=10");
  store.StoreCookie(uri("http://h.test/"), "long=2; Max-Age=1000");
  EXPECT_EQ(store.CookieString(uri("http://h.test/")).view(), "long=2; short=1");
  fake_now += 10;
  EXPECT_EQ(store.CookieString(uri("http://h.test/")).view(), "long=2");
  EXPECT_EQ(store.Cookies().count(), 1);
}

TEST_F(CookieStore, OrderReplacementAndEviction) {
  store.StoreCookie(uri("http://h.test/"), "b=2");
  store.StoreCookie(uri("http://h.test/"), "a=1");
  EXPECT_EQ(store.CookieString(uri("http://h.test/")).view(), "a=1; b=2");
  store.StoreCookie(uri("http://h.test/"), "A=3");  // same cookie: the name ignores case
  EXPECT_EQ(store.CookieString(uri("http://h.test/")).view(), "A=3; b=2");

  HttpCookieStore small;
  small.SetLimit(2);
  small.SetClock(&read_fake_now);
  small.StoreCookie(uri("http://h.test/"), "a=old");
  fake_now += 5;
  small.StoreCookie(uri("http://h.test/"), "b=newer");
  fake_now += 5;
  small.StoreCookie(uri("http://h.test/"), "c=newest");
  EXPECT_EQ(small.CookieString(uri("http://h.test/")).view(), "b=newer; c=newest");
  // Replacing a cookie in a full store keeps the others.
  small.StoreCookie(uri("http://h.test/"), "b=again");
  EXPECT_EQ(small.CookieString(uri("http://h.test/")).view(), "b=again; c=newest");

  // An expired cookie makes room before an older live one.
  HttpCookieStore expiring;
  expiring.SetLimit(2);
  expiring.SetClock(&read_fake_now);
  expiring.StoreCookie(uri("http://h.test/"), "a=old");
  fake_now += 5;
  expiring.StoreCookie(uri("http://h.test/"), "b=brief; Max-Age=1");
  fake_now += 5;
  expiring.StoreCookie(uri("http://h.test/"), "c=new");
  EXPECT_EQ(expiring.CookieString(uri("http://h.test/")).view(), "a=old; c=new");

  HttpCookieStore none;  // limit 0 keeps nothing
  none.StoreCookie(uri("http://h.test/"), "a=1");
  EXPECT_TRUE(none.CookieString(uri("http://h.test/")).empty());
}

TEST_F(CookieStore, SetCookieBlockAndMaskedLogs) {
  log_set_stderr(false);
  log_set_level(LOG_DEBUG2);
  log_clear();
  store.ParseSetCookieHeaders(uri("http://h.test/p/x"),
                              "Set-Cookie: sid=secret-token; Path=/p\r\nX-Other: 1\r\nset-cookie: k=v\r\n");
  EXPECT_EQ(store.CookieString(uri("http://h.test/p/y")).view(), "k=v; sid=secret-token");
  EXPECT_GT(log_line_count(), 0);
  for (int i = 0; i < log_line_count(); ++i) EXPECT_FALSE(log_get_line(i).contains("secret-token")) << log_get_line(i).c_str();
  log_set_stderr(true);
}

}  // namespace
