// Session descriptions: round trips of common offers, refusals of broken
// ones, and the crypto attribute.

#include <gtest/gtest.h>

#include "core/encode.h"
#include "core/log.h"
#include "sip/sdp/sdp.h"

namespace {

std::string S(const str& s) { return std::string(s.view()); }

// Thirty bytes are a 16-byte AES key and a 14-byte salt, the length the crypto suites below need.
str key30() {
  str k;
  for (int i = 0; i < 30; ++i) k.append(static_cast<char>(i + 1));
  return k;
}

// Keeps the log off stderr while a test runs; TearDown turns it on again so that later tests in
// the same program aren't left silent.
class SdpTest : public ::testing::Test {
 protected:
  void SetUp() override { log_set_stderr(false); }
  void TearDown() override { log_set_stderr(true); }
};

// The cases are filled in by position, so a new field goes at the end with a default, as written
// does. An empty direction means that the text has no direction attribute.
struct round_trip_case {
  const char* name;
  const char* text;  // in the serialiser's own order, so it comes back unchanged
  const char* address;
  const char* direction;
  const char* formats;  // of the first media line
  int ice_lines;        // of the first media line
  const char* written = nullptr;  // when the writer normalises the text
};

// Other tests pick cases by index: OriginAndMediaFields takes number 6 and
// FailedParseKeepsTheDescription number 1. Add new cases at the end, or those tests will read a
// different text.
const round_trip_case kRoundTrips[] = {
    {"sipp default offer",
     "v=0\r\no=user1 53655765 2353687637 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
     "m=audio 6000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n",
     "127.0.0.1", "", "0", 0},
    {"two codecs and telephone-event",
     "v=0\r\no=- 1 2 IN IP4 10.0.0.5\r\ns=call\r\nc=IN IP4 10.0.0.5\r\nt=0 0\r\n"
     "m=audio 49170 RTP/AVP 8 0 96\r\na=rtpmap:8 PCMA/8000\r\na=rtpmap:0 PCMU/8000\r\n"
     "a=rtpmap:96 telephone-event/8000\r\na=fmtp:96 0-15\r\na=ptime:20\r\na=sendrecv\r\n",
     "10.0.0.5", "sendrecv", "8 0 96", 0},
    {"SRTP with a crypto attribute",
     "v=0\r\no=- 7 7 IN IP4 10.0.0.5\r\ns=-\r\nc=IN IP4 10.0.0.5\r\nt=0 0\r\n"
     "m=audio 5004 RTP/SAVP 0\r\na=rtpmap:0 PCMU/8000\r\n"
     "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0e|2^31|1:1\r\n",
     "10.0.0.5", "", "0", 0},
    {"ICE candidates",
     "v=0\r\no=- 3 4 IN IP4 192.0.2.1\r\ns=-\r\nc=IN IP4 192.0.2.1\r\nt=0 0\r\n"
     "m=audio 40000 RTP/AVP 0 101\r\na=rtpmap:101 telephone-event/8000\r\na=rtcp:40001\r\n"
     "a=ice-ufrag:8hhY\r\na=ice-pwd:asd88fgpdd777uzjYhagZg\r\n"
     "a=candidate:1 1 UDP 2130706431 192.0.2.1 40000 typ host\r\n"
     "a=candidate:2 1 UDP 1694498815 198.51.100.7 41000 typ srflx raddr 192.0.2.1 rport 40000\r\n",
     "192.0.2.1", "", "0 101", 4},
    {"hold by sendonly",
     "v=0\r\no=- 5 6 IN IP4 10.0.0.5\r\ns=-\r\nc=IN IP4 10.0.0.5\r\nt=0 0\r\n"
     "m=audio 49170 RTP/AVP 0\r\na=sendonly\r\n",
     "10.0.0.5", "sendonly", "0", 0},
    {"inactive",
     "v=0\r\no=- 5 7 IN IP4 10.0.0.5\r\ns=-\r\nc=IN IP4 10.0.0.5\r\nt=0 0\r\n"
     "m=audio 49170 RTP/AVP 0\r\na=inactive\r\n",
     "10.0.0.5", "inactive", "0", 0},
    {"old style hold on 0.0.0.0, and a refused video line",
     "v=0\r\no=root 1234567890 9876543210 IN IP4 0.0.0.0\r\ns=-\r\nc=IN IP4 0.0.0.0\r\nt=0 0\r\n"
     "m=audio 49170 RTP/AVP 0\r\nm=video 0 RTP/AVP 31\r\n",
     "0.0.0.0", "", "0", 0},
    {"IPv6, bandwidth and a media-level address",
     "v=0\r\no=- 9 9 IN IP6 2001:db8::1\r\ns=-\r\nb=AS:128\r\nt=0 0\r\n"
     "m=audio 7078 RTP/AVP 9\r\nc=IN IP6 2001:db8::2\r\nb=AS:64\r\na=rtpmap:9 G722/8000\r\n",
     "2001:db8::2", "", "9", 0,
     // The first c= address is the description's; it moves to session level.
     "v=0\r\no=- 9 9 IN IP6 2001:db8::1\r\ns=-\r\nc=IN IP6 2001:db8::2\r\nb=AS:128\r\nt=0 0\r\n"
     "m=audio 7078 RTP/AVP 9\r\nb=AS:64\r\na=rtpmap:9 G722/8000\r\n"},
};

TEST_F(SdpTest, CommonOffersRoundTrip) {
  for (const round_trip_case& c : kRoundTrips) {
    SCOPED_TRACE(c.name);
    sdp d;
    // A failed ASSERT leaves the whole test, so the cases after it don't run; the trace names the
    // one that failed.
    ASSERT_EQ(d.parse(c.text), sdp_status::ok);
    EXPECT_FALSE(d.absent);
    // This is the address of the c= line and not of the o= line: the IPv6 case has 2001:db8::1 as
    // its origin but expects 2001:db8::2.
    EXPECT_EQ(S(d.address), c.address);
    EXPECT_EQ(S(d.direction), c.direction);
    ASSERT_FALSE(d.media.empty());
    EXPECT_EQ(S(d.media.front().formats), c.formats);
    // Credentials count as well as candidates: the ICE case expects 4, from ice-ufrag, ice-pwd and
    // two candidates. Its a=rtcp line isn't one of them.
    EXPECT_EQ(d.media.front().ice_attributes.count(), c.ice_lines);
    EXPECT_EQ(S(sdp::serialize(d, 0)), c.written != nullptr ? c.written : c.text);
  }
}

TEST_F(SdpTest, OriginAndMediaFields) {
  // The constructor returns no status, so absent is what tells whether the text was accepted.
  sdp d(str(kRoundTrips[6].text));
  ASSERT_FALSE(d.absent);
  // Numbers of the o= line beyond 32 bits are kept whole.
  EXPECT_EQ(d.session_id, 1234567890u);
  EXPECT_EQ(d.version, 9876543210u);
  EXPECT_EQ(S(d.origin_user), "root");
  EXPECT_EQ(S(d.origin_address), "0.0.0.0");
  ASSERT_EQ(d.media.count(), 2);
  // A media line refused with port 0 is still kept in the list, in its place after the audio line.
  const sdp_media& video = *d.media.at(1);
  EXPECT_EQ(S(video.media), "video");
  EXPECT_EQ(S(video.port), "0");
  EXPECT_EQ(S(video.profile), "RTP/AVP");
  EXPECT_TRUE(d.has_media(video));
  // The copy differs from the video line only in its formats, 34 instead of 31, which is enough
  // for has_media to say no.
  sdp_media other = video;
  other.formats = "34";
  EXPECT_FALSE(d.has_media(other));
}

TEST_F(SdpTest, LenientWhereHarmless) {
  // LF line ends, trailing blank lines, ignored line types, a port count,
  // session-level credentials and direction.
  sdp d;
  ASSERT_EQ(d.parse("v=0\no=- 1 1 IN IP4 10.0.0.1\ns=-\ni=info\nc=IN IP4 224.2.1.1/127\nt=0 0\n"
                    "a=ice-ufrag:abcd\na=ice-pwd:secretsecretsecret\na=recvonly\na=tool:x\n"
                    "m=audio 5000/2 RTP/AVP  0   8\na=ice-ufrag:own1\n\n\n"),
            sdp_status::ok);
  // The /127 after the multicast address is its TTL and is cut off, just as the port count is cut
  // from 5000/2 below.
  EXPECT_EQ(S(d.address), "224.2.1.1");
  EXPECT_EQ(S(d.direction), "recvonly");
  ASSERT_EQ(d.media.count(), 1);
  const sdp_media& m = d.media.front();
  EXPECT_EQ(S(m.port), "5000");
  // Runs of spaces between the formats shrink to one.
  EXPECT_EQ(S(m.formats), "0 8");
  // The section's own ufrag stands; the session's password is added.
  ASSERT_EQ(m.ice_attributes.count(), 2);
  EXPECT_EQ(S(m.ice_attributes.front()), "ice-ufrag:own1");
  EXPECT_EQ(S(m.ice_attributes.back()), "ice-pwd:secretsecretsecret");
  // Of the four session-level a= lines only tool:x stays here. The two ICE credentials go to the
  // media section and recvonly goes to direction.
  ASSERT_EQ(d.session_attributes.count(), 1);
  EXPECT_EQ(S(d.session_attributes.front()), "tool:x");
}

TEST_F(SdpTest, AudioDirectionWinsOverSessionAndOtherMedia) {
  sdp d;
  // Three directions compete: sendrecv for the session, inactive for the video and sendonly for
  // the audio. The video line comes first, so simply taking the first media section would give
  // inactive.
  ASSERT_EQ(d.parse("v=0\r\no=- 1 1 IN IP4 10.0.0.1\r\ns=-\r\nc=IN IP4 10.0.0.1\r\nt=0 0\r\na=sendrecv\r\n"
                    "m=video 5002 RTP/AVP 31\r\na=inactive\r\nm=audio 5000 RTP/AVP 0\r\na=sendonly\r\n"),
            sdp_status::ok);
  EXPECT_EQ(S(d.direction), "sendonly");
}

// Pairs a text with the exact status expected, so a text refused for another reason fails the test
// too.
struct refusal_case {
  const char* name;
  const char* text;
  sdp_status status;
};

// A complete session part with an address and no media. A line added after it is thus the only
// thing that can be refused.
const char* const kHead = "v=0\r\no=- 1 1 IN IP4 10.0.0.1\r\ns=-\r\nc=IN IP4 10.0.0.1\r\nt=0 0\r\n";

TEST_F(SdpTest, BrokenDescriptionsAreRefused) {
  // Apart from the line it is about, each text should be in order, since parse reports a single
  // status. In "no v= first" a v= line does follow, but too late, which gives no_version.
  const refusal_case cases[] = {
      {"empty", "", sdp_status::empty},
      {"blank lines only", "\r\n\r\n", sdp_status::empty},
      {"not SDP", "hello world\r\n", sdp_status::bad_line},
      {"upper-case type", "v=0\r\nO=- 1 1 IN IP4 1.2.3.4\r\n", sdp_status::bad_line},
      {"no v= first", "o=- 1 1 IN IP4 10.0.0.1\r\nv=0\r\n", sdp_status::no_version},
      {"v=1", "v=1\r\no=- 1 1 IN IP4 10.0.0.1\r\ns=-\r\nt=0 0\r\n", sdp_status::bad_version},
      {"o= short", "v=0\r\no=- 1 1 IN IP4\r\ns=-\r\nt=0 0\r\n", sdp_status::bad_origin},
      {"o= id not a number", "v=0\r\no=- 1x 1 IN IP4 1.2.3.4\r\ns=-\r\nt=0 0\r\n", sdp_status::bad_origin},
      {"o= version beyond 64 bits", "v=0\r\no=- 1 18446744073709551616 IN IP4 1.2.3.4\r\ns=-\r\nt=0 0\r\n",
       sdp_status::bad_origin},
      {"o= network type", "v=0\r\no=- 1 1 XX IP4 1.2.3.4\r\ns=-\r\nt=0 0\r\n", sdp_status::bad_origin},
      {"two o= lines", "v=0\r\no=- 1 1 IN IP4 1.2.3.4\r\no=- 1 1 IN IP4 1.2.3.4\r\ns=-\r\nt=0 0\r\n",
       sdp_status::bad_origin},
      {"no o=", "v=0\r\ns=-\r\nt=0 0\r\n", sdp_status::missing_origin},
      {"no s=", "v=0\r\no=- 1 1 IN IP4 1.2.3.4\r\nt=0 0\r\n", sdp_status::missing_session},
      {"no t=", "v=0\r\no=- 1 1 IN IP4 1.2.3.4\r\ns=-\r\n", sdp_status::missing_timing},
      {"c= address type", "v=0\r\no=- 1 1 IN IP4 1.2.3.4\r\ns=-\r\nc=IN IP5 1.2.3.4\r\nt=0 0\r\n",
       sdp_status::bad_connection},
      {"c= without address", "v=0\r\no=- 1 1 IN IP4 1.2.3.4\r\ns=-\r\nc=IN IP4\r\nt=0 0\r\n",
       sdp_status::bad_connection},
      {"c= address of tabs", "v=0\r\no=- 1 1 IN IP4 1.2.3.4\r\ns=-\r\nc=IN IP4 \t\t/S\t\r\nt=0 0\r\n",
       sdp_status::bad_connection},
      {"b= not a number", "v=0\r\no=- 1 1 IN IP4 1.2.3.4\r\ns=-\r\nb=AS:lots\r\nt=0 0\r\n",
       sdp_status::bad_bandwidth},
      {"b= beyond 32 bits", "v=0\r\no=- 1 1 IN IP4 1.2.3.4\r\ns=-\r\nb=AS:4294967296\r\nt=0 0\r\n",
       sdp_status::bad_bandwidth},
      {"no media connection address",
       "v=0\r\no=- 1 1 IN IP4 1.2.3.4\r\ns=-\r\nt=0 0\r\nm=audio 5000 RTP/AVP 0\r\n", sdp_status::no_connection},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.name);
    sdp d;
    EXPECT_EQ(d.parse(c.text), c.status);
    EXPECT_TRUE(d.absent);
    // Catches a status that has no text of its own.
    EXPECT_STRNE(sdp_status_text(c.status), "unknown");
  }
  // A media line needs a port from 0 to 65535 and at least one format, and a port count can't be
  // 0. So 70000 and 5000/0 are refused, while port 0 and 5000/2 pass in the tests above.
  const char* const bad_media[] = {"m=audio 5000 RTP/AVP", "m=audio 70000 RTP/AVP 0", "m=audio -1 RTP/AVP 0",
                                   "m=audio x RTP/AVP 0", "m=audio 5000/0 RTP/AVP 0", "m=audio"};
  for (const char* m : bad_media) {
    SCOPED_TRACE(m);
    sdp d;
    EXPECT_EQ(d.parse(str(kHead) + m + "\r\n"), sdp_status::bad_media);
  }
}

// Origin numbers take the whole 64 bits, and not one more.
TEST_F(SdpTest, OriginNumbersReachSixtyFourBits) {
  sdp d;
  // This text has no c= line and is still accepted, because it has no media section that would
  // need an address.
  ASSERT_EQ(d.parse("v=0\r\no=- 18446744073709551615 18446744073709551615 IN IP4 1.2.3.4\r\ns=-\r\nt=0 0\r\n"),
            sdp_status::ok);
  EXPECT_EQ(d.session_id, UINT64_MAX);
  EXPECT_EQ(d.version, UINT64_MAX);
  // The first number is UINT64_MAX plus one: after 1844674407370955161 the last digit may be 5 at
  // most. The second is too large even before its last digit is added, as 1844674407370955162
  // times ten no longer fits. The last one has a letter after valid digits.
  for (const char* id : {"18446744073709551616", "18446744073709551620", "99999999999999999999", "12a"}) {
    SCOPED_TRACE(id);
    sdp refused;
    EXPECT_EQ(refused.parse(str("v=0\r\no=- ") + id + " 1 IN IP4 1.2.3.4\r\ns=-\r\nt=0 0\r\n"),
              sdp_status::bad_origin);
  }
}

TEST_F(SdpTest, FailedParseKeepsTheDescription) {
  sdp d(str(kRoundTrips[1].text));
  ASSERT_FALSE(d.absent);
  // The session lines in kHead are valid and come before the bad port 99999, so the failure comes
  // late. None of their values may reach d, which must still serialise to its old text, and absent
  // stays false.
  EXPECT_EQ(d.parse(str(kHead) + "m=audio 99999 RTP/AVP 0\r\n"), sdp_status::bad_media);
  EXPECT_FALSE(d.absent);
  EXPECT_EQ(S(sdp::serialize(d, 0)), kRoundTrips[1].text);
}

TEST_F(SdpTest, SerialiserVariantsAndDefaults) {
  sdp d;
  EXPECT_TRUE(d.absent);
  // An absent description serialises to nothing, although fields such as timing already have
  // defaults.
  EXPECT_EQ(S(sdp::serialize(d, 0)), "");
  EXPECT_EQ(S(d.timing), "0 0");

  // Filling in the fields doesn't end the absent state; without this line serialize would return
  // an empty text.
  d.absent = false;
  d.session_id = 42;
  d.version = 43;
  d.origin_address = "10.0.0.9";
  d.address = "10.0.0.9";
  d.direction = sdp_direction_name(2);
  d.key = str("0123456789abcdef0123456789abcdef");
  sdp_media m;
  m.media = "audio";
  m.port = "5000";
  m.profile = "RTP/AVP";
  m.formats = "0";
  m.attributes.push_back("rtpmap:0 PCMU/8000");
  m.ice_attributes.push_back("candidate:1 1 UDP 1 10.0.0.9 5000 typ host");
  // The second list holds the same candidate without its type. The last argument of serialize
  // picks the list: 0 writes ice_attributes and 1 writes ice_attributes2.
  m.ice_attributes2.push_back("candidate:1 1 UDP 1 10.0.0.9 5000");
  d.media.push_back(m);

  // What both variants share. The key belongs to the description but is written as a k= line
  // inside the media section, before the attributes; the candidates and then the direction follow.
  // The user and session name were never set and come out as "-".
  const str head = "v=0\r\no=- 42 43 IN IP4 10.0.0.9\r\ns=-\r\nc=IN IP4 10.0.0.9\r\nt=0 0\r\n"
                   "m=audio 5000 RTP/AVP 0\r\nk=base64:" +
                   base64_encode(d.key) + "\r\na=rtpmap:0 PCMU/8000\r\n";
  EXPECT_EQ(S(sdp::serialize(d, 0)), S(head + "a=candidate:1 1 UDP 1 10.0.0.9 5000 typ host\r\na=sendonly\r\n"));
  EXPECT_EQ(S(sdp::serialize(d, 1)), S(head + "a=candidate:1 1 UDP 1 10.0.0.9 5000\r\na=sendonly\r\n"));

  // The k= key comes back decoded.
  sdp back(sdp::serialize(d, 0));
  ASSERT_FALSE(back.absent);
  EXPECT_EQ(S(back.key), S(d.key));
}

TEST_F(SdpTest, DirectionNames) {
  // Entry i + 1 belongs to value i, so the first and last entries stand for the out-of-range
  // values -1 and 4. The valid values work as two bits, 1 for receiving and 2 for sending: 0 is
  // inactive and 3 is sendrecv.
  const char* expected[] = {"invalid", "inactive", "recvonly", "sendonly", "sendrecv", "invalid"};
  for (int i = -1; i <= 4; ++i) EXPECT_STREQ(sdp_direction_name(i), expected[i + 1]) << i;
}

TEST_F(SdpTest, CryptoAttribute) {
  const str inline_key = base64_encode(key30());
  sdp_crypto c;
  // The parts after the key are the lifetime and the MKI, written as value:length.
  ASSERT_TRUE(sdp_parse_crypto(str("1 AES_CM_128_HMAC_SHA1_80 inline:") + inline_key + "|2^31|1:1", c));
  EXPECT_EQ(c.tag, 1);
  EXPECT_EQ(S(c.suite), "AES_CM_128_HMAC_SHA1_80");
  EXPECT_EQ(S(c.key), S(key30()));
  EXPECT_EQ(S(c.lifetime), "2^31");
  EXPECT_EQ(c.mki_value, 1);
  EXPECT_EQ(c.mki_length, 1);

  sdp_crypto bare;
  ASSERT_TRUE(sdp_parse_crypto(str("2 AES_CM_128_HMAC_SHA1_32 inline:") + inline_key, bare));
  // Without an MKI the value is -1, which can't be confused with an MKI of 0.
  EXPECT_EQ(bare.mki_value, -1);
  sdp_crypto no_lifetime;
  // The lifetime may be left out: the colon in 5:2 marks it as the MKI, even though it stands
  // where a lifetime could be.
  ASSERT_TRUE(sdp_parse_crypto(str("3 AES_CM_128_HMAC_SHA1_32 inline:") + inline_key + "|5:2", no_lifetime));
  EXPECT_EQ(no_lifetime.mki_value, 5);
  EXPECT_EQ(no_lifetime.mki_length, 2);

  // One byte less and one byte more than the 30 needed, so the decoded length has to match
  // exactly.
  const str too_short = base64_encode(key30().left(29));
  const str too_long = base64_encode(key30() + "x");
  const str refused[] = {
      str("1 AES_CM_128_HMAC_SHA1_80 inline:") + too_short,
      str("1 AES_CM_128_HMAC_SHA1_80 inline:") + too_long,
      str("1 AES_CM_128_HMAC_SHA1_80 inline:"),
      str("1 AES_CM_128_HMAC_SHA1_80 uri:") + inline_key,
      str("1 AES_CM_128_HMAC_SHA1_80"),
      str("x AES_CM_128_HMAC_SHA1_80 inline:") + inline_key,
      str("1 AES_CM_128_HMAC_SHA1_80 inline:") + inline_key + "|2^31|1:0",
      str("1 AES_CM_128_HMAC_SHA1_80 inline:") + inline_key + "|2^31|x:1",
  };
  for (const str& value : refused) {
    SCOPED_TRACE(S(value));
    sdp_crypto out;
    // No refused text has the tag 77, so any write to out would show. The texts with a bad MKI
    // fail only at their last part, after a valid tag and key, so the result may be stored only
    // once the whole value has been checked.
    out.tag = 77;
    EXPECT_FALSE(sdp_parse_crypto(value, out));
    EXPECT_EQ(out.tag, 77);  // untouched
  }
}

}  // namespace
