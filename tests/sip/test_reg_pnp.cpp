// Plug-and-play SUBSCRIBE and the NOTIFY that answers it.

#include "reg_fixture.h"

namespace {

using PnpTest = RegTest;

TEST_F(PnpTest, SubscribeText) {
  store->set_value(sid::dns_domain, str());
  store->set_value(sid::mac, str("000413AABBCC"));
  stack->send_pnp_subscribe();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].host, "224.0.1.75");
  EXPECT_EQ(sent[0].port, 5060);
  const std::string m = sent[0].data;
  EXPECT_EQ(m.rfind("SUBSCRIBE sip:MAC%3a000413AABBCC@localhost SIP/2.0\r\nVia: SIP/2.0/UDP 192.0.2.5:5060;rport\r\n"
                    "From: <sip:MAC%3a000413AABBCC@localhost>;tag=",
                    0),
            0u)
      << m;
  EXPECT_EQ(header(m, "To"), "<sip:MAC%3a000413AABBCC@localhost>");
  EXPECT_EQ(header(m, "Event"), "ua-profile;profile-type=\"device\";vendor=\"qelt\";model=\"qelt456\";version=\"5.2.6.14.3\"");
  EXPECT_EQ(header(m, "CSeq"), "1 SUBSCRIBE");
  EXPECT_EQ(header(m, "Expires"), "0");
  EXPECT_EQ(header(m, "Accept"), "application/url");
  EXPECT_EQ(header(m, "Contact"), "<sip:192.0.2.5:5060>");
  EXPECT_NE(m.find("\r\nContent-Length: 0\r\n\r\n"), std::string::npos);

  stack->send_pnp_subscribe();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(header(sent[1].data, "Call-ID"), header(m, "Call-ID"));
  EXPECT_NE(header(sent[1].data, "From"), header(m, "From"));

  store->set_value(sid::mac, str());
  store->set_value(sid::dns_domain, str("example.com"));
  stack->send_pnp_subscribe();
  EXPECT_EQ(sent.back().data.rfind("SUBSCRIBE sip:MAC%3a@example.com SIP/2.0", 0), 0u);
}

TEST_F(PnpTest, OnlyTheAnswerToOurSubscribeSetsTheServer) {
  stack->send_pnp_subscribe();
  const str call_id(header(sent.back().data, "Call-ID").c_str());
  auto notify = [&](const char* ruri, const str& cid, const char* body) {
    sip_message n = request("NOTIFY", ruri);
    n.call_id = cid;
    n.content_type = str("application/url");
    n.body = str(body);
    return n;
  };
  EXPECT_FALSE(stack->accept_pnp_notify(notify("sip:192.0.2.5", str("forged@10.0.0.1"), "http://evil/")));
  EXPECT_FALSE(stack->accept_pnp_notify(notify("sip:192.0.2.50", call_id, "http://evil/")));
  EXPECT_FALSE(stack->accept_pnp_notify(notify("sip:192.0.2.5", call_id, "http://a/\r\nX: y")));
  EXPECT_TRUE(store->get_value(sid::pnp_server).empty());
  EXPECT_TRUE(stack->accept_pnp_notify(notify("sip:192.0.2.5", call_id, "http://prov.example/cfg\r\n")));
  EXPECT_EQ(S(store->get_value(sid::pnp_server)), "http://prov.example/cfg");
  EXPECT_FALSE(stack->pnp_timer.armed());
  // Once done, nothing more is taken.
  EXPECT_FALSE(stack->accept_pnp_notify(notify("sip:192.0.2.5", call_id, "http://other/")));
}

TEST_F(PnpTest, NotifyIsAnswered) {
  stack->send_pnp_subscribe();
  const str call_id(header(sent.back().data, "Call-ID").c_str());
  auto notify = [&](const str& cid) {
    const std::string t = "NOTIFY sip:192.0.2.5 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:5070;branch=z9hG4bK-p1\r\n"
                          "From: <sip:prov@127.0.0.1>;tag=9\r\nTo: <sip:MAC%3a000413aabbcc@127.0.0.1>\r\nCall-ID: " +
                          S(cid) +
                          "\r\nCSeq: 1 NOTIFY\r\nEvent: ua-profile;profile-type=\"device\"\r\n"
                          "Content-Type: application/url\r\nContent-Length: 23\r\n\r\nhttp://prov.example/cfg";
    return sip_message(str(t.c_str()));
  };
  sent.clear();
  stack->process_notify(notify(str("forged@10.0.0.1")));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].data.rfind("SIP/2.0 404 ", 0), 0u) << sent[0].data;
  EXPECT_TRUE(store->get_value(sid::pnp_server).empty());
  stack->process_notify(notify(call_id));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].data.rfind("SIP/2.0 200 ", 0), 0u) << sent[1].data;
  EXPECT_EQ(S(store->get_value(sid::pnp_server)), "http://prov.example/cfg");
}

TEST_F(PnpTest, NoAnswerEndsTheWait) {
  stack->send_pnp_subscribe();
  run_until(4999);
  EXPECT_TRUE(stack->pnp_pending);
  run_until(5000);
  EXPECT_FALSE(stack->pnp_pending);
}

}  // namespace
