// Transport failures: dirty destinations, their health checks and
// quarantine, and the responses made up for transactions that failed.

#include <gtest/gtest.h>

#include "core_fixture.h"
#include "sip/base/sip_tools.h"

namespace {

// Marks destinations dirty, directly or by failing the INVITE of a call, then moves the fixture's
// clock to see entries expire, be probed with OPTIONS or sit out a quarantine. The first fixture
// reads the front entry and forges the host's answer to the latest check; the second adds a call
// whose INVITE is still pending, so that errors can be reported by packet id. With checks on, an
// entry goes from down through an answered check and a quarantine to its removal. The clock is
// moved in milliseconds, while the lifetimes of entries are in seconds.
class CoreDirtyHosts : public SipCoreTest {
 protected:
  dirty_host* entry() { return stack->dirty_hosts.empty() ? nullptr : &*stack->dirty_hosts.begin(); }
  // The health-check OPTIONS sent so far.
  std::vector<wire_packet> checks() const { return requests("OPTIONS"); }
  // The host's answer to the last health check.
  void answer_check(int code) {
    // Via, From, Call-ID and CSeq are echoed from the check itself, since a SIP response is
    // matched to its request by them. At least one OPTIONS must have been sent before, as back()
    // on an empty vector is undefined.
    sip_message check = checks().back().parsed();
    std::string t = "SIP/2.0 " + std::to_string(code) + " Whatever\r\nVia: " + S(check.via.front()) +
                    "\r\nFrom: " + S(check.from.content()) + "\r\nTo: " + S(check.to.content()) +
                    ";tag=host\r\nCall-ID: " + S(check.call_id) + "\r\nCSeq: " + S(check.cseq_number) +
                    " OPTIONS\r\nContent-Length: 0\r\n\r\n";
    stack->on_packet(str(t.c_str()), str("udp"), str("127.0.0.1"), 5070);
    EXPECT_TRUE(logged("SIP: health check response"));
  }
};

TEST_F(CoreDirtyHosts, MarkingTwiceRenewsTheOneEntry) {
  stack->mark_host_dirty(str("udp"), str("127.0.0.1"), 5070, 30);
  ASSERT_EQ(stack->dirty_hosts.count(), 1);
  const int id = entry()->id;
  advance(20000);
  // Upper-case UDP finds the entry made with udp, so the transport is compared without regard to
  // case. The mark restarts the 30 s: the end moves from 30 s to 20 + 30 = 50 s.
  stack->mark_host_dirty(str("UDP"), str("127.0.0.1"), 5070, 30);
  ASSERT_EQ(stack->dirty_hosts.count(), 1);
  EXPECT_EQ(entry()->id, id);
  EXPECT_TRUE(stack->host_dirty(str("udp"), str("127.0.0.1"), 5070));
  EXPECT_FALSE(stack->host_dirty(str("udp"), str("127.0.0.1"), 5071));
  EXPECT_FALSE(stack->host_dirty(str("tcp"), str("127.0.0.1"), 5070));
  advance(29000);  // renewed at 20 s: still there at 49 s
  EXPECT_EQ(stack->dirty_hosts.count(), 1);
  advance(2000);
  EXPECT_TRUE(stack->dirty_hosts.empty());
  stack->mark_host_dirty(str("udp"), str("127.0.0.2"), 5060, 30);
  EXPECT_EQ(entry()->id, id + 1);  // ids are not reused
}

TEST_F(CoreDirtyHosts, TtlSettingWithoutExplicitDuration) {
  struct {
    const char* ttl;
    int64_t lives_ms;  // entry still there just before, gone at
  } cases[] = {{"", 0}, {"0", 0}, {"-5", 0}, {"12", 12000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ttl);
    store->set_value(sid::dirty_host_ttl, str(c.ttl));
    stack->mark_host_dirty(str("udp"), str("127.0.0.1"), 5070);
    // A negative setting counts as 0. With 12 the entry is still there after 11999 ms and goes
    // with the next millisecond; with 0 that single step is enough.
    EXPECT_EQ(entry()->ttl, c.lives_ms / 1000);
    if (c.lives_ms > 0) {
      advance(c.lives_ms - 1);
      EXPECT_EQ(stack->dirty_hosts.count(), 1);
    }
    advance(1);
    EXPECT_TRUE(stack->dirty_hosts.empty());
  }
}

TEST_F(CoreDirtyHosts, PacketFromHostRemovesEntryOnlyWithoutHealthChecks) {
  stack->mark_host_dirty(str("udp"), str("127.0.0.1"), 5062, 60);
  // While health checks are on, a packet from the host does not clear its entry; that is left to
  // the check and the quarantine.
  store->set_value(sid::sip_health_check, str("on"));
  stack->remove_dirty_host(str("udp"), str("127.0.0.1"), 5062);
  EXPECT_EQ(stack->dirty_hosts.count(), 1);
  store->set_value(sid::sip_health_check, str("off"));
  stack->remove_dirty_host(str("udp"), str("127.0.0.1"), 5062);
  EXPECT_TRUE(stack->dirty_hosts.empty());
}

TEST_F(CoreDirtyHosts, HealthCheckQuarantineAndReturn) {
  store->set_value(sid::sip_health_check, str("on"));
  // Unanswered checks time out and mark the host again with this time.
  store->set_value(sid::dirty_host_ttl, str("100000"));
  stack->mark_host_dirty(str("udp"), str("127.0.0.1"), 5070);
  // One pointer serves the whole test, because a repeated mark renews the entry in place. It
  // dangles once the entry is removed at the end.
  dirty_host* h = entry();
  ASSERT_TRUE(h->health_check.armed());
  // First delay: 300 s fixed plus 30 s x [0.5, 1).
  const int64_t first = h->health_check.remainingMs();
  EXPECT_GE(first, 315000);
  EXPECT_LT(first, 330000);
  advance(first);
  ASSERT_EQ(checks().size(), 1u);
  const wire_packet c = checks()[0];
  EXPECT_EQ(c.first_line(), "OPTIONS sip:health_check@127.0.0.1:5070 SIP/2.0");
  EXPECT_EQ(c.port, 5070);
  sip_message m = c.parsed();
  EXPECT_EQ(S(m.cseq_number), "1");
  EXPECT_EQ(S(m.call_id), S(h->check_call_id));
  EXPECT_EQ(h->num_requests, 1);
  EXPECT_FALSE(h->health_check.armed());  // waits for the answer

  // Unanswered, the check's transaction fails: the made-up answer keeps the
  // host down and the next check follows.
  advance(64 * 500 + 1000);
  // 64 x 500 ms is the 32 s that SIP gives an unanswered non-INVITE request; the extra second
  // takes the clock past it.
  EXPECT_TRUE(logged("SIP: health check response 599"));
  EXPECT_EQ(h->state, 0);
  EXPECT_FALSE(h->quarantine.armed());
  EXPECT_TRUE(h->health_check.armed());
  advance(h->health_check.remainingMs());
  EXPECT_EQ(S(checks().back().parsed().call_id), S(h->check_call_id));
  EXPECT_EQ(S(checks().back().parsed().cseq_number), "2");

  // A real answer, whatever its code, starts the quarantine.
  answer_check(404);
  EXPECT_EQ(h->state, 1);
  ASSERT_TRUE(h->quarantine.armed());
  const int64_t q = h->quarantine.remainingMs();
  // At least 30 minutes, plus a varying part of less than 10.
  EXPECT_GE(q, 1800000);
  EXPECT_LT(q, 1800000 + 600000);
  EXPECT_TRUE(stack->host_dirty(str("udp"), str("127.0.0.1"), 5070));
  EXPECT_FALSE(stack->on_dirty_host_check_response(str("other-call"), 200, false));

  // Calls delay the end of the quarantine by 60 s.
  connection& call = stack->connections.add_new();
  call.call_id = str("7");
  // The callback receives the entry's id packed into its pointer argument, not an address, hence
  // the cast through intptr_t.
  stack->quarantine_period_end(stack.get(), reinterpret_cast<void*>(static_cast<intptr_t>(h->id)));
  EXPECT_TRUE(logged("SIP: still 1 connections, reregister attempt in 60 secs"));
  EXPECT_EQ(h->quarantine.remainingMs(), 60000);
  stack->connections.legs.clear();
  advance(60000);
  EXPECT_TRUE(logged("SIP: 0 connections reregister all lines"));
  EXPECT_TRUE(stack->dirty_hosts.empty());
}

TEST_F(CoreDirtyHosts, CheckDelayStaysWithinCap) {
  store->set_value(sid::sip_health_check_base_time, str("30"));
  // Attempts 40 and 1000 show that growth neither overflows into a negative delay nor passes the
  // cap: the result stays under 600 + 300 = 900.
  for (int attempt : {1, 2, 3, 5, 10, 40, 1000}) {
    int d = stack->check_delay(attempt, 600, 300);
    EXPECT_GE(d, 300) << attempt;
    EXPECT_LT(d, 900) << attempt;
  }
  EXPECT_LT(stack->check_delay(1, 600, 0), 30);
}

TEST_F(CoreDirtyHosts, WebTable) {
  str out;
  stack->dirty_hosts_text(out);
  EXPECT_EQ(S(out),
            "<body><pre>\n# count, idx, transport:ip:port, state, expires, health_check, quarantine, num requests\n"
            "\n</pre></body>");
  stack->mark_host_dirty(str("udp"), str("127.0.0.1"), 5070, 45);
  stack->mark_host_dirty(str("tcp"), str("a<b>.example"), 5061, 10);
  stack->dirty_hosts_text(out);
  // The first column counts rows and the second is the entry's id, so the later mark, id 2, comes
  // out as row 1. The angle brackets in the host name must be escaped, or the browser would read
  // them as a tag.
  EXPECT_NE(S(out).find("1, 2, tcp:a&lt;b&gt;.example:5061, down, 10, off, off, 0\n"
                        "2, 1, udp:127.0.0.1:5070, down, 45, off, off, 0\n"),
            std::string::npos)
      << S(out);
}

class CoreTransportErrors : public CoreDirtyHosts {
 protected:
  // Call "1" to 200@127.0.0.1:5062 with its INVITE sent; the id of its
  // pending packet.
  int place_call() {
    stack->make_call(str("1"), str("<sip:200@127.0.0.1:5062>"), str(), str(), str(), 0, false);
    connection& leg = *stack->connections.find_by_call_id(str("1"));
    // The INVITE is expected after this step, because its offer has to name the media ports.
    ports_allocated(leg);
    EXPECT_EQ(requests("INVITE").size(), 1u);
    for (const pending_packet& p : stack->pending_packets)
      if (p.cseq_method() == sip_names::INVITE) return p.id;
    return 0;
  }
};

TEST_F(CoreTransportErrors, FinalErrorOfUnansweredInviteFakesTheResponse) {
  const int id = place_call();
  ASSERT_NE(id, 0);
  pending_packet* p = stack->find_pending(id);
  ASSERT_NE(p, nullptr);
  const int code = p->failure_code;
  EXPECT_EQ(code, 599);
  // Emptied so that front() below is the first thing the made-up response told the GUI.
  gui_events.calls.clear();
  stack->final_transport_error(id);
  EXPECT_TRUE(logged("generating fake 599"));
  ASSERT_FALSE(gui_events.calls.empty());
  EXPECT_TRUE(gui_events.calls.front().starts_with(str("SipReportsEndOfIncomingCall 1"), true));
  EXPECT_EQ(stack->find_pending(id), nullptr);
}

TEST_F(CoreTransportErrors, ErrorsForUnknownOrAnsweredPackets) {
  stack->on_transport_error(4711);
  EXPECT_TRUE(logged("SIP: transport error: invalid id 4711"));
  stack->final_transport_error(4712);
  EXPECT_TRUE(logged("SIP: final transport error: invalid id 4712"));

  const int id = place_call();
  // Set by hand in place of a real answer. A host that has answered is reachable, so the error
  // must not mark it dirty.
  stack->find_pending(id)->answered = 1;
  stack->on_transport_error(id);
  EXPECT_TRUE(stack->dirty_hosts.empty());
  sent.clear();
  gui_events.calls.clear();
  stack->final_transport_error(id);  // told, but nothing made up
  EXPECT_FALSE(logged("generating fake"));
  EXPECT_EQ(gui_calls("SipReportsEndOfIncomingCall"), 1);
  EXPECT_EQ(stack->find_pending(id), nullptr);
}

TEST_F(CoreTransportErrors, FirstErrorMarksDestinationDirty) {
  const int id = place_call();
  stack->on_transport_error(id);
  EXPECT_TRUE(logged("SIP: transport error: "));
  EXPECT_TRUE(stack->host_dirty(str("udp"), str("127.0.0.1"), 5062));
}

}  // namespace
