// Codecs fitted to the bandwidth a relay admitted, and the commit of the
// reservation after ICE.

#include <gtest/gtest.h>

#include "core_fixture.h"
#include "sip/codecs/codecs.h"

namespace {

// Fits a leg's codecs to a relay's limit, decides whether a reservation must be committed, and
// refuses a call for lack of bandwidth. The helper fills the codec string, the payload map and the
// local audio description with the same payloads, because fitting compares the map with the limit
// and then has to bring the other two, and the rtp flags, into line. Most tests change the limit,
// map or reservation and call the leg directly. The refusal test starts from a received INVITE and
// ends with the leg gone.
class CoreBandwidth : public SipCoreTest {
 protected:
  // A leg offering 8 0 101 (PCMA 64 kbit/s, PCMU 80 here, events) with a
  // relay that admits up to `limit` kbit/s.
  connection& leg_with_limit(int limit) {
    connection& leg = stack->connections.add_new();
    leg.call_id = str("1");
    leg.codecs = str("8 0 101");
    payload_format_map formats;
    int pos = 0;
    // The map key is the place in the list (0, 1, 2); the payload number goes into negotiated_pt.
    // Events cost 0 kbit/s, so 101 passes a limit that drops a voice codec.
    for (const auto& f : {std::pair<int, int>{8, 64}, {0, 80}, {101, 0}}) {
      Rtpmap_ r;
      r.negotiated_pt = f.first;
      r.kbps = f.second;
      formats.insert(pos++, r);
    }
    leg.rtp->formats = formats;
    leg.rtp->turn.bw_check_enabled = 1;
    leg.rtp->turn.local_site.valid = 1;
    leg.rtp->turn.local_site.max_send_kbps = limit;
    sdp_media audio;
    audio.media = str("audio");
    audio.formats = str("8 0 101");
    for (const char* a : {"rtpmap:8 PCMA/8000", "rtpmap:0 PCMU/8000", "rtpmap:101 telephone-event/8000",
                          "fmtp:101 0-15", "ptime:20"})
      audio.attributes.push_back(str(a));
    leg.local_sdp.media.push_back(audio);
    leg.local_sdp.absent = false;
    return leg;
  }
};

TEST_F(CoreBandwidth, CodecsThatDoNotFitLeaveTheOffer) {
  // 64 fits under 70 and 80 does not, so payload 0 leaves the string, the formats and its own
  // rtpmap line, while ptime, which names no payload, stays.
  connection& leg = leg_with_limit(70);
  store->set_array_value(aid::user_full_sdp_answer, 1, str("off"));
  leg.AdjustCodecsToAvailableBandwidth();
  EXPECT_EQ(S(leg.codecs), "8 101");
  const sdp_media& audio = leg.local_sdp.media.front();
  EXPECT_EQ(S(audio.formats), "8 101");
  std::vector<std::string> attrs;
  for (const str& a : audio.attributes) attrs.push_back(S(a));
  EXPECT_EQ(attrs, (std::vector<std::string>{"rtpmap:8 PCMA/8000", "rtpmap:101 telephone-event/8000",
                                             "fmtp:101 0-15", "ptime:20"}));
  // The first codec left becomes the one in use, and the GUI is told once.
  EXPECT_EQ(leg.rtp->codec, 8);
  EXPECT_TRUE(leg.rtp->codec_set);
  EXPECT_TRUE(leg.rtp->changed);
  EXPECT_EQ(gui_calls("if_set_channel_text"), 1);
}

TEST_F(CoreBandwidth, NothingChangesWithoutBandwidthDataOrChange) {
  connection& leg = leg_with_limit(100);
  store->set_array_value(aid::user_full_sdp_answer, 1, str("off"));
  // 64 and 80 are each below 100 although their sum, 144, is not: the limit applies to one codec
  // at a time.
  leg.AdjustCodecsToAvailableBandwidth();  // everything fits: same list
  EXPECT_EQ(S(leg.local_sdp.media.front().formats), "8 0 101");
  EXPECT_EQ(gui_calls("if_set_channel_text"), 0);
  // A limit of 70 would now drop payload 0, but with the check switched off the limit is not
  // applied.
  leg.rtp->turn.bw_check_enabled = 0;
  leg.rtp->turn.local_site.max_send_kbps = 70;
  leg.AdjustCodecsToAvailableBandwidth();
  EXPECT_EQ(S(leg.codecs), "8 0 101");
}

TEST_F(CoreBandwidth, PayloadNumbersMatchWhole) {
  connection& leg = leg_with_limit(70);
  store->set_array_value(aid::user_full_sdp_answer, 1, str("off"));
  // Keep 1 only: the lines of 10 and 101 must go.
  Rtpmap_ one;
  // 1 is also the beginning of 10 and 101, so comparing by prefix would keep their lines.
  one.negotiated_pt = 1;
  one.kbps = 10;
  payload_format_map formats;
  formats.insert(0, one);
  leg.rtp->formats = formats;
  leg.local_sdp.media.front().attributes.push_back(str("rtpmap:10 L16/44100"));
  leg.local_sdp.media.front().attributes.push_back(str("rtpmap:1 X/8000"));
  leg.AdjustCodecsToAvailableBandwidth();
  std::vector<std::string> attrs;
  for (const str& a : leg.local_sdp.media.front().attributes) attrs.push_back(S(a));
  EXPECT_EQ(attrs, (std::vector<std::string>{"ptime:20", "rtpmap:1 X/8000"}));
}

TEST_F(CoreBandwidth, CommitOnlyWithoutReservation) {
  connection& leg = leg_with_limit(70);
  leg.cac = 1;
  // A reservation already held leaves nothing to commit. Without one, the 200 is made to wait and
  // the commit is marked as done.
  leg.rtp->turn.reservation = str("r-1");
  IcePeer peer;
  leg.CommitBandwidth(peer);
  EXPECT_EQ(leg.rtp_wait_200, 0);
  EXPECT_EQ(leg.bandwidth_committed, 0);
  leg.rtp->turn.reservation = str();
  leg.CommitBandwidth(peer);
  EXPECT_EQ(leg.rtp_wait_200, 1);
  EXPECT_EQ(leg.bandwidth_committed, 1);
  EXPECT_EQ(leg.rtp->turn.type, 1);
}

}  // namespace

namespace {

TEST_F(CoreBandwidth, RefusedCallGets488WithWarning) {
  struct {
    bool redirect;
    const char* warning;
  } cases[] = {{false, "370 "}, {true, "371 "}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.warning);
    // A new Call-ID per pass gives the second INVITE a leg of its own.
    const std::string call_id = "in-" + std::to_string(++n);
    receive(peer_request("INVITE", "", offer(), call_id));
    connection* leg = stack->connections.find_by_sip_call_id(str(call_id.c_str()));
    ASSERT_NE(leg, nullptr);
    // Taken before the refusal, because leg must not be used once advance(0) has removed it.
    const str gui_id = leg->call_id;
    // Ringing is still pending here; the refusal must keep a late 180 from going out.
    leg->ringing_deferred = 1;
    stack->refuse_call_by_bandwidth(*leg, c.redirect);
    ASSERT_FALSE(with_status(488).empty());
    const std::string warning = with_status(488).back().header("Warning");
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(warning.rfind(c.warning, 0), 0u) << warning;
    EXPECT_TRUE(with_status(180).empty());
    advance(0);
    EXPECT_EQ(stack->connections.find_by_call_id(gui_id), nullptr);
  }
  EXPECT_EQ(gui_calls("SipReportsEndOfIncomingCall"), 2);
}

}  // namespace
