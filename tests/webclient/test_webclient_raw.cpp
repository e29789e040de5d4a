// Responses no stock server sends on request, from a raw peer that writes
// canned bytes: a compact length header (no length in HTTP), chunk
// extensions and bad chunk sizes, unfollowed redirects, partial and broken
// answers.

#include <sys/socket.h>

#include <atomic>
#include <string>
#include <thread>

#include "client_fixture.h"

namespace {

// Accepts one connection, reads the request, writes the bytes, closes.
class canned_peer {
 public:
  explicit canned_peer(std::string bytes) : bytes_(std::move(bytes)) {
    fd_ = bound_loopback_socket(SOCK_STREAM, port_);
    thread_ = std::thread([this] {
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[4096];
      (void)recv(c, buf, sizeof buf, 0);
      (void)send(c, bytes_.data(), bytes_.size(), MSG_NOSIGNAL);
      shutdown(c, SHUT_WR);
      (void)recv(c, buf, sizeof buf, 0);
      close(c);
    });
  }
  ~canned_peer() {
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  int port() const { return port_; }

 private:
  std::string bytes_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(WebClientTest, CannedResponsesAreFramedAsTheyMean) {
  struct canned_case {
    const char* what;
    std::string bytes;
    int code;
    const char* body;
  };
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
  const canned_case cases[] = {
      // HTTP has no compact form: the body runs to the end of the connection.
      {"l is no length header", "HTTP/1.1 200 OK\r\nl: 5\r\n\r\nhelloEXTRA", 200, "helloEXTRA"},
      {"chunk extension", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1a;name=v\r\n" + alphabet + "\r\n0\r\n\r\n",
       200, "abcdefghijklmnopqrstuvwxyz"},
      {"a size that is no number fails the body",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nzz\r\nmore\r\n", 500, ""},
      {"a chunk without its CR LF fails the body",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhelloXY0\r\n\r\n", 500, ""},
      {"301 is delivered, not followed", "HTTP/1.1 301 Moved\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n", 301,
       ""},
      {"an error without length comes with what arrived", "HTTP/1.1 404 Not Found\r\n\r\npartial", 404, "partial"},
      {"no header block before the end", "garbage without an end", 500, ""},
      {"unfinished chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nshort", 500, ""},
  };
  for (const canned_case& c : cases) {
    results().clear();
    canned_peer peer(c.bytes);
    get(WebUri(str::format("http://127.0.0.1:%d/x", peer.port()), true, true), c.what);
    ASSERT_TRUE(wait_results(1)) << c.what;
    EXPECT_EQ(results()[0].code, c.code) << c.what;
    EXPECT_EQ(results()[0].body.view(), c.body) << c.what;
    settle(50);
    EXPECT_EQ(results().size(), 1u) << c.what;
  }
}

}  // namespace
