// A document fetched from a real HTTP server on 127.0.0.1 through the real
// fetches and web client, and shown.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "fake_host.h"
#include "settings/settings.h"
#include "support/loopback_port.h"
#include "support/spin.h"
#include "webclient/webclient.h"

using namespace minibrowser;

namespace {

// Answers one request with `body` as an XML document and keeps the
// request's first line; gives up after ten seconds without a client.
class one_document_server {
 public:
  explicit one_document_server(std::string body) : body_(std::move(body)) {
    listener_ = bound_loopback_socket(SOCK_STREAM, port);
    if (listener_ >= 0) thread_ = std::thread([this] { serve(); });
  }
  ~one_document_server() {
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
  }
  one_document_server(const one_document_server&) = delete;
  one_document_server& operator=(const one_document_server&) = delete;

  // The request's first line, once the server is done.
  std::string request_line() {
    if (thread_.joinable()) thread_.join();
    return request_.substr(0, request_.find("\r\n"));
  }
  int port = 0;

 private:
  void serve() {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 10000) != 1) return;
    int fd = accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    char buffer[4096];
    while (request_.find("\r\n\r\n") == std::string::npos) {
      pollfd c{fd, POLLIN, 0};
      if (poll(&c, 1, 10000) != 1) break;
      ssize_t n = read(fd, buffer, sizeof(buffer));
      if (n <= 0) break;
      request_.append(buffer, static_cast<size_t>(n));
    }
    std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                        std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
    (void)!write(fd, reply.data(), reply.size());
    close(fd);
  }

  std::string body_;
  std::string request_;
  int listener_ = -1;
  std::thread thread_;
};

// The browser of the fixture rebuilt on the real fetches, whose web client
// reads a settings store of its own.
class served : public mb_test {
 protected:
  void SetUp() override {
    mb_test::SetUp();
    links.store = &store;
    client.set_links(links);
    host_subscription.reset();
    b = std::make_unique<browser>(
        display, edit, view, machine, host.selection, real_fetch,
        [this](const WebUri& uri, fetch_callback done, const str& tag, int option) {
          real_fetch.fetch_url(uri, std::move(done), tag, option);
        },
        audio, calls, identities, call_lists, contacts, state_timer);
    host_subscription.emplace(b->events, host);
    register_browser_states(screens, *b);
    b->MbRegisterFunctions();
  }

  settings store;
  webclient client;
  webclient_links links;
  gui_fetch real_fetch{view, &client};
};

TEST_F(served, ADocumentFromARealServerIsFetchedAndShown) {
  one_document_server server("<QeltIPPhoneText><Text>served</Text></QeltIPPhoneText>");
  ASSERT_GT(server.port, 0);
  clock_set_manual(false);
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/apps/doc.xml?x=1";
  b->MbLoadUrl(WebUri(url.c_str(), true, true), true, false);
  const bool shown = spin([&] { return items() == "served"; }, 10000);
  clock_set_manual(true);
  ASSERT_TRUE(shown) << items();
  EXPECT_EQ(server.request_line(), "GET /apps/doc.xml?x=1 HTTP/1.1");
  EXPECT_TRUE(host.fetches.empty());
}

}  // namespace
