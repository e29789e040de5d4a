// Redirections of outgoing calls by 3xx and Error-Info.

#include "reg_fixture.h"

namespace {

class RedirectTest : public RegTest {
 protected:
  connection& call() {
    connection& c = stack->connections.add_new();
    c.call_id = str("9");
    c.identity = 0;
    c.outgoing = 1;
    c.dialog_state = dialog_phase::proceeding;
    c.sip_call_id = str("first@192.0.2.5");
    c.remote_target = from_to_spec(str("<sip:bob@127.0.0.1:5070>"));
    return c;
  }
  void respond(connection& c, int code, const std::string& headers) {
    std::string t = "SIP/2.0 " + std::to_string(code) +
                    " Moved\r\nVia: SIP/2.0/UDP 192.0.2.5:5060;branch=z9hG4bK-1\r\nFrom: <sip:alice@x>;tag=1\r\n"
                    "To: <sip:bob@y>;tag=2\r\nCall-ID: first@192.0.2.5\r\nCSeq: 1 INVITE\r\n" +
                    headers + "Content-Length: 0\r\n\r\n";
    c.message = sip_message(str(t.c_str()));
    if (code < 400) stack->process_302(c);
    else stack->process_error_info(c, sip::get_error_info_uri(c.message));
  }
  std::vector<std::string> invites() const {
    std::vector<std::string> out;
    for (const sent_pdu& p : sent)
      if (p.data.rfind("INVITE ", 0) == 0 && std::find(out.begin(), out.end(), p.data) == out.end())
        out.push_back(p.data);
    return out;
  }
};

TEST_F(RedirectTest, ContactHeadersAreCarriedButNeverCoreOnes) {
  connection& c = call();
  respond(c, 302,
          "Contact: <sip:carol@127.0.0.1:5072?Subject=Hi%20there&Call-ID=evil&X-Note=a%0d%0aVia:%20x>\r\n");
  ASSERT_EQ(invites().size(), 1u);
  const std::string inv = invites()[0];
  EXPECT_EQ(inv.rfind("INVITE sip:carol@127.0.0.1:5072 SIP/2.0", 0), 0u) << inv;
  EXPECT_EQ(header(inv, "Subject"), "Hi there");
  EXPECT_NE(header(inv, "Call-ID"), "evil");
  EXPECT_NE(header(inv, "Call-ID"), "first@192.0.2.5");
  EXPECT_TRUE(header(inv, "X-Note").empty());
  EXPECT_TRUE(c.extra_headers.empty());
}

TEST_F(RedirectTest, LoopsAndLongChainsEnd) {
  connection& c = call();
  respond(c, 302, "Contact: <sip:carol@127.0.0.1:5072>\r\n");
  respond(c, 301, "Contact: <sip:dave@127.0.0.1:5073>\r\n");
  EXPECT_EQ(invites().size(), 2u);
  respond(c, 302, "Contact: <sip:CAROL@127.0.0.1:5072>\r\n");
  EXPECT_EQ(invites().size(), 2u);
  EXPECT_TRUE(c.deleting);
  EXPECT_EQ(S(c.message.reason), "Forwarding Loop");

  stack->connections.legs.clear();
  connection& d = call();
  for (int i = 0; i < 8; ++i) respond(d, 302, "Contact: <sip:u" + std::to_string(i) + "@127.0.0.1:5080>\r\n");
  EXPECT_EQ(invites().size(), 2u + sip::kMaxCallRedirects);
  EXPECT_TRUE(d.deleting);
}

TEST_F(RedirectTest, ErrorInfoIsFollowedOnce) {
  sip_message m;
  m.add_header(str("Error-Info"), str(), str("<http://x/y.wav>, <sips:z@example.com>"));
  EXPECT_TRUE(sip::get_error_info_uri(m).uri.empty());
  connection& c = call();
  respond(c, 480, "Error-Info: <http://x/a.wav>, <sip:voicemail@127.0.0.1:5074>\r\n");
  ASSERT_EQ(invites().size(), 1u);
  EXPECT_EQ(invites()[0].rfind("INVITE sip:voicemail@127.0.0.1:5074 SIP/2.0", 0), 0u);
  log_clear();
  respond(c, 480, "Error-Info: <sip:other@127.0.0.1:5075>\r\n");
  EXPECT_EQ(invites().size(), 1u);
  EXPECT_TRUE(logged("Nested Error-Info"));
  // A followed 3xx opens the way again.
  respond(c, 302, "Contact: <sip:erin@127.0.0.1:5076>\r\n");
  respond(c, 480, "Error-Info: <sip:other@127.0.0.1:5075>\r\n");
  EXPECT_EQ(invites().size(), 3u);
}

TEST_F(RedirectTest, NewInviteRaisesTheOfferVersion) {
  struct {
    int code;
    const char* headers;
  } cases[] = {{302, "Contact: <sip:carol@127.0.0.1:5072>\r\n"},
               {480, "Error-Info: <sip:voicemail@127.0.0.1:5074>\r\n"}};
  for (const auto& r : cases) {
    SCOPED_TRACE(r.code);
    connection& c = call();
    c.local_sdp.version = 5;
    respond(c, r.code, r.headers);
    EXPECT_EQ(c.local_sdp.version, 6u);
    stack->connections.legs.clear();
  }
}

}  // namespace
