// Connection requests of the ACS on the tunnel port, with Digest checks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/clock.h"
#include "core/text_util.h"
#include "crypto/digest.h"
#include "support/logged.h"
#include "tr69/cwmp_connection.h"

namespace {

struct sent {
  std::string words;
  int tunnel;
  std::string body;
};

class ConnectionRequestTest : public ::testing::Test {
 protected:
  std::vector<sent> out;
  int accepted = 0;
  connection_requests cr{[this](const str& w, int t, const str& b) {
                           out.push_back({std::string(w.view()), t, std::string(b.view())});
                         },
                         [this] { ++accepted; }};

  void request(int tunnel, const std::string& text, const char* user = "acs", const char* pass = "Secret") {
    cr.on_accept(tunnel);
    cr.on_data(tunnel, str(text), user, pass, "example.net");
  }
  // The parameter of the last challenge.
  str challenge_param(const char* name) {
    const str text(out.back().body);
    return list_param_value(text.substr(text.find(str("Digest ")) + 7).field(0, '\r'), name);
  }
  // A GET without credentials on a new connection from `source`: whether
  // it was challenged.
  bool get(int tunnel, const char* source) {
    cr.on_accept(tunnel, str(source) + ":4000");
    cr.on_data(tunnel, str("GET /cr HTTP/1.1\r\n\r\n"), "acs", "Secret", "example.net");
    return out.back().body.rfind("HTTP/1.1 401", 0) == 0;
  }
  // The answer to the last challenge, with `pass`: the phone's reply.
  std::string answer(int tunnel, const char* pass) {
    cr.on_data(tunnel, str(authorized_get(challenge_param("nonce"), challenge_param("opaque"), "00000001", "acs", pass)),
               "acs", "Secret", "example.net");
    return out[out.size() - 2].body;
  }
  std::string authorized_get(const str& nonce, const str& opaque, const char* nc, const char* user = "acs",
                             const char* pass = "Secret") {
    const str response =
        md5_digest_response(nonce, user, "example.net", pass, "GET", "/cr", "auth", nc, "c0ffee");
    return std::string("GET /cr HTTP/1.1\r\nHost: phone\r\nAuthorization: Digest username=\"") + user +
           "\", realm=\"example.net\", nonce=\"" + nonce.c_str() + "\", uri=\"/cr\", qop=auth, nc=" + nc +
           ", cnonce=\"c0ffee\", response=\"" + response.c_str() + "\", opaque=\"" + opaque.c_str() + "\"\r\n\r\n";
  }
};

TEST_F(ConnectionRequestTest, WithoutCredentialsEveryGetIsAccepted) {
  request(3, "POST / HTTP/1.1\r\n\r\n", "", "");
  EXPECT_TRUE(out.empty());
  cr.on_data(3, str("GET / HTTP/1.1\r\n\r\n"), "", "", "example.net");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].words, "TUNNEL TCP PDU");
  EXPECT_EQ(out[0].tunnel, 3);
  EXPECT_EQ(out[0].body, "HTTP/1.1 200 Ok\r\n");
  EXPECT_EQ(out[1].words, "TUNNEL TCP CLOSE");
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(cr.open_connections(), 0);
  // Data for a connection without a record is ignored.
  cr.on_data(9, str("GET / HTTP/1.1\r\n\r\n"), "", "", "example.net");
  EXPECT_EQ(out.size(), 2u);
}

TEST_F(ConnectionRequestTest, DigestChallengeThenAcceptOnce) {
  request(1, "GET /cr HTTP/1.1\r\n\r\n");
  ASSERT_EQ(out.size(), 1u);
  const std::string& c = out[0].body;
  EXPECT_EQ(c.rfind("HTTP/1.1 401 Unauthorized\r\nWww-Authenticate: Digest REALM=\"example.net\", qop=\"auth\", nonce=\"", 0), 0u);
  EXPECT_NE(c.find("\r\nContent-Type: text/plain\r\nContent-Length: 22\r\n\r\nUnauthorized request\r\n"), std::string::npos);
  const str nonce = challenge_param("nonce"), opaque = challenge_param("opaque");
  EXPECT_EQ(nonce.length(), 32);
  EXPECT_EQ(opaque.length(), 32);
  EXPECT_EQ(accepted, 0);

  cr.on_data(1, str(authorized_get(nonce, opaque, "00000001")), "acs", "Secret", "example.net");
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].body, "HTTP/1.1 200 Ok\r\n");
  EXPECT_EQ(out[2].words, "TUNNEL TCP CLOSE");
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(cr.attempts(), 0);
  EXPECT_FALSE(logged("response=\""));  // the Authorization value is masked in the log

  // The same credentials again (a replay) are challenged.
  request(2, authorized_get(nonce, opaque, "00000002"));
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(out.back().body.rfind("HTTP/1.1 401", 0), 0u);
}

TEST_F(ConnectionRequestTest, WrongDigestsAreChallenged) {
  request(1, "GET /cr HTTP/1.1\r\n\r\n");
  const str nonce = challenge_param("nonce"), opaque = challenge_param("opaque");
  const std::string wrong[] = {
      authorized_get(nonce, opaque, "00000001", "acs", "secret"),     // password case
      authorized_get(nonce, opaque, "00000001", "ACS", "Secret"),     // user case
      authorized_get(nonce, "0123", "00000001"),                      // another opaque
      authorized_get("00000000000000000000000000000000", opaque, "00000001"),  // a nonce never issued
      authorized_get(nonce, opaque, "1"),                             // malformed nc
  };
  for (const auto& w : wrong) {
    cr.on_data(1, str(w), "acs", "Secret", "example.net");
    EXPECT_EQ(out.back().body.rfind("HTTP/1.1 401", 0), 0u);
  }
  EXPECT_EQ(accepted, 0);
}

TEST_F(ConnectionRequestTest, BlockedAfterTheAttemptLimit) {
  for (int i = 0; i < 25; ++i) request(100 + i, "GET / HTTP/1.1\r\nAuthorization: Digest username=\"x\"\r\n\r\n");
  ASSERT_EQ(out.size(), 25u);
  for (const auto& s : out) EXPECT_EQ(s.body.rfind("HTTP/1.1 401", 0), 0u);
  EXPECT_FALSE(cr.blocked());
  request(200, "GET / HTTP/1.1\r\n\r\n");
  ASSERT_EQ(out.size(), 27u);
  EXPECT_EQ(out[25].body,
            "HTTP/1.1 403 Forbidden\r\nReceived request with invalid credentials a couple of times. Blocking for a "
            "minute. \r\n");
  EXPECT_EQ(out[26].words, "TUNNEL TCP CLOSE");
  EXPECT_EQ(out[26].tunnel, 200);
  EXPECT_TRUE(cr.blocked_for_strangers());  // 25 wrong credentials from anywhere
  cr.end_block();
  request(201, "GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(out.back().body.rfind("HTTP/1.1 401", 0), 0u);
}

// A stranger's failures block only the stranger: the ACS, at another
// address, still gets its challenge and is accepted; the stranger's block
// ends after a minute.
TEST_F(ConnectionRequestTest, FailuresBlockOnlyTheSourceThatFailed) {
  clock_set_manual(true);
  for (int i = 0; i < 30; ++i) {
    cr.on_accept(100 + i, "10.0.0.9:4000");
    cr.on_data(100 + i, str("GET / HTTP/1.1\r\n\r\n"), "acs", "Secret", "example.net");
  }
  EXPECT_TRUE(cr.blocked("10.0.0.9"));
  EXPECT_EQ(out.back().words, "TUNNEL TCP CLOSE");
  EXPECT_EQ(out[out.size() - 2].body.rfind("HTTP/1.1 403", 0), 0u);

  cr.on_accept(1, "10.0.0.1:5000");
  cr.on_data(1, str("GET /cr HTTP/1.1\r\n\r\n"), "acs", "Secret", "example.net");
  EXPECT_EQ(out.back().body.rfind("HTTP/1.1 401", 0), 0u);
  cr.on_data(1, str(authorized_get(challenge_param("nonce"), challenge_param("opaque"), "00000001")), "acs", "Secret",
             "example.net");
  EXPECT_EQ(accepted, 1);
  EXPECT_FALSE(cr.blocked("10.0.0.1"));

  // Still blocked just before the minute is over, challenged again after.
  clock_advance_ms(connection_requests::kBlockMs - 1);
  request(300, "GET / HTTP/1.1\r\n\r\n");
  cr.on_accept(301, "10.0.0.9:4001");
  cr.on_data(301, str("GET / HTTP/1.1\r\n\r\n"), "acs", "Secret", "example.net");
  EXPECT_EQ(out[out.size() - 2].body.rfind("HTTP/1.1 403", 0), 0u);
  clock_advance_ms(1);
  cr.on_accept(302, "10.0.0.9:4002");
  cr.on_data(302, str("GET / HTTP/1.1\r\n\r\n"), "acs", "Secret", "example.net");
  EXPECT_EQ(out.back().body.rfind("HTTP/1.1 401", 0), 0u);
  EXPECT_EQ(cr.attempts("10.0.0.9"), 1);
  clock_set_manual(false);
}

// Guesses rotated over 40 addresses: after 25 wrong credentials from
// anywhere no credentials of an address that was not accepted before are
// looked at for a minute, not even the right ones; the ACS, accepted
// before, still gets in.
TEST_F(ConnectionRequestTest, WrongCredentialsCountForThePhoneAsAWhole) {
  clock_set_manual(true);
  ASSERT_TRUE(get(1, "10.0.0.1"));
  EXPECT_EQ(answer(1, "Secret"), "HTTP/1.1 200 Ok\r\n");
  int tunnel = 100;
  for (int i = 0; i < connection_requests::kPhoneFailureLimit; ++i) {
    const std::string source = "10.0.1." + std::to_string(i % 40);
    ASSERT_TRUE(get(++tunnel, source.c_str())) << i;
    EXPECT_EQ(answer(tunnel, "guess").rfind("HTTP/1.1 401", 0), 0u) << i;
  }
  EXPECT_TRUE(cr.blocked_for_strangers());
  const int before = accepted;
  EXPECT_FALSE(get(++tunnel, "10.0.2.1"));
  EXPECT_EQ(out[out.size() - 2].body.rfind("HTTP/1.1 403", 0), 0u);
  cr.on_accept(++tunnel, "10.0.2.2:4000");
  cr.on_data(tunnel, str(authorized_get(str("00000000000000000000000000000000"), str("0"), "00000001")), "acs", "Secret",
             "example.net");
  EXPECT_EQ(out[out.size() - 2].body.rfind("HTTP/1.1 403", 0), 0u);
  ASSERT_TRUE(get(++tunnel, "10.0.0.1"));
  EXPECT_EQ(answer(tunnel, "Secret"), "HTTP/1.1 200 Ok\r\n");
  EXPECT_EQ(accepted, before + 1);
  // A minute later strangers are challenged again.
  clock_advance_ms(connection_requests::kBlockMs);
  EXPECT_TRUE(get(++tunnel, "10.0.2.3"));
  clock_set_manual(false);
}

// The ACS, accepted before, guesses wrong from its own address (or a
// guesser shares that address): it is never refused and still gets in with
// the right credentials, while its wrong ones count for the phone as a
// whole and so shut out the addresses not accepted before.
TEST_F(ConnectionRequestTest, AnAddressAcceptedBeforeIsNeverShutOut) {
  clock_set_manual(true);
  ASSERT_TRUE(get(1, "10.0.0.1"));
  EXPECT_EQ(answer(1, "Secret"), "HTTP/1.1 200 Ok\r\n");
  int tunnel = 100;
  for (int i = 0; i < 2 * connection_requests::kAttemptLimit; ++i) {
    ASSERT_TRUE(get(++tunnel, "10.0.0.1")) << i;
    EXPECT_EQ(answer(tunnel, "guess").rfind("HTTP/1.1 401", 0), 0u) << i;
  }
  EXPECT_TRUE(cr.blocked_for_strangers());
  EXPECT_FALSE(get(++tunnel, "10.0.2.1"));
  ASSERT_TRUE(get(++tunnel, "10.0.0.1"));
  EXPECT_EQ(answer(tunnel, "Secret"), "HTTP/1.1 200 Ok\r\n");
  EXPECT_EQ(accepted, 2);

  // A crowd of strangers challenged while the ACS answers its own
  // challenge does not take the ACS's nonce.
  cr.end_block();
  ASSERT_TRUE(get(++tunnel, "10.0.0.1"));
  const int acs_tunnel = tunnel;
  const str nonce = challenge_param("nonce"), opaque = challenge_param("opaque");
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(get(++tunnel, ("10.0.3." + std::to_string(i)).c_str()));
  cr.on_data(acs_tunnel, str(authorized_get(nonce, opaque, "00000001")), "acs", "Secret", "example.net");
  EXPECT_EQ(accepted, 3);
  clock_set_manual(false);
}

TEST_F(ConnectionRequestTest, RecordsNewestFirstWithASerialAndACap) {
  const html_request a(5), b(7);
  EXPECT_EQ(b.serial, a.serial + 1);
  const html_request copy = b;
  EXPECT_EQ(copy.serial, b.serial);
  EXPECT_EQ(html_request(8).serial, b.serial + 1);

  cr.on_accept(5);
  cr.on_accept(7);
  cr.on_accept(7);
  EXPECT_EQ(cr.open_connections(), 2);
  EXPECT_EQ(cr.find_connection(7)->tunnel_number, 7);
  for (int i = 0; i < 40; ++i) cr.on_accept(1000 + i);
  EXPECT_EQ(cr.open_connections(), connection_requests::kMaxConnections);
  EXPECT_TRUE(cr.find_connection(1039) != list<html_request>::iterator());
  EXPECT_TRUE(cr.find_connection(5) == list<html_request>::iterator());
}

TEST(ConnectionRequestLog, AuthorizationValueIsMasked) {
  EXPECT_EQ(mask_authorization(str("GET / HTTP/1.1\r\nauthorization: Digest response=\"ab\"\r\nHost: x\r\n")),
            str("GET / HTTP/1.1\r\nAuthorization: ***\r\nHost: x\r\n"));
  EXPECT_EQ(mask_authorization(str("GET / HTTP/1.1\r\n")), str("GET / HTTP/1.1\r\n"));
}

}  // namespace
