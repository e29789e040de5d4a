// HTTPS with the phone's TLS engine: directly to Python's server over TLS,
// through squid's CONNECT tunnel, the refused downgrade, and Basic only
// where the TLS layer vouches for the server.

#include "Common/eventloop/tplsocket.h"
#include "client_fixture.h"
#include "tls/certificates.h"
#include "tls/tls_session.h"
#include "tls/tls_socket.h"

namespace {

bool vouch(TplSocket*, const str&) { return true; }

class WebClientTls : public WebClientTest {
 protected:
  void SetUp() override {
    WebClientTest::SetUp();
    tls_links.store = store.get();
    tls::server_authentication = 0;  // the peer's certificate is self-signed
    tls::InstallSocketFactory(tls_links);
    port = http_peer::tls().port();
    ASSERT_NE(port, 0) << "the HTTPS peer did not start";
  }
  void TearDown() override {
    WebClientTest::TearDown();
    TplSocket::setTlsFactory(nullptr);
    tls::server_authentication = 1;
  }
  WebUri https(const char* host, const char* path) {
    return WebUri(str::format("https://%S:%d%S", host, port, path), true, true);
  }
  int port = 0;
  // What the sockets' sessions are handed.
  tls::engine_links tls_links;
};

TEST_F(WebClientTls, HttpsDirectAndThroughTheProxy) {
  store->set_value(sid::http_client_user, "alice");
  store->set_value(sid::http_client_pass, "s3cret");
  get(https("127.0.0.1", "/plain"), "direct");
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 200);
  EXPECT_EQ(results()[0].body.view(), "hello world");

  get(https("127.0.0.1", "/digest"), "digest");
  ASSERT_TRUE(wait_results(2));
  EXPECT_EQ(results()[1].code, 200);

  ASSERT_TRUE(squid_peer::get().up()) << "squid did not start";
  store->set_value(sid::http_proxy, str::format("127.0.0.1:%d", squid_peer::get().port()));
  results().clear();
  get(https("pbx.test", "/echo"), "tunnel");
  ASSERT_TRUE(wait_results(1, 8000));
  EXPECT_EQ(results()[0].code, 200);
  // Inside the tunnel the origin gets the origin form, no proxy lines.
  EXPECT_TRUE(results()[0].body.starts_with("GET /echo HTTP/1.1\r\n", true)) << results()[0].body.c_str();
  EXPECT_FALSE(results()[0].body.contains("Proxy-Connection", true));

  // The challenge's resend opens a new connection: CONNECT again.
  results().clear();
  get(https("pbx.test", "/digest"), "tunnel-digest");
  ASSERT_TRUE(wait_results(1, 8000));
  EXPECT_EQ(results()[0].code, 200);
}

TEST_F(WebClientTls, NoDowngradeAndBasicOnlyWhenVouchedFor) {
  get(https("127.0.0.1", str::format("/to-http/%d", peer_port()).c_str()), "down");
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 302);
  EXPECT_TRUE(logged("refusing a redirect from https"));

  store->set_value(sid::http_client_user, "alice");
  store->set_value(sid::http_client_pass, "s3cret");
  results().clear();
  get(https("127.0.0.1", "/basic"), "unverified");
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 401);

  links.tls_verified = &vouch;
  relink();
  results().clear();
  get(https("127.0.0.1", "/basic"), "verified");
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 200);
  EXPECT_EQ(results()[0].body.view(), "basic ok");
}

}  // namespace
