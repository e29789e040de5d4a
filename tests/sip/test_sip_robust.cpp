// Damaged and truncated texts never crash the parsers and always give a
// message that serialises again.

#include <random>
#include <string>

#include "core/message.h"
#include "sip/base/sip_tools.h"
#include "sip/message/from_to_spec.h"
#include "sip/message/sip_message.h"
#include "sip/message/url.h"
#include "sip/sip_contact.h"
#include "sip_test_util.h"

namespace {

class SipRobustTest : public SipLogTest {
 protected:
  void SetUp() override {
    SipLogTest::SetUp();
    log_set_level(0);
  }
};

const char kSample[] =
    "INVITE sip:bob@[2001:db8::1]:5070;transport=tcp SIP/2.0\r\n"
    "Via: SIP/2.0/UDP a.example;branch=z9hG4bK1;received=\"1.2.3.4, SIP/2.0/TCP b\r\n"
    "From: \"A\\\"l\" <sip:al%41:pw@h>;tag=1;x=\"q\\\"\r\n"
    "To: <sip:b@h\r\n"
    "Call-ID: c\r\n"
    "CSeq: 1 INVITE\r\n"
    "Contact: \"x,y\" <sip:a@h>;q=1, <sip:b@h>,,\r\n"
    "P-Asserted-Identity: <tel:+1;ext=2>, \"z\" <sip:z@h>\r\n"
    "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\\\", qop=auth\r\n"
    "Content-Type: application/sdp\r\n"
    "Content-Length: 12\r\n"
    "\r\n"
    "v=0\r\nm=audio";

// A message that parsed serialises into one that parses to the same
// message. Parsing puts the other headers in reverse order, so the wire
// text comes back after two rounds.
void expect_serialises_again(const sip_message& m, const str& text) {
  if (m.malformed) return;
  str wire = m.serialize(1);
  sip_message again(wire);
  ASSERT_FALSE(again.malformed) << "from: " << text.c_str() << "\nwire: " << wire.c_str();
  sip_message third(again.serialize(1));
  EXPECT_EQ(third.serialize(1).view(), wire.view()) << "from: " << text.c_str();
  EXPECT_TRUE(third.same_transaction(sip_message(third.serialize(1)))) << "wire: " << wire.c_str();
  EXPECT_EQ(again.is_request, m.is_request);
  EXPECT_EQ(again.status, m.status) << wire.c_str();
  const std::pair<const char*, std::pair<const str*, const str*>> fields[] = {
      {"method", {&again.method, &m.method}},       {"call-id", {&again.call_id, &m.call_id}},
      {"cseq", {&again.cseq_number, &m.cseq_number}}, {"from tag", {&again.from.tag, &m.from.tag}},
      {"to tag", {&again.to.tag, &m.to.tag}},       {"body", {&again.body, &m.body}}};
  for (const auto& [what, pair] : fields)
    EXPECT_EQ(pair.first->view(), pair.second->view()) << what << ": " << wire.c_str();
  EXPECT_EQ(again.contact.count(), m.contact.count()) << wire.c_str();
  EXPECT_EQ(again.via.count(), m.via.count()) << wire.c_str();
}

void exercise(const str& text) {
  sip_message m(text);
  expect_serialises_again(m, text);
  str wire = m.serialize(1);
  sip_message again(wire);
  (void)again.same_transaction(m);
  (void)m.get_retry_after();
  (void)m.get_header_values(str("WWW-Authenticate"), str(), ',');
  str scheme, user, host, port, params, headers, display, uri;
  parse_sip_url(text, scheme, user, host, port, params, headers);
  parse_contact(text, display, uri, params, false);
  (void)get_digest_param(text, str("nonce"));
  (void)get_via_param(text, str("branch"));
  (void)canonical_tel_params(text, str("h"));
  from_to_spec f(text);
  (void)f.to_string();
  (void)f.content();
  url u(text);
  (void)u.get_param(str("transport"));
  u.set_param(str("x"), text);
  (void)u.to_string();
  url v(text);
  (void)(u == v);
  (void)get_sip_date(text);
  (void)cut_first_message(text, true, length_header::content_length_or_l);
}

TEST_F(SipRobustTest, TruncationsAndMutations) {
  const std::string sample = kSample;
  for (size_t n = 0; n <= sample.size(); ++n) exercise(str(sample.data(), static_cast<int>(n)));
  std::mt19937 rng(12345);
  const char alphabet[] = "<>\"\\;:,@?=&%[] \t\r\n{}x0";
  for (int round = 0; round < 3000; ++round) {
    std::string t = sample;
    int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      size_t at = rng() % t.size();
      switch (rng() % 3) {
        case 0: t[at] = alphabet[rng() % (sizeof alphabet - 1)]; break;
        case 1: t.erase(at, 1 + rng() % 4); break;
        default: t.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]); break;
      }
      if (t.empty()) t = "x";
    }
    exercise(str(t.data(), static_cast<int>(t.size())));
  }
}

TEST_F(SipRobustTest, EdgeTexts) {
  const char* const cases[] = {"", " ", "\"", "\"\\", "<", ">", "<>", "sip:", "@", ":", ";;;", "%", "%4", "?&=",
                               "[", "[::1", "SIP/2.0", "SIP/2.0 999999999999999999 x", "INVITE", "\r\n\r\n",
                               "a:b:c:d@e:f;g=h?i=j&k"};
  for (const char* c : cases) exercise(str(c));
}

// A name-address with an empty display name and a URI without user part
// (or an empty one), or with a "<" in a quoted parameter: its parameters,
// the tag among them, stay parameters when it is written again (the first input is the fuzzer's, a quoted parameter with a bare
// CR in a compact From header).
TEST_F(SipRobustTest, ParametersAfterAUriWithoutUserPartStayParameters) {
  const std::string cases[] = {
      std::string("D \xda G\nf:\"\"<h>g=\"\tn\rt:\x03\ni:n\rCSeq:y"),
      std::string("D \xda G\nf:\"\"<h>;g=\"\tx\"\nt:a\ni:n\nCSeq:y"),
      std::string("D \xda G\nf:\"\"<@h>;g=\"\tx\"\nt:a\ni:n\nCSeq:y"),
      std::string("D \xda G\nf:\"\"<u@h>;g=\"\\\" 0<x\t:\"\nt:a\ni:n\nCSeq:y"),
      std::string("D \xda \xe9\xe9\xc3\xe9G\nf:h<\"\">g=\"\tn\rt:\x03\ni:n\rCSeq:y"),
      std::string("INVITE sip:a@b SIP/2.0\r\nf: \"\" <sip:example.com>;tag=ft\r\nt: <sip:b@c>\r\ni: n\r\n"
                  "CSeq: 1 INVITE\r\n\r\n"),
  };
  for (const std::string& c : cases) exercise(str(c.data(), static_cast<int>(c.size())));
}

}  // namespace
