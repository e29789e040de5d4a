// ICE candidates: the SDP candidate value read and written, and the pair
// built from two candidates.

#include <gtest/gtest.h>

#include "core/log.h"
#include "sip/ice/ice_candidate.h"
#include "tests/support/logged.h"

namespace {

const str kIp = ip_from_text(str("192.0.2.10"));

// The rows fix the numbers that Parse stores: transport 1 for UDP and 2 for TCP, tcp_type 2 for
// TCP-PASS and 3 for tcp-so, and type 0 host, 1 prflx, 2 srflx, 3 relay. They also show that a
// leading "a=" is accepted, that keywords match in either case, that words after rport are
// tolerated, and that a priority of 4294967295 must fit, so the field has to stay unsigned.
TEST(IceCandidate, ParsesValidLines) {
  struct Case {
    const char* text;
    int component, transport, tcp_type, type, relayed;
    unsigned priority;
  } cases[] = {
      {"candidate:1 1 UDP 2130706431 192.0.2.10 504 typ host", 1, 1, 0, 0, 0, 2130706431u},
      {"a=candidate:1 1 udp 2130706431 192.0.2.10 504 TYP HOST", 1, 1, 0, 0, 0, 2130706431u},
      {"candidate:2 2 UDP 1694498815 203.0.113.7 420 typ srflx raddr 192.0.2.10 rport 504", 2, 1, 0, 2, 0,
       1694498815u},
      {"candidate:3 1 TCP-PASS 4294967295 198.51.100.2 600 typ relay raddr 192.0.2.10 rport 7 generation 0", 1, 2,
       2, 3, 1, 4294967295u},
      {"candidate:4 1 tcp-so 5 192.0.2.10 9 typ prflx raddr 192.0.2.10 rport 10", 1, 2, 3, 1, 0, 5u},
  };
  for (const Case& c : cases) {
    IceCandidate cand(1);
    ASSERT_TRUE(cand.Parse(str(c.text))) << c.text;
    EXPECT_EQ(cand.component, c.component) << c.text;
    EXPECT_EQ(cand.transport, c.transport) << c.text;
    EXPECT_EQ(cand.tcp_type, c.tcp_type) << c.text;
    EXPECT_EQ(cand.type, c.type) << c.text;
    EXPECT_EQ(cand.is_relayed, c.relayed) << c.text;
    EXPECT_EQ(cand.priority, c.priority) << c.text;
    EXPECT_EQ(cand.is_remote, 1);
  }
}

// Component 0 and a component that is no number share one reason, as do a line without a colon and
// an empty foundation. "generation 0" straight after "typ host" is refused because raddr is the
// next word expected, while the same words after a full rport pass in the test above.
TEST(IceCandidate, RefusesBadLinesWithTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"no colon here", "Foundation missing"},
      {"candidate:", "Foundation missing"},
      {"candidate:1 0 UDP 1 192.0.2.10 504 typ host", "Invalid component id"},
      {"candidate:1 x UDP 1 192.0.2.10 504 typ host", "Invalid component id"},
      {"candidate:1 1 SCTP 1 192.0.2.10 504 typ host", "Invalid transport type"},
      {"candidate:1 1 UDP 12a 192.0.2.10 504 typ host", "Invalid priority"},
      {"candidate:1 1 UDP 1", "Missing candidate address"},
      {"candidate:1 1 UDP 1 192.0.2.10 port typ host", "Invalid port number"},
      {"candidate:1 1 UDP 1 192.0.2.10 504 type host", "Expecting \"typ\""},
      {"candidate:1 1 UDP 1 192.0.2.10 504 typ local", "Invalid candidate type"},
      {"candidate:1 1 UDP 1 192.0.2.10 504 typ srflx", "raddr required when type not host"},
      {"candidate:1 1 UDP 1 192.0.2.10 504 typ host generation 0", "Expecting \"raddr\""},
      {"candidate:1 1 UDP 1 192.0.2.10 504 typ host raddr 1.2.3.4 rport 5", "raddr forbidden when type is host"},
      {"candidate:1 1 UDP 1 192.0.2.10 504 typ srflx raddr", "Missing raddr value"},
      {"candidate:1 1 UDP 1 192.0.2.10 504 typ srflx raddr 1.2.3.4 port 5", "Expecting \"rport\""},
      {"candidate:1 1 UDP 1 192.0.2.10 504 typ srflx raddr 1.2.3.4 rport x", "Invalid rport value"},
  };
  for (const Case& c : cases) {
    // Neighbouring rows can expect the same reason, so without clearing, a message left by the
    // previous row would satisfy logged() for this one.
    log_clear();
    IceCandidate cand(1);
    EXPECT_FALSE(cand.Parse(str(c.text))) << c.text;
    EXPECT_TRUE(logged(c.reason)) << c.text << " / " << c.reason;
  }
}

TEST(IceCandidate, WritesOwnPeerAndLogForms) {
  IceCandidate host(1, str("1"), 1, 1, 0, 2130706431u, host_port(kIp, 504), IceCandidate::kHost, host_port(), 1);
  EXPECT_TRUE(host.ToText(1) == str("candidate:1 1 UDP 2130706431 192.0.2.10 504 typ host"));
  const host_port public_address(ip_from_text(str("203.0.113.7")), 420);
  // The host address passed as the base is what comes out as raddr and rport.
  IceCandidate srflx(2, str("2"), 1, 1, 0, 7u, public_address, IceCandidate::kServerReflexive, host.address, 0);
  EXPECT_TRUE(srflx.ToText(1) == str("candidate:2 1 UDP 7 203.0.113.7 420 typ srflx raddr 192.0.2.10 rport 504"));
  IceCandidate relay(3, str("3"), 2, 2, 3, 9u, host_port(), IceCandidate::kRelayed, host_port(), 0);
  EXPECT_EQ(relay.is_relayed, 1);
  EXPECT_TRUE(relay.ToText(2) == str("candidate:3 2 TCP 9 0.0.0.0:0 0 typ relay raddr 0.0.0.0:0 rport 0"));

  IceCandidate peer(4);
  ASSERT_TRUE(peer.Parse(str("candidate:9 1 TCP-PASS 5 198.51.100.2 600 typ relay raddr 10.0.0.1 rport 1")));
  // For a parsed candidate the argument is the component number to write, not the candidate's own,
  // which is 1 here. Form 1 starts the attribute and form 2 begins with a space, so the two texts
  // join into one remote-candidates value; -1 gives the log form with all fields.
  EXPECT_TRUE(peer.ToText(1) == str("remote-candidates:1 198.51.100.2 600"));
  EXPECT_TRUE(peer.ToText(2) == str(" 2 198.51.100.2 600"));
  EXPECT_TRUE(peer.ToText(-1) == str("remote: 9 1 TCP-PASS 5 198.51.100.2 600 typ relay raddr 10.0.0.1 rport 1"));

  // Parsing our own line back gives the same candidate.
  IceCandidate again(5);
  ASSERT_TRUE(again.Parse(srflx.ToText(1)));
  EXPECT_TRUE(again.address == srflx.address);
  // The base of a reflexive candidate is its raddr and rport; a host candidate built with an empty
  // base answers with its own address.
  EXPECT_TRUE(again.BaseAddress() == host.address);
  EXPECT_TRUE(host.BaseAddress() == host.address);
}

TEST(IceCandidatePair, KeyPriorityStateAndDump) {
  IceCandidate local(3, str("L"), 1, 1, 0, 100u, host_port(kIp, 504), IceCandidate::kHost, host_port(), 1);
  IceCandidate remote(12);
  ASSERT_TRUE(remote.Parse(str("candidate:R 1 UDP 200 198.51.100.2 600 typ host")));
  IceCandidatePair controlling(&local, &remote, str("p1"), true, 77u);
  // The key is the local key times 100 plus the remote key: 3 * 100 + 12 = 312. The dump below
  // pads it to four digits.
  EXPECT_EQ(controlling.key, 312);
  EXPECT_EQ(controlling.state, IceCandidatePair::Waiting);
  // The high word is the smaller priority, min(100, 200) = 100. The low word is twice the larger,
  // 2 * 200 = 400, plus 1 when the controlling side has the larger one. With the local agent
  // controlled, the remote 200 belongs to the controlling side, hence 401 further down.
  EXPECT_EQ(controlling.priority[0], 100u);
  EXPECT_EQ(controlling.priority[1], 400u);
  EXPECT_EQ(controlling.transaction_id.length(), 16);
  EXPECT_TRUE(controlling.Foundation() == str("LR"));
  IceCandidatePair controlled(&local, &remote, str("p1"), false, 77u);
  EXPECT_EQ(controlled.priority[1], 401u);
  EXPECT_FALSE(controlled.transaction_id == controlling.transaction_id);

  // Large priorities: the low word wraps in 32 bits, comparisons unsigned.
  local.priority = 0x80000000u;
  remote.priority = 0x90000000u;
  // The pair points at its candidates but stores the priority computed at construction, so a
  // changed candidate counts only after this call. Twice 0x90000000 is 0x120000000, of which 32
  // bits keep 0x20000000.
  controlling.ComputePriority(true);
  EXPECT_EQ(controlling.priority[0], 0x80000000u);
  EXPECT_EQ(controlling.priority[1], 0x20000000u);

  // A pair whose local candidate has component 2 starts Frozen, where the one of component 1 above
  // started Waiting.
  IceCandidate rtcp(4, str("L"), 2, 1, 0, 1u, host_port(kIp, 505), IceCandidate::kHost, host_port(), 1);
  IceCandidatePair frozen(&rtcp, &remote, str("p1"), true, 1u);
  EXPECT_EQ(frozen.state, IceCandidatePair::Frozen);

  controlling.valid = true;
  controlling.nominated = true;
  const str line = controlling.ToText();
  EXPECT_TRUE(line.starts_with(str("key:0312, prio:"))) << line.c_str();
  EXPECT_TRUE(line.contains(str(", state: waiting,            nominated, local: L 1 UDP"))) << line.c_str();
  EXPECT_TRUE(line.contains(str(", remote: R 1 UDP"))) << line.c_str();
  // A state without a name is printed as its number, padded to 18 characters like a column.
  EXPECT_TRUE(ice_pair_state_text(9) == str("9,") + str(' ', 16));
}

}  // namespace
