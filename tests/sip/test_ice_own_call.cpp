// The leg's own (MS-ICE version 1) ICE path in calls: two legs of the
// stack, a caller and a callee whose offer was the caller's fallback
// description, check each other through a wire that carries what their
// ports send; the caller activates the best pair and names it in its
// re-INVITE, the callee takes that choice. Checks nobody answers end the
// call; forged checks and answers change nothing.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "sip/ice/ice_engine.h"
#include "tests/sip/ice/ice_net_fixture.h"

namespace {

class IceOwnCall : public SipCoreTest {
 protected:
  void SetUp() override {
    stack_media = &wire;
    SipCoreTest::SetUp();
    store->set_array_value(aid::user_ice, 1, str("on"));
  }

  // The caller's leg, its ports at 40000 and 40001.
  connection& caller() {
    stack->make_call(str("1"), str("<sip:200@127.0.0.1:5062>"), str(), str(), str(), 0, false);
    connection& leg = *stack->connections.find_by_call_id(str("1"));
    stack->on_media_port_reply(str(leg.rtp->udp_cseq, 0), str("40000 40001"));
    return leg;
  }
  // The part of the caller's INVITE for peers of the older dialect.
  std::string fallback_offer() {
    const std::string body = S(requests("INVITE").back().parsed().body);
    const size_t at = body.find("ms-proxy-2007fallback");
    const size_t start = body.find("v=0", at);
    const size_t end = body.find("\r\n--", start);
    return body.substr(start, end + 2 - start);
  }
  // The callee's leg for that offer, its ports at 40002 and 40003 (as
  // lid's reply sets them: the tests' ports share one request number).
  connection& callee(const std::string& offer) {
    receive(peer_request("INVITE", "", offer, "in-1"));
    connection& leg = *stack->connections.find_by_sip_call_id(str("in-1"));
    leg.rtp.set_local_rtcp_port(40003);
    leg.rtp.set_local_rtp_port(40002);
    return leg;
  }
  // The callee's answer body as the caller's 200.
  void answer_caller(const std::string& sdp) {
    sip_message invite = requests("INVITE").front().parsed();
    receive("SIP/2.0 200 OK\r\nVia: " + S(invite.via.front()) + "\r\nFrom: " + S(invite.from.content()) +
            "\r\nTo: <sip:200@127.0.0.1:5062>;tag=callee\r\nCall-ID: " + S(invite.call_id) +
            "\r\nCSeq: 1 INVITE\r\nContact: <sip:200@127.0.0.1:5062>\r\nContent-Type: application/sdp\r\n"
            "Content-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp);
  }

  // The leg whose port has that local address; null when none.
  connection* owner_of(const host_port& to, bool& rtp) {
    for (connection& c : stack->connections.legs) {
      if (to == c.rtp.local_rtp_address()) {
        rtp = true;
        return &c;
      }
      if (c.rtp.get_rtcp_port() > 0 && to == c.rtp.local_rtcp_address()) {
        rtp = false;
        return &c;
      }
    }
    return nullptr;
  }
  host_port source_of(const str& tunnel) {
    for (connection& c : stack->connections.legs) {
      if (tunnel == c.rtp->rtp_name) return c.rtp.local_rtp_address();
      if (tunnel == c.rtp->rtcp_name) return c.rtp.local_rtcp_address();
    }
    return host_port();
  }
  // lid's deliveries of what the ports sent; `drop` loses some.
  void deliver(const std::function<bool(const ice_datagram&)>& drop = nullptr) {
    while (!wire.queue.empty()) {
      const ice_datagram d = wire.queue.front();
      wire.queue.erase(wire.queue.begin());
      if (drop && drop(d)) continue;
      bool rtp = true;
      connection* to = owner_of(d.to, rtp);
      if (to == nullptr) continue;
      const str name = rtp ? to->rtp->rtp_name : to->rtp->rtcp_name;
      const str from = ip_port_to_text(source_of(d.from_port));
      if (rtp) stack->on_media_rtp_data(name, from, d.data);
      else stack->on_media_rtcp_data(name, from, d.data);
    }
  }
  void run(int64_t ms, const std::function<bool(const ice_datagram&)>& drop = nullptr) {
    const int64_t end = clock_now_ms() + ms;
    deliver(drop);
    while (clock_now_ms() < end) {
      advance(10);
      deliver(drop);
    }
  }
  static std::string body_of(const wire_packet& p) { return S(p.parsed().body); }
  static int lines_with(const std::string& body, const std::string& what) {
    int n = 0;
    for (size_t at = body.find(what); at != std::string::npos; at = body.find(what, at + 1)) ++n;
    return n;
  }

  ice_wire wire;
};

TEST_F(IceOwnCall, CallerAndCalleeFindTheirPairAndTheCalleeTakesTheChoice) {
  connection& a = caller();
  const int a_id = a.id;
  // The leg's port is on its instance's list; the regular part carries
  // the engine's credentials and candidates.
  ASSERT_NE(a.ice_instance, nullptr);
  EXPECT_EQ(a.ice_instance->ports_.count(), 1);
  EXPECT_NE(body_of(requests("INVITE").back()).find("a=ice-ufrag:"), std::string::npos);
  // The fallback part carries the older candidate lines, no credentials.
  const std::string offer = fallback_offer();
  EXPECT_EQ(lines_with(offer, "a=candidate:"), 2) << offer;
  EXPECT_EQ(offer.find("ice-ufrag"), std::string::npos);

  connection& b = callee(offer);
  const int b_id = b.id;
  EXPECT_EQ(b.ice, 1);
  EXPECT_EQ(b.remote_ice, 0);
  EXPECT_EQ(b.remote_candidates.count(), 1);  // both components in one
  EXPECT_EQ(b.local_candidates.count(), 1);
  stack->answer_call(b.call_id);
  ASSERT_EQ(with_status(200).size(), 1u);
  const std::string answer = body_of(with_status(200)[0]);
  EXPECT_EQ(lines_with(answer, "a=candidate:"), 2) << answer;
  EXPECT_EQ(stack->connections.find_by_id(b_id)->candidate_pairs.count(), 1);

  answer_caller(answer);
  connection* caller_leg = stack->connections.find_by_id(a_id);
  ASSERT_NE(caller_leg, nullptr);
  EXPECT_EQ(caller_leg->remote_ice, 0);
  ASSERT_EQ(caller_leg->candidate_pairs.count(), 1);
  sent.clear();
  gui_events.calls.clear();
  run(1000);

  // Checks went both ways as classic requests, answered.
  int requests_seen = 0;
  for (const ice_datagram& d : wire.all) {
    const StunMessage m(d.data);
    if (m.type != 0x0001) continue;
    ++requests_seen;
    EXPECT_EQ(m.dialect(), stun_integrity::padded);
    EXPECT_FALSE(m.message_integrity.empty());
  }
  EXPECT_GE(requests_seen, 4);

  caller_leg = stack->connections.find_by_id(a_id);
  ASSERT_NE(caller_leg, nullptr);
  EXPECT_EQ(caller_leg->check_phase_over, 1);
  EXPECT_EQ(caller_leg->candidate_pair_activated, 1);
  EXPECT_EQ(S(caller_leg->rtp->destination), "127.0.0.1:40002");
  EXPECT_EQ(S(caller_leg->rtp->rtcp_destination), "127.0.0.1:40003");
  EXPECT_TRUE(caller_leg->candidate_pairs.front().is_valid());
  // The re-INVITE (and its retransmissions) names the chosen pair.
  ASSERT_GE(requests("INVITE").size(), 1u);
  for (const wire_packet& p : requests("INVITE")) EXPECT_EQ(p.text, requests("INVITE")[0].text);
  const std::string reinvite = body_of(requests("INVITE")[0]);
  EXPECT_EQ(lines_with(reinvite, "a=candidate:"), 2) << reinvite;
  EXPECT_EQ(lines_with(reinvite, "a=remote-candidate:"), 1) << reinvite;
  EXPECT_EQ(gui_calls("if_connected"), 1);

  // The callee takes the caller's choice from the re-INVITE.
  connection* callee_leg = stack->connections.find_by_id(b_id);
  ASSERT_NE(callee_leg, nullptr);
  const str tag = callee_leg->local_party.tag;
  receive(peer_request("ACK", "", "", "in-1", 1, S(tag), "z9hG4bK-ack"));
  receive(peer_request("INVITE", "", reinvite, "in-1", 2, S(tag), "z9hG4bK-re"));
  callee_leg = stack->connections.find_by_id(b_id);
  ASSERT_NE(callee_leg, nullptr);
  EXPECT_EQ(callee_leg->check_phase_over, 1);
  EXPECT_EQ(callee_leg->candidate_pair_activated, 1);
  EXPECT_EQ(S(callee_leg->rtp->destination), "127.0.0.1:40000");
  EXPECT_EQ(callee_leg->candidate_pairs.count(), 1);
}

TEST_F(IceOwnCall, ChecksNobodyAnswersEndTheCall) {
  connection& a = caller();
  const int a_id = a.id;
  const std::string offer = fallback_offer();
  connection& b = callee(offer);
  stack->answer_call(b.call_id);
  const std::string answer = body_of(with_status(200)[0]);
  answer_caller(answer);
  sent.clear();
  // Nothing the caller sends arrives.
  const str caller_port = stack->connections.find_by_id(a_id)->rtp->rtp_name;
  const str caller_rtcp = stack->connections.find_by_id(a_id)->rtp->rtcp_name;
  auto lost = [&](const ice_datagram& d) { return d.from_port == caller_port || d.from_port == caller_rtcp; };
  run(9900, lost);
  EXPECT_TRUE(requests("BYE").empty());
  EXPECT_TRUE(stack->connections.find_by_id(a_id)->candidate_pairs.front().is_failed());
  run(200, lost);
  EXPECT_TRUE(logged("ICE negotiation failed; tearing down call"));
  ASSERT_EQ(requests("BYE").size(), 1u);
  EXPECT_NE(requests("BYE")[0].header("Reason").find("488"), std::string::npos);
  EXPECT_EQ(gui_calls("if_unreach"), 1);
}

// Checks and answers that must not count: each is given to a callee leg
// whose one pair waits, and neither its state nor its destination moves.
TEST_F(IceOwnCall, ForgedChecksAndAnswersChangeNothing) {
  caller();
  const std::string offer = fallback_offer();
  connection& b = callee(offer);
  const int b_id = b.id;
  stack->answer_call(b.call_id);
  connection& leg = *stack->connections.find_by_id(b_id);
  ASSERT_EQ(leg.candidate_pairs.count(), 1);
  TransportAddressPair& pair = leg.candidate_pairs.front();
  const host_port peer = pair.destination1;
  const host_port stranger(ip_from_text(str("127.0.0.9")), 5555);
  const str transaction = pair.transaction_id1;

  auto request = [&](const str& username, const str& key) {
    StunMessage m(0x0001, str());
    m.username = username;
    m.key = key;
    return m.Encode();
  };
  auto response = [&](const str& id, const str& key) {
    StunMessage m(0x0101, id);
    m.mapped_address = stun_encode_ipv4_address(leg.rtp.local_rtp_address().address, 40002);
    m.key = key;
    return m.Encode();
  };
  struct Case {
    const char* name;
    str pdu;
    host_port from;
    int error;  // error answer expected; 0: no answer at all
  } cases[] = {
      {"unknown user name", request(str("nobody"), pair.remote->password), peer, 430},
      {"our names, the wrong key", request(pair.local_name(1), str("wrong")), peer, 431},
      {"our names, no integrity", request(pair.local_name(1), str()), peer, 401},
      {"the peer's names", request(pair.remote_name(1), pair.local->password), peer, 430},
      {"answer with the wrong key", response(transaction, str("wrong")), peer, 0},
      {"answer without integrity", response(transaction, str()), peer, 0},
      {"answer from a stranger", response(transaction, pair.remote->password), stranger, 0},
      {"answer to no check", response(str("0123456789abcdef"), pair.remote->password), peer, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int state1 = pair.state1;
    wire.queue.clear();
    stack->on_media_rtp_data(leg.rtp->rtp_name, ip_port_to_text(c.from), c.pdu);
    EXPECT_EQ(pair.state1, state1);
    EXPECT_TRUE(pair.destination1 == peer);
    std::vector<ice_datagram> answers;
    for (const ice_datagram& d : wire.queue)
      if (StunMessage(d.data).type == 0x0111) answers.push_back(d);
    if (c.error == 0) {
      EXPECT_TRUE(answers.empty());
      continue;
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(stun_error_code_of(StunMessage(answers[0].data).error_code), c.error);
    EXPECT_TRUE(answers[0].to == c.from);
  }

  // A good check from an address of its own: answered there, and the pair
  // goes on with that address.
  wire.queue.clear();
  const host_port moved(ip_from_text(str("127.0.0.1")), 41000);
  const str good_pdu = request(pair.local_name(1), pair.local->password);
  const StunMessage good(good_pdu);
  stack->on_media_rtp_data(leg.rtp->rtp_name, ip_port_to_text(moved), good_pdu);
  ASSERT_FALSE(wire.queue.empty());
  const StunMessage ok(wire.queue.back().data);
  EXPECT_EQ(ok.type, 0x0101);
  EXPECT_TRUE(wire.queue.back().to == moved);
  EXPECT_TRUE(ok.CheckIntegrity(pair.local->password));
  EXPECT_TRUE(ok.transaction_id == good.transaction_id);
  EXPECT_TRUE(pair.destination1 == moved);
}

TEST_F(IceOwnCall, PairWithoutAMediaPortFails) {
  connection& a = caller();
  connection& leg = *stack->connections.find_by_id(a.id);
  leg.remote_ice = 0;
  const host_port here(ip_from_text(str("127.0.0.1")), 40000);
  const host_port there(ip_from_text(str("127.0.0.1")), 50000);
  leg.local_candidates.clear();
  leg.local_candidates.push_back(media_candidate(1, str("TCP"), here, host_port(), str("0.2"), 1, 0));
  leg.remote_candidates.clear();
  media_candidate peer(0, str("TCP"), there, host_port(), str("0.2"), 0, 0);
  list<str> lines;
  lines.push_back(peer.to_text(1));
  leg.set_remote_candidates(lines, str("127.0.0.1:50000"));
  leg.pair_up_ice_candidates();
  ASSERT_EQ(leg.candidate_pairs.count(), 1);
  wire.queue.clear();
  leg.check_connectivity();
  EXPECT_TRUE(leg.candidate_pairs.front().is_failed());
  EXPECT_TRUE(wire.queue.empty());
}

}  // namespace

namespace {

TEST_F(IceOwnCall, AlternativeAddressIsProbed) {
  connection& a = caller();
  const host_port alternative(ip_from_text(str("127.0.0.1")), 46000);
  const host_port mapped = a.rtp->mapped_rtp;
  wire.queue.clear();
  a.rtp.add_alternative_address(str("127.0.0.1:46000"));
  ASSERT_EQ(wire.queue.size(), 1u);
  const ice_datagram probe = wire.queue.front();
  EXPECT_TRUE(probe.to == alternative);
  EXPECT_TRUE(probe.from_port == a.rtp->rtp_name);
  const StunMessage request(probe.data);
  EXPECT_EQ(request.type, 0x0001);
  EXPECT_EQ(request.dialect(), stun_integrity::padded);
  // Its answer tells the port nothing about its own address.
  StunMessage answer(0x0101, request.transaction_id);
  answer.mapped_address = stun_encode_ipv4_address(ip_from_text(str("192.0.2.1")), 7);
  stack->on_media_rtp_data(a.rtp->rtp_name, str("127.0.0.1:46000"), answer.Encode());
  EXPECT_TRUE(a.rtp->mapped_rtp == mapped);
  // Answered: no more retransmissions.
  wire.queue.clear();
  advance(3000);
  EXPECT_TRUE(wire.queue.empty());
}

}  // namespace

namespace {

// A response of another branch copies the leg: the copy's pairs point to
// the copy's own candidates, which outlive the first leg.
TEST_F(IceOwnCall, CopiedLegKeepsPairsOfItsOwnCandidates) {
  caller();
  const std::string offer = fallback_offer();
  connection& b = callee(offer);
  stack->answer_call(b.call_id);
  connection& leg = *stack->connections.find_by_sip_call_id(str("in-1"));
  ASSERT_EQ(leg.candidate_pairs.count(), 1);
  stack->connections.add(leg);
  connection& copy = stack->connections.legs.front();
  ASSERT_NE(&copy, &leg);
  ASSERT_EQ(copy.candidate_pairs.count(), 1);
  EXPECT_EQ(copy.candidate_pairs.front().local, &copy.local_candidates.front());
  EXPECT_EQ(copy.candidate_pairs.front().remote, &copy.remote_candidates.front());
  EXPECT_EQ(leg.candidate_pairs.front().local, &leg.local_candidates.front());
}

// The leg that takes a new id when copied goes on with its paced checks:
// its pacing timer was re-pointed at the new id and finds the leg again.
TEST_F(IceOwnCall, CopiedLegGoesOnWithItsPacedChecks) {
  caller();
  connection& b = callee(fallback_offer());
  stack->answer_call(b.call_id);
  connection& leg = *stack->connections.find_by_sip_call_id(str("in-1"));
  ASSERT_TRUE(leg.check_timer.armed());  // the RTCP check waits for its turn
  stack->connections.add(leg);
  const str rtcp = leg.rtp->rtcp_name;
  wire.queue.clear();
  advance(50);
  int rtcp_checks = 0;
  for (const ice_datagram& d : wire.queue)
    if (d.from_port == rtcp && StunMessage(d.data).type == 0x0001) ++rtcp_checks;
  EXPECT_EQ(rtcp_checks, 2);  // the copy's and the leg's
}

}  // namespace
