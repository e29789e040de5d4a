// The realm of a challenge is no test of who sent it: credentials go only
// in answer to a challenge of a request this phone sent.

#include "core_fixture.h"

namespace {

class UnsolicitedChallengeTest : public SipCoreTest {};

std::string challenge(int code, const std::string& call_id, const std::string& method) {
  const char* header = code == 401 ? "WWW-Authenticate" : "Proxy-Authenticate";
  return "SIP/2.0 " + std::to_string(code) + " Unauthorized\r\n"
         "Via: SIP/2.0/UDP 127.0.0.1:5060;branch=z9hG4bK-forged\r\n"
         "From: <sip:100@127.0.0.1>;tag=forged\r\nTo: <sip:100@127.0.0.1>;tag=server\r\n"
         "Call-ID: " + call_id + "\r\nCSeq: 1 " + method + "\r\n" + header +
         ": Digest realm=\"127.0.0.1\", nonce=\"0123456789abcdef0123456789abcdef\"\r\nContent-Length: 0\r\n\r\n";
}

TEST_F(UnsolicitedChallengeTest, ChallengesOfRequestsNeverSentGetNoCredentials) {
  store->set_array_value(aid::user_pass, 1, str("secret"));
  stack->registrations[0].user_pass = str("secret");
  for (int code : {401, 407})
    for (const char* method : {"REGISTER", "INVITE", "SUBSCRIBE", "OPTIONS"})
      receive(challenge(code, std::string("never-sent-") + method, method));
  advance(1000);
  for (const wire_packet& p : sent) {
    EXPECT_TRUE(p.header("Authorization").empty()) << p.text;
    EXPECT_TRUE(p.header("Proxy-Authorization").empty()) << p.text;
  }
}

}  // namespace
