// Lookups on the registration records and the registration metrics.

#include "core/clock.h"
#include "core/ip.h"
#include "reg_fixture.h"

namespace {

using RegRecordTest = RegTest;

TEST_F(RegRecordTest, IdentityFromUri) {
  stack->registrations[3].line_token = str("abc12xyz");
  store->set_array_value(aid::user_sipusername_as_line, 3, str("on"));
  store->set_array_value(aid::user_sipusername_as_line, 6, str("on"));
  stack->registrations[2].user_name = str("200");
  stack->registrations[5].user_name = str("200");
  stack->registrations[1].user_name = str("300 ");
  store->set_array_value(aid::user_sipusername_as_line, 2, str("on"));
  store->set_value(sid::network_id_port, str("5060"));
  store->set_value(sid::ip_adr, str("192.0.2.10"));
  struct uri_case {
    const char* uri;
    int identity;
    int local;
  };
  const uri_case cases[] = {
      {"sip:x@192.0.2.10;line=AbC12xyz", 3, 0},
      {"sip:200@192.0.2.10;line=nothere", -1, 0},
      {"sip:200@192.0.2.10", 2, 0},
      {"sip:300@192.0.2.10", -1, 0},
      {"sip:192.0.2.10", 11, 1},
      {"sip:400@192.0.2.10", -1, 0},
      {"", -1, 0},
      // No line token at all: the user name at the phone's own address
      // (the stored one or an interface's), as a direct caller dials it.
      {"sip:alice@192.0.2.10", 7, 0},
      {"sip:alice@127.0.0.1:5062", 7, 0},
      {"sip:alice@192.0.2.10;line=old", -1, 0},
      {"sip:alice@198.51.100.7", -1, 0},
      {"sip:alice@pbx.example", -1, 0},
  };
  stack->registrations[7].user_name = str("alice");
  // More rounds than URIs are kept: answers from kept and from new parts.
  for (int round = 0; round < 3; ++round)
    for (const uri_case& c : cases) {
      int local = 0;
      EXPECT_EQ(stack->identity_from_uri(str(c.uri), &local), c.identity) << c.uri;
      EXPECT_EQ(local, c.local) << c.uri;
    }
  // A kept URI follows the records and settings it is compared with.
  EXPECT_EQ(stack->identity_from_uri(str("sip:200@192.0.2.10")), 2);
  stack->registrations[2].user_name = str("201");
  EXPECT_EQ(stack->identity_from_uri(str("sip:200@192.0.2.10")), 5);
  stack->registrations[3].line_token = str("other");
  EXPECT_EQ(stack->identity_from_uri(str("sip:x@192.0.2.10;line=AbC12xyz")), -1);
  EXPECT_EQ(stack->identity_from_uri(str("sip:192.0.2.10")), 11);
  store->set_value(sid::ip_adr, str("192.0.2.11"));
  EXPECT_EQ(stack->identity_from_uri(str("sip:192.0.2.10")), -1);
  EXPECT_EQ(stack->identity_from_uri(str("sip:192.0.2.11")), 11);
}

TEST_F(RegRecordTest, TrustedSources) {
  registration& r = reg();
  const str proxy_ip = ip_from_text(str("192.0.2.5"));
  const str other_ip = ip_from_text(str("192.0.2.6"));
  // Nothing discovered: a numeric proxy must be the sender; a name trusts all.
  EXPECT_TRUE(r.is_trusted_source(str("udp"), other_ip, str("proxy.example.com")));
  EXPECT_TRUE(r.is_trusted_source(str("udp"), other_ip, str()));
  EXPECT_FALSE(r.is_trusted_source(str("udp"), other_ip, str("192.0.2.5")));
  EXPECT_TRUE(r.is_trusted_source(str("udp"), proxy_ip, str("192.0.2.5")));
  // A stream from an arbitrary host is not trusted for being a stream.
  EXPECT_FALSE(r.is_trusted_source(str("tcp"), other_ip, str("192.0.2.5")));

  r.add_discovered_host(str("UDP"), proxy_ip);
  r.add_discovered_host(str("udp"), proxy_ip);
  r.add_discovered_host(str("tls"), ip_from_text(str("2001:db8::1")));
  ASSERT_EQ(r.discovered.count(), 2);
  EXPECT_EQ(S(r.discovered.back()), "tls:[2001:db8::1]");
  stack->line_trusted_hosts(0);
  EXPECT_TRUE(r.is_trusted_source(str("udp"), proxy_ip, str()));
  EXPECT_FALSE(r.is_trusted_source(str("tcp"), proxy_ip, str()));
  EXPECT_TRUE(r.is_trusted_source(str("tls"), ip_from_text(str("2001:db8::1")), str()));
  EXPECT_FALSE(r.is_trusted_source(str("tls"), other_ip, str()));
}

TEST_F(RegRecordTest, WatchedEntitiesAndOcsState) {
  list<watched_entity> entities;
  watched_entity e;
  e.uri = str("sip:boss@example.com");
  entities.push_back(e);
  for (const char* uri : {"pres:boss@example.com", "boss@example.com", "<sip:BOSS@example.com>"})
    EXPECT_TRUE(registration::find_watched_entity_in(str(uri), entities) != entities.end()) << uri;
  EXPECT_TRUE(registration::find_watched_entity_in(str("sip:other@example.com"), entities) == entities.end());

  ocs_service_state s;
  s.update_from_header(str("user-services-state=\"Unavailable\"; other=1"), nullptr);
  EXPECT_EQ(s.available, 0);
  s.update_from_header(str(), nullptr);
  EXPECT_EQ(s.available, 0);
  s.update_from_header(str("something=else"), nullptr);
  EXPECT_EQ(s.available, 1);
  EXPECT_TRUE(s.text.empty());
}

TEST_F(RegRecordTest, StateReports) {
  stack->update_registrar_state(0);
  ASSERT_EQ(gui_calls("If_Registration").size(), 1u);
  EXPECT_EQ(gui_calls("If_Registration")[0], "If_Registration REGISTRAR INACTIVE 0 ");
  start();
  ASSERT_TRUE(respond(403, "Forbidden", nullptr));
  run_until(10000);
  ASSERT_EQ(gui_calls("If_Registration").size(), 2u);
  EXPECT_EQ(gui_calls("If_Registration")[1], "If_Registration REGISTRAR REFUSED 0 Forbidden");
  stack->update_registrar_state(12);
  EXPECT_EQ(gui_calls("If_Registration").size(), 2u);
}

TEST_F(RegRecordTest, FlowLostReportsAndRetries) {
  start();
  ASSERT_TRUE(respond(200, "OK", ";expires=3600"));
  reg().flow_port = 5070;
  reg().flow_transport = str("udp");
  stack->registration_flow_lost(0);
  EXPECT_EQ(gui_calls("If_Registration").back(), "If_Registration REGISTRAR REFUSED 0 ");
  EXPECT_EQ(reg().flow_port, 0);
  EXPECT_TRUE(reg().reregister_timer.armed());
  EXPECT_FALSE(reg().nr_timer.armed());
}

TEST_F(RegRecordTest, CrlfKeepAlive) {
  store->set_array_value(aid::keepalive_interval, 1, str("30"));
  start();
  ASSERT_TRUE(respond(200, "OK", ";expires=3600"));
  reg().flow_transport = str("tcp");
  reg().flow_address = ip_from_text(str("127.0.0.1"));
  reg().flow_port = 5070;
  sent.clear();
  run_until(30000);
  auto keepalives = [this] {
    std::vector<int64_t> at;
    for (const sent_pdu& p : sent)
      if (p.data == "\r\n\r\n" && p.transport == "tcp" && p.port == 5070) at.push_back(p.at);
    return at;
  };
  EXPECT_EQ(keepalives().size(), 1u);
  run_until(60000);
  EXPECT_EQ(keepalives().size(), 2u);
}

TEST_F(RegRecordTest, MetricsReports) {
  registration_metrics m;
  const int64_t t0 = clock_now_ms();
  m.start(str("127.0.0.1:5070"), str("sip:alice@{x-qelt-contact};line=x"));
  clock_set_ms(t0 + 123);
  str first = m.finish(stack->config(), 200, 3600, str(), str("cid-9"));
  EXPECT_EQ(S(first),
            "x-RegData: RPN=127.0.0.1:5070 RCN=sip:alice@192.0.2.5:5060;line=x\r\n"
            "x-RegMetrics: FRG RRD=123 RRS=200\r\n"
            "x-UserAgent:qelt456/5.2.6.14.3\r\n"
            "CallID:cid-9\r\n");
  m.start(str("127.0.0.1:5070"), str());
  str second = m.finish(stack->config(), 200, 3600, str("sip:alice@192.0.2.7:5060"), str());
  EXPECT_EQ(S(second).substr(0, S(second).find("\r\n")), "x-RegData: RPN=127.0.0.1:5070 RCN=sip:alice@192.0.2.7:5060 RCC");
  EXPECT_EQ(S(second).find("FRG"), std::string::npos);
  EXPECT_EQ(S(second).find("CallID"), std::string::npos);

  // Short registrations: one interval report.
  registration_metrics s;
  int64_t t = clock_now_ms();
  auto step = [&](int status, int delay) {
    s.start(str("r"), str());
    t += delay;
    clock_set_ms(t);
    return s.finish(stack->config(), status, 120, str(), str("c"));
  };
  EXPECT_TRUE(step(200, 10).empty());
  EXPECT_TRUE(step(401, 10).empty());
  EXPECT_TRUE(step(200, 20).empty());
  t += 300000;
  clock_set_ms(t);
  str report = step(200, 31);
  EXPECT_NE(S(report).find("x-RegIntMetrics: RMD=20 RSC=3 RFC=1 RFU=1 RDU=0\r\n"), std::string::npos) << S(report);
  // A provisional answer ends nothing; a finish without start reports nothing.
  s.start(str("r"), str());
  EXPECT_TRUE(s.finish(stack->config(), 100, 3600, str(), str()).empty());
  EXPECT_FALSE(s.finish(stack->config(), 200, 3600, str(), str()).empty());
  EXPECT_TRUE(s.finish(stack->config(), 200, 3600, str(), str()).empty());
}

}  // namespace
