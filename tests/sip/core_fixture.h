#pragma once
// The SIP core on the manual clock: a stack with its own settings store,
// identity 0 ("100" at 127.0.0.1), and a send callback that records every
// packet the phone puts on the wire.

#include <memory>
#include <string>
#include <vector>

#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "sip/sip.h"
#include "sip_test_util.h"
#include "support/recorded_call_events.h"
#include "support/wire_packet.h"

class SipCoreTest : public SipLogTest {
 protected:
  static constexpr int64_t kStart = 1000000;

  void SetUp() override {
    SipLogTest::SetUp();
    clock_set_manual(true);
    clock_set_ms(kStart);
    store = std::make_unique<settings>();
    store->reset_to_defaults(str());
    store->set_value(sid::sip_port, str("5060"));
    store->set_value(sid::ip_adr, str("127.0.0.1"));
    store->set_array_value(aid::user_name, 1, str("100"));
    store->set_array_value(aid::user_host, 1, str("127.0.0.1"));
    store->set_array_value(aid::user_sipusername_as_line, 1, str("on"));
    stack = std::make_unique<sip>(store.get(), stack_media, gui_events.events, gui_events);
    stack->registrations[0].user_name = str("100");  // as registered
    stack->set_send_callback(&capture, this);
    gui_events.calls.clear();
  }
  void TearDown() override {
    stack.reset();
    clock_set_manual(false);
    SipLogTest::TearDown();
  }
  static void capture(void* ctx, void*, const str& data, const str& transport, const str& host, int port) {
    static_cast<SipCoreTest*>(ctx)->sent.push_back({S(data), S(transport), S(host), port});
  }
  // Runs the timers due within the next ms milliseconds.
  void advance(int64_t ms) {
    const int64_t target = clock_now_ms() + ms;
    for (;;) {
      int64_t next = timeout::msToNext();
      if (next < 0 || clock_now_ms() + next > target) break;
      clock_advance_ms(next);
      timeout::runDue();
    }
    clock_set_ms(target);
  }
  void receive(const std::string& text, const char* transport = "udp") {
    stack->on_packet(str(text.c_str()), str(transport), str("127.0.0.1"), 5062);
  }
  // The same from another source address.
  void receive_from(const std::string& text, const char* address) {
    stack->on_packet(str(text.c_str()), str("udp"), str(address), 5062);
  }
  // lid's answer to the open request of the leg's media port.
  void ports_allocated(connection& leg) {
    stack->on_media_port_reply(str(leg.rtp->udp_cseq, 0), str("40000 40001"));
  }
  int gui_calls(const char* name) const {
    int n = 0;
    for (const str& c : gui_events.calls)
      if (c.starts_with(str(name), true) && c.length() > static_cast<int>(strlen(name)) && c[strlen(name)] == ' ')
        ++n;
    return n;
  }
  std::vector<wire_packet> with_status(int code) const { return responses_of(sent, code); }
  std::vector<wire_packet> requests(const char* method) const { return requests_of(sent, method); }

  // A request from the peer at 127.0.0.1:5062.
  static std::string peer_request(const std::string& method, const std::string& extra = "",
                                  const std::string& body = "", const std::string& call_id = "call-1",
                                  int cseq = 1, const std::string& to_tag = "",
                                  const std::string& branch = "z9hG4bK-peer1") {
    std::string cseq_method = method;
    std::string t = method + " sip:100@127.0.0.1:5060 SIP/2.0\r\n";
    t += "Via: SIP/2.0/UDP 127.0.0.1:5062;branch=" + branch + ";rport\r\n";
    t += "From: \"Alice\" <sip:alice@127.0.0.1:5062>;tag=peer-tag\r\n";
    t += "To: <sip:100@127.0.0.1>" + (to_tag.empty() ? std::string() : ";tag=" + to_tag) + "\r\n";
    t += "Call-ID: " + call_id + "\r\n";
    t += "CSeq: " + std::to_string(cseq) + " " + cseq_method + "\r\n";
    t += "Contact: <sip:alice@127.0.0.1:5062>\r\n";
    t += "Max-Forwards: 70\r\n";
    t += extra;
    if (!body.empty()) t += "Content-Type: application/sdp\r\n";
    t += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return t;
  }
  static std::string offer() {
    return "v=0\r\no=alice 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
           "m=audio 30000 RTP/AVP 0 8\r\na=rtpmap:0 PCMU/8000\r\n";
  }
  // The one leg of the test.
  connection& only_leg() { return stack->connections.legs.front(); }

  recorded_call_events gui_events;
  std::unique_ptr<settings> store;
  // Set before SetUp: where the stack sends its media requests (null:
  // they are dropped); it outlives the stack.
  MediaInterface* stack_media = nullptr;
  std::unique_ptr<sip> stack;
  std::vector<wire_packet> sent;
};
