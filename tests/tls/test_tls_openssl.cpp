// The TLS engine against OpenSSL: the phone's client session with
// openssl s_server, and openssl s_client (reconnecting, so sessions are
// resumed) with the phone's server session, over TCP on 127.0.0.1.

#include "tls_fixture.h"
#include "tls_peer.h"

#include "core/encode.h"
#include "crypto/digest.h"
#include "settings/setting_ids.h"

namespace {

using namespace tls_peer;

// Each test starts an openssl child process, joins it to a tls_session over a TCP socket and lets
// pump run the session until the test's condition holds. The result is then judged from both ends:
// the session's own state, and what openssl reports or prints. The key and certificate in this
// directory serve s_server; the sessions acting as server use their own credentials.
std::string pki;  // the peer's key and certificate

int sh(const std::string& command) { return run_in(pki, command); }

class TlsOpenssl : public TlsTest {
 protected:
  static void TearDownTestSuite() { system(("rm -rf " + pki).c_str()); }
  static void SetUpTestSuite() {
    pki = ::testing::TempDir() + "tls_pki_" + std::to_string(getpid()) + "/";
    ASSERT_EQ(system(("rm -rf " + pki + " && mkdir -p " + pki).c_str()), 0);
    // With -nodes the key is written unencrypted, so s_server can load it without asking for a
    // passphrase.
    ASSERT_EQ(sh("openssl req -x509 -newkey rsa:2048 -nodes -keyout peer.key -out peer.pem -days 30 -subj '/CN=peer.test'"),
              0);
  }

  // openssl s_server answering HTTP-style with its connection facts.
  static std::string s_server(int port, const std::string& cipher) {
    // Security level 0 is needed because OpenSSL's higher levels rule out the NULL ciphers and, in
    // newer releases, TLS 1.0.
    return "openssl s_server -tls1 -cipher '" + cipher + ":@SECLEVEL=0' -accept 127.0.0.1:" + std::to_string(port) +
           " -cert " + pki + "peer.pem -key " + pki + "peer.key -www -quiet";
  }
};

// The phone as client: a request to s_server -www and its status page.
TEST_F(TlsOpenssl, ClientFetchesFromOpensslServer) {
  // DEFAULT leaves several suites open, and the expected AES128-SHA is the one the client lists
  // first, 0x002F. The other rows pin the server to one suite.
  struct {
    const char* openssl_cipher;
    const char* shown;
    bool weak;
  } cases[] = {
      {"DEFAULT", "AES128-SHA", false},
      {"AES256-SHA", "AES256-SHA", false},
      {"NULL-SHA", "NULL-SHA", true},
      {"NULL-MD5", "NULL-MD5", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.openssl_cipher);
    store->set_value(sid::tls_weak_suites, str(c.weak ? "on" : "off"));
    const int port = free_tcp_port();
    child server(s_server(port, c.openssl_cipher), pki + "s_server.log");
    int fd = connect_to(port);
    ASSERT_GE(fd, 0);
    tls_session s(true, 0, true, links);
    s.send_data(str("GET / HTTP/1.0\r\n\r\n"));
    // With HTTP/1.0 the server closes after its page, so the peer's close marks the page as
    // complete.
    EXPECT_TRUE(pump(fd, s, [&] { return s.peer_closed != 0; }));
    close(fd);
    EXPECT_TRUE(s.established());
    EXPECT_FALSE(s.failed());
    std::string page(s.received_data.c_str());
    EXPECT_NE(page.find("HTTP/1.0 200"), std::string::npos) << page;
    EXPECT_NE(page.find(std::string("Cipher    : ") + c.shown), std::string::npos) << page;
    // The newline belongs to the match: without it, TLSv1.2 would pass as well.
    EXPECT_NE(page.find("Protocol  : TLSv1\n"), std::string::npos) << page;
  }
}

// The phone as server: s_client -reconnect makes one full handshake and
// five resumed ones, each with data both ways.
TEST_F(TlsOpenssl, OpensslClientResumesWithServer) {
  int port = 0;
  int listener = listen_any(port);
  child client("sh -c 'sleep 0.2; echo ping' | openssl s_client -tls1 -cipher 'DEFAULT:@SECLEVEL=0' -reconnect "
               "-connect 127.0.0.1:" + std::to_string(port),
               pki + "s_client.log");
  int connections = 0, established = 0, pings = 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (client.running() && std::chrono::steady_clock::now() < until) {
    pollfd p{listener, POLLIN, 0};
    // The short wait brings the loop back to check whether the client has ended, as no further
    // connection arrives then.
    if (poll(&p, 1, 50) <= 0) continue;
    int fd = accept(listener, nullptr, nullptr);
    ++connections;
    // Each connection gets a new session object, so a resumption can rest only on the shared
    // tls_session_cache.
    tls_session s(false, 0, true, links);
    bool greeted = false;
    pump(fd, s, [&] {
      // The condition is evaluated repeatedly, so the flag keeps the greeting to one per
      // connection.
      if (s.established() && !greeted) {
        s.send_data(str("pong\n"));
        greeted = true;
      }
      return s.failed() || s.peer_closed != 0;
    });
    if (s.established()) ++established;
    if (s.received_data == "ping\n") ++pings;
    str bye = s.make_alert(kTlsCloseNotify, kTlsWarning);
    write_all(fd, bye);
    close(fd);
  }
  close(listener);
  std::string out = client.output();
  auto count = [&out](const std::string& what) {
    int n = 0;
    for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(connections, 6) << out;
  EXPECT_EQ(established, 6) << out;
  // The shell echoes ping once, so one of the six connections carries it.
  EXPECT_EQ(pings, 1) << out;
  EXPECT_EQ(count("New, "), 1) << out;
  EXPECT_EQ(count("Reused, "), 5) << out;
  EXPECT_EQ(count("Protocol  : TLSv1\n"), 6) << out;
  // The five resumptions add no entries to the one made by the full handshake.
  EXPECT_EQ(tls_session_cache.size(), 1);
}

// The phone as server sends a response of many full records and a short
// last one; s_client takes every byte (its digest is compared), with
// AES-128 and AES-256 records.
TEST_F(TlsOpenssl, OpensslClientReceivesLongResponse) {
  // This makes 197385 bytes: 12 full records of 16384 and one of 777. The shifted index makes
  // neighbouring full records differ (16384 >> 9 is 32), so swapping two of them would change the
  // digest.
  str data;
  for (int i = 0; i < 12 * 16384 + 777; ++i) data.append(char((i * 131) ^ (i >> 9)));
  const std::string digest = std::string(hex_encode(sha1_digest(data)).c_str()) + "  -";
  for (const char* cipher : {"AES128-SHA", "AES256-SHA"}) {
    SCOPED_TRACE(cipher);
    int port = 0;
    int listener = listen_any(port);
    // With -quiet, s_client prints just the received data and does not stop at the end of its
    // empty input.
    child client(std::string("openssl s_client -quiet -tls1 -cipher '") + cipher + ":@SECLEVEL=0' -connect 127.0.0.1:" +
                     std::to_string(port) + " < /dev/null 2> /dev/null | sha1sum",
                 pki + "s_client_long.log");
    pollfd p{listener, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    int fd = accept(listener, nullptr, nullptr);
    close(listener);
    tls_session s(false, 0, true, links);
    bool sent = false;
    EXPECT_TRUE(pump(fd, s, [&] {
      if (s.established() && !sent) {
        s.send_data(data);
        sent = true;
        // Returning false lets pump go on and write the queued records; the condition holds once
        // the output has drained.
        return false;
      }
      return s.failed() || (sent && s.output.empty());
    }));
    EXPECT_FALSE(s.failed());
    str bye = s.make_alert(kTlsCloseNotify, kTlsWarning);
    // The close_notify must follow the data: it ends s_client, which in turn lets sha1sum see the
    // end of its input and print.
    write_all(fd, bye);
    close(fd);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (client.running() && std::chrono::steady_clock::now() < until) usleep(20000);
    std::string out = client.output();
    EXPECT_EQ(out.substr(0, out.find('\n')), digest);
  }
}

}  // namespace
