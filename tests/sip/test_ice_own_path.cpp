// The leg's own (MS-ICE version 1) candidates and pairs: candidate lines,
// the per-component check states, check names and diagnostics.

#include <gtest/gtest.h>

#include "sip/ice/ice_engine.h"

namespace {

// Builds ICE candidates and pairs by hand, without a call or socket, and compares their texts and
// states with literal values. A candidate is written to its line and parsed back, so writer and
// parser are checked against one object. A pair takes pointers to two candidates of the test;
// events go in through UpdateState, which returns the resulting state of the component.
host_port at(const char* ip, int port) { return host_port(ip_from_text(str(ip)), port); }

TEST(IceOwnPath, CandidateLineRoundTripAndMerge) {
  media_candidate own(1, str("UDP"), at("192.0.2.10", 504), at("192.0.2.10", 505), str("0.5"), 1, 0);
  ASSERT_EQ(own.id.length(), 32);
  ASSERT_EQ(own.password.length(), 16);
  const str line = own.to_text(1);
  ASSERT_TRUE(line.starts_with(str("candidate:")));
  const str id_b64 = line.substr(10).field(0, ' ');
  // 32 bytes take 44 base64 characters with one "=", so 43 without; the 16-byte password takes 24
  // with two, so 22.
  EXPECT_EQ(id_b64.length(), 43);
  EXPECT_EQ(line.field(2, ' ').length(), 22);
  EXPECT_FALSE(line.contains(str("=")));
  media_candidate peer(line);
  EXPECT_TRUE(peer.id == own.id);
  EXPECT_TRUE(peer.password == own.password);
  EXPECT_TRUE(peer.transport == str("UDP"));
  EXPECT_TRUE(peer.preference == str("0.5"));
  EXPECT_TRUE(peer.rtp_address == own.rtp_address);
  EXPECT_EQ(peer.component_count(), 1);
  // The second component's line joins; a second component 1 does not.
  EXPECT_TRUE(peer.merge_line(own.to_text(2)));
  EXPECT_TRUE(peer.rtcp_address == own.rtcp_address);
  EXPECT_FALSE(peer.merge_line(own.to_text(1)));
  EXPECT_TRUE(peer.to_text(1).starts_with(str("remote-candidate:") + id_b64));
  // Component 3 gives a candidate without address.
  media_candidate odd(own.format_line(own.id, 3, own.rtp_address, false));
  EXPECT_EQ(odd.component_count(), 0);
  // UDP matches either address whatever component is asked; TCP does not.
  EXPECT_TRUE(own.matches_address(own.rtcp_address, 1));
  media_candidate tcp(0, str("TCP"), at("192.0.2.10", 504), at("192.0.2.10", 505), str("1"), 2, 0);
  EXPECT_FALSE(tcp.matches_address(tcp.rtcp_address, 1));
}

TEST(IceOwnPath, CheckStatesPerComponent) {
  media_candidate l(1, str("UDP"), at("192.0.2.10", 504), at("192.0.2.10", 505), str("1"), 1, 0);
  media_candidate r(1, str("UDP"), at("198.51.100.2", 600), host_port(), str("1"), 0, 0);
  r.remote = 1;
  // r has no RTCP address, so component 2 starts at 0 and has no check name. Component 3 does not
  // exist and yields 0.
  TransportAddressPair rtp_only(&l, &r, 5, str());
  EXPECT_EQ(rtp_only.state1, 1);
  EXPECT_EQ(rtp_only.state2, 0);
  EXPECT_TRUE(rtp_only.local_name(2).empty());
  EXPECT_EQ(rtp_only.UpdateState(3, 3, false), 0);
  struct Case {
    const char* transport;
    std::vector<int> events;
    std::vector<int> states;
  } cases[] = {
      {"UDP", {0, 3, 1}, {3, 4, 6}},
      {"UDP", {1, 0, 3}, {2, 5, 6}},
      {"TCP", {1}, {6}},
      {"TCP", {0, 3}, {3, 6}},
      {"UDP", {0, 4, 3}, {3, -1, -1}},
  };
  // A new pair per row starts the states over. Over UDP the events 0, 3, 1 give 3, 4, 6; over TCP
  // the 3 after the 0 already gives 6. After event 4 a later 3 leaves the -1 standing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.transport);
    l.transport = str(c.transport);
    TransportAddressPair p(&l, &r, 5, str());
    for (size_t i = 0; i < c.events.size(); ++i) EXPECT_EQ(p.UpdateState(c.events[i], 1, true), c.states[i]);
  }
  l.transport = str("UDP");
  TransportAddressPair p(&l, &r, 5, str());
  p.UpdateState(0, 1, false);
  p.UpdateState(3, 1, false);
  // Events 0 and 3 brought state1 to 4, which is enough to send but not yet valid.
  EXPECT_TRUE(p.is_send_valid());
  EXPECT_FALSE(p.is_valid());
  p.UpdateState(1, 1, false);
  EXPECT_TRUE(p.is_valid());  // RTP only: state1 6 is enough
  p.UpdateState(4, 1, false);
  EXPECT_TRUE(p.is_failed());
  // Set after the pair was built and still told in its text, so the pair reads its candidates
  // through the pointers.
  l.active = r.active = 1;
  EXPECT_TRUE(p.DiagnosticsText().starts_with(str("key=5;state1=-1;state2=0;lip=192.0.2.10;lp1=504;lp2=505")));
  EXPECT_TRUE(p.DiagnosticsText().ends_with(str(";rip=198.51.100.2;rp1=600;rp2=0;active")));
}

TEST(IceOwnPath, CheckNames) {
  media_candidate l(1, str("UDP"), at("192.0.2.10", 504), at("192.0.2.10", 505), str("1"), 1, 0);
  media_candidate r(1, str("UDP"), at("198.51.100.2", 600), at("198.51.100.2", 601), str("1"), 0, 0);
  TransportAddressPair p(&l, &r, 1, str());
  const str name = p.local_name(2);
  EXPECT_EQ(name.length(), 72);
  // The length is passed because the literal holds zero bytes: ":", "2" and three zeros make 5.
  EXPECT_TRUE(name.ends_with(str(":2\0\0\0", 5), true));
  EXPECT_EQ(p.GetComponentFromLocalName(p.local_name(1), false), 1);
  EXPECT_EQ(p.GetComponentFromLocalName(name, false), 2);
  EXPECT_EQ(p.GetComponentFromLocalName(p.remote_name(1), false), 0);
  p.set_transaction_id(2, str("AbC"));
  // The id set as "AbC" is found as "abc": letter case does not count.
  EXPECT_EQ(p.component_of_transaction(str("abc")), 2);
  EXPECT_EQ(p.component_to_check(), 1);
}

}  // namespace
