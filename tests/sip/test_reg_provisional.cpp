// Provisional responses: ringback and early media reports, PRACK, hold
// rejection and the remote party of "ccm" servers.

#include "reg_fixture.h"

namespace {

class ProvisionalTest : public RegTest {
 protected:
  connection& call(dialog_phase state = dialog_phase::proceeding) {
    connection& c = stack->connections.add_new();
    c.call_id = str("5");
    c.identity = 0;
    c.outgoing = 1;
    c.dialog_state = state;
    c.sip_call_id = str("prov@192.0.2.5");
    c.remote_target = from_to_spec(str("<sip:bob@127.0.0.1:5070>"));
    return c;
  }
  void provisional(connection& c, int code, const char* reason, const std::string& headers = "",
                   const std::string& body = "", const char* method = "INVITE") {
    std::string t = "SIP/2.0 " + std::to_string(code) + " " + reason +
                    "\r\nVia: SIP/2.0/UDP 192.0.2.5:5060;branch=z9hG4bK-1\r\nFrom: <sip:alice@x>;tag=1\r\n"
                    "To: <sip:bob@y>;tag=2\r\nCall-ID: prov@192.0.2.5\r\nCSeq: 1 " +
                    method + "\r\nRSeq: 1\r\n" + headers;
    if (!body.empty()) t += "Content-Type: application/sdp\r\n";
    t += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    c.message = sip_message(str(t.c_str()));
    if (code == 100) stack->process_100(c);
    else if (code == 181) stack->process_provisional(c);
    else stack->process_180(c);
  }
  int count(const char* prefix) const {
    int n = 0;
    for (const str& c : gui_events.calls)
      if (c.starts_with(str(prefix))) ++n;
    return n;
  }
  int pracks() const {
    int n = 0;
    for (const sent_pdu& p : sent)
      if (p.data.rfind("PRACK ", 0) == 0) ++n;
    return n;
  }
};

TEST_F(ProvisionalTest, RingbackReports) {
  connection& c = call();
  provisional(c, 181, "Call Is Being Forwarded");
  EXPECT_EQ(count("if_ringing"), 0);
  provisional(c, 182, "Queued");
  EXPECT_EQ(count("if_ringing"), 0);
  provisional(c, 180, "Ringing");
  EXPECT_EQ(count("if_ringing"), 1);
  // Early media negotiated: a 183 with a body reports early media.
  c.dialog_state = dialog_phase::early;
  c.remote_sdp.absent = false;
  provisional(c, 183, "Session Progress", "",
              "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio 4000 RTP/AVP 0\r\n");
  EXPECT_EQ(count("if_early_media"), 1);
  EXPECT_EQ(count("if_ringing"), 2);
  // A later 180 without body falls back to the ringback tone.
  provisional(c, 180, "Ringing");
  EXPECT_EQ(count("ring_or_early_media"), 1);
  EXPECT_EQ(count("if_ringing"), 3);
}

TEST_F(ProvisionalTest, TryingIsReportedButNotForPrack) {
  connection& c = call();
  provisional(c, 100, "Trying");
  EXPECT_EQ(count("if_ringing"), 1);
  provisional(c, 100, "Trying", "", "", "PRACK");
  EXPECT_EQ(count("if_ringing"), 1);
}

TEST_F(ProvisionalTest, ReliableProvisionalsArePracked) {
  connection& c = call();
  provisional(c, 180, "Ringing", "Require: 100rel\r\n");
  EXPECT_EQ(pracks(), 1);
  store->set_value(sid::send_prack, str("off"));
  provisional(c, 180, "Ringing", "Require: 100rel\r\n");
  EXPECT_EQ(pracks(), 1);
}

TEST_F(ProvisionalTest, HoldWithoutAnswerAndCcmRemoteParty) {
  connection& c = call(dialog_phase::confirmed);
  c.service_state = 2;
  provisional(c, 183, "Session Progress", "ms-diagnostics: 1006;reason=\"no answer\"\r\n");
  EXPECT_EQ(c.service_state, 0);
  EXPECT_EQ(count("if_ringing"), 0);

  store->set_array_value(aid::user_server_type, 1, str("ccm"));
  connection& d = call();
  provisional(d, 181, "Forwarded", "Remote-Party-ID: <sip:carol@x>;party=called\r\n");
  EXPECT_EQ(count("if_remote_party"), 1);
}

}  // namespace
