// The outbound proxy from an SRV lookup, answered by hand.

#include "Common/dns/dns_resolver.h"
#include "web_fixture.h"

namespace {

// Keeps the latest query instead of sending it and reports success. The test needs those bytes
// because an answer has to repeat the query's ID and question.
struct query_catcher : dns_sender {
  str query;
  bool send_query(const str& packet, const str&, int) override {
    query = packet;
    return true;
  }
};

// Appends v high byte first, as DNS orders it: 5061 is 0x13C5 and goes out as 0x13, then 0xC5.
void put16(str& out, unsigned v) {
  out += static_cast<char>((v >> 8) & 0xff);
  out += static_cast<char>(v & 0xff);
}

// Writes a name as DNS labels, each after its length byte, with a closing zero: proxy.test gives 5
// proxy 4 test 0, 12 bytes.
str labels(const char* dotted) {
  str out;
  for (const str& label : str(dotted).tokenize(".")) {
    out += static_cast<char>(label.length());
    out += label;
  }
  out += static_cast<char>(0);
  return out;
}

// The answer to a query: no records, or one SRV record 10 5 target port.
str srv_answer(const str& query, const char* target, unsigned port) {
  str a = query.substr(0, 2);
  put16(a, 0x8180);
  put16(a, 1);
  put16(a, target == nullptr ? 0 : 1);
  put16(a, 0);
  put16(a, 0);
  a += query.substr(12);
  if (target == nullptr) return a;
  const str name = labels(target);
  // A compression pointer to offset 12, where the question's name starts right after the header.
  a += str(static_cast<char>(0xc0), static_cast<char>(12));
  // SRV is type 33. The data length counts 6 bytes for priority, weight and port plus the name, so
  // 18 for proxy.test.
  for (unsigned v : {33u, 1u, 0u, 300u, 6u + static_cast<unsigned>(name.length()), 10u, 5u, port}) put16(a, v);
  return a + name;
}

}  // namespace

class srv_test : public web_test {};

TEST_F(srv_test, TheFirstNameWithAnAnswerGivesTheOutboundProxy) {
  query_catcher catcher;
  dns_resolver& dns = ph_->dns;
  dns.set_servers({str("127.0.0.1:5300")});
  dns.set_sender(&catcher);
  dns.set_keep_empty_answers(true);
  struct {
    const char* first;
    const char* second;
    const char* written;
  } cases[] = {{"_sips._tcp.a.test", "_sip._udp.a.test", "proxy.test:5061;transport=tcp"},
               {"_sip._udp.b.test", "_sips._tls.b.test", "proxy.test:5061;transport=tls"}};
  for (const auto& c : cases) {
    set().set_array_value(aid::user_outbound, 1, str());
    web().srv_names = {str(c.first), str(c.second)};
    dns.request_dns(str("SIP SRV"), str(c.first), kDnsSrv, srv_outbound_callback, &web(), nullptr);
    dns.on_response(srv_answer(catcher.query, nullptr, 0), str("127.0.0.1"), 5300);
    // These passes let the callback take the empty answer and ask for the second name; the next
    // answer is built from that newer query.
    for (int i = 0; i < 20; ++i) EventLoop::pass(2);
    EXPECT_EQ(web().srv_names.count(), 1) << c.first;
    dns.on_response(srv_answer(catcher.query, "proxy.test", 5061), str("127.0.0.1"), 5300);
    for (int i = 0; i < 20; ++i) EventLoop::pass(2);
    EXPECT_EQ(set().get_array_value(aid::user_outbound, 1), str(c.written)) << c.first;
  }
  // No answer for the last name: the walk ends without a write.
  set().set_array_value(aid::user_outbound, 1, str());
  web().srv_names = {str("_sip._udp.c.test")};
  dns.request_dns(str("SIP SRV"), str("_sip._udp.c.test"), kDnsSrv, srv_outbound_callback, &web(), nullptr);
  dns.on_response(srv_answer(catcher.query, nullptr, 0), str("127.0.0.1"), 5300);
  for (int i = 0; i < 20; ++i) EventLoop::pass(2);
  EXPECT_TRUE(web().srv_names.empty());
  EXPECT_EQ(set().get_array_value(aid::user_outbound, 1), str(""));
  // The catcher is local to this test, so the resolver must let go of it before it goes out of
  // scope.
  dns.set_sender();
}
