// Requests inside a dialog leave for the dialog's first hop: the proxy
// that record-routed the call, over its transport, never straight to the
// far phone's Contact.

#include <gtest/gtest.h>

#include "core_fixture.h"

namespace {

// The proxy on the call's path and the far phone behind it.
const char* const kProxyHost = "192.0.2.7";
const int kProxyPort = 5070;
const char* const kFarContact = "sip:alice@192.0.2.9:5080";

class DialogRouting : public SipCoreTest {
 protected:
  // An incoming call through the proxy, answered and acknowledged.
  connection& answered_call(const std::string& record_route) {
    std::string invite = peer_request("INVITE", "Record-Route: " + record_route + "\r\n", offer());
    replace(invite, "Contact: <sip:alice@127.0.0.1:5062>", std::string("Contact: <") + kFarContact + ">");
    receive(invite);
    connection& leg = only_leg();
    leg.set_call_id(leg.call_id, true);
    leg.rtp_wait = 0;
    stack->answer_call(leg.call_id);
    receive(peer_request("ACK", "", "", "call-1", 1, S(leg.local_party.tag)));
    sent.clear();
    return leg;
  }
  static void replace(std::string& text, const std::string& what, const std::string& with) {
    text.replace(text.find(what), what.size(), with);
  }
  // The one request of the method the phone sent since the call was set up.
  wire_packet only(const char* method) {
    std::vector<wire_packet> r = requests(method);
    EXPECT_EQ(r.size(), 1u) << method;
    return r.empty() ? wire_packet{} : r.front();
  }
};

TEST_F(DialogRouting, EveryRequestOfTheCallGoesToTheLooseRoutingProxy) {
  connection& leg = answered_call(std::string("<sip:") + kProxyHost + ":" + std::to_string(kProxyPort) + ";lr>");
  // Hold, INFO, a blind transfer, a transfer's NOTIFY and the hang-up,
  // each from the phone.
  struct step {
    const char* method;
    void (*act)(sip&, connection&);
  };
  const step steps[] = {
      {"INVITE", [](sip& s, connection& l) { s.process_hold(l.call_id, str(), 0); }},
      {"INFO", [](sip& s, connection& l) { s.send_info(l, str("application/dtmf-relay"), str("Signal=1\r\n")); }},
      {"REFER", [](sip& s, connection& l) { s.transfer_call(l.call_id, str("sip:300@192.0.2.9")); }},
      {"NOTIFY",
       [](sip& s, connection& l) { s.send_refer_notify(l.call_id, str("SIP/2.0 200 OK"), str("terminated")); }},
      {"BYE", [](sip& s, connection& l) { s.hangup_call(l.call_id); }},
  };
  for (const step& st : steps) {
    sent.clear();
    st.act(*stack, leg);
    wire_packet p = only(st.method);
    EXPECT_EQ(p.host, kProxyHost) << st.method;
    EXPECT_EQ(p.port, kProxyPort) << st.method;
    sip_message m = p.parsed();
    EXPECT_EQ(S(m.request_uri), kFarContact) << st.method;
    ASSERT_EQ(m.route.size(), 1) << st.method;
    EXPECT_EQ(S(m.route.front().uri), std::string("sip:") + kProxyHost + ":" + std::to_string(kProxyPort) + ";lr");
  }
}

TEST_F(DialogRouting, StrictRoutingProxyGetsTheRequestUri) {
  connection& leg = answered_call(std::string("<sip:") + kProxyHost + ":" + std::to_string(kProxyPort) + ">");
  stack->hangup_call(leg.call_id);
  wire_packet bye = only("BYE");
  EXPECT_EQ(bye.host, kProxyHost);
  EXPECT_EQ(bye.port, kProxyPort);
  sip_message m = bye.parsed();
  EXPECT_EQ(S(m.request_uri), std::string("sip:") + kProxyHost + ":" + std::to_string(kProxyPort));
  ASSERT_EQ(m.route.size(), 1);
  EXPECT_EQ(S(m.route.front().uri), kFarContact);
}

TEST_F(DialogRouting, TheProxysTransportIsKept) {
  connection& leg =
      answered_call(std::string("<sip:") + kProxyHost + ":" + std::to_string(kProxyPort) + ";transport=tcp;lr>");
  stack->hangup_call(leg.call_id);
  // Only a TCP connection to the proxy would carry it (none in this
  // fixture): nothing leaves over UDP.
  EXPECT_TRUE(requests("BYE").empty());
  EXPECT_TRUE(logged("SIP: no transport for tcp:192.0.2.7:5070"));
}

// The caller's side: the route set of the 200 in reverse, for the ACK
// and the BYE.
TEST_F(DialogRouting, AckAndByeOfAnOutgoingCallFollowTheRecordRoute) {
  stack->make_call(str("1"), str("<sip:200@127.0.0.1:5062>"), str(), str(), str(), 0, false);
  connection& leg = *stack->connections.find_by_call_id(str("1"));
  ports_allocated(leg);
  sip_message invite = requests("INVITE").back().parsed();
  std::string ok = "SIP/2.0 200 OK\r\nVia: " + S(invite.via.front()) + "\r\nFrom: " + S(invite.from.content()) +
                   "\r\nTo: <sip:200@127.0.0.1:5062>;tag=far\r\nCall-ID: " + S(invite.call_id) +
                   "\r\nCSeq: 1 INVITE\r\nRecord-Route: <sip:192.0.2.8;lr>, <sip:" + kProxyHost + ":" +
                   std::to_string(kProxyPort) + ";lr>\r\nContact: <" + kFarContact +
                   ">\r\nContent-Type: application/sdp\r\n";
  const std::string body =
      "v=0\r\no=bob 1 1 IN IP4 192.0.2.9\r\ns=-\r\nc=IN IP4 192.0.2.9\r\nt=0 0\r\nm=audio 30002 RTP/AVP 0\r\n";
  ok += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  sent.clear();
  stack->on_packet(str(ok.c_str()), str("udp"), str(kProxyHost), kProxyPort);
  wire_packet ack = only("ACK");
  EXPECT_EQ(ack.host, kProxyHost);
  EXPECT_EQ(ack.port, kProxyPort);
  EXPECT_EQ(S(ack.parsed().request_uri), kFarContact);
  stack->hangup_call(leg.call_id);
  wire_packet bye = only("BYE");
  EXPECT_EQ(bye.host, kProxyHost);
  sip_message m = bye.parsed();
  ASSERT_EQ(m.route.size(), 2);
  EXPECT_EQ(S(m.route.front().uri), std::string("sip:") + kProxyHost + ":" + std::to_string(kProxyPort) + ";lr");
}

}  // namespace
