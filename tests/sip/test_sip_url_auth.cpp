/*
 * Checks the text side of SIP: URL parsing and rebuilding, digest answers, dates, Contact and
 * identity addresses, URI comparison and the packet trace ring. The authentication tests run
 * process_auth, whose results stay in fixture members until the next call writes them again. The
 * Contact tests change settings in store or fields of a registration and then ask make_contact
 * again, because it keeps its result between calls. Array settings count from 1 and registrations
 * from 0, so index 1 belongs to registration 0.
 */
#include "crypto/digest.h"
#include "sip/message/url.h"
#include "sip/sip_contact.h"
#include "sip_stack_fixture.h"

namespace {

class SipUrlTest : public SipLogTest {};

TEST_F(SipUrlTest, LazyParseAndRebuild) {
  url u(str("  sip:al%41:pw@[2001:db8::1]:5070;transport=tcp;lr?subject=x&h  "));
  // Nothing is parsed yet, so the text comes back as given, outer spaces included.
  EXPECT_EQ(S(u.to_string()), "  sip:al%41:pw@[2001:db8::1]:5070;transport=tcp;lr?subject=x&h  ");
  // Trims the text and splits it into parts. Only the parts are decoded: user turns "al%41" into
  // "alA", while text keeps the escape.
  u.update();
  EXPECT_EQ(S(u.text), "sip:al%41:pw@[2001:db8::1]:5070;transport=tcp;lr?subject=x&h");
  EXPECT_EQ(S(u.scheme), "sip");
  EXPECT_EQ(S(u.user), "alA");
  EXPECT_EQ(S(u.password), "pw");
  // The brackets stay on an IPv6 host, so its colons cannot be mistaken for the one before the
  // port.
  EXPECT_EQ(S(u.host), "[2001:db8::1]");
  EXPECT_EQ(S(u.port), "5070");
  EXPECT_EQ(S(u.get_param(str("TRANSPORT"))), "tcp");
  EXPECT_TRUE(u.has_param(str("lr")));
  EXPECT_EQ(S(u.get_header(str("subject"))), "x");
  u.set_param(str("user"), str("phone number"));
  // After a change the URL is rebuilt from its parts. The user is written as "alA" without its old
  // escape, the space in the new value becomes %20, the new parameter goes in front of the "?",
  // and the header "h" stays without a value.
  EXPECT_EQ(S(u.to_string()), "sip:alA:pw@[2001:db8::1]:5070;transport=tcp;lr;user=phone%20number?subject=x&h");
}

TEST_F(SipUrlTest, SchemeRules) {
  struct scheme_case {
    const char* text;
    const char* scheme;
    const char* user;
    const char* host;
    const char* port;
  };
  const scheme_case cases[] = {
      {"host:5060;lr", "", "", "host", "5060"},
      {"sip:host", "sip", "", "host", ""},
      {"10.0.0.1:5060", "", "", "10.0.0.1", "5060"},
      {"alice@h", "", "alice", "h", ""},
      {"sip:%zz%00@h", "sip", "%zz%00", "h", ""},
  };
  for (const scheme_case& c : cases) {
    url u(str(c.text));
    u.update();
    EXPECT_EQ(S(u.scheme), c.scheme) << c.text;
    EXPECT_EQ(S(u.user), c.user) << c.text;
    EXPECT_EQ(S(u.host), c.host) << c.text;
    EXPECT_EQ(S(u.port), c.port) << c.text;
  }
}

TEST_F(SipUrlTest, EscapeKeepsPlaceholders) {
  // A complete {x-qelt-contact} has to survive, since make_contact puts it where the host goes. A
  // lone brace, as in "c{d", is an ordinary character and becomes %7B.
  EXPECT_EQ(S(url::escape(str("a b{x-qelt-contact}c{d"), url::user_chars)), "a%20b{x-qelt-contact}c%7Bd");
  url u(str("sip"), str("a b"), str(), str());
  EXPECT_EQ(S(u.to_string()), "sip:a%20b@");
}

TEST_F(SipUrlTest, Equality) {
  struct eq_case {
    const char* a;
    const char* b;
    bool equal;
  };
  // The host is compared without case, the user with case. A transport given on one side only does
  // not matter, but maddr or ttl does, and an explicit 5060 differs from no port. sip_urls_match,
  // tested further down, is looser about the port.
  const eq_case cases[] = {
      {"sip:bob@H.example;transport=tcp", "sip:bob@h.example", true},
      {"sip:bob@h.example;maddr=1.2.3.4", "sip:bob@h.example", false},
      {"sip:bob@h.example", "sip:bob@h.example;ttl=1", false},
      {"sip:bob@h.example", "sip:bob@h.example:5060", false},
      {"sip:Bob@h.example", "sip:bob@h.example", false},
      {"sip:bob@h.example;transport=TCP", "sip:bob@h.example;transport=tcp", true},
  };
  for (const eq_case& c : cases) {
    url a{str(c.a)}, b{str(c.b)};
    EXPECT_EQ(a == b, c.equal) << c.a << " vs " << c.b;
  }
}

// --- authentication -----------------------------------------------------------

class SipAuthTest : public SipStackTest {
 protected:
  void SetUp() override {
    SipStackTest::SetUp();
    registration& r = stack->registrations[0];
    r.user_name = str("Mufasa");
    r.user_host = str("testrealm@host.com");
    r.user_pass = str("Circle Of Life");
  }
  // Answers a challenge as identity 0. Everything from realm to stale is output. The last
  // argument, false here, selects the bare user name; CredentialSources passes true to get
  // user@host.
  int answer(const char* challenge, const char* method = "REGISTER", const char* ruri = "sip:host.com") {
    return stack->process_auth(0, str(challenge), str(method), str(ruri), realm, user, uri, nonce, response, qop, nc,
                               cnonce, opaque, &stale, false);
  }
  str realm, user, uri, nonce, response, qop, nc, cnonce, opaque;
  // Starts at a value that is neither 0 nor 1, so a test can tell that process_auth wrote it.
  int stale = -1;
};

TEST_F(SipAuthTest, DigestWithQop) {
  stack->registrations[0].user_host = str("host.com");
  // The scheme is in lower case, auth-int comes first in the qop list and stale is unquoted
  // capitals. The answer must still choose "auth" and set stale to 1.
  ASSERT_EQ(answer("digest realm=\"host.com\", qop=\"auth-int, auth\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\","
                   " opaque=\"5ccc069c403ebaf9f0171e9517f40e41\", stale=TRUE"),
            2);
  EXPECT_EQ(S(qop), "auth");
  EXPECT_EQ(S(nc), "00000001");
  EXPECT_EQ(cnonce.length(), 8);
  EXPECT_EQ(stale, 1);
  EXPECT_EQ(S(uri), "sip:host.com");
  EXPECT_EQ(S(opaque), "5ccc069c403ebaf9f0171e9517f40e41");
  // The client nonce is new for each answer, so there is no fixed text to compare with; the
  // expected value is computed from the cnonce that was returned.
  EXPECT_EQ(S(response), S(md5_digest_response(nonce, str("Mufasa"), str("host.com"), str("Circle Of Life"),
                                                str("REGISTER"), str("sip:host.com"), qop, nc, cnonce)));
  EXPECT_TRUE(logged("401 needs 128 bit nonce"));
  // Copied first, because the next call overwrites both members. The same server nonce must still
  // give a new cnonce and with it a new response.
  str first_cnonce = cnonce, first_response = response;
  answer("Digest realm=\"host.com\", qop=\"auth\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\"");
  EXPECT_FALSE(cnonce.equals(first_cnonce, true));
  EXPECT_FALSE(response.equals(first_response, true));
}

// The other tests compute their expected values with these same digest functions, so this known
// result is what ties them to the standard.
TEST_F(SipAuthTest, Rfc2617Example) {
  // RFC 2617 section 3.5, with its fixed cnonce.
  EXPECT_EQ(S(md5_digest_response(str("dcd98b7102dd2f0e8b11d0f600bfb0c093"), str("Mufasa"), str("testrealm@host.com"),
                                  str("Circle Of Life"), str("GET"), str("/dir/index.html"), str("auth"),
                                  str("00000001"), str("0a4f113b"))),
            "6629fae49393a05397450978507c4ef1");
}

TEST_F(SipAuthTest, UriIsTheRequestUriAndTheRealmAnyWord) {
  stack->registrations[0].user_host = str("host.com:5060");
  ASSERT_EQ(answer("Digest realm=\"host.com\", domain=\"elsewhere.example\", nonce=\"n\"", "INVITE",
                   "sip:bob@host.com"),
            2);
  // The digest covers the request URI; the challenge's domain has no influence on it.
  EXPECT_EQ(S(uri), "sip:bob@host.com");
  // Without qop in the challenge none may be claimed in the answer, and RFC 2617 then leaves nc
  // and cnonce out of the hash.
  EXPECT_TRUE(qop.empty());
  EXPECT_EQ(S(response), S(md5_digest_response(str("n"), str("Mufasa"), str("host.com"), str("Circle Of Life"),
                                                str("INVITE"), str("sip:bob@host.com"), str(), nc, cnonce)));
  // Stock servers name their realm as they like: a word, another host, an
  // address. Each is answered with the identity's credentials (the caller
  // has matched the response to a request of this identity).
  for (const char* word : {"pbx", "asterisk", "sip.provider.example", "10.1.2.3"}) {
    ASSERT_EQ(answer(("Digest realm=\"" + std::string(word) + "\", nonce=\"n\"").c_str()), 2) << word;
    EXPECT_EQ(S(realm), word);
    EXPECT_EQ(S(user), "Mufasa");
    // The realm is hashed together with user and password, so the server's word must be used
    // exactly, not the identity's own host.
    EXPECT_EQ(S(response), S(md5_digest_response(str("n"), str("Mufasa"), str(word), str("Circle Of Life"),
                                                  str("REGISTER"), uri, str(), nc, cnonce)));
  }
}

TEST_F(SipAuthTest, CredentialSources) {
  registration& r = stack->registrations[0];
  r.user_host = str("host.com");
  EXPECT_EQ(answer("NTLM realm=\"host.com\""), 0);
  EXPECT_TRUE(logged("Challenge: Unknown scheme NTLM"));
  // Nothing sets up identity 12 in this test, so there is nothing to answer with and the result is
  // 0.
  EXPECT_EQ(stack->process_auth(12, str("Digest realm=\"host.com\""), str("REGISTER"), str("sip:h"), realm, user, uri,
                                nonce, response, qop, nc, cnonce, opaque, &stale, false),
            0);
  // User at host without an authentication name; the name when it is set.
  ASSERT_EQ(stack->process_auth(0, str("Digest realm=\"host.com\", nonce=\"n\""), str("REGISTER"), str("sip:h"), realm,
                                user, uri, nonce, response, qop, nc, cnonce, opaque, &stale, true),
            2);
  EXPECT_EQ(S(user), "Mufasa@host.com");
  // An authentication name takes the place of the user name in the answer.
  r.user_pname = str("auth-name");
  answer("Digest realm=\"host.com\", nonce=\"n\"");
  EXPECT_EQ(S(user), "auth-name");
  // Empty password: the stored hash, or nothing.
  r.user_pass = str();
  // The stored hash takes the place of MD5(user:realm:password), so the response can be computed
  // without knowing the password. It is used here because the password is empty.
  r.user_hash = str("0123456789abcdef0123456789abcdef");
  ASSERT_EQ(answer("Digest realm=\"host.com\", nonce=\"n\""), 2);
  EXPECT_EQ(S(response), S(md5_digest_response_from_ha1(str("n"), r.user_hash, str("REGISTER"), str("sip:host.com"),
                                                        str(), nc, cnonce)));
  r.user_hash = str();
  EXPECT_EQ(answer("Digest realm=\"host.com\", nonce=\"n\""), 0);
  // With challenge_response off the call returns 2 although neither password nor hash is left, so
  // a 2 alone does not show that credentials were found.
  store->set_value(sid::challenge_response, str("off"));
  EXPECT_EQ(answer("Digest realm=\"host.com\", nonce=\"n\""), 2);
}

// --- dates, Contacts, identity addresses ------------------------------------------

class SipContactTest : public SipStackTest {};

// get_sip_date returns seconds from now. A plain number is taken as that count, and a date is
// turned into its distance from the clock, hence the tolerance of 2 seconds when two calls are
// compared.
TEST_F(SipContactTest, SipDates) {
  EXPECT_EQ(get_sip_date(str("3600")), 3600);
  int in_future = get_sip_date(str("Thu, 01 Jan 2037 00:00:00 GMT"));
  int no_weekday = get_sip_date(str("01 jan 2037 00:00:00 GMT"));
  EXPECT_GT(in_future, 0);
  EXPECT_NEAR(in_future, no_weekday, 2);
  // The date is GMT whatever the time zone: 2037-01-01 00:00 UTC is 2114380800.
  EXPECT_NEAR(in_future, 2114380800 - time(nullptr), 2);
  // A year after 2037 gives the same result as 2037, which keeps the time within a signed 32-bit
  // count of seconds, as that ends in January 2038.
  EXPECT_NEAR(get_sip_date(str("Sat, 01 Jan 2050 00:00:00 GMT")), in_future, 2);
  EXPECT_LT(get_sip_date(str("Fri, 01 Jan 1999 00:00:00 GMT")), 0);
  // A two-digit year 99 is read as 1999, not as the year 99.
  EXPECT_NEAR(get_sip_date(str("Fri, 01 Jan 99 00:00:00 GMT")), get_sip_date(str("Fri, 01 Jan 1999 00:00:00 GMT")), 2);
  // An unreadable month or day gives 0, while the valid past date above gives a negative number.
  EXPECT_EQ(get_sip_date(str("Fri, 01 Foo 2020 00:00:00 GMT")), 0);
  EXPECT_EQ(get_sip_date(str("Fri, xx Jan 2020 00:00:00 GMT")), 0);
  EXPECT_TRUE(logged("Could not read day"));
}

TEST_F(SipContactTest, MakeContact) {
  // Without a user name and host only the placeholder is left, with no line parameter.
  EXPECT_EQ(S(stack->make_contact(0, true, false).uri), "sip:{x-qelt-contact}");
  store->set_array_value(aid::user_name, 1, str("al ice"));
  store->set_array_value(aid::user_host, 1, str("pbx.example"));
  from_to_spec c = stack->make_contact(0, true, false);
  // The first Contact with a user creates the 8-character token and stores it in the registration;
  // the next one reuses it, so the Contact stays the same from request to request.
  str token = stack->registrations[0].line_token;
  EXPECT_EQ(token.length(), 8);
  EXPECT_EQ(S(c.uri), "sip:al%20ice@{x-qelt-contact};line=" + S(token));
  EXPECT_EQ(S(stack->make_contact(0, true, false).uri), S(c.uri));
  // When the user name itself marks the line, no token is needed: the parameter disappears and the
  // stored token is cleared.
  store->set_array_value(aid::user_sipusername_as_line, 1, str("on"));
  store->set_value(sid::offer_outbound, str("on"));
  EXPECT_EQ(S(stack->make_contact(0, true, false).uri), "sip:al%20ice@{x-qelt-contact};ob");
  EXPECT_TRUE(stack->registrations[0].line_token.empty());
  // A GRUU replaces the whole URI, user and ";ob" included. The reg-id is a parameter of the
  // header, so it goes outside the angle brackets.
  stack->registrations[0].gruu = str("sip:gruu@pbx.example;gr=1");
  stack->registrations[0].reg_id = 2;
  from_to_spec g = stack->make_contact(0, true, false);
  EXPECT_EQ(S(g.to_string()), "<sip:gruu@pbx.example;gr=1>;reg-id=2");
}

// The kept Contact is always the one built anew, and follows each setting
// and registration field it is built from; one built from a macro is not
// kept, as what the macro reads may change.
TEST_F(SipContactTest, KeptContactFollowsItsInputs) {
  // Compares the kept Contact with a freshly built one. make_contact goes first: making a Contact
  // can write line_token, so building first could hide an outdated kept value.
  auto contact = [&](const char* what) {
    std::string kept = S(stack->make_contact(0, true, false).to_string());
    EXPECT_EQ(kept, S(stack->build_contact(0, true, false).to_string())) << what;
    return kept;
  };
  registration& reg = stack->registrations[0];
  store->set_array_value(aid::user_name, 1, str("alice"));
  store->set_array_value(aid::user_host, 1, str("10.1.2.3:5070"));
  const std::string first = contact("first");
  EXPECT_EQ(first, "<sip:alice@{x-qelt-contact};line=" + S(reg.line_token) + ">");
  EXPECT_EQ(contact("again"), first);
  // An empty token forces a new one. A Contact kept from before would still carry the old token,
  // which the registration no longer knows.
  reg.line_token = str();
  const std::string renewed = contact("new token");
  EXPECT_EQ(renewed, "<sip:alice@{x-qelt-contact};line=" + S(reg.line_token) + ">");
  EXPECT_NE(renewed, first);
  store->set_array_value(aid::user_name, 1, str("bob"));
  EXPECT_NE(contact("user").find("<sip:bob@"), std::string::npos);
  store->set_value(sid::offer_outbound, str("on"));
  EXPECT_NE(contact("outbound").find(";ob>"), std::string::npos);
  store->set_array_value(aid::user_sipusername_as_line, 1, str("on"));
  EXPECT_EQ(contact("as line"), "<sip:bob@{x-qelt-contact};ob>");
  EXPECT_TRUE(reg.line_token.empty());
  store->set_array_value(aid::user_server_type, 1, str("ocs"));
  EXPECT_NE(contact("server type").find("proxy=replace"), std::string::npos);
  // Set back to empty so that proxy=replace is gone from the exact texts compared below.
  store->set_array_value(aid::user_server_type, 1, str(""));
  reg.reg_id = 3;
  EXPECT_EQ(contact("reg-id"), "<sip:bob@{x-qelt-contact};ob>;reg-id=3");
  // Without a host the user and ";ob" are dropped as well, but the reg-id stays.
  store->set_array_value(aid::user_host, 1, str(""));
  EXPECT_EQ(contact("no host"), "<sip:{x-qelt-contact}>;reg-id=3");
  store->set_array_value(aid::user_host, 1, str("pbx.example"));
  store->set_array_value(aid::user_realname, 1, str("carol"));
  // The macro takes its value from another setting. Changing user_realname alone then turns
  // "carol" into "dave" while user_name still holds the same text, which a check of the direct
  // inputs would miss.
  store->set_array_value(aid::user_name, 1, str("!$(user_realname)"));
  EXPECT_EQ(contact("macro"), "<sip:carol@{x-qelt-contact};ob>;reg-id=3");
  store->set_array_value(aid::user_realname, 1, str("dave"));
  EXPECT_EQ(contact("what the macro reads"), "<sip:dave@{x-qelt-contact};ob>;reg-id=3");
  reg.user_name = str("erin");
  reg.user_host = str("pbx.example");
  // With true as the last argument name and host come from the registration fields, not the
  // settings, so the user is "erin" although the settings say "dave".
  EXPECT_EQ(S(stack->make_contact(0, true, true).to_string()), "<sip:erin@{x-qelt-contact};ob>;reg-id=3");
  reg.user_name = str("frank");
  EXPECT_EQ(S(stack->make_contact(0, true, true).to_string()), "<sip:frank@{x-qelt-contact};ob>;reg-id=3");
  // Going back to the settings must give "dave" again; a Contact kept for the registration fields
  // must not be returned here.
  EXPECT_EQ(contact("settings again"), "<sip:dave@{x-qelt-contact};ob>;reg-id=3");
}

TEST_F(SipContactTest, IdentityUri) {
  store->set_value(sid::network_id_port, str("0"));
  // With no user name or host set, the identity falls back to the stack's own address.
  EXPECT_EQ(S(stack->get_identity_uri(0, true).uri), "sip:192.0.2.5:5060");
  store->set_array_value(aid::user_name, 1, str("alice"));
  store->set_array_value(aid::user_host, 1, str("pbx.example:5070"));
  store->set_array_value(aid::user_realname, 1, str("Alice"));
  from_to_spec id = stack->get_identity_uri(0, true);
  EXPECT_EQ(S(id.to_string()), "\"Alice\" <sip:alice@pbx.example:5070>");
  // An empty URI never counts as one of the stack's own.
  EXPECT_FALSE(stack->is_own_uri(str()));
  EXPECT_TRUE(stack->is_own_uri(str("sip:alice@pbx.example:5070")));
}

TEST_F(SipContactTest, UriAndHeaderTests) {
  // Here a missing port equals 5060, which is logged, whereas operator== on url treats the two as
  // different. The comparisons are not interchangeable.
  EXPECT_TRUE(sip_urls_match(str("sip:a@h"), str("sip:a@h:5060")));
  EXPECT_TRUE(logged("different ports are ignored"));
  EXPECT_FALSE(sip_urls_match(str("sip:a@h"), str("sip:a@h:5070")));
  EXPECT_TRUE(sip_urls_match(str("sip:a@H;x=1"), str("SIP:a@h")));
  EXPECT_TRUE(has_uri_param(str("transport=udp;LR"), str("lr")));
  // The empty parameter in ";;" ends the search, so the "lr" after it is not found.
  EXPECT_FALSE(has_uri_param(str("transport=udp;;lr"), str("lr")));
  // Tags are compared without case, after outer spaces and anything from ";" on are removed: "
  // Timer;x=1" counts as "timer".
  EXPECT_TRUE(stack->has_option_tag(list<str>{str("100rel"), str(" Timer;x=1")}, str("timer")));
  EXPECT_EQ(S(addr_user_at_host(str("\"A\" <sip:al@h.example:5070>"))), "al@h.example");
  str net;
  store->set_value(sid::netmask, str("255.255.255.0"));
  EXPECT_TRUE(get_local_network_address(stack->config(), net));
  EXPECT_EQ(S(net), "192.0.2.0");
  set_ipv6_network_mode(true);
  EXPECT_FALSE(get_local_network_address(stack->config(), net));
  // The mode is set through a free function and not on the stack, so it has to be switched back or
  // it would stay on for later tests.
  set_ipv6_network_mode(false);
}

// --- packet trace --------------------------------------------------------------------

TEST(SipTrace, RingAndFilters) {
  sip_trace t;
  // The ring holds 64 entries, so 70 records push out the first 6. Entries are numbered from the
  // oldest: 0 is OPTIONS 7, 63 is OPTIONS 70, and 64 is out of range and gives an empty text.
  for (int i = 1; i <= 70; ++i) t.record(str::format("OPTIONS %d\r\nCSeq: %d OPTIONS\r\n", i, i), str("udp:h:1"), 0);
  EXPECT_EQ(t.count, 64);
  EXPECT_TRUE(t.entry_html(0).contains(str("OPTIONS&#32;7<br>")));
  EXPECT_TRUE(t.entry_html(63).contains(str("OPTIONS&#32;70<br>")));
  EXPECT_TRUE(t.entry_html(64).empty());
  t.clear();
  // With flood at 0 a REGISTER request is not stored. The four records below leave two entries,
  // and the INVITE is the second.
  t.flood = 0;
  t.record(str("REGISTER sip:h SIP/2.0\r\nCSeq: 1 REGISTER\r\n"), str("udp:h:1"), 0);
  t.record(str("SIP/2.0 200 OK\r\nCSeq: 1 REGISTER\r\n"), str("udp:h:1"), 1);
  t.record(str("REGISTER sip:h SIP/2.0\r\nCSeq: 1 register\r\n"), str("udp:h:1"), 0);
  t.record(str("INVITE sip:h SIP/2.0\r\nCSeq: 2 INVITE\r\n"), str("udp:h:1"), 1);
  EXPECT_EQ(t.count, 2);
  str html = t.entry_html(1);
  EXPECT_TRUE(html.starts_with(str("<p>Received from udp:h:1 at ")));
  EXPECT_TRUE(html.contains(str("INVITE&#32;sip:h&#32;SIP/2.0<br>\nCSeq:&#32;2&#32;INVITE<br>\n</p>")));
  // Switching the trace off stops new records but keeps the two already stored.
  t.enabled = 0;
  t.record(str("x"), str("p"), 0);
  EXPECT_EQ(t.count, 2);
  sip_trace u;
  // The explicit length 4 carries a zero byte into the record; it is left out of the page and "%"
  // still follows. Byte 0xE4 must appear as 228, so characters are read as unsigned, and "<" is
  // escaped because packet text goes into HTML.
  u.record(str("<\xe4\x00%", 4), str("p"), 0);
  EXPECT_TRUE(u.entry_html(0).contains(str("&#60;&#228;&#37;</p>")));
}

// The peer given as its parts reads as the joined text, also when an entry's
// store is reused for a longer or a shorter peer, and obeys the filters.
TEST(SipTrace, PeerFromParts) {
  sip_trace t;
  struct peer_case {
    const char* transport;
    const char* host;
    int port;
    const char* text;
  };
  // Port -1 and an empty host show that the parts are joined as given, without any check.
  const peer_case cases[] = {{"udp", "10.0.0.1", 5060, "udp:10.0.0.1:5060"},
                             {"tls", "[2001:db8::1]", 65535, "tls:[2001:db8::1]:65535"},
                             {"tcp", "h", 0, "tcp:h:0"},
                             {"udp", "", -1, "udp::-1"}};
  // Goes around the ring twice, so every entry is also written over an earlier one.
  for (int round = 0; round < 2 * sip_trace::kSize; ++round) {
    const peer_case& c = cases[round % 4];
    t.record(str::format("OPTIONS %d\r\n", round), str(c.transport), str(c.host), c.port, round % 2);
    // next is the slot to be written next, so the latest entry is the one before it. Adding kSize
    // first avoids a negative index: with 64 slots and next at 0 the result is 63.
    const sip_trace::entry& e = t.entries[(t.next + sip_trace::kSize - 1) % sip_trace::kSize];
    EXPECT_EQ(S(e.peer), c.text);
    EXPECT_EQ(e.direction, round % 2);
  }
  sip_trace joined;
  joined.record(str("INVITE x\r\n"), str("udp:10.0.0.1:5060"), 1);
  sip_trace parts;
  parts.record(str("INVITE x\r\n"), str("udp"), str("10.0.0.1"), 5060, 1);
  // The fixed text up to " at " takes 38 characters, so stopping at 40 leaves out the rest of the
  // time stamp, which may differ between the two records.
  EXPECT_EQ(S(joined.entry_html(0)).substr(0, 40), S(parts.entry_html(0)).substr(0, 40));
  parts.flood = 0;
  parts.record(str("REGISTER sip:h SIP/2.0\r\nCSeq: 1 REGISTER\r\n"), str("udp"), str("h"), 1, 0);
  parts.enabled = 0;
  parts.record(str("x"), str("udp"), str("h"), 1, 0);
  // Only the INVITE is stored: flood at 0 drops the REGISTER, and enabled at 0 drops the last
  // packet.
  EXPECT_EQ(parts.count, 1);
}

}  // namespace
