#pragma once
// A SIP stack that holds real calls for a GUI test. The world installs its
// own SIP settings (identity 1 is "100" at 127.0.0.1) while it lives,
// records what the stack puts on the wire and plays the peer at
// 127.0.0.1:5062: it places a call the peer answers, or offers one.

#include <string>
#include <vector>

#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"
#include "support/wire_packet.h"

class sip_world {
 public:
  // Fills the store the stack reads.
  explicit sip_world(sip_interface& stack) : store(*stack.config().store()), stack_(stack) {
    store.reset_to_defaults(str());
    store.set_value(sid::sip_port, str("5060"));
    store.set_value(sid::ip_adr, str("127.0.0.1"));
    store.set_array_value(aid::user_name, 1, str("100"));
    store.set_array_value(aid::user_host, 1, str("127.0.0.1"));
    store.set_array_value(aid::user_sipusername_as_line, 1, str("on"));
    stack_.registrations[0].user_name = str("100");  // as registered
    stack_.registrations[0].registered = true;
    stack_.loopback_allowed = true;                  // the peer is on loopback
    stack_.set_send_callback(&capture, this);
  }
  ~sip_world() {
    stack_.set_send_callback(nullptr, nullptr);
  }
  sip_world(const sip_world&) = delete;
  sip_world& operator=(const sip_world&) = delete;

  // How far the peer takes a call the stack places.
  enum class peer_answer { none, ringing, ok };
  // The stack places a call with the GUI's call id; the peer answers it as
  // far as `answer` says. What the stack sent is forgotten.
  void outgoing_call(const str& call_id, peer_answer answer = peer_answer::ok) {
    stack_.make_call(call_id, str("<sip:200@127.0.0.1:5062>"), str(), str(), str(), 0, false);
    connection* leg = stack_.connections.find_by_call_id(call_id);
    if (leg == nullptr) return;
    ports_opened(*leg);
    const std::vector<wire_packet> invites = requests("INVITE");
    if (!invites.empty() && answer != peer_answer::none) {
      const sip_message invite = invites.back().parsed();
      receive(answer_to(invite, 180, "Ringing", std::string()));
      if (answer == peer_answer::ok) receive(answer_to(invite, 200, "OK", sdp("bob", 30002)));
    }
    sent.clear();
  }
  // The peer offers a call (Call-ID `sip_call_id`) from `source`; the stack
  // gives it a GUI call id ("-1", "-2" …), which the channel's id
  // `gui_call_id` replaces when given, without ringing. Returns the call
  // id (empty when refused); the stack's Trying is forgotten.
  str incoming_call(const std::string& sip_call_id, const str& gui_call_id = str(),
                    const char* source = "127.0.0.1") {
    std::string t = "INVITE sip:100@127.0.0.1:5060 SIP/2.0\r\n";
    t += "Via: SIP/2.0/UDP 127.0.0.1:5062;branch=z9hG4bK-" + sip_call_id + ";rport\r\n";
    t += "From: \"Alice\" <sip:alice@127.0.0.1:5062>;tag=peer-tag\r\n";
    t += "To: <sip:100@127.0.0.1>\r\nCall-ID: " + sip_call_id + "\r\nCSeq: 1 INVITE\r\n";
    t += "Contact: <sip:alice@127.0.0.1:5062>\r\nMax-Forwards: 70\r\n";
    t += with_body(sdp("alice", 30000));
    stack_.on_packet(str(t.c_str()), str("udp"), str(source), 5062);
    connection* leg = stack_.connections.find_by_sip_call_id(str(sip_call_id.c_str()));
    if (leg == nullptr) return str();
    ports_opened(*leg);
    if (!gui_call_id.empty()) stack_.change_call_id(leg->call_id, gui_call_id, false);
    sent.clear();
    return leg->call_id;
  }
  // The peer answers the call's last INVITE still in `sent` (a re-INVITE)
  // with 200.
  void answer_invite(const str& call_id) {
    connection* l = leg(call_id);
    for (auto p = sent.rbegin(); l != nullptr && p != sent.rend(); ++p) {
      if (p->text.rfind("INVITE ", 0) != 0) continue;
      const sip_message invite = p->parsed();
      if (!(invite.call_id == l->sip_call_id)) continue;
      receive(answer_to(invite, 200, "OK", sdp("bob", 30002)));
      return;
    }
  }
  // The stack's leg of a GUI call id; null without one.
  connection* leg(const str& call_id) { return stack_.connections.find_by_call_id(call_id); }
  // The stack forgets its calls and subscriptions, the world what was sent.
  void forget() {
    while (!stack_.connections.empty()) stack_.connections.remove(&stack_.connections.legs.front());
    stack_.subscriptions.clear();
    sent.clear();
  }
  void receive(const std::string& text) { stack_.on_packet(str(text.c_str()), str("udp"), str("127.0.0.1"), 5062); }

  std::vector<wire_packet> requests(const char* method) const { return requests_of(sent, method); }
  std::vector<wire_packet> with_status(int code) const { return responses_of(sent, code); }

  // What was sent, each as its method (a response as its status code)
  // and the GUI call id of its call, joined by " | "; forgotten.
  std::string take_calls() {
    std::string out;
    for (const wire_packet& p : sent) {
      const sip_message m = p.parsed();
      std::string call = "?";
      for (const connection& c : stack_.connections.legs)
        if (c.sip_call_id == m.call_id) call = std::string(c.call_id.view());
      const std::string line = p.first_line();
      const std::string what = m.status != 0 ? std::to_string(m.status) : line.substr(0, line.find(' '));
      out += (out.empty() ? "" : " | ") + what + " " + call;
    }
    sent.clear();
    return out;
  }

  settings& store;
  std::vector<wire_packet> sent;

 private:
  static void capture(void* ctx, void*, const str& data, const str& transport, const str& host, int port) {
    static_cast<sip_world*>(ctx)->sent.push_back(
        {std::string(data.view()), std::string(transport.view()), std::string(host.view()), port});
  }
  // lid's answer to the leg's port request (each request here has CSeq 0,
  // so the ports are set as the answer sets them).
  void ports_opened(connection& leg) {
    const int port = 40000 + 2 * stack_.connections.count(false);
    leg.rtp.set_local_rtcp_port(port + 1);
    leg.rtp.set_local_rtp_port(port);
  }
  static std::string sdp(const std::string& user, int port) {
    return "v=0\r\no=" + user + " 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio " +
           std::to_string(port) + " RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
  }
  static std::string with_body(const std::string& body) {
    std::string t = body.empty() ? std::string() : "Content-Type: application/sdp\r\n";
    return t + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  // The peer's response to the stack's INVITE.
  static std::string answer_to(const sip_message& invite, int code, const char* reason, const std::string& body) {
    std::string t = "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n";
    t += "Via: " + std::string(invite.via.front().view()) + "\r\n";
    t += "From: " + std::string(invite.from.content().view()) + "\r\n";
    t += "To: <sip:200@127.0.0.1:5062>;tag=callee\r\n";
    t += "Call-ID: " + std::string(invite.call_id.view()) + "\r\nCSeq: " + std::string(invite.cseq_number.view()) +
         " INVITE\r\n";
    t += "Contact: <sip:200@127.0.0.1:5062>\r\n";
    return t + with_body(body);
  }

  sip_interface& stack_;
};
