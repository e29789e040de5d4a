// The web client with names resolved by a real dnsmasq, the limit of
// pending requests, and squid on the proxy paths (absolute form for http,
// CONNECT for https).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "Common/dns/dns_resolver.h"
#include "support/loopback_port.h"
#include "client_fixture.h"

namespace {

class WebClientDns : public WebClientTest {
 protected:
  void SetUp() override {
    WebClientTest::SetUp();
    int port = dnsmasq_peer::get().port();
    ASSERT_TRUE(udp_port_taken(port)) << "dnsmasq did not start";
    resolver.set_servers({str::format("127.0.0.1:%d", port)});
    resolver.set_sender();
    links.dns = &resolver;
    relink();
  }
  void TearDown() override {
    client.reset();
    resolver.close_sockets();
    WebClientTest::TearDown();
  }
  WebUri named(const char* host, const char* path) {
    return WebUri(str::format("http://%S:%d%S", host, peer_port(), path), true, true);
  }
  dns_resolver resolver;
};

TEST_F(WebClientDns, NamesResolveOrFail) {
  EXPECT_EQ(get(named("pbx.test", "/plain"), "named"), -1) << "waits for the resolver";
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 200);
  EXPECT_EQ(results()[0].body.view(), "hello world");

  results().clear();
  resolver.set_keep_empty_answers(true);
  get(named("nowhere.test", "/plain"), "missing");
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 400);
  // Its empty answer is cached now: the next request fails at once.
  results().clear();
  EXPECT_EQ(get(named("nowhere.test", "/plain"), "cached"), -1);
  ASSERT_EQ(results().size(), 1u);
  EXPECT_EQ(results()[0].code, 499);
}

TEST_F(WebClientDns, CredentialsStayWithTheOriginalHost) {
  store->set_value(sid::http_client_user, "alice");
  store->set_value(sid::http_client_pass, "s3cret");
  get(named("pbx.test", "/digest"), "direct");
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 200);
  results().clear();
  get(named("pbx.test", "/redirect-away"), "away");  // to 127.0.0.1/digest
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 401);
  EXPECT_TRUE(logged("no credentials for the redirected host 127.0.0.1"));
}

TEST_F(WebClientDns, SixtyFifthPendingRequestIsRejected) {
  // A resolver that never answers keeps every request pending.
  int silent_port = 0;
  int silent = bound_loopback_socket(SOCK_DGRAM, silent_port);
  ASSERT_GE(silent, 0);
  resolver.set_servers({str::format("127.0.0.1:%d", silent_port)});
  for (int i = 0; i < webclient::kMaxRequests; ++i) get(named(str::format("h%d.test", i).c_str(), "/"), "wait");
  EXPECT_EQ(client->queued_requests(), 64);
  EXPECT_EQ(get(named("one-more.test", "/"), "rejected"), -1);
  ASSERT_EQ(results().size(), 1u);
  EXPECT_EQ(results()[0].code, 600);
  EXPECT_TRUE(logged("Too many open requests pending"));
  close(silent);
}

// A client that goes while its name is being resolved is not called back
// when the answer comes; a client that stays gets its own.
TEST_F(WebClientDns, ClientGoneBeforeTheAnswerIsNotCalledBack) {
  webclient staying;
  staying.set_links(links);
  get(named("pbx.test", "/plain"), "gone");
  staying.request(named("pbx.test", "/plain"), "GET", str(), "Accept: */*\r\n", record_result, "stays", 5000);
  ASSERT_GT(resolver.pending_count(), 0) << "the name was cached already";
  client.reset();
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].tag.view(), "stays");
  EXPECT_EQ(results()[0].code, 200);
  EXPECT_EQ(resolver.pending_count(), 0);
  settle();
  EXPECT_EQ(results().size(), 1u);
}

class WebClientProxy : public WebClientTest {
 protected:
  void SetUp() override {
    WebClientTest::SetUp();
    ASSERT_TRUE(squid_peer::get().up()) << "squid did not start";
    store->set_value(sid::http_proxy, str::format("127.0.0.1:%d", squid_peer::get().port()));
  }
};

TEST_F(WebClientProxy, HttpGoesThroughTheProxyInAbsoluteForm) {
  get(WebUri(str::format("http://pbx.test:%d/echo", peer_port()), true, true), "proxied");
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 200);
  EXPECT_TRUE(results()[0].body.contains("Via: ", true)) << results()[0].body.c_str();
  EXPECT_TRUE(results()[0].body.starts_with("GET /echo HTTP/1.1", true));

  // A local URI bypasses the proxy.
  results().clear();
  get(peer_uri("/echo"), "local");
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 200);
  EXPECT_FALSE(results()[0].body.contains("Via: ", true));
}

TEST_F(WebClientProxy, HttpsTunnelIsNeverUsedInClear) {
  // The origin: a plain listener that records what reaches it.
  int origin_port = 0;
  int listener = bound_loopback_socket(SOCK_STREAM, origin_port);
  ASSERT_GE(listener, 0);

  get(WebUri(str::format("https://pbx.test:%d/secret?k=v", origin_port), true, true), "tls");
  ASSERT_TRUE(wait_results(1, 8000));
  // The listener speaks no TLS: the request ends, and nothing of it
  // reached the origin in clear.
  EXPECT_EQ(results()[0].code, 500);
  int peer = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
  if (peer >= 0) {
    char buf[2048];
    ssize_t n = recv(peer, buf, sizeof buf, 0);
    std::string got(buf, n > 0 ? static_cast<size_t>(n) : 0);
    EXPECT_EQ(got.find("secret"), std::string::npos) << got;
    EXPECT_EQ(got.find("HTTP/1.1"), std::string::npos) << got;
    close(peer);
  }
  close(listener);
}

}  // namespace
