// The web client against Python's http.server on 127.0.0.1: bodies of each
// framing, redirects, Digest and the Basic refusal, the credential prompt,
// sessions with cookies and keep-alive, time-outs and the memory check.

#include "core/message.h"
#include "support/loopback_port.h"
#include "client_fixture.h"

namespace {

bool body_has(const fetch_result& r, const char* part) { return r.body.contains(part, true); }

TEST_F(WebClientTest, GetAndPostReachTheServerAndComeBackOnce) {
  int id = get(peer_uri("/plain"), "plain");
  EXPECT_GE(id, 1);
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 200);
  EXPECT_EQ(results()[0].body.view(), "hello world");
  EXPECT_EQ(results()[0].tag.view(), "plain");

  results().clear();
  client->request(peer_uri("/echo?x=1"), "POST", "a=b&c", "X-Test: 1\r\nContent-Type: text/plain\r\n",
                  record_result, "post");
  ASSERT_TRUE(wait_results(1));
  const fetch_result& r = results()[0];
  EXPECT_EQ(r.code, 200);
  EXPECT_TRUE(body_has(r, "POST /echo?x=1 HTTP/1.1\r\n")) << r.body.c_str();
  EXPECT_TRUE(body_has(r, "Content-Length: 5\r\n"));
  EXPECT_TRUE(body_has(r, "X-Test: 1\r\n"));
  EXPECT_TRUE(body_has(r, "User-Agent: Mozilla/4.0 (compatible; 7.2.1)\r\n"));
  EXPECT_TRUE(r.body.ends_with("\r\n\r\na=b&c", true));
  settle();
  EXPECT_EQ(results().size(), 1u);
  EXPECT_EQ(client->queued_requests(), 0);
}

// Two clients at once: each one's connections answer to it alone.
TEST_F(WebClientTest, EachClientGetsTheAnswersOfItsOwnRequests) {
  webclient other;
  other.set_links(links);
  get(peer_uri("/plain"), "first");
  other.request(peer_uri("/echo"), "GET", str(), "Accept: */*\r\n", record_result, "second", 5000);
  ASSERT_TRUE(wait_results(2));
  for (const fetch_result& r : results()) {
    EXPECT_EQ(r.code, 200) << r.tag.c_str();
    EXPECT_EQ(r.tag == "first", r.body == "hello world") << r.tag.c_str();
  }
  EXPECT_EQ(client->queued_requests(), 0);
  EXPECT_EQ(other.queued_requests(), 0);
}

TEST_F(WebClientTest, ChunkedAndUnframedBodiesAreDeliveredWhole) {
  get(peer_uri("/chunked"), "chunked");
  get(peer_uri("/noclen"), "noclen");
  ASSERT_TRUE(wait_results(2));
  for (const fetch_result& r : results()) {
    EXPECT_EQ(r.code, 200);
    if (r.tag == "chunked") EXPECT_EQ(r.body.view(), "hello chunked world");
    else EXPECT_EQ(r.body.view(), "read to the end");
  }
}

TEST_F(WebClientTest, RedirectsAreFollowedAFewHopsOnly) {
  get(peer_uri("/redirect/3"), "three");
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 200);
  EXPECT_EQ(results()[0].body.view(), "hello world");
  EXPECT_EQ(results()[0].tag.view(), "three");

  results().clear();
  get(peer_uri("/redirect/9"), "nine");
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 302);
  EXPECT_TRUE(logged("too many redirects"));
  settle();
  EXPECT_EQ(results().size(), 1u);
}

TEST_F(WebClientTest, HeaderBlockAsTagIsTheFinalResponses) {
  client->request(peer_uri("/redirect/1"), "GET", str(), str(), record_result, "ignored", 5000, true);
  ASSERT_TRUE(wait_results(1));
  const str& tag = results()[0].tag;
  EXPECT_TRUE(tag.starts_with("HTTP/1.1 200", true)) << tag.c_str();
  EXPECT_TRUE(tag.ends_with("\r\n\r\n", true));
  EXPECT_TRUE(str::header_value(tag, "Location").empty());
}

TEST_F(WebClientTest, DigestIsAnsweredFromSettingsOrTheUri) {
  store->set_value(sid::http_client_user, "alice");
  store->set_value(sid::http_client_pass, "s3cret");
  get(peer_uri("/digest"), "qop");
  get(peer_uri("/digest-noqop"), "noqop");
  ASSERT_TRUE(wait_results(2));
  for (const fetch_result& r : results()) {
    EXPECT_EQ(r.code, 200) << r.tag.c_str();
    EXPECT_TRUE(body_has(r, "digest ok"));
  }
  for (const fetch_result& r : results()) {
    str auth = str::header_value(r.body, "Authorization");
    if (r.tag == "qop") {
      EXPECT_TRUE(auth.contains("qop=auth,nc=00000001,cnonce=\"", true)) << auth.c_str();
      EXPECT_TRUE(auth.contains("opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"", true));
    } else {
      EXPECT_FALSE(auth.contains("qop=", true)) << auth.c_str();
      EXPECT_FALSE(auth.contains("opaque", true));
    }
  }

  // Credentials in the URI come first; the settings are not saved from them.
  results().clear();
  store->set_value(sid::http_client_user, "");
  store->set_value(sid::http_client_pass, "");
  get(WebUri(str::format("http://alice:s3cret@127.0.0.1:%d/digest", peer_port()), true, true), "uri");
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 200);
  EXPECT_TRUE(store->get_value(sid::http_client_pass).empty());
}

TEST_F(WebClientTest, AuthenticatedResendKeepsTheCallersLines) {
  store->set_value(sid::http_client_user, "alice");
  store->set_value(sid::http_client_pass, "s3cret");
  client->request(peer_uri("/digest-post"), "POST", "<x/>",
                  "Content-Type: text/xml\r\nSOAPAction: \"urn:a\"\r\nIf-Match: \"e7\"\r\n", record_result, "post");
  ASSERT_TRUE(wait_results(1));
  const fetch_result& r = results()[0];
  EXPECT_EQ(r.code, 200);
  EXPECT_TRUE(body_has(r, "SOAPAction: \"urn:a\"\r\n")) << r.body.c_str();
  EXPECT_TRUE(body_has(r, "Content-Type: text/xml\r\n"));
  EXPECT_TRUE(body_has(r, "If-Match: \"e7\"\r\n"));
  int first = r.body.find("Authorization:", true);
  ASSERT_GE(first, 0);
  EXPECT_EQ(r.body.find("Authorization:", true, first + 1), -1) << "one Authorization line";
  EXPECT_TRUE(r.body.ends_with("<x/>", true));
}

TEST_F(WebClientTest, WrongPasswordIsNotOfferedTwice) {
  store->set_value(sid::http_client_user, "alice");
  store->set_value(sid::http_client_pass, "wrong");
  get(peer_uri("/digest"));
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 401);
  EXPECT_TRUE(logged("former http client authorization failed"));
}

TEST_F(WebClientTest, BasicIsNotSentOverPlainHttp) {
  store->set_value(sid::http_client_user, "alice");
  store->set_value(sid::http_client_pass, "s3cret");
  get(peer_uri("/basic"));
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 401);
  EXPECT_TRUE(logged("Basic credentials are only sent over verified https"));
}

struct prompt_log {
  static std::vector<std::pair<int, std::string>>& calls() {
    static std::vector<std::pair<int, std::string>> all;
    return all;
  }
  static void on_prompt(int mode, const str& user) { calls().emplace_back(mode, user.c_str()); }
};

TEST_F(WebClientTest, PromptAnswerResumesTheRequestAndReleasesParkedOnes) {
  prompt_log::calls().clear();
  links.prompt_user = &prompt_log::on_prompt;
  relink();
  store->set_value(sid::http_client_user, "alice");
  client->request(peer_uri("/digest"), "GET", str(), str(), record_result, "asked", 5000, false, false, false, 1);
  ASSERT_TRUE(spin([] { return !prompt_log::calls().empty(); }));
  EXPECT_EQ(prompt_log::calls()[0].first, 1);
  EXPECT_EQ(prompt_log::calls()[0].second, "alice");
  EXPECT_TRUE(client->is_waiting_for_user());

  // A request without proceed_while_prompting waits behind the prompt.
  EXPECT_EQ(get(peer_uri("/plain"), "parked"), -1);
  settle(300);
  EXPECT_TRUE(results().empty());

  client->restart_request("alice", "s3cret");
  ASSERT_TRUE(wait_results(2));
  for (const fetch_result& r : results()) EXPECT_EQ(r.code, 200) << r.tag.c_str();
  // Typed credentials are saved (the save setting is on by default).
  EXPECT_EQ(store->get_value(sid::http_client_pass).view(), "s3cret");
}

TEST_F(WebClientTest, PromptCancelAndSaveSettingOff) {
  prompt_log::calls().clear();
  links.prompt_user = &prompt_log::on_prompt;
  relink();
  store->set_value(sid::http_client_save_credentials, "off");
  get(peer_uri("/digest"), "cancel");
  ASSERT_TRUE(spin([] { return !prompt_log::calls().empty(); }));
  client->restart_request("CANCELED", "CANCELED");
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 401);

  results().clear();
  get(peer_uri("/digest"), "typed");
  ASSERT_TRUE(spin([] { return prompt_log::calls().size() >= 2; }));
  client->restart_request("alice", "s3cret");
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 200);
  EXPECT_TRUE(store->get_value(sid::http_client_pass).empty());
  EXPECT_TRUE(store->get_value(sid::http_client_user).empty());
}

TEST_F(WebClientTest, SessionsKeepTheirConnectionAndCookies) {
  int id = client->request(peer_uri("/cookies/set"), "GET", str(), str(), record_result, "set", 5000, false, false,
                           false, 0, 100, "Svc");
  EXPECT_GE(id, 1);
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 200);

  // Session names ignore case; only cookies matching the path are sent.
  EXPECT_EQ(client->SessionRequest("svc", peer_uri("/cookies/show"), "GET", str(), str(), record_result, "show", 0, true),
            id);
  ASSERT_TRUE(wait_results(2));
  EXPECT_EQ(results()[1].body.view(), "sid=abc123; theme=dark");

  client->SessionRequest("Svc", peer_uri("/conn"), "GET", str(), str(), record_result, "c1", 0, true);
  ASSERT_TRUE(wait_results(3));
  client->SessionRequest("Svc", peer_uri("/conn"), "GET", str(), str(), record_result, "c2", 0, false);
  ASSERT_TRUE(wait_results(4));
  EXPECT_EQ(results()[2].body.view(), results()[3].body.view()) << "one connection for the session";
  EXPECT_EQ(client->find_session("Svc"), nullptr) << "keep false ends the session";

  results().clear();
  EXPECT_EQ(client->SessionRequest("Svc", peer_uri("/conn"), "GET", str(), str(), record_result, "gone", 0, true), -1);
  ASSERT_EQ(results().size(), 1u);
  EXPECT_EQ(results()[0].code, 498);

  // A server that closes the session's connection after its answer does
  // not answer twice; the next request reconnects under the same id.
  results().clear();
  int closing = client->request(peer_uri("/close"), "GET", str(), str(), record_result, "close", 5000, false, false,
                                false, 0, 100, "Closing");
  ASSERT_TRUE(wait_results(1));
  settle(300);
  EXPECT_EQ(results().size(), 1u);
  EXPECT_EQ(client->SessionRequest("Closing", peer_uri("/plain"), "GET", str(), str(), record_result, "again", 0, true),
            closing);
  ASSERT_TRUE(wait_results(2));
  EXPECT_EQ(results()[1].code, 200);

  // A 302 without a Location is delivered, not followed.
  results().clear();
  get(peer_uri("/no-location"), "302");
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 302);

  // Outside sessions no cookies are kept or sent.
  results().clear();
  get(peer_uri("/cookies/set"));
  ASSERT_TRUE(wait_results(1));
  get(peer_uri("/cookies/show"), "none");
  ASSERT_TRUE(wait_results(2));
  EXPECT_TRUE(results()[1].body.empty());
}

TEST_F(WebClientTest, SilenceAndRefusalEndWithTheClientsCodes) {
  client->request(peer_uri("/stall"), "GET", str(), str(), record_result, "stall", 300);
  ASSERT_TRUE(wait_results(1, 3000));
  EXPECT_EQ(results()[0].code, 408);

  results().clear();
  int closed_port = spare_tcp_port();
  get(WebUri(str::format("http://127.0.0.1:%d/x", closed_port), true, true), "refused");
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 500);

  // An https URI is never sent in clear while TLS is not available.
  results().clear();
  get(WebUri(str::format("https://127.0.0.1:%d/plain", peer_port()), true, true), "tls");
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 500);
}

uint64_t two_megabytes_less_one() { return 2000000 + 3072 - 1; }

TEST_F(WebClientTest, AnnouncedBodyBeyondFreeMemoryIsRefusedAtTheHeaders) {
  links.free_memory = &two_megabytes_less_one;
  relink();
  get(peer_uri("/huge"), "huge");
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 4242);
  EXPECT_TRUE(logged("Aborting reception: avail 1999999, needed 2000000"));
}

TEST_F(WebClientTest, BodyCutShortByTheConnectionIsNoSuccess) {
  get(peer_uri("/huge"), "cut");  // announces 1,000,000 bytes, sends 1,000, closes
  ASSERT_TRUE(wait_results(1));
  EXPECT_EQ(results()[0].code, 500);
  EXPECT_TRUE(results()[0].body.empty());
}

}  // namespace
