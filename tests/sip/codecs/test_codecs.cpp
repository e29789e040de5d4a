// Codec table, offers, negotiation of answers and the stream body.

#include <gtest/gtest.h>

#include "core/log.h"
#include "settings/settings.h"
#include "sip/codecs/codecs.h"
#include "sip/sdp/sdp.h"

namespace {

std::string S(const str& s) { return std::string(s.view()); }

std::string joined(const list<str>& items) { return S(str::join(items, "|")); }

sdp_media remote_media(const char* formats, std::initializer_list<const char*> attributes) {
  sdp_media m;
  m.media = "audio";
  m.port = "5000";
  m.profile = "RTP/AVP";
  m.formats = formats;
  for (const char* a : attributes) m.attributes.push_back(a);
  return m;
}

const char* const kDefaultList = "g722,pcmu,pcma,gsm,g726-32,aal2-g726-32,g723,g729,telephone-event";

TEST(CodecTable, CopyAndLookups) {
  const list<sdp_codec>& table = sdp_codec_table();
  ASSERT_EQ(table.count(), 17);
  EXPECT_EQ(S(table.front().key), "g722");
  EXPECT_EQ(S(default_codec_priority_list()), kDefaultList);

  const sdp_codec* g729 = find_codec_by_key("g729-annexb=no");
  ASSERT_NE(g729, nullptr);
  EXPECT_EQ(g729->variant, 12);
  EXPECT_EQ(S(g729->fmtp), "annexb=no");
  // Keys match exactly.
  EXPECT_EQ(find_codec_by_key("PCMU"), nullptr);
  EXPECT_EQ(find_codec_by_key("pcm"), nullptr);

  const sdp_codec* gsm = find_codec_by_key("gsm");
  ASSERT_NE(gsm, nullptr);
  const int times[] = {10, 20, 30, 40, 60, 50, 0};
  const bool expected[] = {false, true, false, true, true, false, false};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(codec_supports_ptime(*gsm, times[i]), expected[i]) << times[i];
}

TEST(CodecOffer, FormatsForThePacketTime) {
  struct offer_case {
    const char* list;
    int ptime;
    bool sip_info_only;
    const char* formats;
  };
  const offer_case cases[] = {
      {kDefaultList, 20, false, "9 0 8 3 99 108 18 101"},
      {kDefaultList, 30, false, "9 0 8 99 108 4 18 101"},  // no GSM at 30 ms, G.723 only there
      {kDefaultList, 20, true, "9 0 8 3 99 108 18"},
      // One payload number per codec (the first key wins), unknown keys
      // and blanks ignored.
      {" pcma , g729-annexb=yes, g729, nonsense,,pcma", 20, false, "8 18"},
      {"", 20, false, ""},
  };
  for (const offer_case& c : cases) {
    SCOPED_TRACE(c.list);
    sdp_media m;
    m.attributes.push_back("rtpmap:96 old/8000");
    m.attributes.push_back("sendrecv-ish");
    payload_format_map formats;
    EXPECT_EQ(S(filter_codecs_by_ptime(m, formats, c.list, c.ptime, c.sip_info_only)), c.formats);
    EXPECT_EQ(S(m.formats), c.formats);
    EXPECT_EQ(S(m.attributes.front()), "sendrecv-ish");  // other attributes stay, old formats go
  }

  sdp_media m;
  payload_format_map formats;
  filter_codecs_by_ptime(m, formats, "g729-annexb=yes,pcmu,telephone-event-0-16", 40, false);
  EXPECT_EQ(joined(m.attributes), "rtpmap:18 G729/8000|fmtp:18 annexb=yes|rtpmap:0 PCMU/8000|"
                                  "rtpmap:101 telephone-event/8000|fmtp:101 0-16|ptime:40");
  ASSERT_EQ(formats.count(), 3);
  EXPECT_EQ(formats.find(0)->variant, 10);
  EXPECT_EQ(formats.find(2)->variant, 13);
  EXPECT_EQ(formats.find(1)->own_pt, 0);
  EXPECT_EQ(formats.find(1)->negotiated_pt, 0);
}

struct negotiation_case {
  const char* name;
  const char* formats;
  std::initializer_list<const char*> attributes;
  const char* list;
  const char* expected;
};

TEST(CodecNegotiation, RemoteOrderCommonCodecsOnce) {
  const negotiation_case cases[] = {
      {"remote order kept against the phone's", "8 0", {}, "pcmu,pcma", "8:PCMA 0:PCMU"},
      {"the remote's first common codec leads", "18 3 0", {}, "pcmu,gsm", "3:GSM 0:PCMU"},
      {"static numbers without rtpmap", "9 0 8", {}, kDefaultList, "9:G722 0:PCMU 8:PCMA"},
      {"a number listed twice counts once", "0 0 8", {}, kDefaultList, "0:PCMU 8:PCMA"},
      {"telephone-event number from the peer",
       "0 96",
       {"rtpmap:96 telephone-event/8000", "fmtp:96 0-15"},
       kDefaultList,
       "0:PCMU 96:telephone-event"},
      {"a codec under two numbers counts once",
       "0 96 101",
       {"rtpmap:96 telephone-event/8000", "rtpmap:101 telephone-event/8000"},
       kDefaultList,
       "0:PCMU 96:telephone-event"},
      {"rtpmap renames a static number", "0 8", {"rtpmap:0 PCMA/8000"}, "pcma", "0:PCMA"},
      {"other clock rate is another codec", "0", {"rtpmap:0 PCMU/16000"}, kDefaultList, ""},
      {"dynamic number without rtpmap", "97 0", {}, kDefaultList, "0:PCMU"},
      {"G.729 annex B variant matched by the codec's key", "18", {"fmtp:18 annexb=yes"}, "g729", "18:G729"},
      {"nothing common", "3 4", {}, "pcmu,pcma", ""},
      {"CN only when listed", "0 13", {}, kDefaultList, "0:PCMU"},
      {"CN when listed", "0 13", {}, "pcmu,cn", "0:PCMU 13:CN"},
      {"junk formats skipped", "abc -1 300 0", {"rtpmap:x"}, kDefaultList, "0:PCMU"},
      {"runs of blanks, and a ninth described number",
       " 100 101 102 103 104 105 106 107  108 0 ",
       {"rtpmap:100 X/8000", "rtpmap:101 X/8000", "rtpmap:102 X/8000", "rtpmap:103 X/8000", "rtpmap:104 X/8000",
        "rtpmap:105 X/8000", "rtpmap:106 X/8000", "rtpmap:107 X/8000", "rtpmap:108 PCMA/8000", "rtpmap:108 GSM/8000"},
       kDefaultList,
       "108:PCMA 0:PCMU"},
  };
  for (const negotiation_case& c : cases) {
    SCOPED_TRACE(c.name);
    payload_format_map formats;
    EXPECT_EQ(S(negotiate_codecs(formats, remote_media(c.formats, c.attributes), c.list)), c.expected);
    EXPECT_EQ(formats.count(), str(c.expected).field_count(' '));
  }
}

TEST(CodecNegotiation, EntriesAndPacketTime) {
  payload_format_map formats;
  int ptime = 20;
  str items = negotiate_codecs(
      formats, remote_media("18 96", {"fmtp:18 annexb=yes", "rtpmap:96 telephone-event/8000", "ptime:30"}),
      kDefaultList, &ptime);
  EXPECT_EQ(S(items), "18:G729 96:telephone-event");
  EXPECT_EQ(ptime, 30);
  ASSERT_EQ(formats.count(), 2);
  const Rtpmap_& g729 = *formats.find(0);
  EXPECT_EQ(g729.own_pt, 18);
  EXPECT_EQ(g729.negotiated_pt, 18);
  EXPECT_EQ(g729.variant, 10);  // annex B
  EXPECT_EQ(S(g729.fmtp), "annexb=yes");
  const Rtpmap_& events = *formats.find(1);
  EXPECT_EQ(events.own_pt, 101);
  EXPECT_EQ(events.negotiated_pt, 96);

  for (const char* bad : {"ptime:0", "ptime:abc", "ptime:500", "ptime:"}) {
    int p = 20;
    negotiate_codecs(formats, remote_media("0", {bad}), kDefaultList, &p);
    EXPECT_EQ(p, 20) << bad;
  }
}

TEST(CodecAnswer, FormatsAndAttributes) {
  payload_format_map negotiated;
  negotiate_codecs(negotiated,
                   remote_media("8 0 96", {"rtpmap:96 telephone-event/8000", "fmtp:96 0-16"}), kDefaultList);
  sdp_media answer;
  answer.attributes.push_back("rtpmap:1 stale/8000");
  answer.attributes.push_back("direction:both");
  build_answer_formats(answer, "8:PCMA", negotiated, 20, false);
  EXPECT_EQ(S(answer.media), "audio");
  EXPECT_EQ(S(answer.formats), "8 96");
  EXPECT_EQ(joined(answer.attributes),
            "direction:both|rtpmap:8 PCMA/8000|rtpmap:96 telephone-event/8000|fmtp:96 0-16|ptime:20");

  build_answer_formats(answer, "8:PCMA 0:PCMU 96:telephone-event", negotiated, 30, true);
  EXPECT_EQ(S(answer.formats), "8 0");
  EXPECT_EQ(joined(answer.attributes), "direction:both|rtpmap:8 PCMA/8000|rtpmap:0 PCMU/8000|ptime:30");
}

TEST(StreamBody, FourBytesAnEntryInFormatOrder) {
  payload_format_map formats;
  negotiate_codecs(formats, remote_media("0 101", {"rtpmap:101 telephone-event/8000"}), kDefaultList);
  const char expected[] = {0x00, 0x00, 0x0e, 0x01, 0x65, 0x65, 0x0e, 0x01};
  EXPECT_EQ(S(rtpmap_packet(formats)), std::string(expected, 8));

  formats.find(0)->numbering = 0;
  formats.find(1)->negotiated_pt = 300;  // low 8 bits only
  const char low[] = {0x00, 0x00, 0x0e, 0x00, 0x65, 0x2c, 0x0e, 0x01};
  EXPECT_EQ(S(rtpmap_packet(formats)), std::string(low, 8));
  EXPECT_EQ(S(rtpmap_packet(payload_format_map())), "");
}

TEST(CodecSettings, IdentityOffers) {
  log_set_stderr(false);
  settings set;
  set.reset_to_defaults(str());
  set.set_array_value(aid::codec_priority_list, 3, "pcma,pcmu,telephone-event", true);
  set.set_array_value(aid::codec_size, 3, "30", true);
  set.set_array_value(aid::user_dtmf_info, 3, "sip_info_only", true);
  // Identities count from 0 here, setting elements from 1; an empty list
  // offers the default one.
  EXPECT_EQ(S(identity_codec_list(set, 2)), "pcma,pcmu,telephone-event");
  EXPECT_EQ(S(getInternalSdpFmts(2, set)), "8 0");
  set.set_array_value(aid::codec_priority_list, 1, "", true);
  EXPECT_EQ(S(getInternalSdpFmts(0, set)), "9 0 8 3 99 108 18 101");
  EXPECT_EQ(identity_ptime(set, 2), 30);
  set.set_array_value(aid::codec_size, 3, "25", true);
  EXPECT_EQ(identity_ptime(set, 2), 20);
  log_set_stderr(true);
}

TEST(CodecWeb, LineFields) {
  log_set_stderr(false);
  settings set;
  set.reset_to_defaults(str());
  set.set_array_value_with_perm(aid::codec_priority_list, 2, "pcmu,opus,\"x<y\",g729", "RW", false);
  set.set_array_value_with_perm(aid::codec_priority_list, 4, "pcma", "R", false);

  EXPECT_EQ(S(codec_list_input_html(set, "codec codec_priority_list$l", 2)),
            "<input type=\"text\" id=\"codec_priority_list2\" value=\"pcmu,opus,&quot;x&lt;y&quot;,g729\" "
            "name=\"codec_priority_list2\" class=\"inputbig\">");
  EXPECT_EQ(S(codec_list_input_html(set, "codec", 4)),
            "<input type=\"text\" disabled id=\"codec_priority_list4\" value=\"pcma\" "
            "name=\"codec_priority_list4\" class=\"inputbig\">");
  EXPECT_EQ(S(codec_list_support_html(set, "current_codeclist codec_priority_list$l", 2)),
            "pcmu, <s>opus</s>, <s>&quot;x&lt;y&quot;</s>, g729");
  // Names that are no line's codec list give an empty, disabled field.
  EXPECT_EQ(S(codec_list_support_html(set, "current_codeclist nonsense$l", 2)), "");
  EXPECT_EQ(S(codec_list_support_html(set, "current_codeclist", 99)), "");
  EXPECT_TRUE(codec_list_input_html(set, "codec nonsense", 2).contains(str(" disabled "), true));
  log_set_stderr(true);
}

}  // namespace
