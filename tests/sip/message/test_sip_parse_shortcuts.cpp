// The shortcuts of the receive path: each must give what the general path
// gives (names matched without case, parts taken from the packet text in
// place, runs copied whole).

#include <string>

#include "core/message.h"
#include "sip/base/sip_tools.h"
#include "sip/codecs/codecs.h"
#include "sip/message/from_to_spec.h"
#include "sip/message/sip_message.h"
#include "sip/sdp/sdp.h"
#include "tests/sip/sip_test_util.h"

namespace {

class SipParseShortcutsTest : public SipLogTest {};

// The address is a part of the URI text when the URI spells it out, and a
// text of its own when the user had escapes.
TEST_F(SipParseShortcutsTest, AddressInPlaceOrBuilt) {
  struct address_case {
    const char* value;
    const char* address;
    bool in_place;
  };
  const address_case cases[] = {
      {"<sip:al@h.example:5060;transport=udp>", "sip:al@h.example", true},
      {"\"A\" <sips:u:pw@h>;tag=1", "sips:u:pw@h", true},
      {"<sip:h.example;lr>", "sip:h.example", true},
      {"<tel:+4930123;ext=55>", "tel:+4930123", true},
      {"<SIP:Al@H>", "SIP:Al@H", true},
      {"<sip:a%41b@h>", "sip:aAb@h", false},
      {"<sip:a%00b@h>", "sip:a%00b@h", true},
      {"<al@h>", "sip:al@h", false},
      {"<sip:al@>", "sip:al@", false},
      {"<sip:[2001:db8::1]:5070>", "sip:[2001:db8::1]", true},
  };
  for (const address_case& c : cases) {
    SCOPED_TRACE(c.value);
    from_to_spec f(str(c.value));
    EXPECT_EQ(S(f.address), c.address);
    EXPECT_EQ(f.address.shares_buffer_with(f.uri), c.in_place);
  }
}

// A quoted display name without backslashes is taken as it stands; with
// them it is unescaped; an unclosed one runs to the end and leaves the
// text to be read as a bare URI.
TEST_F(SipParseShortcutsTest, QuotedDisplayNames) {
  struct display_case {
    const char* value;
    const char* display;
    const char* uri;
  };
  const display_case cases[] = {
      {"\"Alice\" <sip:a@h>", "Alice", "sip:a@h"},
      {"\"\" <sip:a@h>", "", "sip:a@h"},
      {"\"A \\\"q\\\" \\\\\" <sip:a@h>", "A \"q\" \\", "sip:a@h"},
      {"\"ends in \\", "ends in \\", "\"ends in \\"},
      {"\"no close <sip:a@h>", "no close <sip:a@h>", "\"no close <sip:a@h>"},
      {"\"J\xc3\xbcrgen\"<sip:j@h>", "J\xc3\xbcrgen", "sip:j@h"},
  };
  for (const display_case& c : cases) {
    SCOPED_TRACE(c.value);
    from_to_spec f(str(c.value));
    EXPECT_EQ(S(f.display), c.display);
    EXPECT_EQ(S(f.uri), c.uri);
  }
  // An empty quoted name is a display part only by the Contact rules.
  EXPECT_EQ(from_to_spec(str("\"\" <sip:a@h>")).name_addr_form, 0);
  str display, uri, params;
  EXPECT_TRUE(parse_contact(str("\"\" <sip:a@h>"), display, uri, params, false));
  EXPECT_TRUE(parse_contact(str("\"x%41\" <sip:a@h>;q=1"), display, uri, params, false));
  EXPECT_EQ(S(display), "xA");
  EXPECT_EQ(S(params), "q=1");
}

TEST_F(SipParseShortcutsTest, QuoteStringRuns) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\""},
      {"plain name", "\"plain name\""},
      {"\"lead", "\"\\\"lead\""},
      {"trail\\", "\"trail\\\\\""},
      {std::string("a\r\nb\0c", 6), "\"abc\""},
      {"\r\n", "\"\""},
      {"tab\there\x7f", "\"tab\there\\\x7f\""},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(S(quote_string(str(in.data(), static_cast<int>(in.size())))), out);
  }
}

// Header names are known in any case; a longer or shorter name is another
// header.
TEST_F(SipParseShortcutsTest, HeaderNamesWithoutCase) {
  sip_message m{str("BYE sip:b@h SIP/2.0\r\n"
                    "VIA: SIP/2.0/UDP h;branch=z9hG4bK1\r\n"
                    "fROM: <sip:a@h>;tag=1\r\n"
                    "TO: <sip:b@h>\r\n"
                    "call-id: c1\r\n"
                    "cseq: 2 BYE\r\n"
                    "MAX-FORWARDS: 70\r\n"
                    "record-route: <sip:p;lr>\r\n"
                    "rseq: 7\r\n"
                    "EXPIRES: 30\r\n"
                    "Froms: x\r\n"
                    "Contacts: y\r\n"
                    "Vias: z\r\n"
                    "CONTENT-length: 0\r\n"
                    "\r\n")};
  EXPECT_EQ(m.malformed, 0);
  EXPECT_EQ(S(m.from.tag), "1");
  EXPECT_EQ(S(m.to.uri), "sip:b@h");
  EXPECT_EQ(S(m.call_id), "c1");
  EXPECT_EQ(S(m.cseq_method), "BYE");
  EXPECT_EQ(S(m.max_forwards), "70");
  EXPECT_EQ(m.record_route.count(), 1);
  EXPECT_EQ(S(m.rseq), "7");
  EXPECT_EQ(S(m.expires), "30");
  EXPECT_EQ(m.via.count(), 1);
  EXPECT_EQ(S(m.get_header(str("Froms"), str())), "x");
  EXPECT_EQ(S(m.get_header(str("Contacts"), str())), "y");
  EXPECT_EQ(S(m.get_header(str("Vias"), str())), "z");
  EXPECT_TRUE(m.contact.empty());
  // A second From by another spelling is still a second From.
  sip_message twice{str("SIP/2.0 200 OK\r\nFrom: <sip:a@h>\r\nf: <sip:c@h>\r\nTo: <sip:b@h>\r\n"
                        "Call-ID: c\r\nCSeq: 1 BYE\r\n\r\n")};
  EXPECT_EQ(twice.malformed, 1);
}

// Folded values become one blank per line break, LF alone or CR LF, blank
// or tab; values without a fold are taken as they are.
TEST_F(SipParseShortcutsTest, FoldedValues) {
  sip_message m{str("OPTIONS sip:b@h SIP/2.0\r\n"
                    "From: <sip:a@h>\r\nTo: <sip:b@h>\r\nCall-ID: c\r\nCSeq: 1 OPTIONS\r\n"
                    "Subject: one\r\n\ttwo \r\n  three\n four\r\n"
                    "X-Plain: a  b\t c\r\n"
                    "\r\n")};
  EXPECT_EQ(S(m.get_header(str("Subject"), str())), "one two three four");
  EXPECT_EQ(S(m.get_header(str("X-Plain"), str())), "a  b\t c");
}

// A refused description leaves the object as it was; an accepted one
// brings its own origin.
TEST_F(SipParseShortcutsTest, SdpOriginOnlyFromTheBody) {
  sdp d;
  const uint64_t own_id = d.session_id;
  EXPECT_EQ(d.parse(str("v=0\r\ns=-\r\nt=0 0\r\n")), sdp_status::missing_origin);
  EXPECT_TRUE(d.absent);
  EXPECT_EQ(d.session_id, own_id);
  EXPECT_EQ(S(d.origin_user), "-");
  EXPECT_EQ(S(d.timing), "0 0");

  ASSERT_EQ(d.parse(str("v=0\r\no=bob 42 7 IN IP4 192.0.2.1\r\ns=talk\r\nt=1 2\r\n"
                        "c=IN IP4 192.0.2.1\r\nm=audio 4000 RTP/AVP 0\r\na=sendonly\r\n")),
            sdp_status::ok);
  EXPECT_FALSE(d.absent);
  EXPECT_EQ(S(d.origin_user), "bob");
  EXPECT_EQ(d.session_id, 42u);
  EXPECT_EQ(d.version, 7u);
  EXPECT_EQ(S(d.origin_address), "192.0.2.1");
  EXPECT_EQ(S(d.session_name), "talk");
  EXPECT_EQ(S(d.timing), "1 2");
  EXPECT_EQ(S(d.direction), "sendonly");
  ASSERT_EQ(d.media.count(), 1);
  EXPECT_EQ(S(sdp::serialize(d, 0)),
            "v=0\r\no=bob 42 7 IN IP4 192.0.2.1\r\ns=talk\r\nc=IN IP4 192.0.2.1\r\nt=1 2\r\n"
            "m=audio 4000 RTP/AVP 0\r\na=sendonly\r\n");

  // Without the default origin, a refusal leaves it absent and empty, and
  // an accepted description reads as into a default one.
  sdp blank{sdp::unparsed{}};
  EXPECT_EQ(blank.parse(str("v=0\r\nbad\r\n")), sdp_status::bad_line);
  EXPECT_TRUE(blank.absent);
  EXPECT_TRUE(blank.origin_user.empty());
  ASSERT_EQ(blank.parse(str("v=0\r\no=bob 42 7 IN IP4 192.0.2.1\r\ns=talk\r\nt=1 2\r\n"
                            "c=IN IP4 192.0.2.1\r\nm=audio 4000 RTP/AVP 0\r\na=sendonly\r\n")),
            sdp_status::ok);
  EXPECT_EQ(S(sdp::serialize(blank, 0)), S(sdp::serialize(d, 0)));

  // A second parse replaces everything of the first.
  ASSERT_EQ(d.parse(str("v=0\r\no=- 1 1 IN IP6 ::1\r\ns=x\r\nt=0 0\r\n")), sdp_status::ok);
  EXPECT_TRUE(d.media.empty());
  EXPECT_TRUE(d.address.empty());
  EXPECT_TRUE(d.direction.empty());
}

// The phone's codec list is read with blanks around its keys and empty
// items, and keys are compared exactly.
TEST_F(SipParseShortcutsTest, CodecListKeysInPlace) {
  struct list_case {
    const char* list;
    const char* expected;
  };
  const list_case cases[] = {
      {" pcma ,\tpcmu\t", "8:PCMA 0:PCMU"},
      {",,pcmu,,", "0:PCMU"},
      {"pcmux,xpcma", ""},
      {"PCMU", ""},
      {"", ""},
      {" , ", ""},
  };
  for (const list_case& c : cases) {
    SCOPED_TRACE(c.list);
    payload_format_map formats;
    sdp_media remote;
    remote.media = "audio";
    remote.formats = "8 0";
    EXPECT_EQ(S(negotiate_codecs(formats, remote, str(c.list))), c.expected);
  }
}

void expect_fresh_parse(const from_to_spec& g, const char* text) {
  const from_to_spec f{str(text)};
  EXPECT_EQ(S(g.display), S(f.display));
  EXPECT_EQ(S(g.uri), S(f.uri));
  EXPECT_EQ(S(g.tag), S(f.tag));
  EXPECT_EQ(S(g.address), S(f.address));
  EXPECT_EQ(S(g.text), S(f.text));
  EXPECT_EQ(g.name_addr_form, f.name_addr_form);
  ASSERT_EQ(g.params.count(), f.params.count());
  for (int p = 0; p < f.params.count(); ++p) {
    EXPECT_EQ(S(g.params.at(p)->name), S(f.params.at(p)->name));
    EXPECT_EQ(S(g.params.at(p)->value), S(f.params.at(p)->value));
  }
  EXPECT_EQ(S(g.content()), S(f.content()));
}

sip_message options_from_to(const char* from_text, const char* to_text, const char* contact_text = nullptr) {
  const std::string contact = contact_text != nullptr ? std::string("\r\nContact: ") + contact_text : std::string();
  const std::string packet = std::string("OPTIONS sip:x@h SIP/2.0\r\nFrom: ") + from_text + "\r\nTo: " + to_text +
                             contact + "\r\nCall-ID: c\r\nCSeq: 1 OPTIONS\r\n\r\n";
  return sip_message{str(packet.c_str())};
}

// A From, To or lone Contact read again (a call's CANCEL and ACK repeat the
// INVITE's) gives what a fresh parse of its text gives: texts that differ
// only in case or tag, more texts than are kept, and a broken one read
// twice.
TEST_F(SipParseShortcutsTest, RepeatedNameAddressesReadAsFreshOnes) {
  const char* const texts[] = {
      "\"Al\" <sip:al@h.example>;tag=1",   "<sip:bob@h.example>",
      "\"Al\" <sip:al@h.example>;tag=1",   "\"Al\" <sip:AL@h.example>;tag=1",
      "\"Al\" <sip:al@h.example>;tag=2",   "<sip:bob@h.example>;tag=9;x=\"q\"",
      "sip:c@h.example;tag=3",             "<sip:d@h.example>",
      "<sip:e@h.example>",                 "\"Al\" <sip:al@h.example>;tag=1",
      "\"broken",                          "\"broken",
      "<sip:bob@h.example>",
  };
  const int n = static_cast<int>(sizeof texts / sizeof texts[0]);
  for (int i = 0; i < n; ++i) {
    const char* from_text = texts[i];
    const char* to_text = texts[(i + 1) % n];
    const char* contact_text = texts[(i + 3) % n];
    SCOPED_TRACE(std::string(from_text) + " / " + to_text + " / " + contact_text);
    const sip_message m = options_from_to(from_text, to_text, contact_text);
    expect_fresh_parse(m.from, from_text);
    expect_fresh_parse(m.to, to_text);
    const from_to_spec fresh{str(contact_text)};
    ASSERT_EQ(m.contact.count(), fresh.uri.empty() ? 0 : 1);
    if (!fresh.uri.empty()) expect_fresh_parse(m.contact.front(), contact_text);
  }
}

// A To read with a tag after a From of the same text without it (the ACK
// after the INVITE), or with another tag, reads as a fresh parse, also
// where the tag cannot be simply added or swapped: other parameters, an
// empty or unusual tag, brackets or quotes that a parse reads otherwise.
TEST_F(SipParseShortcutsTest, TaggedNameAddressReadsAsFreshOne) {
  struct tagged_case {
    const char* plain;
    const char* tagged;
  };
  const tagged_case cases[] = {
      {"<sip:t1@h.example>", "<sip:t1@h.example>;tag=a-1.b_2"},
      {"\"Tom\" <sip:t2@h.example>", "\"Tom\" <sip:t2@h.example>;tag=77"},
      {"Tom <sip:t3@h.example>", "Tom <sip:t3@h.example>;tag=77"},
      {"<sip:t4@h.example>", "<sip:t4@h.example>;tag=7;x=1"},
      {"<sip:t5@h.example>", "<sip:t5@h.example>;tag="},
      {"<sip:t6@h.example>", "<sip:t6@h.example>;tag=a\"b"},
      {"<sip:t7@h.example>", "<sip:t7@h.example>;TAG=7"},
      {"\"Tom <sip:t8@h.example>", "\"Tom <sip:t8@h.example>;tag=7"},
      {"\"T\" x <sip:t9@h.example>", "\"T\" x <sip:t9@h.example>;tag=7"},
      {"\"a<b\" <sip:t10@h.example>", "\"a<b\" <sip:t10@h.example>;tag=7"},
      {"<sip:t11@h.example>>", "<sip:t11@h.example>>;tag=7"},
      {"sip:t12@h.example", "sip:t12@h.example;tag=7"},
      {"sip:t13>", "sip:t13>;tag=7"},
      {"\"T\\\" \" <sip:t14@h.example>", "\"T\\\" \" <sip:t14@h.example>;tag=7"},
      // After one with another tag (a caller's next INVITE).
      {"<sip:r1@h.example>;tag=1", "<sip:r1@h.example>;tag=2"},
      {"\"Rob\" <sip:r2@h.example>;tag=a.1", "\"Rob\" <sip:r2@h.example>;tag=b-2"},
      {"<sip:r3@h.example>;tag=1;x=1", "<sip:r3@h.example>;tag=2"},
      {"<sip:r4@h.example>;TAG=1", "<sip:r4@h.example>;tag=2"},
      {"<sip:r5@h.example>;tag=1", "<sip:r5@h.example>;tag=2;x=1"},
      {"<sip:r6@h.example>;tag=a\"b", "<sip:r6@h.example>;tag=2"},
      {"sip:r7@h.example;tag=1", "sip:r7@h.example;tag=2"},
      {"<sip:r8@h.example>;tag=2;tag=1", "<sip:r8@h.example>;tag=2;tag=3"},
      {"\"R <sip:r9@h.example>;tag=1", "\"R <sip:r9@h.example>;tag=2"},
      {"<sip:r10@h.example>;tag=1", "<sip:r10@h.example>;tag=1x"},
  };
  for (const tagged_case& c : cases) {
    SCOPED_TRACE(c.tagged);
    const sip_message m = options_from_to(c.plain, c.tagged);
    expect_fresh_parse(m.from, c.plain);
    expect_fresh_parse(m.to, c.tagged);
  }
}

// The o=, c= and m= lines are cut into fields in one pass: runs of blanks
// are one separator, and a format list longer than the fields kept in
// place reads as a short one does.
TEST_F(SipParseShortcutsTest, SdpLineFieldsInOnePass) {
  std::string many, many_doubled;
  for (int i = 0; i < 40; ++i) {
    many += (i ? " " : "") + std::to_string(i);
    many_doubled += (i ? "  " : "") + std::to_string(i);
  }
  struct line_case {
    std::string origin, connection, media;
    const char* address;
    const char* port;
    const char* profile;
    std::string formats;
  };
  const line_case cases[] = {
      {"- 7 9 IN IP4 10.0.0.1", "IN IP4 10.0.0.2", "audio 5004 RTP/AVP 0 8 101", "10.0.0.2", "5004", "RTP/AVP",
       "0 8 101"},
      {"-  7   9 IN  IP4 10.0.0.1", "IN   IP4  10.0.0.2/127", "audio  5004/2   RTP/AVP  0    8", "10.0.0.2", "5004",
       "RTP/AVP", "0 8"},
      {"- 7 9 IN IP4 10.0.0.1", "IN IP4 10.0.0.2", "audio 5004 RTP/AVP " + many, "10.0.0.2", "5004", "RTP/AVP", many},
      {"- 7 9 IN IP4 10.0.0.1", "IN IP4 10.0.0.2", "audio 5004 RTP/AVP " + many_doubled, "10.0.0.2", "5004",
       "RTP/AVP", many},
  };
  for (const line_case& c : cases) {
    SCOPED_TRACE(c.media);
    sdp d;
    const std::string text =
        "v=0\r\no=" + c.origin + "\r\ns=-\r\nc=" + c.connection + "\r\nt=0 0\r\nm=" + c.media + "\r\n";
    ASSERT_EQ(d.parse(str(text.c_str())), sdp_status::ok);
    EXPECT_EQ(d.session_id, 7u);
    EXPECT_EQ(d.version, 9u);
    EXPECT_EQ(S(d.origin_address), "10.0.0.1");
    EXPECT_EQ(S(d.address), c.address);
    ASSERT_EQ(d.media.count(), 1);
    EXPECT_EQ(S(d.media.front().port), c.port);
    EXPECT_EQ(S(d.media.front().profile), c.profile);
    EXPECT_EQ(S(d.media.front().formats), c.formats);
  }
  const char* const refused[] = {"o=- 7 9 IN IP4", "o=- 7 9 IN IP4 10.0.0.1 x", "c=IN IP4", "c=IN IP4 a b"};
  for (const char* line : refused) {
    SCOPED_TRACE(line);
    sdp d;
    std::string text = "v=0\r\no=- 7 9 IN IP4 10.0.0.1\r\ns=-\r\nc=IN IP4 10.0.0.2\r\nt=0 0\r\n";
    const std::string key = std::string(line).substr(0, 2);
    const size_t at = text.find("\n" + key) + 1;
    text.replace(at, text.find("\r\n", at) - at, line);
    EXPECT_NE(d.parse(str(text.c_str())), sdp_status::ok);
  }
}

// A datagram the parse calls plainly whole is one that the framing rule
// cuts; where the two readings could differ (a second or folded length
// header, odd line ends, a first line that reads as a length header) the
// parse says nothing and the framing rule decides.
TEST_F(SipParseShortcutsTest, DatagramWholeByItsParse) {
  struct datagram_case {
    const char* what;
    const char* first_line;
    const char* extra_headers;
    const char* body;
    bool plain;
  };
  const datagram_case cases[] = {
      {"body of its length", "INVITE sip:a@b SIP/2.0", "Content-Length: 5\r\n", "hello", true},
      {"no length, no body", "INVITE sip:a@b SIP/2.0", "", "", true},
      {"compact length", "INVITE sip:a@b SIP/2.0", "l:  5 \r\n", "hello", true},
      {"more bytes than its length", "INVITE sip:a@b SIP/2.0", "Content-Length: 5\r\n", "hello world", true},
      {"response", "SIP/2.0 180 Ringing", "Content-Length: 0\r\n", "", true},
      {"second length header", "INVITE sip:a@b SIP/2.0", "Content-Length: 50\r\nl: 5\r\n", "hello", false},
      {"folded length header", "INVITE sip:a@b SIP/2.0", "Subject: a\r\n l: 50\r\nContent-Length: 5\r\n", "hello",
       false},
      {"first line a length header", "l: 99 SIP/2.0", "", "", false},
      {"bare CR in a value", "INVITE sip:a@b SIP/2.0", "Subject: a\rb\r\nContent-Length: 5\r\n", "hello", false},
      {"bare LF in a value", "INVITE sip:a@b SIP/2.0", "Subject: a\nb\r\nContent-Length: 5\r\n", "hello", false},
      {"empty length", "INVITE sip:a@b SIP/2.0", "Content-Length: \r\n", "", false},
      {"length of ten digits", "INVITE sip:a@b SIP/2.0", "Content-Length: 0000000005\r\n", "hello", false},
      {"length line without colon", "INVITE sip:a@b SIP/2.0", "l\r\n", "", false},
      {"blank before the first line", " INVITE sip:a@b SIP/2.0", "Content-Length: 5\r\n", "hello", false},
      {"LF CR line end", "INVITE sip:a@b SIP/2.0", "Subject: a\n\rContent-Length: 5\r\n", "hello", false},
      {"folded last header", "INVITE sip:a@b SIP/2.0", "Content-Length: 5\r\nSubject: a\r\n\tb\r\n", "hello",
       false},
  };
  for (const datagram_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = std::string(c.first_line) +
                       "\r\nVia: SIP/2.0/UDP h;branch=z9hG4bK1\r\nFrom: <sip:x@y>;tag=1\r\nTo: <sip:a@b>\r\n"
                       "Call-ID: c1\r\nCSeq: 1 INVITE\r\n" +
                       c.extra_headers + "\r\n" + c.body;
    const str packet(text.data(), static_cast<int>(text.size()));
    sip_framing framing;
    sip_message m(packet, framing);
    ASSERT_FALSE(m.malformed);
    EXPECT_EQ(plainly_whole(framing), c.plain);
    if (plainly_whole(framing)) {
      EXPECT_FALSE(cut_first_message(packet, true, length_header::content_length_or_l).empty());
    }
  }
  // The same text with LF line ends only: the framing rule decides.
  const str lf_only("OPTIONS sip:a@b SIP/2.0\nVia: SIP/2.0/UDP h;branch=z9hG4bK1\nFrom: <sip:x@y>;tag=1\n"
                    "To: <sip:a@b>\nCall-ID: c1\nCSeq: 1 OPTIONS\n\n");
  sip_framing framing;
  sip_message m(lf_only, framing);
  EXPECT_FALSE(m.malformed);
  EXPECT_FALSE(plainly_whole(framing));
}

}  // namespace
