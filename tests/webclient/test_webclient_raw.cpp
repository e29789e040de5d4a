// Responses no stock server sends on request, from a raw peer that writes
// canned bytes: a compact length header (no length in HTTP), chunk
// extensions and bad chunk sizes, unfollowed redirects, partial and broken
// answers; fetches to file, whole or cut short.

#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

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

// Streamed bodies, whole and failed: what the file holds afterwards (the
// old "old" unless the body was whole) and the code the caller gets.
struct file_case {
  const char* what;
  std::string bytes;
  int max_body;
  int code;
  std::string file;  // afterwards
};

std::vector<file_case> streamed_cases() {
  const std::string big(200000, 'r');
  return {
      {"whole with a length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfresh", 0, 200, "fresh"},
      {"whole in chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nnew\r\n4\r\ner!!\r\n0\r\n\r\n", 0,
       200, "newer!!"},
      {"whole to the connection's end", "HTTP/1.1 200 OK\r\n\r\n" + big, 0, 200, big},
      {"cut short of its length", "HTTP/1.1 200 OK\r\nContent-Length: 900000\r\n\r\n" + big, 0, 500, "old"},
      {"cut inside the chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nshort", 0, 500, "old"},
      {"malformed chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nnewXY0\r\n\r\n", 0, 500, "old"},
      {"over the cap as it arrives", "HTTP/1.1 200 OK\r\n\r\n" + big, 1000, 4242, "old"},
      {"an error page is no file", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", 0, 404, "old"},
  };
}

// A fetch to file puts the file in place only for a whole, well-framed 2xx
// body; every failure keeps the old file and leaves no temporary file.
TEST_F(WebClientTest, FetchToFileReplacesTheFileOnlyWhenTheBodyIsWhole) {
  char tmpl[] = "/tmp/wc-file-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string path = dir + "/ring.wav";
  for (const file_case& c : streamed_cases()) {
    results().clear();
    std::ofstream(path) << "old";
    canned_peer peer(c.bytes);
    ASSERT_TRUE(client->fetch_url_to_file(WebUri(str::format("http://127.0.0.1:%d/x", peer.port()), true, true),
                                          str(path.c_str()), record_result, str(c.what), c.max_body));
    ASSERT_TRUE(wait_results(1)) << c.what;
    EXPECT_EQ(results()[0].code, c.code) << c.what;
    if (c.code == 200) {
      EXPECT_TRUE(results()[0].body.empty()) << c.what;
    }
    std::ifstream in(path);
    const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got.size(), c.file.size()) << c.what;
    EXPECT_TRUE(got == c.file) << c.what;
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
      closedir(d);
    }
    EXPECT_EQ(names, std::vector<std::string>{"ring.wav"}) << c.what;
  }
  EXPECT_FALSE(client->fetch_url_to_file(WebUri(str("tftp://127.0.0.1/x"), true, true), str(path.c_str()),
                                         record_result, str("t")));
  (void)system(("rm -rf " + dir).c_str());
}

// A fetch in blocks hands a 2xx body on as it arrives; the caller learns
// from the code whether what it took was whole. A new body (after a
// redirect) starts with a call without bytes; a receiver that refuses a
// block ends the fetch.
TEST_F(WebClientTest, FetchInBlocksEndsWithSuccessOnlyForAWholeBody) {
  for (const file_case& c : streamed_cases()) {
    results().clear();
    std::string taken = "old";
    int starts = 0;
    auto sink = [&](const char* bytes, int length) {
      if (bytes == nullptr) {
        ++starts;
        taken.clear();
      } else {
        taken.append(bytes, static_cast<size_t>(length));
      }
      return true;
    };
    canned_peer peer(c.bytes);
    ASSERT_TRUE(client->fetch_url_in_blocks(WebUri(str::format("http://127.0.0.1:%d/x", peer.port()), true, true),
                                            sink, record_result, str(c.what), c.max_body));
    ASSERT_TRUE(wait_results(1)) << c.what;
    EXPECT_EQ(results()[0].code, c.code) << c.what;
    if (c.code == 200) {
      EXPECT_TRUE(results()[0].body.empty()) << c.what;
      EXPECT_EQ(starts, 1) << c.what;
      EXPECT_TRUE(taken == c.file) << c.what << " " << taken.size();
    }
  }
  results().clear();
  canned_peer refusing("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfresh");
  ASSERT_TRUE(client->fetch_url_in_blocks(WebUri(str::format("http://127.0.0.1:%d/x", refusing.port()), true, true),
                                          [](const char* bytes, int) { return bytes == nullptr; }, record_result,
                                          str("refused")));
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 500);
  EXPECT_FALSE(client->fetch_url_in_blocks(WebUri(str("tftp://127.0.0.1/x"), true, true),
                                           [](const char*, int) { return true; }, record_result, str("t")));
}

}  // namespace
