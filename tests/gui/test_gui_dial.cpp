// Dial URIs, speed dial, the CSTA form and placing a call.

#include "gui_fixture.h"
#include "sip/connection_list.h"

namespace {

// Checks the way from dialled text to a placed call. make_dial_uri turns text into a bracketed
// URI, taking a missing host from the identity; speed dial replaces the text beforehand, and the
// CSTA form is a variant of the same address. call_attempt joins these steps on an allocated
// channel and sets its remote, state and direction. The last test runs a whole phone to see the
// channel arrive in the SIP stack as a connection.
class dial : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    gui->identities_component().identities[0].address = "sip:100@pbx.example.com";
  }
  // The argument order differs from make_dial_uri, and identity is an index from 0. The fixed last
  // argument turns the identity's number rules on; a test that wants them off has to call
  // make_dial_uri itself.
  str uri(const char* text, bool strip_tel = true, unsigned identity = 0, bool plus = false) {
    return gui->dialing_component().make_dial_uri(text, identity, plus, strip_tel, true);
  }
};

}  // namespace

TEST_F(dial, DialUrisByTable) {
  struct {
    const char* text;
    bool strip_tel;
    const char* uri;
  } cases[] = {
      {"123", true, "<sip:123@pbx.example.com;user=phone>"},
      {"user@host.org", true, "<sip:user@host.org>"},
      {"tel:+4930123", true, "<sip:+4930123@pbx.example.com;user=phone>"},
      {"tel:+4930123", false, "<tel:+4930123>"},
      {"192.0.2.7", true, "<sip:192.0.2.7>"},
      {"\"Bob B\" <sip:bob@example.com>", true, "\"Bob B\" <sip:bob@example.com>"},
      {"Bob <sip:bob@example.com>", true, "\"Bob\" <sip:bob@example.com>"},
      {"<sip:already@done>", true, "<sip:already@done>"},
      {"", true, ""},
      {"sips:42@secure.example.com:5061", true, "<sips:42@secure.example.com:5061;user=phone>"},
      {"sip:host.example.com:5070", true, "<sip:host.example.com:5070>"},
      {"123;user=dialstring", true, "<sip:123@pbx.example.com;user=dialstring>"},
      {"5551234;postd=pp22", true, "<sip:5551234;postd=pp22@pbx.example.com;user=phone>"},
      {"a b", true, "<sip:a%20b@pbx.example.com>"},
      // International domain names pass as they are; the call converts them.
      {"info@b\xc3\xbc" "cher.example", true, "<sip:info@b\xc3\xbc" "cher.example>"},
  };
  for (const auto& c : cases) EXPECT_EQ(uri(c.text, c.strip_tel), c.uri) << c.text;

  set(sid::user_phone, "off");
  EXPECT_EQ(uri("123"), "<sip:123@pbx.example.com>");
}

TEST_F(dial, IdentityHostRulesAndOcs) {
  // Without a stored address the identity's user_host serves, logged.
  set(aid::user_host, 3, "registrar.example.net");
  // Index 2 is the identity whose settings carry the number 3.
  EXPECT_EQ(uri("77", true, 2), "<sip:77@registrar.example.net;user=phone>");
  EXPECT_TRUE(logged("does not contain a Host, using user_host-setting (registrar.example.net)"));
  // Anything above 11 stands for the current identity.
  set(sid::outgoing_identity, "3");
  EXPECT_EQ(uri("77", true, 99), "<sip:77@registrar.example.net;user=phone>");

  // The first matching rule gives the result directly, in brackets.
  gui->identities_component().identities[0].number_rules.push_back("/^0(.*)/+49\\1/");
  // The group catches "301234" behind the leading 0, which gives "+49301234". No scheme, host or
  // user=phone is added after a rule has matched.
  EXPECT_EQ(uri("0301234"), "<+49301234>");
  EXPECT_EQ(gui->dialing_component().make_dial_uri("0301234", 0, false, true, false),
            "<sip:0301234@pbx.example.com;user=phone>");

  // OCS identities put "+" in front of a plain number with the plus flag.
  set(aid::user_server_type, 1, "ocs");
  EXPECT_EQ(uri("911", true, 0, true), "<sip:+911@pbx.example.com;user=phone>");
  set(aid::user_server_type, 1, "default");
  EXPECT_EQ(uri("911", true, 0, true), "<sip:911@pbx.example.com;user=phone>");
}

TEST_F(dial, SpeedDialAndCstaForm) {
  set(aid::speed, 7, "  555  ");
  set(aid::speed, 11, "1000");
  set(aid::speed, 12, "2000");
  set(aid::speed, 29, "3000");
  struct {
    // Texts from "10" up are two below their slot, as "*" uses slot 11: "10" reads slot 12 and
    // "27" slot 29. Blanks around the stored number are trimmed. A leading zero, as in "07", or a
    // slot without a number leaves the text as typed.
    const char* text;
    const char* result;
  } cases[] = {{"7", "555"}, {"*", "1000"}, {"10", "2000"}, {"27", "3000"}, {"31", "31"}, {"07", "07"},
               {"5", "5"},   {"123", "123"}};
  for (const auto& c : cases) {
    str t = c.text;
    gui->dialing_component().apply_speed_dial(t);
    EXPECT_EQ(t, c.result) << c.text;
  }
  // The 1 takes its host from index 0. A true fourth argument drops the scheme; the third and
  // fifth change together here, and with both true the brackets and user=phone go as well.
  EXPECT_EQ(gui->dialing_component().dial_uri_for_csta("123", 1, true, false, true), "sip:123@pbx.example.com");
  EXPECT_EQ(gui->dialing_component().dial_uri_for_csta("123", 1, false, true, false),
            "<123@pbx.example.com;user=phone>");
  EXPECT_EQ(gui->dialing_component().dial_uri_for_csta("123", 1, true, true, true), "123@pbx.example.com");
  EXPECT_EQ(gui_calls::media_security_suffix(3), " (SRTP/TLS)");
  EXPECT_EQ(gui_calls::media_security_suffix(0), "");
  EXPECT_EQ(gui_calls::media_security_suffix(4), "");
}

TEST_F(dial, CallAttemptPreparesTheChannel) {
  set(sid::support_idna, "on");
  set(aid::speed, 2, "sip:info@b\xc3\xbc" "cher.example");
  gui_calls::channel_iterator c = gui->calls_component().allocate_channel(2, false, -1, "", "", -1);
  ASSERT_TRUE(c.valid());
  // "2" is first replaced by the speed dial entry, then the host is converted to its ASCII form.
  // The remote is stored without the scheme.
  gui->dialing_component().call_attempt(c, "2", "sip:100@pbx.example.com", "");
  EXPECT_EQ(c->remote, "info@xn--bcher-kva.example");
  EXPECT_EQ(c->call_state, line_status::calling);
  EXPECT_EQ(c->direction, call_direction::outgoing);
  EXPECT_EQ(c->local_address, "sip:100@pbx.example.com");
  gui->dialing_component().call_attempt(gui->calls_component().channels.end(), "3", "", "");  // nothing happens
}

TEST_F(dial, LinkComingBackWithoutGoingDownDoesNothing) {
  gui->dialing_component().on_ethernet_replug(true);
  EXPECT_EQ(gui->dialing_component().ethernet_connected, 1);
  gui->dialing_component().on_ethernet_replug(false);
  EXPECT_EQ(gui->dialing_component().ethernet_connected, 0);
  gui->dialing_component().on_ethernet_replug(true);
  EXPECT_EQ(gui->dialing_component().ethernet_connected, 1);
}

// These tests need the GUI and the SIP stack joined in one running phone, which the plain GUI
// fixture above is not used for.
class dial_link : public phone_link {};

TEST_F(dial_link, PlacedCallReachesTheStackAsItsLeg) {
  connect_and_start();
  gui_object& gui = the_phone->gui;
  gui.identities_component().identities[0].address = "sip:alice@192.0.2.1:5070";
  gui_calls::channel_iterator c = gui.calls_component().allocate_channel(2, false, -1, "", "", -1);
  ASSERT_TRUE(c.valid());
  // A display name is not handed on as header lines; the intercom kind is.
  gui.dialing_component().call_attempt(c, "123", "", "Bob\r\nX-Injected: 1");
  // The stack knows the call by the channel id as text, so channel 2 is call "2".
  connection* leg = the_phone->sip.connections.find_by_call_id("2");
  ASSERT_NE(leg, nullptr);
  EXPECT_EQ(leg->remote_target.uri, "sip:123@192.0.2.1:5070;user=phone");
  EXPECT_TRUE(leg->extra_headers.empty());
  EXPECT_EQ(leg->intercom, 0);

  gui_calls::channel_iterator d = gui.calls_component().allocate_channel(3, false, -1, "", "", -1);
  ASSERT_TRUE(d.valid());
  // The kind is set between allocation and call_attempt, because the leg takes it over when the
  // call is placed.
  d->intercom = 1;
  gui.dialing_component().call_attempt(d, "124", "", "");
  connection* icom = the_phone->sip.connections.find_by_call_id("3");
  ASSERT_NE(icom, nullptr);
  EXPECT_EQ(icom->intercom, 1);
}
