// Route sets of dialogs and next hops of requests.

#include "reg_fixture.h"

namespace {

class RouteTest : public RegTest {
 protected:
  // record_route is pasted in as complete header lines, so it must end with CRLF; otherwise
  // Content-Length would become part of it.
  static sip_message response(int code, const char* record_route) {
    std::string t = "SIP/2.0 " + std::to_string(code) +
                    " X\r\nVia: SIP/2.0/UDP 192.0.2.5:5060;branch=z9hG4bK-1\r\nFrom: <sip:a@x>;tag=1\r\n"
                    "To: <sip:b@y>;tag=2\r\nCall-ID: r@x\r\nCSeq: 1 INVITE\r\nContact: <sip:bob@192.0.2.9>\r\n" +
                    std::string(record_route) + "Content-Length: 0\r\n\r\n";
    return sip_message(str(t.c_str()));
  }
  // Reduces the entries to their URIs, parameters such as ";lr" included, so that whole route sets
  // compare in order.
  static std::vector<std::string> uris(const list<from_to_spec>& l) {
    std::vector<std::string> out;
    for (const from_to_spec& f : l) out.push_back(S(f.uri));
    return out;
  }
};

// The caller reverses Record-Route: a, b becomes b, a. A 180 gives a usable set that may still
// change; the final answer, marked by true as last argument, freezes it, so c.example in a later
// 200 has no effect.
TEST_F(RouteTest, UacRouteSetIsReversedAndFrozenByTheFinalAnswer) {
  connection& leg = stack->connections.add_new();
  leg.message = response(180, "Record-Route: <sip:a.example;lr>, <sip:b.example;lr>\r\n");
  stack->take_route_set(leg, false, false);
  EXPECT_EQ(uris(leg.route_set), (std::vector<std::string>{"sip:b.example;lr", "sip:a.example;lr"}));
  EXPECT_FALSE(leg.route_set_frozen);
  leg.message = response(200, "Record-Route: <sip:a.example;lr>, <sip:b.example;lr>\r\n");
  stack->take_route_set(leg, false, true);
  EXPECT_TRUE(leg.route_set_frozen);
  leg.message = response(200, "Record-Route: <sip:c.example;lr>\r\n");
  stack->take_route_set(leg, false, true);
  EXPECT_EQ(uris(leg.route_set), (std::vector<std::string>{"sip:b.example;lr", "sip:a.example;lr"}));
  EXPECT_EQ(S(leg.remote_target.uri), "sip:bob@192.0.2.9");
}

// Whether the first route has ";lr" decides. With it the request URI stays and all routes go into
// Route. Without it p1 becomes the request URI and the remote target moves to the end of Route, so
// that the last proxy can restore it.
TEST_F(RouteTest, LooseAndStrictRouting) {
  list<from_to_spec> loose;
  loose.push_back(from_to_spec(str("<sip:p1.example;lr>")));
  loose.push_back(from_to_spec(str("<sip:p2.example;lr>")));
  sip_message a = request("BYE", "sip:bob@192.0.2.9");
  sip::apply_dialog_route_set(a, loose);
  EXPECT_EQ(S(a.request_uri), "sip:bob@192.0.2.9");
  EXPECT_EQ(uris(a.route), (std::vector<std::string>{"sip:p1.example;lr", "sip:p2.example;lr"}));

  list<from_to_spec> strict;
  strict.push_back(from_to_spec(str("<sip:p1.example>")));
  strict.push_back(from_to_spec(str("<sip:p2.example>")));
  sip_message b = request("BYE", "sip:bob@192.0.2.9");
  sip::apply_dialog_route_set(b, strict);
  EXPECT_EQ(S(b.request_uri), "sip:p1.example");
  EXPECT_EQ(uris(b.route), (std::vector<std::string>{"sip:p2.example", "sip:bob@192.0.2.9"}));
}

// The second argument counts the hops to try, and an empty result ends the list. An emergency
// proxy replaces the whole list for an INVITE to 112, so hop 1 is empty then.
TEST_F(RouteTest, NextHops) {
  reg().outbound_proxies = str("sip:o1.example, sip:o2.example");
  sip_message m = request("INVITE", "sip:112@example.com");
  m.to = from_to_spec(str("<sip:112@example.com>"));
  EXPECT_EQ(S(stack->next_hop_proxy(m, 0)), "sip:o1.example");
  EXPECT_EQ(S(stack->next_hop_proxy(m, 1)), "sip:o2.example");
  EXPECT_TRUE(stack->next_hop_proxy(m, 2).empty());
  store->set_value(sid::emergency_proxy, str("sip:sos.example"));
  EXPECT_EQ(S(stack->next_hop_proxy(m, 0)), "sip:sos.example");
  EXPECT_TRUE(stack->next_hop_proxy(m, 1).empty());
  sip_message msg = request("MESSAGE", "sip:112@example.com");
  msg.to = m.to;
  // Same To as the INVITE: only the method differs, and a MESSAGE keeps the ordinary proxies.
  EXPECT_EQ(S(stack->next_hop_proxy(msg, 0)), "sip:o1.example");
  reg().outbound_proxies = str("sip:o1.example,,sip:o3.example");
  // The empty item keeps its place, so hop 1 is empty and o3 does not move up.
  EXPECT_TRUE(stack->next_hop_proxy(msg, 1).empty());
  EXPECT_TRUE(stack->is_emergency_number(str("911")));
  // The whole number has to match; a longer one that begins with 911 is an ordinary call.
  EXPECT_FALSE(stack->is_emergency_number(str("9111")));
  EXPECT_FALSE(stack->is_emergency_number(str()));
}

}  // namespace
