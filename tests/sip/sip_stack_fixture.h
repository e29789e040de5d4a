#pragma once
// A transport stack on the manual clock with its own settings store, a
// recording LPCP side and a recording send callback.

#include <memory>
#include <string>
#include <vector>

#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"
#include "sip_test_util.h"
#include "support/recorded_call_events.h"

class recording_lpcp : public sip_lpcp_port {
 public:
  std::vector<std::string> sent;
  int cseq = 1;
  void send(const str& m) override { sent.push_back(S(m)); }
  str next_cseq() override { return str(cseq++, 0); }
  str signaling_tos() override { return str("160"); }
  // Messages whose first line starts with the text.
  std::vector<std::string> starting(const char* first) const {
    std::vector<std::string> out;
    for (const std::string& m : sent)
      if (m.rfind(first, 0) == 0) out.push_back(m);
    return out;
  }
};

struct sent_pdu {
  int id;
  std::string data, transport, host;
  int port;
  int64_t at;  // ms since the fixture started
};

class SipStackTest : public SipLogTest {
 protected:
  void SetUp() override {
    SipLogTest::SetUp();
    clock_set_manual(true);
    clock_set_ms(start_ms);
    store = std::make_unique<settings>();
    store->reset_to_defaults(str());
    store->set_value(sid::sip_port, str("5060"));
    store->set_value(sid::ip_adr, str("192.0.2.5"));
    stack = std::make_unique<sip_interface>(store.get(), stack_media, gui_events.events, gui_events);
    stack->lpcp = &lpcp;
    stack->send_callback = &capture;
    stack->send_context = this;
  }
  void TearDown() override {
    stack.reset();
    clock_set_manual(false);
    SipLogTest::TearDown();
  }
  static void capture(void* ctx, void* id, const str& data, const str& transport, const str& host, int port) {
    SipStackTest* t = static_cast<SipStackTest*>(ctx);
    t->sent.push_back({static_cast<int>(reinterpret_cast<intptr_t>(id)), S(data), S(transport), S(host), port,
                       clock_now_ms() - t->start_ms});
  }
  // Runs the timers due up to `ms` after the start, in order.
  void run_until(int64_t ms) {
    const int64_t target = start_ms + ms;
    for (;;) {
      int64_t next = timeout::msToNext();
      if (next < 0 || clock_now_ms() + next > target) break;
      clock_advance_ms(next);
      timeout::runDue();
    }
    clock_set_ms(target);
  }
  static sip_message request(const char* method, const char* ruri) {
    sip_message m(1, from_to_spec(str("<sip:alice@example.com>;tag=1")), from_to_spec(str("<sip:bob@example.com>")),
                  str("cid-1"), str("1"), str(method));
    m.request_uri = str(ruri);
    m.identity = 0;
    return m;
  }
  pending_packet* only_packet() {
    if (stack->pending_packets.count() != 1) return nullptr;
    return &stack->pending_packets.front();
  }

  const int64_t start_ms = 5000000;
  recorded_call_events gui_events;
  std::unique_ptr<settings> store;
  // Set before SetUp: where the stack sends its media requests (null:
  // they are dropped); it outlives the stack.
  MediaInterface* stack_media = nullptr;
  std::unique_ptr<sip_interface> stack;
  recording_lpcp lpcp;
  std::vector<sent_pdu> sent;
};
