#pragma once
// A web client with a fresh settings store, its real peers on 127.0.0.1
// (the Python server of http_peer.py, plain and with TLS, dnsmasq, squid),
// and the results of fetches as they arrive.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Common/eventloop/eventloop.h"
#include "Common/eventloop/sobject.h"
#include "Common/eventloop/timer.h"
#include "core/log.h"
#include "core/str.h"
#include "settings/settings.h"
#include "support/logged.h"
#include "support/loopback_port.h"
#include "support/peer_process.h"
#include "support/spin.h"
#include "webclient/webclient.h"

struct fetch_result {
  WebUri uri;
  str tag;
  int code = 0;
  str body;
};

// Every callback of the web and TFTP clients lands here.
inline std::vector<fetch_result>& results() {
  static std::vector<fetch_result> all;
  return all;
}
inline void record_result(const WebUri& uri, const str& tag, int code, const str& body) {
  results().push_back(fetch_result{uri, tag, code, body});
}

// The Python peer, started once for a test suite.
class http_peer {
 public:
  static http_peer& get() {
    static http_peer peer(false);
    return peer;
  }
  // The same server speaking HTTPS with a self-signed certificate.
  static http_peer& tls() {
    static http_peer peer(true);
    return peer;
  }
  ~http_peer() {
    process_.stop();
    if (!dir_.empty()) (void)system(("rm -rf " + dir_).c_str());
  }
  int port() const { return port_; }
  peer_process& process() { return process_; }

 private:
  explicit http_peer(bool tls) {
    std::vector<std::string> args = {"python3", std::string(PHONE_TEST_SOURCE_ROOT) + "/tests/webclient/http_peer.py"};
    if (tls) {
      char tmpl[] = "/tmp/https-peer-XXXXXX";
      dir_ = mkdtemp(tmpl);
      std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + dir_ + "/key.pem -out " + dir_ +
                         "/cert.pem -days 30 -subj /CN=127.0.0.1 >/dev/null 2>&1";
      if (system(make.c_str()) != 0) return;
      args.insert(args.end(), {"--tls", dir_ + "/cert.pem", dir_ + "/key.pem"});
    }
    if (!process_.start(args, false)) return;
    std::string first = process_.line(10000);
    if (first.rfind("PORT ", 0) == 0) port_ = std::stoi(first.substr(5));
  }
  peer_process process_;
  std::string dir_;
  int port_ = 0;
};

// dnsmasq answering pbx.test with 127.0.0.1 on a spare port.
class dnsmasq_peer {
 public:
  static dnsmasq_peer& get() {
    static dnsmasq_peer peer;
    return peer;
  }
  int port() const { return port_; }

 private:
  dnsmasq_peer() {
    port_ = spare_udp_port();
    process_.start({"dnsmasq", "-k", "--conf-file=/dev/null", "--no-resolv", "--no-hosts",
                    "--port=" + std::to_string(port_), "--listen-address=127.0.0.1", "--bind-interfaces",
                    "--pid-file=", "--user=root", "--host-record=pbx.test,127.0.0.1"});
    for (int i = 0; i < 600 && !udp_port_taken(port_); ++i) usleep(50000);  // up to 30 s on a busy machine
  }
  peer_process process_;
  int port_ = 0;
};

// squid on a spare port, resolving pbx.test from its own hosts file. It
// runs under a name of its own (its shared-memory segments are named after
// it) and, started as root, as the user proxy.
class squid_peer {
 public:
  static squid_peer& get() {
    static squid_peer peer;
    return peer;
  }
  ~squid_peer() {
    process_.stop();
    std::string rm = "rm -rf " + dir_ + " /dev/shm/" + name_ + "-*";
    (void)system(rm.c_str());
  }
  int port() const { return port_; }
  bool up() const { return port_ != 0 && tcp_port_open(port_); }

 private:
  squid_peer() {
    char tmpl[] = "/tmp/squid-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
    chmod(dir_.c_str(), 0777);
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
    conf.close();
    process_.start({"squid", "-N", "-n", name_, "-f", dir_ + "/squid.conf"});
    for (int i = 0; i < 100 && !tcp_port_open(port_); ++i) usleep(50000);
  }
  peer_process process_;
  std::string dir_, name_;
  int port_ = 0;
};

class WebClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    log_set_level(LOG_DEBUG2);
    log_clear();
    results().clear();
    store = std::make_unique<settings>();
    store->reset_to_defaults(str());
    store->set_value(sid::firmware_version, "7.2.1");
    client = std::make_unique<webclient>();
    links.store = store.get();
    client->set_links(links);
  }
  void TearDown() override {
    client.reset();
    timeout::unblockAll();
    SObject::deletePendingNow();
    log_set_stderr(true);
  }
  void relink() { client->set_links(links); }
  int peer_port() {
    int port = http_peer::get().port();
    EXPECT_NE(port, 0) << "the Python HTTP peer did not start";
    return port;
  }
  WebUri peer_uri(const char* path) {
    return WebUri(str::format("http://127.0.0.1:%d%S", peer_port(), path), true, true);
  }
  // GET with the defaults of the GUI's fetch.
  int get(const WebUri& uri, const str& tag = "t", int timeout = 5000) {
    return client->request(uri, "GET", str(), "Accept: */*\r\n", record_result, tag, timeout);
  }
  bool wait_results(size_t n, int ms = 5000) {
    return spin([&] { return results().size() >= n; }, ms);
  }
  // Passes the loop a little longer, for checks that nothing more arrives.
  static void settle(int ms = 200) { spin([] { return false; }, ms); }

  std::unique_ptr<settings> store;
  std::unique_ptr<webclient> client;
  webclient_links links;
};
