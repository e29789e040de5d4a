#pragma once
// A stack with identity 1 (index 0) configured against a registrar on
// 127.0.0.1:5070, and helpers that answer its REGISTERs.

#include <algorithm>
#include <string>
#include <vector>

#include "support/recorded_call_events.h"
#include "sip/sip.h"
#include "sip_stack_fixture.h"

class RegTest : public SipStackTest {
 protected:
  void SetUp() override {
    SipStackTest::SetUp();
    gui_events.calls.clear();
    store->set_value(sid::mac, str("000413aabbcc"));
    set_account(1, "alice", "127.0.0.1:5070");
    store->set_array_value(aid::user_pass, 1, str("secret"));
  }
  void set_account(int index, const char* user, const char* host) {
    store->set_array_value(aid::user_name, index, str(user));
    store->set_array_value(aid::user_host, index, str(host));
  }
  // What the activation of an identity does: clear inactive, register.
  void start(int identity = 0) {
    reg(identity).inactive = 0;
    stack->register_identity(identity, true, false);
  }
  registration& reg(int identity = 0) { return stack->registrations[identity]; }

  // The REGISTERs sent so far, retransmissions left out (DISCOVER never
  // reaches the wire).
  std::vector<std::string> registers() const {
    std::vector<std::string> out;
    for (const sent_pdu& p : sent)
      if (p.data.rfind("REGISTER ", 0) == 0 && std::find(out.begin(), out.end(), p.data) == out.end())
        out.push_back(p.data);
    return out;
  }
  std::string last_register() const {
    std::vector<std::string> r = registers();
    return r.empty() ? std::string() : r.back();
  }
  static std::string header(const std::string& msg, const char* name) {
    return S(str::header_value(str(msg.c_str()), str(name)));
  }
  // A response to the request text; `contact_params` is appended to the
  // request's own Contact (none when null), `extra` are whole header lines.
  static sip_message answer(const std::string& request, int code, const char* reason, const char* contact_params,
                            const std::string& extra = std::string()) {
    str req(request.c_str());
    std::string t = "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n";
    t += "Via: " + S(str::header_value(req, str("Via"))) + "\r\n";
    t += "From: " + S(str::header_value(req, str("From"))) + "\r\n";
    t += "To: " + S(str::header_value(req, str("To"))) + ";tag=reg1\r\n";
    t += "Call-ID: " + S(str::header_value(req, str("Call-ID"))) + "\r\n";
    t += "CSeq: " + S(str::header_value(req, str("CSeq"))) + "\r\n";
    if (contact_params != nullptr)
      t += "Contact: " + S(str::header_value(req, str("Contact"))) + contact_params + "\r\n";
    t += extra;
    t += "Content-Length: 0\r\n\r\n";
    return sip_message(str(t.c_str()));
  }
  bool respond(int code, const char* reason, const char* contact_params, const std::string& extra = std::string()) {
    // The transaction layer's part: a final answer ends the retransmissions.
    if (code >= 200) stack->pending_packets.clear();
    return stack->process_register_response(answer(last_register(), code, reason, contact_params, extra),
                                            str("udp"), str("127.0.0.1"), 5070);
  }
  // GUI reports of the given kind ("If_Registration", "If_logoff").
  std::vector<std::string> gui_calls(const char* prefix) const {
    std::vector<std::string> out;
    for (const str& c : gui_events.calls)
      if (c.starts_with(str(prefix), true)) out.push_back(S(c));
    return out;
  }
  static int64_t ms(const timeout& t) { return t.armed() ? t.remainingMs() : -1; }
};
