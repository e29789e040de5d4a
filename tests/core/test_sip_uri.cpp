// SipUri, SipNameAddr and HostPort.

#include <gtest/gtest.h>

#include "core/sip_uri.h"
#include "core/str.h"

namespace {

TEST(SipUri, ParseAndPrint) {
  struct Case {
    const char* text;
    bool ok;
    const char *scheme, *user, *user_params, *password, *host;
    int port;
    const char *params, *headers, *printed;
    bool is_ip;
  };
  const Case cases[] = {
      {"sip:alice@example.com", true, "sip", "alice", "", "", "example.com", 0, "", "", "sip:alice@example.com",
       false},
      {"SIPS:bob:secret@10.0.0.1:5061;transport=tls?Subject=hi&Priority=urgent", true, "SIPS", "bob", "",
       "secret", "10.0.0.1", 5061, "transport=tls", "Subject=hi&Priority=urgent",
       "SIPS:bob:secret@10.0.0.1:5061;transport=tls?Subject=hi&Priority=urgent", true},
      {"sip:+4930123;phone-context=+49@pbx.example;user=phone", true, "sip", "+4930123", "phone-context=+49",
       "", "pbx.example", 0, "user=phone", "", "sip:+4930123;phone-context=+49@pbx.example;user=phone", false},
      {"sip:carol@[2001:db8::1]:5060;lr", true, "sip", "carol", "", "", "2001:db8::1", 5060, "lr", "",
       "sip:carol@[2001:db8::1]:5060;lr", true},
      {"sip:[::1]", true, "sip", "", "", "", "::1", 0, "", "", "sip:[::1]", true},
      {"sip:al%20ice@h", true, "sip", "al ice", "", "", "h", 0, "", "", "sip:al%20ice@h", false},
      {"tel:+1-201-555-0123;phone-context=example.com", true, "tel", "+1-201-555-0123",
       "phone-context=example.com", "", "", 0, "", "", "tel:+1-201-555-0123;phone-context=example.com", false},
      {"  pbx.example:5070  ", true, "", "", "", "", "pbx.example", 5070, "", "", "pbx.example:5070", false},
      {"dave@192.168.1.300", true, "", "dave", "", "", "192.168.1.300", 0, "", "", "dave@192.168.1.300", false},
      {"http://example.com/", false, "", "", "", "", "", 0, "", "", "", false},
      {"", false, "", "", "", "", "", 0, "", "", "", false},
      {"sip:", false, "sip", "", "", "", "", 0, "", "", "sip:", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SipUri u;
    EXPECT_EQ(u.Parse(c.text), c.ok);
    EXPECT_STREQ(u.GetScheme().c_str(), c.scheme);
    EXPECT_STREQ(u.GetUser().c_str(), c.user);
    EXPECT_STREQ(u.GetUserParams().c_str(), c.user_params);
    EXPECT_STREQ(u.GetPassword().c_str(), c.password);
    EXPECT_STREQ(u.GetHost().c_str(), c.host);
    EXPECT_EQ(u.GetPort(), c.port);
    EXPECT_STREQ(u.GetParams().c_str(), c.params);
    EXPECT_STREQ(u.GetHeaders().c_str(), c.headers);
    EXPECT_STREQ(u.ToString().c_str(), c.printed);
    EXPECT_EQ(u.GetHostPort().is_ip, c.is_ip);
    // Failed rows are left out of the round trip, because "sip:" prints as text that would not
    // parse again.
    if (c.ok) {
      SipUri again(u.ToString());
      EXPECT_TRUE(again == u);
    }
  }
}

TEST(SipUri, PartMasks) {
  // This URI fills every part, so each mask below shows exactly which pieces and separators it
  // lets through.
  SipUri u("sip:+4930123;isub=7:pw@pbx.example:5060;transport=udp?X=1");
  struct Case {
    unsigned mask;
    bool encode;
    const char* text;
  };
  // A separator appears only with the parts it joins: user and user params without a host print no
  // "@", and taking kSipPassword out of the full mask removes ":pw" with its colon. A mask of 0
  // prints nothing.
  const Case cases[] = {
      {kSipScheme | kSipUser | kSipHost, true, "sip:+4930123@pbx.example"},
      {kSipUser | kSipHost | kSipPort, true, "+4930123@pbx.example:5060"},
      {kSipUser | kSipUserParams, true, "+4930123;isub=7"},
      {kSipHost | kSipUriParams | kSipHeaders, true, "pbx.example;transport=udp?X=1"},
      {kSipAllParts & ~kSipPassword, true, "sip:+4930123;isub=7@pbx.example:5060;transport=udp?X=1"},
      {kSipAllParts, true, "sip:+4930123;isub=7:pw@pbx.example:5060;transport=udp?X=1"},
      {0, true, ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(u.ToString(c.mask, c.encode).c_str(), c.text) << c.mask;

  // The user is stored as "a b", so the encode flag alone decides whether the blank comes out raw
  // or as %20.
  SipUri spaced("sip:a%20b@h");
  EXPECT_STREQ(spaced.ToString(kSipAllParts, false).c_str(), "sip:a b@h");
  EXPECT_STREQ(spaced.ToString(kSipAllParts, true).c_str(), "sip:a%20b@h");

  // HasParts needs every named part to be filled, and AllPartsEmpty needs every one to be empty.
  // They are not opposites: for a URI with a host but no user, a mask naming both makes both calls
  // false. With a mask of 0 there is nothing to miss, so HasParts holds even for an empty URI.
  EXPECT_TRUE(u.HasParts(kSipUser | kSipHost));
  EXPECT_TRUE(u.HasParts(kSipAllParts));
  EXPECT_FALSE(u.AllPartsEmpty(kSipHeaders));
  SipUri no_user("sip:pbx.example");
  EXPECT_FALSE(no_user.HasParts(kSipUser | kSipHost));
  EXPECT_TRUE(no_user.AllPartsEmpty(kSipUser | kSipUserParams | kSipPassword | kSipPort));
  EXPECT_FALSE(no_user.AllPartsEmpty(kSipHost));
  EXPECT_TRUE(SipUri().AllPartsEmpty(kSipAllParts));
  EXPECT_TRUE(SipUri().HasParts(0));
}

TEST(SipUri, UserWithParams) {
  struct Case {
    const char* text;
    const char* with_params;  // GetUserWithParams(all)
    const char* and_params;   // GetUserAndParams
  };
  // The two columns differ for plain "alice;x=1", where GetUserWithParams drops the parameters. It
  // keeps them when the user looks like a phone number, as "(030)-123.4" does, or when the URI
  // says user=phone. GetUserAndParams keeps them in either case.
  const Case cases[] = {
      {"sip:+4930123;isub=7@h", "+4930123;isub=7", "+4930123;isub=7"},
      {"sip:(030)-123.4;isub=7@h", "(030)-123.4;isub=7", "(030)-123.4;isub=7"},
      {"sip:alice;x=1@h", "alice", "alice;x=1"},
      {"sip:alice;x=1@h;user=phone", "alice;x=1", "alice;x=1"},
      {"sip:4930@h", "4930", "4930"},
      {"sip:+@h", "+", "+"},
  };
  for (const Case& c : cases) {
    SipUri u(c.text);
    EXPECT_STREQ(u.GetUserWithParams(kSipAllParts).c_str(), c.with_params) << c.text;
    EXPECT_STREQ(u.GetUserAndParams().c_str(), c.and_params) << c.text;
    // Without kSipUserParams in the mask, even the phone number rows give the bare user.
    EXPECT_STREQ(u.GetUserWithParams(kSipUser).c_str(), u.GetUser().c_str());
  }
  // The parameter name is matched without regard to case, but the value comes back as written. A
  // parameter that is absent gives an empty str.
  EXPECT_STREQ(SipUri("sip:a@h;Transport=TCP;lr").GetParam("transport").c_str(), "TCP");
  EXPECT_TRUE(SipUri("sip:a@h;lr").GetParam("maddr").empty());
}

TEST(SipNameAddr, Parse) {
  struct Case {
    const char* text;
    bool ok;
    const char *display, *uri, *params, *printed;
  };
  // Without angle brackets, parameters belong to the name-addr and not to the URI:
  // "sip:dave@h;user=phone;tag=1" gives the URI "sip:dave@h". A "<" inside quotes does not start
  // the URI, and a missing ">" is tolerated. An unsupported scheme fails but keeps the display
  // name.
  const Case cases[] = {
      {"\"Alice Smith\" <sip:alice@example.com>;tag=abc", true, "Alice Smith", "sip:alice@example.com", "tag=abc",
       "\"Alice Smith\" <sip:alice@example.com>;tag=abc"},
      {"Bob <sip:bob@[2001:db8::2]:5062;transport=tcp>", true, "Bob", "sip:bob@[2001:db8::2]:5062;transport=tcp",
       "", "\"Bob\" <sip:bob@[2001:db8::2]:5062;transport=tcp>"},
      {"<sip:carol@h>", true, "", "sip:carol@h", "", "<sip:carol@h>"},
      {"sip:dave@h;user=phone;tag=1", true, "", "sip:dave@h", "user=phone;tag=1",
       "<sip:dave@h>;user=phone;tag=1"},
      {"\"Say \\\"hi\\\" \\\\ now\" <sip:e@h>", true, "Say \"hi\" \\ now", "sip:e@h", "",
       "\"Say \\\"hi\\\" \\\\ now\" <sip:e@h>"},
      {"\"<not uri>\" <sip:f@h>", true, "<not uri>", "sip:f@h", "", "\"<not uri>\" <sip:f@h>"},
      {"Eve <sip:eve@h", true, "Eve", "sip:eve@h", "", "\"Eve\" <sip:eve@h>"},
      {"\"Nobody\" <mailto:x@y>", false, "Nobody", "", "", "\"Nobody\" <>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SipNameAddr na;
    EXPECT_EQ(na.Parse(c.text), c.ok);
    EXPECT_STREQ(na.GetDisplayName().c_str(), c.display);
    EXPECT_STREQ(na.GetUri().ToString().c_str(), c.uri);
    EXPECT_STREQ(na.GetParams().c_str(), c.params);
    EXPECT_STREQ(na.ToString().c_str(), c.printed);
    if (c.ok) {
      // The second pass is compared with the printed form and not with the input, since printing
      // normalises: Bob gains quotes and a bare URI gains brackets. Printing must be stable from
      // then on.
      SipNameAddr again(na.ToString());
      EXPECT_STREQ(again.ToString().c_str(), c.printed);
    }
  }
  EXPECT_STREQ(SipNameAddr("<sip:a@h>;Tag=9").GetParam("tag").c_str(), "9");
  EXPECT_TRUE(SipNameAddr("").GetUri().AllPartsEmpty(kSipAllParts));
}

TEST(HostPort, IpLiteralFlag) {
  struct Case {
    const char* host;
    bool is_ip;
    int bytes;
    const char* text;
  };
  // The address holds 4 bytes for IPv4, 16 for IPv6 and none for a name. "10.1.2" and
  // "1.2.3.4.example" look numeric but remain names. IPv6 is accepted with or without brackets and
  // printed with them, so that the port's colon can be told from those of the address.
  const Case cases[] = {
      {"10.1.2.3", true, 4, "10.1.2.3:5060"},    {"[fe80::1]", true, 16, "[fe80::1]:5060"},
      {"fe80::1", true, 16, "[fe80::1]:5060"},   {"pbx.example", false, 0, "pbx.example:5060"},
      {"10.1.2", false, 0, "10.1.2:5060"},       {"1.2.3.4.example", false, 0, "1.2.3.4.example:5060"},
  };
  for (const Case& c : cases) {
    HostPort hp(c.host, 5060);
    EXPECT_EQ(hp.is_ip, c.is_ip) << c.host;
    EXPECT_EQ(hp.address.length(), c.bytes) << c.host;
    EXPECT_STREQ(hp.ToString().c_str(), c.text);
  }
  SipUri u("sip:a@h");
  // Setting the host classifies it anew: the name "h" gives way to an IPv6 literal, whose brackets
  // must not be doubled in print.
  u.SetHost("[::2]");
  u.SetPort(5080);
  EXPECT_STREQ(u.ToString().c_str(), "sip:a@[::2]:5080");
  EXPECT_TRUE(u.GetHostPort().IsIpv6());
}

}  // namespace
