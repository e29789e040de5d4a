// Digest checks of requests addressed to the phone.

#include "crypto/digest.h"
#include "reg_fixture.h"
#include "sip/base/sip_tools.h"

namespace {

// Plays the sender of a request that the phone wants authenticated. A challenge supplies a nonce,
// answered() builds a NOTIFY with the matching digest, and the stack accepts or refuses it. The
// nonces issued are state shared by all these calls: a check uses one up, which is why the tests
// fetch a new one before each attempt that is meant to stand on its own.
class AuthInTest : public RegTest {
 protected:
  // Cuts off the scheme word "Digest" first, so that the rest is a plain list of parameters.
  static str nonce_of(const str& challenge) { return get_digest_param(challenge.field(1, ' ', true), str("nonce")); }
  // A NOTIFY of identity 0 answering the challenge with the password.
  static sip_message answered(const str& nonce, const char* realm, const char* password) {
    sip_message m = request("NOTIFY", "sip:alice@192.0.2.5");
    // Digest, header and request have to agree on nonce, realm, method and URI. The password goes
    // into the hash alone, so a wrong one shows up just as a different response value.
    str response = md5_digest_response(nonce, str("alice"), str(realm), str(password), str("NOTIFY"),
                                       str("sip:alice@192.0.2.5"), str(), str(), str());
    m.add_header(str("Authorization"), str(),
                 str("Digest username=\"alice\", realm=\"") + realm + "\", nonce=\"" + nonce +
                     "\", uri=\"sip:alice@192.0.2.5\", response=\"" + response + "\"");
    return m;
  }
};

TEST_F(AuthInTest, ChallengeForm) {
  // The realm is the host of the identity without its port: ":5070" must not appear in the
  // challenge.
  store->set_array_value(aid::user_host, 1, str("registrar.example.com:5070"));
  str c = stack->make_identity_digest_challenge(0);
  EXPECT_TRUE(c.starts_with(str("Digest realm=\"registrar.example.com\", nonce=\""), true)) << S(c);
  EXPECT_TRUE(c.ends_with(str("\", algorithm=MD5"), true));
  EXPECT_EQ(nonce_of(c).length(), 16);
  EXPECT_NE(nonce_of(c), nonce_of(stack->make_identity_digest_challenge(0)));
  // An identity number with no account behind it falls back to the fixed realm "qelt", as does an
  // identity whose host is empty. Setting index 2 belongs to identity 1.
  EXPECT_TRUE(stack->make_identity_digest_challenge(12).starts_with(str("Digest realm=\"qelt\"")));
  store->set_array_value(aid::user_host, 2, str());
  EXPECT_TRUE(stack->make_identity_digest_challenge(1).starts_with(str("Digest realm=\"qelt\"")));
}

TEST_F(AuthInTest, NoncesAreSingleUseAndBoundToTheirRealm) {
  str nonce = nonce_of(sip::make_digest_challenge(str("127.0.0.1")));
  EXPECT_FALSE(stack->process_authorization(answered(nonce, "127.0.0.1", "wrong")));
  // Used up by the wrong answer.
  EXPECT_FALSE(stack->process_authorization(answered(nonce, "127.0.0.1", "secret")));
  nonce = nonce_of(sip::make_digest_challenge(str("127.0.0.1")));
  EXPECT_TRUE(stack->process_authorization(answered(nonce, "127.0.0.1", "secret")));
  // A correct answer uses up the nonce as well, so the very same request is refused when it comes
  // again.
  EXPECT_FALSE(stack->process_authorization(answered(nonce, "127.0.0.1", "secret")));
  // A nonce issued for one realm does not pass an answer for another.
  nonce = nonce_of(sip::make_digest_challenge(str("127.0.0.1")));
  // The digest is correct for the realm it names; the refusal comes from the realm the nonce was
  // issued for.
  EXPECT_FALSE(stack->process_authorization(answered(nonce, "other.example", "secret")));
  // Never issued.
  EXPECT_FALSE(stack->process_authorization(answered(str("0123456789abcdef"), "127.0.0.1", "secret")));
}

// The seventeenth challenge pushes out the oldest nonce. Of the numbers 0 to 16, number 0 is
// refused despite the right password, while number 1 is still accepted.
TEST_F(AuthInTest, OnlySixteenNoncesAreKept) {
  std::vector<str> nonces;
  for (int i = 0; i < 17; ++i) nonces.push_back(nonce_of(sip::make_digest_challenge(str("127.0.0.1"))));
  EXPECT_FALSE(stack->process_authorization(answered(nonces[0], "127.0.0.1", "secret")));
  EXPECT_TRUE(stack->process_authorization(answered(nonces[1], "127.0.0.1", "secret")));
}

TEST_F(AuthInTest, MissingSecretsRefuse) {
  const str group("qelt-extension-monitoring-group");
  str nonce = nonce_of(sip::make_digest_challenge(group));
  // For the group realm the secret is the extension monitoring group setting and not the user's
  // password. While it is unset, an answer computed with an empty password has to fail, although
  // both sides would hash the same.
  EXPECT_FALSE(stack->process_authorization(answered(nonce, "qelt-extension-monitoring-group", "")));
  store->set_array_value(aid::extension_monitoring_group, 1, str("group-pw"));
  nonce = nonce_of(sip::make_digest_challenge(group));
  EXPECT_TRUE(stack->process_authorization(answered(nonce, "qelt-extension-monitoring-group", "group-pw")));

  // The same rule for the user's own password: an empty one must not become a valid secret.
  store->set_array_value(aid::user_pass, 1, str());
  nonce = nonce_of(sip::make_digest_challenge(str("127.0.0.1")));
  EXPECT_FALSE(stack->process_authorization(answered(nonce, "127.0.0.1", "")));
  sip_message m = request("NOTIFY", "sip:alice@192.0.2.5");
  EXPECT_FALSE(stack->check_request_authorization(m));
  EXPECT_TRUE(logged("no user passwd/hash given"));
}

TEST_F(AuthInTest, CheckChallengesUnauthenticatedRequests) {
  sip_message m = request("NOTIFY", "sip:alice@192.0.2.5");
  // The response is routed by the Via header, so the request needs one before a 401 can be sent.
  m.via.push_back(str("SIP/2.0/UDP 127.0.0.1:5080;branch=z9hG4bK-1"));
  EXPECT_FALSE(stack->check_request_authorization(m));
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().data.rfind("SIP/2.0 401 Unauthorized", 0), 0u) << sent.back().data;
  const std::string challenge = header(sent.back().data, "WWW-Authenticate");
  // The nonce is read from the 401 as sent, which shows that the challenge on the wire can be
  // answered.
  str nonce = nonce_of(str(challenge.c_str()));
  sip_message ok = answered(nonce, "127.0.0.1", "secret");
  EXPECT_TRUE(stack->check_request_authorization(ok));
}

}  // namespace
