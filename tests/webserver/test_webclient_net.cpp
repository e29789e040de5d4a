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

// dnsmasq answering pbx.test with 127.0.0.1 on a spare port.
class dnsmasq_peer {
 public:
  // The server starts at the first call and is shared by the tests after that, which saves a start
  // for each one.
  static dnsmasq_peer& get() {
    static dnsmasq_peer peer;
    return peer;
  }
  int port() const { return port_; }

 private:
  dnsmasq_peer() {
    port_ = spare_udp_port();
    // With no configuration file, no upstream servers and no hosts file, the answers depend on the
    // host record alone. The option -k keeps the server in the foreground, so the process started
    // here is the one that serves.
    process_.start({"dnsmasq", "-k", "--conf-file=/dev/null", "--no-resolv", "--no-hosts",
                    "--port=" + std::to_string(port_), "--listen-address=127.0.0.1", "--bind-interfaces",
                    "--pid-file=", "--user=root", "--host-record=pbx.test,127.0.0.1"});
    // Waits up to 100 * 50 ms = 5 s for the port to be bound. A failed start is not reported here
    // but by the assertion in SetUp.
    for (int i = 0; i < 100 && !udp_port_taken(port_); ++i) usleep(50000);
  }
  peer_process process_;
  int port_ = 0;
};

class WebClientDns : public WebClientTest {
 protected:
  void SetUp() override {
    WebClientTest::SetUp();
    int port = dnsmasq_peer::get().port();
    ASSERT_TRUE(udp_port_taken(port)) << "dnsmasq did not start";
    resolver.set_servers({str::format("127.0.0.1:%d", port)});
    resolver.set_sender();
    // The client learns of the resolver through links, so relink has to follow this assignment.
    links.dns = &resolver;
    relink();
  }
  void TearDown() override {
    // The client goes first because it was linked to the resolver and may still have lookups
    // waiting there.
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
  // A return value of -1 does not mean failure by itself: the request is waiting for its name, and
  // the outcome arrives later as a result.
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
  // No waiting is needed here, since the result is already present when get returns. The code also
  // differs: 499 for the cached answer, 400 for the lookup that had to be made.
  ASSERT_EQ(results().size(), 1u);
  EXPECT_EQ(results()[0].code, 499);
}

TEST_F(WebClientDns, CredentialsStayWithTheOriginalHost) {
  store->set_value(sid::http_client_user, "alice");
  store->set_value(sid::http_client_pass, "s3cret");
  get(named("pbx.test", "/digest"), "direct");
  // This first request proves that the stored credentials work, so the 401 after the redirect can
  // only come from their being withheld. The redirect leads to the same server under another host
  // name, and the name is what counts.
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
  // The socket is bound but not read, so queries arrive and stay unanswered. An unbound port could
  // instead be reported as unreachable and end the requests early.
  int silent = bound_loopback_socket(SOCK_DGRAM, silent_port);
  ASSERT_GE(silent, 0);
  resolver.set_servers({str::format("127.0.0.1:%d", silent_port)});
  // The names differ, so no request can be served by the lookup of another one.
  for (int i = 0; i < webclient::kMaxRequests; ++i) get(named(str::format("h%d.test", i).c_str(), "/"), "wait");
  EXPECT_EQ(client->queued_requests(), 64);
  EXPECT_EQ(get(named("one-more.test", "/"), "rejected"), -1);
  ASSERT_EQ(results().size(), 1u);
  // The rejection is delivered at once with its own code, 600, and the 64 requests already queued
  // are not disturbed.
  EXPECT_EQ(results()[0].code, 600);
  EXPECT_TRUE(logged("Too many open requests pending"));
  close(silent);
}

// squid on a spare port, resolving pbx.test from its own hosts file.
class squid_peer {
 public:
  static squid_peer& get() {
    static squid_peer peer;
    return peer;
  }
  ~squid_peer() {
    // Squid has to stop before its directory is removed. Its shared memory files begin with the
    // service name given by -n, so they are found by that prefix.
    process_.stop();
    std::string rm = "rm -rf " + dir_ + " /dev/shm/" + name_ + "-*";
    (void)system(rm.c_str());
  }
  int port() const { return port_; }
  bool up() const { return port_ != 0 && tcp_port_open(port_); }

 private:
  squid_peer() {
    // mkdtemp writes the final name into its argument, so this must be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/squid-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
    // Started as root, squid changes to the user proxy, who must still be able to write its log
    // and pid file here.
    chmod(dir_.c_str(), 0777);
    // The process number keeps the shared memory names of test runs at the same time apart.
    name_ = "sqt" + std::to_string(getpid());
    port_ = spare_tcp_port();
    std::ofstream(dir_ + "/hosts") << "127.0.0.1 pbx.test\n";
    std::ofstream conf(dir_ + "/squid.conf");
    conf << "http_port 127.0.0.1:" << port_ << "\n"
         << "pid_filename " << dir_ << "/squid.pid\n"
         << "hosts_file " << dir_ << "/hosts\n"
         << "cache deny all\ncache_mem 8 MB\n"
         << "access_log none\ncache_log " << dir_ << "/cache.log\ncache_store_log none\n"
         << "coredump_dir " << dir_ << "\n"
         << "acl localnet src 127.0.0.1/32\nhttp_access allow localnet\nhttp_access deny all\n"
         << "shutdown_lifetime 0 seconds\nvisible_hostname squid-test\n";
    if (geteuid() == 0) conf << "cache_effective_user proxy\n";
    // Closing writes out the buffered text, so squid finds the complete configuration when it
    // starts.
    conf.close();
    process_.start({"squid", "-N", "-n", name_, "-f", dir_ + "/squid.conf"});
    for (int i = 0; i < 100 && !tcp_port_open(port_); ++i) usleep(50000);
  }
  peer_process process_;
  std::string dir_, name_;
  int port_ = 0;
};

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
  // The test server echoes the request it received, so a Via header in the body shows that a proxy
  // handled it. The request line is back to the plain path, as squid turns the absolute form into
  // the one an origin server expects.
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
  // The kernel completes connections to a listening socket by itself, so squid can open the tunnel
  // although the test accepts it later.
  int listener = bound_loopback_socket(SOCK_STREAM, origin_port);
  ASSERT_GE(listener, 0);

  get(WebUri(str::format("https://pbx.test:%d/secret?k=v", origin_port), true, true), "tls");
  ASSERT_TRUE(wait_results(1, 8000));
  // The listener speaks no TLS: the request ends, and nothing of it
  // reached the origin in clear.
  EXPECT_EQ(results()[0].code, 500);
  // A negative result means that no connection reached the origin, in which case there is nothing
  // to check.
  int peer = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
  if (peer >= 0) {
    char buf[2048];
    ssize_t n = recv(peer, buf, sizeof buf, 0);
    // The bytes may be a TLS greeting with zeros in it, so the string is built with its length. A
    // failed or empty read gives an empty string.
    std::string got(buf, n > 0 ? static_cast<size_t>(n) : 0);
    // Both the path and the protocol name are searched for, so a request sent in clear would be
    // noticed by either its target or its form.
    EXPECT_EQ(got.find("secret"), std::string::npos) << got;
    EXPECT_EQ(got.find("HTTP/1.1"), std::string::npos) << got;
    close(peer);
  }
  close(listener);
}

}  // namespace
