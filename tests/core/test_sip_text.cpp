// The stateless tools on SIP texts: URI and name-address splitting,
// parameter look-ups, escaping and quoting.

#include <gtest/gtest.h>

#include <string>

#include "core/log.h"
#include "core/sip_text.h"
#include "core/uri.h"
#include "support/logged.h"

namespace {

std::string S(const str& s) { return std::string(s.view()); }

// Quiet logging with the lines kept for inspection (support/logged.h).
class SipToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    log_set_level(9);
    log_clear();
  }
  void TearDown() override { log_set_stderr(true); }
};

struct url_case {
  const char* text;
  const char* scheme;
  const char* user;
  const char* host;
  const char* port;
  const char* params;
  const char* headers;
};

TEST_F(SipToolsTest, ParseSipUrlTable) {
  const url_case cases[] = {
      {"sip:alice:secret@example.com:5060;transport=tcp?subject=hi", "sip", "alice:secret", "example.com",
       "5060", "transport=tcp", "subject=hi"},
      {"tel:+4930123;ext=55", "tel", "", "+4930123", "", "ext=55", ""},
      {"host.example:5080", "", "", "host.example", "5080", "", ""},
      {"sip:5080", "sip", "", "5080", "", "", ""},
      {"sip:[2001:db8::1]:5070;lr", "sip", "", "[2001:db8::1]", "5070", "lr", ""},
      {"sip:%41b%00c@h", "sip", "Ab%00c", "h", "", "", ""},
      {"sip:%zz@h%41", "sip", "", "zz@h%41", "", "", ""},
      {"  sips:bob@b.example?x=1  ", "sips", "bob", "b.example", "", "", "x=1"},
      // Edge cases, with the results of the parser before it worked on offsets.
      {"", "", "", "", "", "", ""},
      {"   ", "", "", "", "", "", ""},
      {"sip:", "sip", "", "", "", "", ""},
      {"sip:@", "sip", "", "", "", "", ""},
      {"@", "", "", "", "", "", ""},
      {"sip:u@", "sip", "u", "", "", "", ""},
      {"abc:123;x", "", "", "abc", "123", "x", ""},
      {"abc:x12", "abc", "", "x12", "", "", ""},
      {"sips:1234", "sips", "", "1234", "", "", ""},
      {"sip:a%4", "sip", "", "a%4", "", "", ""},
      {"sip:a%@h", "sip", "a", "@h", "", "", ""},
      {"sip:u:p%3Aq@h", "sip", "u:p:q", "h", "", "", ""},
      {"sip:u@h ; lr ; ? a=b ", "sip", "u", "h", "", "lr", " a=b"},
      {"sip:u@h:5;x=1\r\n;y", "sip", "u", "h", "5", "x=1", ""},
      {"sip:u@[::1]:5062;transport=udp", "sip", "u", "[::1]", "5062", "transport=udp", ""},
      {"SIP:U@H:5;;;?", "SIP", "U", "H", "5", "", ""},
      {"sip:u@h: 77 ;a", "sip", "u", "h", "77", "a", ""},
      {"sip:u@h?;a", "sip", "u", "h", "", "", ";a"},
      {"h;p?x?y", "", "", "h", "", "p", "x?y"},
      {"u@h@i", "", "u", "h@i", "", "", ""},
      {"sip:a b@h", "sip", "a", "b@h", "", "", ""},
  };
  for (const url_case& c : cases) {
    str scheme, user, host, port, params, headers;
    parse_sip_url(str(c.text), scheme, user, host, port, params, headers);
    EXPECT_EQ(S(scheme), c.scheme) << c.text;
    EXPECT_EQ(S(user), c.user) << c.text;
    EXPECT_EQ(S(host), c.host) << c.text;
    EXPECT_EQ(S(port), c.port) << c.text;
    EXPECT_EQ(S(params), c.params) << c.text;
    EXPECT_EQ(S(headers), c.headers) << c.text;
  }
}

TEST_F(SipToolsTest, HeaderParams) {
  str via("SIP/2.0/UDP 10.0.0.1:5060;rport;branch=z9hG4bK-abc;received=\"1.2.3.4\"");
  EXPECT_EQ(S(get_via_param(via, str("branch"))), "z9hG4bK-abc");
  EXPECT_EQ(S(get_via_param(via, str("received"))), "1.2.3.4");
  EXPECT_EQ(S(get_via_param(via, str("rport"))), "");
  EXPECT_EQ(S(get_header_param(str("a;x=\"open"), str("x"), ';')), "ope");
  EXPECT_TRUE(logged("missing 2nd quote"));
  // Edge cases, with the results of the look-up before it worked on offsets.
  struct param_case {
    const char* value;
    const char* name;
    char sep;
    const char* expected;
  };
  const param_case params[] = {
      {"x = 1 ; y= \"q\\\"z\" ;X=3", "y", ';', "q\\\"z"},
      {";;branch=1", "branch", ';', ""},  // an empty piece ends the search
      {"a=;a=2", "a", ';', "2"},          // an empty value does not count
      {"a= \"\" ;b", "a", ';', ""},
      {"a=\"", "a", ';', ""},
      {"=v;b=1", "", ';', "v"},
      {"k\\;x=1;x=2", "x", ';', "2"},     // an escaped separator does not split
      {"realm=\"a, b\", nonce=x", "nonce", ',', "x"},
      {"b=1;\tB = two words ", "B", ';', "1"},
      {"c=1\\", "c", ';', ""},            // a backslash at the end hides the last piece
  };
  for (const param_case& c : params)
    EXPECT_EQ(S(get_header_param(str(c.value), str(c.name), c.sep)), c.expected) << c.value << " / " << c.name;
  // Several names in one pass give what each gives alone.
  const str names[] = {str("x"), str("y"), str("a"), str("b"), str("branch"), str("nonce"), str("B"), str("c")};
  const str* const name_list[] = {&names[0], &names[1], &names[2], &names[3],
                                  &names[4], &names[5], &names[6], &names[7]};
  for (const param_case& c : params) {
    str found[8];
    get_header_params(str(c.value), name_list, found, 8, c.sep);
    for (int k = 0; k < 8; ++k)
      EXPECT_EQ(S(found[k]), S(get_header_param(str(c.value), names[k], c.sep))) << c.value << " / " << S(names[k]);
  }
  // A quoted comma does not split; an escaped quote does not end the quote.
  str list_text("\"Doe, John\" <sip:j@h>, \"a\\\"b,c\" <sip:k@h>");
  EXPECT_EQ(S(get_nth_param(list_text, 0, ',')), "\"Doe, John\" <sip:j@h>");
  EXPECT_EQ(S(get_nth_param(list_text, 1, ',')), " \"a\\\"b,c\" <sip:k@h>");
  EXPECT_EQ(S(get_nth_param(list_text, 2, ',')), "");
}

TEST_F(SipToolsTest, DigestNameValueList) {
  list<name_value> pairs =
      parse_name_value_list(str("realm=\"atlanta.com\", nonce=\"84a4\\\"cc\",qop=auth,opaque=\"\""));
  ASSERT_EQ(pairs.count(), 4);
  EXPECT_EQ(S(pairs.at(0)->value), "atlanta.com");
  EXPECT_EQ(S(pairs.at(1)->value), "84a4\"cc");
  EXPECT_EQ(S(pairs.at(2)->name), "qop");
  EXPECT_EQ(S(pairs.at(2)->value), "auth");
  EXPECT_EQ(S(get_digest_param(str("Realm=\"x\", nonce=1"), str("REALM"))), "x");
}

TEST_F(SipToolsTest, EscapingAndQuoting) {
  EXPECT_EQ(S(url_escape(str("a b:c"))), "a%20b%3ac");
  EXPECT_EQ(S(sip_unescape(str("%41%zz%00%4"))), "A%zz%00%4");
  EXPECT_EQ(S(quote_string(str("a\"b\\c\x01"))), "\"a\\\"b\\\\c\\\x01\"");
  // UTF-8 passes through unchanged.
  EXPECT_EQ(S(quote_string(str("J\xc3\xbcrgen"))), "\"J\xc3\xbcrgen\"");
  EXPECT_EQ(S(url_escape_header(str("a b&c"))), "a%20b%26c");
  EXPECT_TRUE(is_host_text(str("a-b.example")));
  EXPECT_FALSE(is_host_text(str("a_b")));
}

TEST_F(SipToolsTest, MakeSipUrlCacheAndIpv6) {
  EXPECT_EQ(S(make_sip_url(str(), str("bob"), str("h"), str(), str(), str())), "sip:bob@h");
  EXPECT_EQ(S(make_sip_url(str(), str("Bob"), str("h"), str(), str(), str())), "sip:Bob@h");
  EXPECT_EQ(S(make_sip_url(str("sip"), str(), str("[2001:db8::1]"), str("5060"), str("lr"), str())),
            "sip:[2001:db8::1]:5060;lr");
}

TEST_F(SipToolsTest, ContactSplitting) {
  str display, uri, params;
  EXPECT_TRUE(parse_contact(str("\"A%20B\" <sip:a@h>;expires=60"), display, uri, params, false));
  EXPECT_EQ(S(display), "A B");
  EXPECT_EQ(S(uri), "sip:a@h");
  EXPECT_EQ(S(params), "expires=60");
  EXPECT_FALSE(parse_contact(str("sip:a;x@h;y"), display, uri, params, false));
  EXPECT_EQ(S(uri), "sip:a");
  EXPECT_EQ(S(params), "x@h;y");
  EXPECT_FALSE(parse_contact(str("sip:a;x@h;y"), display, uri, params, true));
  EXPECT_EQ(S(uri), "sip:a;x@h;y");
  EXPECT_TRUE(parse_contact(str("<sip:a@h"), display, uri, params, false));
  EXPECT_EQ(S(uri), "sip:a@h");
  EXPECT_TRUE(logged("Strange contact: <sip:a@h"));
}

TEST_F(SipToolsTest, CanonicalTelParams) {
  EXPECT_EQ(S(canonical_tel_params(str(";user=phone;phone-context=x;postd=pp22;isup=1;a=b;"), str("h"))),
            "isup=1;postd=pp22;a=b;phone-context=x@h;user=phone");
  str display, url;
  party_display_and_url(str("\"Al%2541\" <sip:al@h:5070>"), display, url);
  EXPECT_EQ(S(display), "AlA <sip:al@h:5070>");
  EXPECT_EQ(S(url), "sip:al@h:5070");
  // The display half alone gives the same text for every form of party.
  for (const char* party : {"\"Al%2541\" <sip:al@h:5070>", "Bob <sips:b@h;transport=tls>", "sip:c@h;tag=1",
                            "<tel:+123;phone-context=x>", "", "<sip:d@h", "\"\" <sip:e@h>"}) {
    party_display_and_url(str(party), display, url);
    EXPECT_EQ(S(party_display(str(party))), S(display)) << party;
  }
}

}  // namespace
