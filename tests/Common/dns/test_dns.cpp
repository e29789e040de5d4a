// The resolver against a real dnsmasq on 127.0.0.1, and against crafted
// answers for the checks a real server never trips.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/dns/dns_resolver.h"
#include "Common/eventloop/eventloop.h"
#include "Common/eventloop/sobject.h"
#include "core/clock.h"
#include "core/log.h"
#include "support/logged.h"
#include "support/loopback_port.h"
#include "support/spin.h"

extern char** environ;

namespace {

struct Done {
  int calls = 0;
  static void on_done(void* self, void*) { ++static_cast<Done*>(self)->calls; }
};

// dnsmasq with its own records, on a spare port; stopped at the end.
class Dnsmasq : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/dnsmasq-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
    port_ = spare_udp_port();
    std::vector<std::string> args = {
        "dnsmasq", "-k", "--conf-file=/dev/null", "--no-resolv", "--no-hosts",
        "--port=" + std::to_string(port_), "--listen-address=127.0.0.1", "--bind-interfaces",
        "--pid-file=" + dir_ + "/pid", "--user=root", "--local-ttl=300",
        "--host-record=host1.test,192.0.2.10",
        "--host-record=host2.test,192.0.2.20",
        "--host-record=multi.test,192.0.2.31",
        "--host-record=multi.test,192.0.2.32",
        "--cname=alias.test,host1.test",
        "--cname=alias2.test,alias.test",
        "--srv-host=_sip._udp.test,host1.test,5060,10,60",
        "--srv-host=_sip._udp.test,host2.test,5062,10,40",
        "--srv-host=_sip._udp.test,backup.test,5064,20,0",
        "--naptr-record=naptr.test,20,10,s,SIP+D2T,,_sip._tcp.test",
        "--naptr-record=naptr.test,10,50,s,SIP+D2U,,_sip._udp.test",
        "--naptr-record=naptr.test,10,20,s,SIPS+D2T,,_sips._tcp.test",
    };
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "dnsmasq", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    for (int i = 0; pid_ > 0 && i < 100 && !udp_port_taken(port_); ++i) usleep(50000);
  }
  static void TearDownTestSuite() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::string rm = dir_ + "/pid";
    unlink(rm.c_str());
    rmdir(dir_.c_str());
  }
  void SetUp() override {
    if (pid_ <= 0 || !udp_port_taken(port_)) GTEST_SKIP() << "dnsmasq did not start";
    log_set_stderr(false);
    log_clear();
    resolver.set_servers({str(("127.0.0.1:" + std::to_string(port_)).c_str())});
    resolver.set_domain("test");
    resolver.set_sender();
    resolver.set_keep_empty_answers(true);
  }
  void TearDown() override {
    resolver.close_sockets();
    SObject::deletePendingNow();
    log_set_stderr(true);
  }
  bool resolve(const char* name, int type) {
    Done d;
    resolver.request_dns("test", name, type, &Done::on_done, &d, nullptr);
    return spin([&] { return d.calls == 1; });
  }
  str cached(const char* name, int type) {
    str out;
    EXPECT_TRUE(resolver.lookup_cache(name, type, out)) << name;
    return out;
  }

  static std::string dir_;
  static int port_;
  static pid_t pid_;
  dns_resolver resolver;
};
std::string Dnsmasq::dir_;
int Dnsmasq::port_ = 0;
pid_t Dnsmasq::pid_ = -1;

TEST_F(Dnsmasq, RecordsOfEachTypeReachTheCache) {
  struct Case {
    const char* name;
    int type;
    const char* expect;
  } cases[] = {
      {"host1.test", kDnsA, "192.0.2.10\r\n"},
      {"host2", kDnsA, "192.0.2.20\r\n"},  // dotless: the search domain is appended
      {"alias.test", kDnsCname, "host1.test\r\n"},
      {"nowhere.test", kDnsA, ""},  // empty answer kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(resolve(c.name, c.type));
    EXPECT_EQ(cached(c.name, c.type), c.expect);
  }
  ASSERT_TRUE(resolve("multi.test", kDnsA));
  str multi = cached("multi.test", kDnsA);
  EXPECT_TRUE(multi.contains("192.0.2.31\r\n"));
  EXPECT_TRUE(multi.contains("192.0.2.32\r\n"));
  str none;
  EXPECT_FALSE(resolver.lookup_cache("never.asked.test", kDnsA, none));
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(resolver.status_html().contains("<tr><td>host1.test</td><td>A</td><td>192.0.2.10</td>"));
}

// A requester forgotten is not called back, whether its answer was on its
// way from a server or already in the cache; the others still are.
TEST_F(Dnsmasq, ForgottenRequestersAreNotCalledBack) {
  for (bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached" : "asked");
    Done gone, staying;
    resolver.request_dns("test", "host2.test", kDnsA, &Done::on_done, &gone, nullptr);
    resolver.request_dns("test", "host2.test", kDnsA, &Done::on_done, &staying, nullptr);
    EXPECT_EQ(resolver.pending_count(), cached ? 0 : 1);
    resolver.forget(&Done::on_done, &gone);
    ASSERT_TRUE(spin([&] { return staying.calls == 1; }));
    EXPECT_EQ(gone.calls, 0);
  }
}

TEST_F(Dnsmasq, CnameChainsResolve) {
  ASSERT_TRUE(resolve("alias2.test", kDnsA));
  EXPECT_EQ(cached("alias2.test", kDnsA), "192.0.2.10\r\n");
  str name = "alias2.test";
  resolver.resolve_cname_chain(name);
  EXPECT_EQ(name, "host1.test");
  str plain = "host2.test";
  resolver.resolve_cname_chain(plain);
  EXPECT_EQ(plain, "host2.test");
}

TEST_F(Dnsmasq, SrvAndNaptrOrdering) {
  ASSERT_TRUE(resolve("_sip._udp.test", kDnsSrv));
  str srv = cached("_sip._udp.test", kDnsSrv);
  EXPECT_TRUE(srv.contains("10 60 host1.test 5060\r\n"));
  EXPECT_TRUE(srv.contains("20 0 backup.test 5064\r\n"));
  // Priority 10 always before 20; within 10, weight 60 first about 60% of the time.
  int host1_first = 0;
  for (int i = 0; i < 400; ++i) {
    list<str> order = dns_resolver::order_srv_records(srv);
    ASSERT_EQ(order.count(), 3);
    EXPECT_EQ(*order.at(2), "20 0 backup.test 5064");
    if (order.front().contains("host1")) ++host1_first;
  }
  EXPECT_GT(host1_first, 190);
  EXPECT_LT(host1_first, 290);

  ASSERT_TRUE(resolve("naptr", kDnsNaptr));
  str naptr = cached("naptr.test", kDnsNaptr);
  list<str> n = dns_resolver::order_naptr_records(naptr);
  ASSERT_EQ(n.count(), 3);
  EXPECT_EQ(*n.at(0), "10 20 s SIPS+D2T \"\" _sips._tcp.test");
  EXPECT_EQ(*n.at(1), "10 50 s SIP+D2U \"\" _sip._udp.test");
  EXPECT_EQ(*n.at(2), "20 10 s SIP+D2T \"\" _sip._tcp.test");
}

TEST_F(Dnsmasq, CacheHitsAndJoinedRequestsSendOneQuery) {
  Done a, b, c;
  resolver.request_dns("one", "host1.test", kDnsA, &Done::on_done, &a, nullptr);
  resolver.request_dns("two", "HOST1.test", kDnsA, &Done::on_done, &b, nullptr);
  EXPECT_EQ(resolver.queries_sent(), 1);
  ASSERT_TRUE(spin([&] { return a.calls == 1 && b.calls == 1; }));
  resolver.request_dns("three", "host1.test", kDnsA, &Done::on_done, &c, nullptr);
  EXPECT_EQ(c.calls, 0);  // called from the loop, not from inside request_dns
  ASSERT_TRUE(spin([&] { return c.calls == 1; }));
  EXPECT_EQ(resolver.queries_sent(), 1);
  resolver.clear_cache();
  EXPECT_TRUE(logged("cache cleared"));
  ASSERT_TRUE(resolve("host1.test", kDnsA));
  EXPECT_EQ(resolver.queries_sent(), 2);
}

TEST_F(Dnsmasq, DeadServerFirstFailsOver) {
  const int dead = spare_udp_port();
  resolver.set_servers({str(("127.0.0.1:" + std::to_string(dead)).c_str()),
                        str(("127.0.0.1:" + std::to_string(port_)).c_str())});
  resolver.set_retry(150, 2);
  ASSERT_TRUE(resolve("host2.test", kDnsA));
  EXPECT_EQ(cached("host2.test", kDnsA), "192.0.2.20\r\n");
  EXPECT_EQ(resolver.queries_sent(), 3);  // two tries to the dead one, one to the live
  // The server that answered is asked first from now on.
  ASSERT_TRUE(resolve("host1.test", kDnsA));
  EXPECT_EQ(resolver.queries_sent(), 4);
}

TEST_F(Dnsmasq, AllServersDeadGivesEmptyAnswerOnlyWhenKept) {
  resolver.set_servers({str(("127.0.0.1:" + std::to_string(spare_udp_port())).c_str())});
  resolver.set_retry(100, 1);
  ASSERT_TRUE(resolve("host1.test", kDnsA));
  EXPECT_EQ(cached("host1.test", kDnsA), "");
  resolver.set_keep_empty_answers(false);
  ASSERT_TRUE(resolve("host2.test", kDnsA));
  str out;
  EXPECT_FALSE(resolver.lookup_cache("host2.test", kDnsA, out));
}

TEST_F(Dnsmasq, CacheClearTimerIsCappedAtFourteenDays) {
  clock_set_manual(true);
  resolver.update_cache_clear_timer(2000000);
  EXPECT_TRUE(logged("Time of 2000000 is too long for a callback, limit it to 1209600"));
  resolver.update_cache_clear_timer(60);
  clock_set_manual(false);
  ASSERT_TRUE(resolve("host1.test", kDnsA));
  clock_set_manual(true);
  clock_advance_ms(60000);
  EventLoop::pass(0);
  clock_set_manual(false);
  str out;
  EXPECT_FALSE(resolver.lookup_cache("host1.test", kDnsA, out));
  resolver.update_cache_clear_timer(0);
}

// --- crafted answers --------------------------------------------------------

// Captures queries; the test answers them by hand.
struct CaptureSender : dns_sender {
  str last;
  str host;
  int port = 0;
  bool send_query(const str& packet, const str& h, int p) override {
    last = packet;
    host = h;
    port = p;
    return true;
  }
};

str u16(int v) { return str(static_cast<char>(v >> 8), static_cast<char>(v & 0xff)); }
str u32(uint32_t v) { return u16(static_cast<int>(v >> 16)) + u16(static_cast<int>(v & 0xffff)); }
str wire_name(const char* dotted) {
  str out;
  for (const str& label : str(dotted).tokenize(".")) {
    out += static_cast<char>(label.length());
    out += label;
  }
  out += static_cast<char>(0);
  return out;
}
// An answer to `query` (its id and question) with CNAME records.
str answer_with(const str& query, const list<pair<str, str>>& cnames, int id_delta = 0) {
  int id = ((static_cast<unsigned char>(query[0]) << 8) | static_cast<unsigned char>(query[1])) + id_delta;
  str a = u16(id & 0xffff) + u16(0x8180) + u16(1) + u16(cnames.count()) + u16(0) + u16(0);
  a += query.substr(12);
  for (const auto& c : cnames) {
    str target = wire_name(c.second.c_str());
    a += wire_name(c.first.c_str()) + u16(5) + u16(1) + u32(300) + u16(target.length()) + target;
  }
  return a;
}

class Crafted : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    resolver.set_servers({"127.0.0.1:5300"});
    resolver.set_sender(&sender);
    resolver.set_keep_empty_answers(true);
  }
  void TearDown() override {
    resolver.close_sockets();
    log_set_stderr(true);
  }
  CaptureSender sender;
  dns_resolver resolver;
};

TEST_F(Crafted, AnswersFromElsewhereOrForAnotherQueryAreDropped) {
  Done d;
  resolver.request_dns("t", "x.test", kDnsCname, &Done::on_done, &d, nullptr);
  const str q = sender.last;
  ASSERT_FALSE(q.empty());
  const str good = answer_with(q, {{"x.test", "y.test"}});
  str other_question = good;
  other_question.set_at(13, 'z');  // "z.test"
  struct Case {
    const char* what;
    str packet;
    const char* host;
    int port;
  } dropped[] = {
      {"another host", good, "127.0.0.2", 5300},
      {"another port", good, "127.0.0.1", 5301},
      {"another id", answer_with(q, {{"x.test", "y.test"}}, 1), "127.0.0.1", 5300},
      {"another question", other_question, "127.0.0.1", 5300},
      {"cut short", good.left(good.length() - 3), "127.0.0.1", 5300},
  };
  for (const Case& c : dropped) {
    resolver.on_response(c.packet, c.host, c.port);
    EXPECT_EQ(d.calls, 0) << c.what;
  }
  EXPECT_EQ(resolver.pending_count(), 1);
  resolver.on_response(good, "127.0.0.1", 5300);
  EXPECT_EQ(d.calls, 1);
  str out;
  EXPECT_TRUE(resolver.lookup_cache("x.test", kDnsCname, out));
  EXPECT_EQ(out, "y.test\r\n");
}

TEST_F(Crafted, CnameLoopEndsWithAFailureNotARecursion) {
  Done d;
  resolver.request_dns("t", "a.test", kDnsA, &Done::on_done, &d, nullptr);
  // Every answer only points on: a -> b -> a ...; the chain is followed a
  // bounded number of times.
  for (int i = 0; i < 50 && d.calls == 0; ++i) {
    const bool odd = i % 2 == 1;
    resolver.on_response(answer_with(sender.last, {{odd ? "b.test" : "a.test", odd ? "a.test" : "b.test"}}),
                         "127.0.0.1", 5300);
  }
  EXPECT_EQ(d.calls, 1);
  EXPECT_EQ(resolver.pending_count(), 0);
  str name = "a.test";
  resolver.resolve_cname_chain(name);  // stops at the loop
  EXPECT_EQ(name, "b.test");
}

TEST(DnsText, NeedsResolution) {
  struct Case {
    const char* text;
    bool needs;
  } cases[] = {{"192.0.2.1", false}, {"example.com", true}, {"", true},
               {"1.2.3", true},      {"1.2.3.256", true},   {"::1", true}};
  for (const Case& c : cases) EXPECT_EQ(dns_resolver::needs_resolution(c.text), c.needs) << c.text;
}

TEST(DnsText, SrvZeroWeightsAndSinglePriority) {
  list<str> one = dns_resolver::order_srv_records("5 0 a.test 1\r\n");
  ASSERT_EQ(one.count(), 1);
  // All zero weights: each still comes out exactly once.
  list<str> zeros = dns_resolver::order_srv_records("1 0 a.test 1\r\n1 0 b.test 2\r\n0 0 c.test 3\r\n");
  ASSERT_EQ(zeros.count(), 3);
  EXPECT_EQ(zeros.front(), "0 0 c.test 3");
  EXPECT_TRUE(dns_resolver::order_srv_records("").empty());
}

}  // namespace

namespace {

TEST(DnsResolver, FailureWithoutServersStillCompletesFromTheLoop) {
  log_set_stderr(false);
  dns_resolver resolver;
  resolver.set_sender();
  resolver.set_keep_empty_answers(true);
  Done d;
  resolver.request_dns("t", "host.test", kDnsA, &Done::on_done, &d, nullptr);
  EXPECT_EQ(d.calls, 0);  // not from inside request_dns
  EventLoop::pass(0);
  EXPECT_EQ(d.calls, 1);
  str out;
  EXPECT_TRUE(resolver.lookup_cache("host.test", kDnsA, out));
  EXPECT_TRUE(out.empty());
  // A name that cannot go on the wire ends the same way.
  resolver.set_servers({"127.0.0.1:5300"});
  resolver.request_dns("t", str('a', 70) + ".test", kDnsA, &Done::on_done, &d, nullptr);
  EventLoop::pass(0);
  EXPECT_EQ(d.calls, 2);
  resolver.close_sockets();
  SObject::deletePendingNow();
  log_set_stderr(true);
}

}  // namespace
