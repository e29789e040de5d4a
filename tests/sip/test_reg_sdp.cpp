// Received SDP of a call leg: the line taken, codecs, SRTP, hold state and
// the answer.

#include "core/encode.h"
#include "reg_fixture.h"
#include "sip/sip_sdp.h"

namespace {

// 40 base64 characters of 6 bits give 240 bits, the 30 bytes that the AES_CM_128 suites take as 16
// bytes of key and 14 of salt. The key length checks further down rely on this.
const char* const kKey = "MDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3ODlhYmNk";  // 30 bytes

// Returns a complete attribute line with CRLF. It applies to the m= line it is appended to, so it
// has to follow that line directly.
std::string crypto(const char* suite = "AES_CM_128_HMAC_SHA1_80") {
  return std::string("a=crypto:1 ") + suite + " inline:" + kKey + "\r\n";
}

// Drives a single call leg: receive() wraps media lines into a session and hands it to
// process_sdp(), then answer() and lines() show the resulting local description. The result of
// receive() is 1 for accepted, 0 for refused and 2 for unchanged.
class ReceivedSdpTest : public RegTest {
 protected:
  // Creates the leg on first use and returns the same one afterwards, so state carries over from
  // one receive() to the next. Tests that need a fresh start clear the legs; the next call then
  // makes a confirmed leg of identity 0 with SRTP on.
  connection& leg() {
    if (stack->connections.legs.empty()) {
      connection& c = stack->connections.add_new();
      c.call_id = str("7");
      c.identity = 0;
      c.srtp = 1;
      c.dialog_state = dialog_phase::confirmed;
    }
    return stack->connections.legs.front();
  }
  // An INVITE offer (answer = false: a 200 answering the phone's offer).
  int receive(const std::string& media, bool offer = true, const char* address = "192.0.2.9",
              const char* version = "1", const char* type = "application/sdp") {
    // The version lands in the o= line. A second body for the same leg needs another version to be
    // looked at, because a repeated one counts as unchanged.
    std::string body = std::string("v=0\r\no=- 42 ") + version + " IN IP4 192.0.2.9\r\ns=-\r\nc=IN IP4 " + address +
                       "\r\nt=0 0\r\n" + media;
    connection& c = leg();
    // A new message each time, so that no header or body of the previous one is left over.
    c.message = sip_message();
    c.message.is_request = offer;
    c.message.method = offer ? str("INVITE") : str();
    c.message.content_type = str(type);
    c.message.body = str(body.c_str());
    c.offer_pending = offer ? 1 : 0;
    return stack->process_sdp(c);
  }
  // The local description as text (its session part is filled in when it
  // is sent).
  std::string answer() {
    // A copy: filling in origin and address for the text must not change the leg under test.
    sdp d = leg().local_sdp;
    d.absent = false;
    d.set_default_origin();
    d.address = str("192.0.2.5");
    return S(sdp::serialize(d, 0));
  }
  // Finds the prefix anywhere in the text and returns from there to the end of the line. The
  // search goes on behind that line, so one line is returned at most once.
  std::vector<std::string> lines(const char* prefix) {
    std::vector<std::string> out;
    const std::string a = answer();
    size_t at = 0;
    while ((at = a.find(prefix, at)) != std::string::npos) {
      const size_t end = a.find("\r\n", at);
      out.push_back(a.substr(at, end - at));
      at = end;
    }
    return out;
  }
};

// The local list puts pcmu first, but the offer names 8 before 0, and the offerer's order wins:
// PCMA is used. The local list only decides which codecs are acceptable.
TEST_F(ReceivedSdpTest, OfferedOrderDecidesTheCodec) {
  store->set_array_value(aid::codec_priority_list, 1, str("pcmu,pcma"));
  EXPECT_EQ(receive("m=audio 4000 RTP/AVP 8 0\r\n"), 1);
  EXPECT_EQ(S(leg().rtp->codec_text), "8:PCMA");
  EXPECT_EQ(leg().rtp->codec, 8);
  EXPECT_EQ(S(leg().codecs), "8:PCMA 0:PCMU");  // full answer
  ASSERT_EQ(lines("m=").size(), 1u);
  EXPECT_EQ(lines("m=")[0].rfind("m=audio ", 0), 0u);
  // The port is left out of the comparison; the leading space makes the match start right after
  // it.
  EXPECT_NE(lines("m=")[0].find(" RTP/AVP 8 0"), std::string::npos) << answer();
  EXPECT_EQ(S(leg().remote_sdp.address), "192.0.2.9");
  EXPECT_EQ(S(codec_display_name(str("8:PCMA"))), S(codec_display_name(str("8:pcma"))));
  // 97 is a dynamic payload type, so the pair with PCMA is not known and has no display name,
  // whereas letter case makes no difference.
  EXPECT_EQ(S(codec_display_name(str("97:PCMA"))), "");

  // Without user_full_sdp_answer only the codec used is answered.
  stack->connections.legs.clear();
  store->set_array_value(aid::user_full_sdp_answer, 1, str("off"));
  // The legs were cleared because this offer has the same origin version as the first one and
  // would otherwise return 2 without a new answer.
  EXPECT_EQ(receive("m=audio 4000 RTP/AVP 8 0\r\n"), 1);
  EXPECT_EQ(S(leg().codecs), "8:PCMA");
}

TEST_F(ReceivedSdpTest, RefusedOffersPutTheCallBack) {
  store->set_array_value(aid::codec_priority_list, 1, str("pcmu"));
  EXPECT_EQ(receive("m=audio 4000 RTP/AVP 0\r\n"), 1);
  // A copy, since the refused re-offer writes to the leg and the comparison needs the state before
  // it.
  const sdp accepted = leg().remote_sdp;
  leg().hold_state = 3;
  // A re-offer without a common codec: refused, the earlier state kept.
  EXPECT_EQ(receive("m=audio 4002 RTP/AVP 8\r\nm=video 5000 RTP/AVP 96\r\n", true, "192.0.2.10", "2"), 0);
  EXPECT_EQ(S(leg().remote_sdp.address), S(accepted.address));
  EXPECT_EQ(leg().remote_sdp.version, accepted.version);
  EXPECT_EQ(leg().hold_state, 3);

  stack->connections.legs.clear();
  // A first offer without a common codec: its first line refused.
  EXPECT_EQ(receive("m=audio 4002 RTP/AVP 8\r\n"), 0);
  ASSERT_EQ(lines("m=").size(), 1u);
  // Port 0 is how an answer refuses a media line; the offered format is repeated because the line
  // needs at least one.
  EXPECT_EQ(lines("m=")[0], "m=audio 0 RTP/AVP 8");
  // No connection address, a body that is not SDP.
  EXPECT_EQ(receive("m=audio 4002 RTP/AVP 0\r\n", true, ""), 0);
  EXPECT_EQ(receive("m=audio 4002 RTP/AVP 0\r\n", true, "192.0.2.9", "1", "text/plain"), 0);
}

// The o= version tells whether a description is new. Address and port differ in the second offer,
// yet with version 1 again it returns 2 and the old address stays. For "broadsoft" the version is
// not relied upon and the same body is applied.
TEST_F(ReceivedSdpTest, SameOriginVersionIsUnchanged) {
  EXPECT_EQ(receive("m=audio 4000 RTP/AVP 0\r\n"), 1);
  EXPECT_EQ(receive("m=audio 4444 RTP/AVP 0\r\n", true, "192.0.2.77"), 2);
  EXPECT_EQ(S(leg().remote_sdp.address), "192.0.2.9");
  store->set_array_value(aid::user_server_type, 1, str("broadsoft"));
  EXPECT_EQ(receive("m=audio 4444 RTP/AVP 0\r\n", true, "192.0.2.77"), 1);
  EXPECT_EQ(S(leg().remote_sdp.address), "192.0.2.77");
}

// Crosses the leg's SRTP switch with the user_savp setting and the offered profile. "off" takes
// AVP with or without a key, "optional" prefers a keyed SAVP line, and "mandatory" accepts nothing
// but SAVP with a usable key.
TEST_F(ReceivedSdpTest, SrtpMatrix) {
  struct srtp_case {
    const char* name;
    bool srtp_on;
    const char* savp;
    std::string media;
    int result;
    // An accepted offer without a key turns SRTP off for the leg, 1 to 0 in the first row. A
    // refusal under "mandatory" leaves it at 1, so the call does not slip into plain RTP.
    int srtp_after;
    std::vector<std::string> answer_lines;  // m= lines of the answer
  };
  const std::string avp = "m=audio 4000 RTP/AVP 0\r\n";
  const std::string savp = "m=audio 4002 RTP/SAVP 0\r\n";
  const srtp_case cases[] = {
      {"plain RTP with the defaults", true, "off", avp, 1, 0, {"m=audio 0 RTP/AVP 0"}},
      {"SAVP while srtp is off", false, "off", savp + crypto(), 0, 0, {"m=audio 0 RTP/SAVP 0"}},
      {"AVP with crypto", true, "off", avp + crypto(), 1, 1, {"m=audio 0 RTP/AVP 0"}},
      {"SAVP with crypto", true, "off", savp + crypto("AES_CM_128_HMAC_SHA1_32"), 1, 1, {"m=audio 0 RTP/SAVP 0"}},
      {"optional: AVP then SAVP", true, "optional", avp + savp + crypto(), 1, 1,
       {"m=audio 0 RTP/AVP 0", "m=audio 0 RTP/SAVP 0"}},
      {"mandatory: AVP only", true, "mandatory", avp + crypto(), 0, 1, {"m=audio 0 RTP/AVP 0"}},
      {"mandatory: SAVP without crypto", true, "mandatory", savp, 0, 1, {"m=audio 0 RTP/SAVP 0"}},
      {"cryptoscale client is no key", true, "mandatory",
       savp + "a=cryptoscale:1 client AES_CM_128_HMAC_SHA1_80 inline:" + kKey + "\r\n", 0, 1,
       {"m=audio 0 RTP/SAVP 0"}},
      {"cryptoscale server", true, "mandatory",
       savp + "a=cryptoscale:1 server AES_CM_128_HMAC_SHA1_80 inline:" + kKey + "\r\n", 1, 1,
       {"m=audio 0 RTP/SAVP 0"}},
  };
  for (const srtp_case& c : cases) {
    SCOPED_TRACE(c.name);
    stack->connections.legs.clear();
    store->set_array_value(aid::user_savp, 1, str(c.savp));
    // Overrides the value 1 that leg() gives a new leg, and has to come before receive(), which
    // reads and may change it.
    leg().srtp = c.srtp_on ? 1 : 0;
    EXPECT_EQ(receive(c.media), c.result);
    EXPECT_EQ(leg().srtp, c.srtp_after);
    // The answer, with the port numbers put to 0 for the comparison.
    std::vector<std::string> m_lines;
    for (std::string l : lines("m=")) {
      const size_t sp = l.find(' ');
      // Replaces what stands between the first and second space: in "m=audio 5004 RTP/AVP 0" the
      // spaces are at 7 and 12, so 4 characters from index 8 become "0". The real port varies;
      // whether a line was refused is therefore checked separately after the loop.
      l.replace(sp + 1, l.find(' ', sp + 1) - sp - 1, "0");
      m_lines.push_back(l);
    }
    if (c.result == 1) {
      EXPECT_EQ(m_lines, c.answer_lines) << answer();
      const bool keyed = c.srtp_after != 0;
      // A key line has to appear exactly when SRTP is in use, so a key in a plain answer fails as
      // well as a missing one.
      EXPECT_EQ(answer().find("a=crypto") != std::string::npos || answer().find("a=cryptoscale") != std::string::npos,
                keyed)
          << answer();
      if (keyed) {
        EXPECT_EQ(leg().remote_sdp.crypto_key.length(), 30);
        EXPECT_EQ(leg().local_sdp.crypto_key.length(), 30);
        for (int i = 0; i < 30; ++i) {
          // Without the cast a signed char of 0xff would be -1 and never equal 0xff. The local key
          // is expected to avoid both values in all 30 bytes.
          const unsigned char b = static_cast<unsigned char>(leg().local_sdp.crypto_key[i]);
          EXPECT_TRUE(b != 0 && b != 0xff);
        }
      }
    }
  }
  // The optional case answers the SAVP line, the plain one refused.
  stack->connections.legs.clear();
  store->set_array_value(aid::user_savp, 1, str("optional"));
  EXPECT_EQ(receive(avp + savp + crypto("AES_CM_128_HMAC_SHA1_32")), 1);
  const std::vector<std::string> m = lines("m=");
  // An answer has one m= line for each offered one in the same order, so the AVP line not chosen
  // stays in place with port 0.
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0], "m=audio 0 RTP/AVP 0");
  EXPECT_NE(m[1].find("RTP/SAVP"), std::string::npos);
  EXPECT_NE(answer().find("a=crypto:1 AES_CM_128_HMAC_SHA1_32 inline:"), std::string::npos) << answer();
  // The 32 in the suite name is the length of the authentication tag in bits, so 4 bytes; the 80
  // bit suite would have 10.
  EXPECT_EQ(leg().srtp_tag_length, 4);
}

TEST_F(ReceivedSdpTest, HoldStates) {
  struct hold_case {
    const char* name;
    int before;
    int local_hold;
    // Set once the peer has used direction attributes. From then on a missing attribute means
    // sendrecv, so 1 becomes 3; without it only the address counts, and a retrieve merely returns
    // the send bit, 0 to 2.
    bool significant;
    const char* address;
    const char* direction;  // empty: none
    bool request;
    int after;
  };
  const hold_case cases[] = {
      {"sendonly while the user holds", 3, 1, false, "192.0.2.9", "sendonly", true, 0},
      {"sendonly", 3, 0, false, "192.0.2.9", "sendonly", true, 1},
      {"recvonly", 3, 0, false, "192.0.2.9", "recvonly", true, 2},
      {"inactive", 3, 0, false, "192.0.2.9", "inactive", true, 0},
      {"sendrecv while the user holds", 0, 1, false, "192.0.2.9", "sendrecv", true, 2},
      {"old-style hold of a sendrecv call", 3, 0, false, "0.0.0.0", "", true, 1},
      {"old-style hold while sendonly", 2, 0, false, "0.0.0.0", "", true, 0},
      {"retrieved old style", 0, 0, false, "192.0.2.9", "", true, 2},
      {"no attribute after one was seen", 1, 0, true, "192.0.2.9", "", true, 3},
      {"a response leaves it", 1, 0, false, "192.0.2.9", "", false, 1},
  };
  int version = 1;
  for (const hold_case& c : cases) {
    SCOPED_TRACE(c.name);
    leg().hold_state = c.before;
    leg().local_hold = c.local_hold;
    leg().direction_significant = c.significant ? 1 : 0;
    std::string media = "m=audio 4000 RTP/AVP 0\r\n";
    if (*c.direction) media += std::string("a=") + c.direction + "\r\n";
    // All rows share one leg, so each needs a version of its own, starting with 2; a repeated one
    // would return 2 and leave the hold state as it was.
    const std::string v = std::to_string(++version);
    EXPECT_EQ(receive(media, c.request, c.address, v.c_str()), 1);
    EXPECT_EQ(leg().hold_state, c.after);
    // The answer has to state the same direction as the leg's new state, seen from the phone: a
    // peer's sendonly is answered with recvonly.
    EXPECT_EQ(S(leg().local_sdp.direction), sdp_direction_name(c.after));
  }
}

// Both parts are application/sdp, so only their content can decide: with remote_ice set the part
// with ice-ufrag is taken, otherwise the one without. The parts differ in address, which shows the
// choice.
TEST_F(ReceivedSdpTest, MultipartAlternativeByIce) {
  const std::string plain = "v=0\r\no=- 1 1 IN IP4 192.0.2.9\r\ns=-\r\nc=IN IP4 192.0.2.9\r\nt=0 0\r\n"
                            "m=audio 4000 RTP/AVP 0\r\n";
  const std::string ice = "v=0\r\no=- 1 1 IN IP4 192.0.2.8\r\ns=-\r\nc=IN IP4 192.0.2.8\r\nt=0 0\r\n"
                          "m=audio 4000 RTP/AVP 0\r\na=ice-ufrag:abcd\r\n";
  auto body = [](const std::string& first, const std::string& second) {
    return "--b1\r\nContent-Type: application/sdp\r\n\r\n" + first + "\r\n--b1\r\nContent-Type: application/sdp\r\n\r\n" +
           second + "\r\n--b1--\r\n";
  };
  struct mime_case {
    int credential_ice;
    std::string first, second;
    const char* address;
  };
  const mime_case cases[] = {
      {0, ice, plain, "192.0.2.9"},
      {1, plain, ice, "192.0.2.8"},
      {1, plain, plain, "192.0.2.9"},  // none matches: the last one
  };
  for (const mime_case& c : cases) {
    SCOPED_TRACE(c.address);
    stack->connections.legs.clear();
    connection& l = leg();
    l.remote_ice = c.credential_ice;
    l.message = sip_message();
    l.message.content_type = str("multipart/alternative;boundary=b1");
    l.message.body = str(body(c.first, c.second).c_str());
    ASSERT_TRUE(stack->process_mime(l));
    // process_mime() replaces type and body of the message by the chosen part, so that
    // process_sdp() afterwards sees an ordinary SDP body.
    EXPECT_EQ(S(l.message.content_type), "application/sdp");
    EXPECT_NE(S(l.message.body).find(c.address), std::string::npos);
  }
  connection& l = leg();
  l.message.content_type = str("multipart/alternative");
  EXPECT_FALSE(stack->process_mime(l));  // no boundary
  // A boundary alone is not enough; the type has to be multipart as well.
  l.message.content_type = str("text/plain;boundary=b1");
  EXPECT_FALSE(stack->process_mime(l));
}

// Roles come back as numbers: passive is 2 and an existing connection 2. An unknown setup value
// gives 5 and is not skipped in favour of a valid one after it; a missing connection attribute
// gives 3.
TEST_F(ReceivedSdpTest, TcpMediaRolesAndRtcp) {
  sdp_media m;
  m.attributes.push_back(str("setup:passive"));
  m.attributes.push_back(str("connection:existing"));
  EXPECT_EQ(sip::get_remote_media_setup(m), 2);
  EXPECT_EQ(sip::get_remote_media_connection(m), 2);
  m.attributes = list<str>();
  m.attributes.push_back(str("setup:bogus"));
  m.attributes.push_back(str("setup:active"));
  EXPECT_EQ(sip::get_remote_media_setup(m), 5);  // the first one decides
  EXPECT_EQ(sip::get_remote_media_connection(m), 3);

  EXPECT_EQ(receive("m=audio 4000 TCP/RTP/AVP 0\r\na=setup:active\r\na=connection:new\r\n"), 1);
  // The answer keeps the TCP profile of the offer and states its own setup and connection, which
  // the peer needs to know who opens the connection.
  EXPECT_NE(answer().find("TCP/RTP/AVP"), std::string::npos) << answer();
  EXPECT_NE(answer().find("a=connection:"), std::string::npos);
  EXPECT_NE(answer().find("a=setup:"), std::string::npos);
}

TEST_F(ReceivedSdpTest, HoldReportsOnlyOnChange) {
  // Collects just the names of the two hold events, the text before "(", so other GUI calls do not
  // disturb the count.
  auto reports = [this] {
    std::vector<std::string> out;
    for (const str& g : gui_events.calls)
      if (g.starts_with(str("if_hold")) || g.starts_with(str("if_talkagain"))) out.push_back(S(g.field(0, '(')));
    return out;
  };
  connection& l = leg();
  gui_events.calls.clear();
  stack->update_hold_state(l);  // 3 was reported already
  // Four updates give two reports: 3 was known, 1 is new and gives if_hold, the repeated 1 gives
  // nothing, and 2 gives if_talkagain. reported_hold_state holds the last value for this
  // comparison.
  l.hold_state = 1;
  stack->update_hold_state(l);
  stack->update_hold_state(l);
  l.hold_state = 2;
  stack->update_hold_state(l);
  EXPECT_EQ(l.reported_hold_state, 2);
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[0].rfind("if_hold", 0), 0u);
  EXPECT_EQ(reports()[1].rfind("if_talkagain", 0), 0u);
}

using LocalSdpTest = ReceivedSdpTest;

// Offers made by the phone with SRTP on. "off" still offers a key, but on an AVP line; "optional"
// offers SAVP with a key first and AVP without one second, both on the same port; "mandatory"
// leaves the AVP line out.
TEST_F(LocalSdpTest, Offers) {
  struct offer_case {
    const char* name;
    const char* savp;
    const char* transport;
    const char* setup;
    std::vector<std::string> m_lines;
    std::vector<bool> keyed;
    std::vector<std::string> present, absent;
  };
  const offer_case cases[] = {
      {"defaults", "off", "udp", "active", {"m=audio 5004 RTP/AVP"}, {true},
       {"a=crypto:1 AES_CM_128_HMAC_SHA1_32 inline:", "a=sendrecv", "c=IN IP4 192.0.2.5"}, {"a=rtcp:", "a=setup"}},
      {"optional", "optional", "udp", "active", {"m=audio 5004 RTP/SAVP", "m=audio 5004 RTP/AVP"}, {true, false}, {}, {}},
      {"mandatory", "mandatory", "udp", "active", {"m=audio 5004 RTP/SAVP"}, {true}, {}, {}},
      {"tcp, any setup", "off", "tcp", "any", {"m=audio 5004 TCP/RTP/AVP"}, {true},
       {"a=connection:new", "a=setup:actpass"}, {}},
  };
  for (const offer_case& c : cases) {
    SCOPED_TRACE(c.name);
    stack->connections.legs.clear();
    store->set_array_value(aid::user_savp, 1, str(c.savp));
    store->set_array_value(aid::user_media_transport_offer, 1, str(c.transport));
    store->set_array_value(aid::user_media_setup_offer, 1, str(c.setup));
    connection& l = leg();
    // RTCP on the port right above RTP is the default for a peer, so 5004 and 5005 need no a=rtcp
    // line, and the first row checks that there is none.
    l.rtp.set_local_rtp_port(5004);
    l.rtp.set_local_rtcp_port(5005);
    stack->prepare_local_media(l);
    const std::string text = S(sdp::serialize(l.local_sdp, 0));
    std::vector<std::string> m_lines;
    std::vector<bool> keyed;
    size_t at = 0;
    while ((at = text.find("m=", at)) != std::string::npos) {
      const size_t end = text.find("\r\n", at);
      const std::string line = text.substr(at, end - at);
      // Cuts the line after the profile, as the codec list is not compared. "m=audio " has 8
      // characters, so the search from index 8 finds the space behind the port at 12, and the next
      // one, at 20, ends "m=audio 5004 RTP/AVP".
      m_lines.push_back(line.substr(0, line.find(' ', line.find(' ', 8) + 1)));
      const size_t next = text.find("m=", end);
      // Looks only at the text up to the next m= line, or to the end for the last one, so that a
      // key of one line is not credited to another.
      keyed.push_back(text.substr(end, next == std::string::npos ? std::string::npos : next - end).find("a=crypto") !=
                      std::string::npos);
      at = end;
    }
    EXPECT_EQ(m_lines, c.m_lines) << text;
    EXPECT_EQ(keyed, c.keyed) << text;
    for (const std::string& p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
    for (const std::string& p : c.absent) EXPECT_EQ(text.find(p), std::string::npos) << p << "\n" << text;
    // The leg holds one key of 30 bytes, also when two lines are offered and just one of them
    // shows it.
    EXPECT_EQ(l.local_sdp.crypto_key.length(), 30);
  }
}

TEST_F(LocalSdpTest, AddressPortsAndVersion) {
  connection& l = leg();
  l.rtp.set_local_rtp_port(5004);
  // Not 5005, the port after RTP, so the peer has to be told by a=rtcp.
  l.rtp.set_local_rtcp_port(6001);
  store->set_value(sid::rtcp_xr, str("voip-metrics"));
  l.hold_state = 2;  // held, the peer never used direction attributes
  stack->prepare_local_media(l);
  std::string text = S(sdp::serialize(l.local_sdp, 0));
  EXPECT_NE(text.find("c=IN IP4 0.0.0.0"), std::string::npos) << text;
  EXPECT_NE(text.find("o=- "), std::string::npos);
  EXPECT_NE(text.find(" IN IP4 192.0.2.5\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("a=rtcp:6001"), std::string::npos) << text;
  EXPECT_NE(text.find("a=rtcp-xr:voip-metrics"), std::string::npos) << text;
  EXPECT_NE(text.find("a=sendonly"), std::string::npos) << text;
  // A peer known to understand direction attributes is held by a=sendonly alone. The connection
  // address then becomes the real one again, and RTCP can continue.
  l.direction_significant = 1;
  stack->set_sdp_rtcp_address(l);
  EXPECT_EQ(S(l.local_sdp.address), "192.0.2.5");
  // Each bump adds exactly 1. The version must grow with a changed description, or a peer would
  // take it as unchanged, as the phone itself does with received ones.
  const uint64_t v = l.local_sdp.version;
  stack->bump_sdp_version(l);
  stack->bump_sdp_version(l);
  EXPECT_EQ(l.local_sdp.version, v + 2);
  EXPECT_EQ(get_media_transport_offer(stack->config(), 0), 1);
  EXPECT_EQ(get_media_setup_offer(stack->config(), 0), 1);
  // Identity 12 does not get the value 1 that identity 0 has by default.
  EXPECT_EQ(get_media_transport_offer(stack->config(), 12), 3);
}

}  // namespace

namespace {

// Candidates of a received offer go to the engine with credentials, to the
// leg's own checks without.
TEST_F(ReceivedSdpTest, IceCandidatesGoToTheEngineOrTheLeg) {
  store->set_array_value(aid::user_ice, 1, str("on"));
  // The candidate names the same address and port as the c= and m= lines, so the two rows differ
  // in nothing but the credentials.
  const std::string candidate = "a=candidate:1 1 UDP 2130706431 192.0.2.9 4000 typ host\r\n";
  struct row {
    const char* credentials;
    int remote_ice;
    int bandwidth_managed;
  } rows[] = {{"a=ice-ufrag:abcd\r\na=ice-pwd:0123456789abcdef012345\r\n", 1, 1}, {"", 0, 0}};
  for (const row& r : rows) {
    stack->connections.legs.clear();
    connection& c = leg();
    c.ice = 1;
    // Starts at 1 in both rows: an offer with credentials leaves it, one without them clears it.
    c.bandwidth_managed = 1;
    log_clear();
    EXPECT_EQ(receive(std::string("m=audio 4000 RTP/AVP 0\r\n") + r.credentials + candidate), 1) << r.credentials;
    EXPECT_EQ(leg().remote_ice, r.remote_ice) << r.credentials;
    EXPECT_EQ(leg().bandwidth_managed, r.bandwidth_managed) << r.credentials;
    // The log line is the sign that the candidates were handed over. The log is cleared in each
    // round, so the first row cannot answer for the second.
    EXPECT_EQ(logged("connection::ProcessIceCandidates"), r.remote_ice == 1) << r.credentials;
  }
}

}  // namespace
