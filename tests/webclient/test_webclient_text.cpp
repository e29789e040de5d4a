// The bytes of a request as the record builds them, and the Digest and
// Basic header lines, without any network.

#include <gtest/gtest.h>

#include "core/log.h"
#include "utils/retry_schedules.h"
#include "webclient/webclient.h"

namespace {

webclient_request record(const char* uri, const char* method = "", const char* body = "", const char* headers = "",
                         const char* proxy = "", bool chunked = false, int timeout = 30000) {
  return webclient_request(WebUri(str(uri), true, true), method, body, headers, nullptr, "tag", timeout, false,
                           chunked, 0, str(), 7, proxy, nullptr);
}

str text_of(webclient_request r, const char* uboot = "") {
  str ua = str("Mozilla/4.0 (compatible; 7.2") + (uboot[0] ? str(" ") + uboot : str()) + ")";
  r.build_request_text("de", ua);
  return r.request_text;
}

TEST(WebClientText, RequestLineHeadersAndOrder) {
  struct text_case {
    const char* uri;
    const char* method;
    const char* body;
    const char* headers;
    const char* proxy;
    const char* expected;
  };
  const char* tail = "Accept-Language: de\r\nConnection: Keep-Alive\r\nKeep-Alive: 5\r\n";
  const text_case cases[] = {
      {"http://h.test/cfg/p.xml?mac=1#frag", "", "", "Accept: */*\r\n", "",
       "GET /cfg/p.xml?mac=1 HTTP/1.1\r\nHost: h.test\r\nContent-Length: 0\r\nAccept: */*\r\n%s"
       "User-Agent: Mozilla/4.0 (compatible; 7.2)\r\n\r\n"},
      {"http://h.test:8080/x", "POST", "abc", "", "",
       "POST /x HTTP/1.1\r\nHost: h.test:8080\r\nContent-Length: 3\r\n%sUser-Agent: Mozilla/4.0 (compatible; 7.2)\r\n\r\nabc"},
      {"https://h.test/x", "GET", "", "", "",
       "GET /x HTTP/1.1\r\nHost: h.test:443\r\nContent-Length: 0\r\n%sUser-Agent: Mozilla/4.0 (compatible; 7.2)\r\n\r\n"},
      // Through a proxy: the absolute form, never with user information.
      {"http://u:pw@h.test/x?q", "GET", "", "", "10.0.0.9:3128",
       "GET http://h.test:80/x?q HTTP/1.1\r\nHost: h.test\r\nContent-Length: 0\r\n%s"
       "Proxy-Connection: keep-alive\r\nCache-Control: no-cache\r\nUser-Agent: Mozilla/4.0 (compatible; 7.2)\r\n\r\n"},
      // A local URI never goes to the proxy.
      {"http://localhost:8080/x", "GET", "", "", "10.0.0.9:3128",
       "GET /x HTTP/1.1\r\nHost: localhost:8080\r\nContent-Length: 0\r\n%sUser-Agent: Mozilla/4.0 (compatible; 7.2)\r\n\r\n"},
      // https through the proxy travels in the tunnel: the origin form.
      {"https://h.test/x", "GET", "", "", "10.0.0.9:3128",
       "GET /x HTTP/1.1\r\nHost: h.test:443\r\nContent-Length: 0\r\n%sUser-Agent: Mozilla/4.0 (compatible; 7.2)\r\n\r\n"},
  };
  for (const text_case& c : cases) {
    str expected = str::format(c.expected, str(tail));
    EXPECT_EQ(text_of(record(c.uri, c.method, c.body, c.headers, c.proxy)).view(), expected.view()) << c.uri;
  }
  EXPECT_TRUE(text_of(record("http://h.test/"), "2.1").contains("User-Agent: Mozilla/4.0 (compatible; 7.2 2.1)\r\n"));
}

TEST(WebClientText, ChunkedPieces) {
  webclient_request r = record("http://h.test/acs", "POST", "abcdefghijklmnopqrstuvwxyz", "", "", true);
  EXPECT_EQ(r.timeout_ms, 1500000) << "a chunked request without schedule waits 50 times longer";
  r.build_request_text("en", "UA");
  EXPECT_TRUE(r.request_text.contains("Transfer-Encoding: chunked\r\n", true));
  EXPECT_FALSE(r.request_text.contains("Content-Length", true));
  EXPECT_TRUE(r.request_text.ends_with("\r\n\r\n1A\r\nabcdefghijklmnopqrstuvwxyz\r\n", true));
  EXPECT_EQ(r.chunk_state, 2);
  r.body = "xyz";
  r.build_request_text("en", "UA");
  EXPECT_EQ(r.request_text.view(), "3\r\nxyz\r\n");
  r.chunk_state = 3;
  r.body = "end";
  r.build_request_text("en", "UA");
  EXPECT_EQ(r.request_text.view(), "3\r\nend\r\n0\r\n\r\n");
  r.body = str();
  r.build_request_text("en", "UA");
  EXPECT_EQ(r.request_text.view(), "0\r\n\r\n");
}

TEST(WebClientText, RecordFromTheArguments) {
  webclient_request r = record("https://bob:p%40ss@h.test/x", "", "", "", "10.0.0.9:3128");
  EXPECT_EQ(r.method.view(), "GET");
  EXPECT_EQ(r.user.view(), "bob");
  EXPECT_EQ(r.password.view(), "p@ss");
  EXPECT_TRUE(r.is_https);
  EXPECT_EQ(r.connect_text.view(),
            "CONNECT h.test:443 HTTP/1.1\r\nProxy-Connection: keep-alive\r\nHost: h.test:443\r\n\r\n");
  EXPECT_TRUE(r.key.ends_with("7", true));

  retry_schedules schedules;
  int slot = schedules.add("2000,2000;4000,4000", true);
  ASSERT_GE(slot, 0);
  webclient_request retried(WebUri(str("http://h.test/"), true, true), "", "", "", nullptr, "t", -slot, false,
                            false, 0, str(), 1, str(), &schedules);
  EXPECT_EQ(retried.retry_schedule, slot);
  EXPECT_EQ(retried.timeout_ms, 2000);
  EXPECT_EQ(retried.next_timeout(&schedules), 4000);
}

TEST(WebClientText, AuthorizationLines) {
  log_set_stderr(false);
  webclient client;
  webclient_request r = record("http://h.test/dir/f.xml?a=1");
  r.build_request_text("en", "UA");
  str basic = client.authorization_header(r, "Aladdin", "open sesame", str(), "Basic", "realm=\"x\"", "Authorization");
  EXPECT_EQ(basic.view(), "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n");

  str both = client.authorization_header(r, "u", "p", str(), "Digest",
                                         "realm=\"r\", nonce=\"n\", qop=\"auth,auth-int\"", "Authorization");
  EXPECT_TRUE(both.starts_with("Authorization: Digest username=\"u\",realm=\"r\",nonce=\"n\",uri=\"/dir/f.xml?a=1\","
                               "qop=auth,nc=00000001,cnonce=\"",
                               true))
      << both.c_str();
  EXPECT_FALSE(both.contains("opaque", true));
  str int_only = client.authorization_header(r, "u", "p", str(), "Digest", "realm=\"r\", nonce=\"n\", qop=\"auth-int\", "
                                             "opaque=\"o\"", "Proxy-Authorization");
  EXPECT_TRUE(int_only.starts_with("Proxy-Authorization: Digest username=\"u\",realm=\"r\",nonce=\"n\","
                                   "uri=\"/dir/f.xml?a=1\",response=\"",
                                   true))
      << int_only.c_str();
  EXPECT_FALSE(int_only.contains("qop=", true));
  EXPECT_FALSE(int_only.contains("cnonce", true));
  EXPECT_TRUE(int_only.ends_with(",opaque=\"o\"\r\n", true));

  // A value that would break the header out of its quotes is refused.
  EXPECT_TRUE(client.authorization_header(r, "u", "p", str(), "Digest", "realm=\"r\\\"x\", nonce=\"n\"", "Authorization")
                  .empty());
  EXPECT_TRUE(client.authorization_header(r, "u\r\nX: 1", "p", str(), "Digest", "realm=\"r\", nonce=\"n\"", "Authorization")
                  .empty());
  log_set_stderr(true);
}

}  // namespace
