#pragma once
// The SIP core with identity 0 registered, and helpers that answer the
// phone's SUBSCRIBEs and send it NOTIFYs, SUBSCRIBEs and other requests.

#include <string>
#include <vector>

#include "core_fixture.h"
#include "crypto/digest.h"
#include "sip/base/sip_tools.h"

class SubscriptionTest : public SipCoreTest {
 protected:
  void SetUp() override {
    SipCoreTest::SetUp();
    stack->registrations[0].registered = 1;
    stack->registrations[0].user_host = str("127.0.0.1");
  }
  // The requests of a method on the wire, oldest first, retransmissions
  // left out.
  std::vector<sip_message> unique_requests(const char* method) const {
    std::vector<sip_message> out;
    for (const wire_packet& p : requests(method)) {
      sip_message m = p.parsed();
      bool seen = false;
      for (const sip_message& o : out) seen = seen || (o.call_id == m.call_id && o.cseq_number == m.cseq_number);
      if (!seen) out.push_back(m);
    }
    return out;
  }
  std::vector<sip_message> subscribes() const { return unique_requests("SUBSCRIBE"); }
  // The request again as a new transaction (next CSeq, another branch)
  // with Digest credentials for the challenge of the phone's last answer.
  std::string with_credentials(const std::string& text, const std::string& user, const std::string& password,
                               const std::string& method, const std::string& uri = "sip:100@127.0.0.1:5060") {
    const str value = sent.back().parsed().get_header(str("WWW-Authenticate"), str());
    const str params = value.field_by_set(1, str(" \t"), true);
    const str realm = get_digest_param(params, str("realm"));
    const str nonce = get_digest_param(params, str("nonce"));
    const str response = md5_digest_response(nonce, str(user.c_str()), realm, str(password.c_str()),
                                             str(method.c_str()), str(uri.c_str()), str(), str(), str());
    const std::string auth = "Authorization: Digest username=\"" + user + "\",realm=\"" + S(realm) + "\",nonce=\"" +
                             S(nonce) + "\",uri=\"" + uri + "\",response=\"" + S(response) + "\"\r\n";
    std::string again = text;
    again.replace(again.find("CSeq: 1 "), 8, "CSeq: 2 ");
    again.replace(again.find("branch=z9hG4bK-"), 15, "branch=z9hG4bK-auth");
    const size_t at = again.find("Max-Forwards:");
    return again.substr(0, at) + auth + again.substr(at);
  }
  sip_message last_subscribe() const { return subscribes().back(); }
  // The notifier's answer to a request of the phone.
  void answer(const sip_message& request, int code, const std::string& reason, const std::string& extra = "",
              const std::string& to_tag = "srv-tag") {
    std::string t = "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n";
    for (const str& v : request.via) t += "Via: " + S(v) + "\r\n";
    t += "From: " + S(request.from.to_string()) + "\r\n";
    std::string to = S(request.to.to_string());
    if (request.to.tag.empty() && !to_tag.empty()) to += ";tag=" + to_tag;
    t += "To: " + to + "\r\n";
    t += "Call-ID: " + S(request.call_id) + "\r\n";
    t += "CSeq: " + S(request.cseq_number) + " " + S(request.cseq_method) + "\r\n";
    t += extra + "Content-Length: 0\r\n\r\n";
    receive(t);
  }
  // A request from the peer at 127.0.0.1:5062 to identity 0.
  static std::string request(const std::string& method, const std::string& call_id, const std::string& headers,
                             const std::string& type = "", const std::string& body = "", int cseq = 1,
                             const std::string& request_uri = "sip:100@127.0.0.1:5060") {
    static int branch = 0;
    std::string t = method + " " + request_uri + " SIP/2.0\r\n";
    t += "Via: SIP/2.0/UDP 127.0.0.1:5062;branch=z9hG4bK-s" + std::to_string(++branch) + "\r\n";
    t += "From: <sip:server@127.0.0.1:5062>;tag=srv-tag\r\n";
    t += "To: <sip:100@127.0.0.1>\r\n";
    t += "Call-ID: " + call_id + "\r\nCSeq: " + std::to_string(cseq) + " " + method + "\r\n";
    t += "Max-Forwards: 70\r\n" + headers;
    if (!type.empty()) t += "Content-Type: " + type + "\r\n";
    t += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return t;
  }
  // The status line of the last response the phone sent.
  std::string last_status() const {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if (it->status() != 0) return it->first_line();
    return "";
  }
  int64_t seconds_until_next_timer() const { return timeout::msToNext() / 1000; }
};
