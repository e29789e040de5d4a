#pragma once
// A web client with a fresh settings store, the Python HTTP peer of
// http_peer.py on 127.0.0.1, and the results of fetches as they arrive.

#include <gtest/gtest.h>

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
#include "support/peer_process.h"
#include "support/spin.h"
#include "webserver/webclient.h"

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
    static http_peer peer;
    return peer;
  }
  int port() const { return port_; }
  peer_process& process() { return process_; }
  str url(const char* path) const { return str::format("http://127.0.0.1:%d%S", port_, path); }

 private:
  http_peer() {
    std::string script = std::string(PHONE_TEST_SOURCE_ROOT) + "/tests/webserver/http_peer.py";
    if (!process_.start({"python3", script}, false)) return;
    std::string first = process_.line(10000);
    if (first.rfind("PORT ", 0) == 0) port_ = std::stoi(first.substr(5));
  }
  peer_process process_;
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
