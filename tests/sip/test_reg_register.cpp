// REGISTER requests field by field, instance identifiers and unregistration.

#include "reg_fixture.h"

namespace {

using RegisterTest = RegTest;

// Plain substring search, case-sensitive and anywhere in the text. A part that happens to sit
// inside another parameter's value also counts, so callers pass the delimiters along, as in
// ";reg-id=1".
bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Both requests go out before any response is given, so this checks what the stack keeps by itself
// between two REGISTERs of one identity: the Call-ID stays, CSeq goes from 1 to 2 and the From tag
// is new.
TEST_F(RegisterTest, FirstAndSecondRegister) {
  start();
  ASSERT_EQ(registers().size(), 1u);
  const std::string first = last_register();
  EXPECT_EQ(header(first, "Supported"), "path, gruu");
  EXPECT_EQ(header(first, "Allow-Events"), "dialog");
  EXPECT_EQ(header(first, "X-Real-IP"), "192.0.2.5");
  EXPECT_EQ(header(first, "Expires"), "3600");
  EXPECT_EQ(header(first, "CSeq"), "1 REGISTER");
  EXPECT_TRUE(has(first, "REGISTER sip:127.0.0.1:5070 SIP/2.0"));
  // Generated values are checked by name or opening text only: "+sip.instance" up to "<urn:uuid:"
  // and ";line=" without its token. The other parameters are compared with their values.
  const std::string contact = header(first, "Contact");
  for (const char* p : {";q=1.0", ";reg-id=1", "+sip.instance=\"<urn:uuid:", ";audio", ";mobility=\"fixed\"",
                        ";duplex=\"full\"", ";description=\"qelt456\"", ";actor=\"principal\"", ";events=\"dialog\"",
                        ";methods=\"INVITE,ACK,CANCEL,BYE,REFER,OPTIONS,NOTIFY,SUBSCRIBE,PRACK,MESSAGE,INFO\"",
                        ";line="})
    EXPECT_TRUE(has(contact, p)) << p << " in " << contact;
  EXPECT_TRUE(has(header(first, "From"), "sip:alice@127.0.0.1:5070"));
  // A To tag would place the request inside a dialog, and a REGISTER is sent outside of one.
  EXPECT_FALSE(has(header(first, "To"), "tag="));

  stack->send_register(0, str("3600"));
  const std::string second = last_register();
  EXPECT_EQ(header(second, "Call-ID"), header(first, "Call-ID"));
  EXPECT_EQ(header(second, "CSeq"), "2 REGISTER");
  EXPECT_TRUE(has(header(second, "Contact"), "reg-id=1"));
  EXPECT_NE(header(second, "From"), header(first, "From"));  // fresh tag, same address
}

// start() runs once and each round then changes the settings, so this also shows that server type
// and outbound are read anew for each REGISTER. Array index 1 of the settings belongs to identity
// 0 of the stack.
TEST_F(RegisterTest, ServerTypesAndOptions) {
  struct option_case {
    const char* server_type;
    const char* outbound;
    const char* supported;
    bool extras;  // Allow-Events and X-Real-IP
  };
  const option_case cases[] = {
      {"default", "off", "path, gruu", true},
      {"default", "on", "path, gruu, outbound", true},
      {"dazuze", "off", "path", false},
      {"ocs", "off", "path, gruu-10, msrtc-event-categories, ms-userservices-state-notification, ms-cluster-failover",
       true},
  };
  start();
  for (const option_case& c : cases) {
    sent.clear();
    store->set_array_value(aid::user_server_type, 1, str(c.server_type));
    store->set_value(sid::offer_outbound, str(c.outbound));
    stack->send_register(0, str("3600"));
    const std::string m = last_register();
    EXPECT_EQ(header(m, "Supported"), c.supported) << c.server_type;
    EXPECT_EQ(!header(m, "Allow-Events").empty(), c.extras) << c.server_type;
    EXPECT_EQ(!header(m, "X-Real-IP").empty(), c.extras) << c.server_type;
    EXPECT_TRUE(has(header(m, "Contact"), "+sip.instance")) << c.server_type;
    // Both sides are booleans: the header missing for "ocs" fails the check, and so does the
    // header present for another type.
    EXPECT_EQ(!header(m, "ms-keep-alive").empty(), std::string(c.server_type) == "ocs");
  }
}

// The header follows the web server type at the time of sending. With "http_https" both ports are
// usable and the https one wins, hence 8443 and not 8080.
TEST_F(RegisterTest, WebContactScheme) {
  store->set_value(sid::register_http_contact, str("on"));
  store->set_value(sid::http_port, str("8080"));
  store->set_value(sid::https_port, str("8443"));
  start();
  const std::pair<const char*, const char*> cases[] = {
      {"https", "<https://127.0.0.1:8443>"}, {"http", "<http://127.0.0.1:8080>"}, {"http_https", "<https://127.0.0.1:8443>"}};
  for (const auto& [type, expected] : cases) {
    store->set_value(sid::webserver_type, str(type));
    stack->send_register(0, str("3600"));
    EXPECT_EQ(header(last_register(), "WWW-Contact"), expected) << type;
  }
  // No web server, no usable URI: left out.
  store->set_value(sid::webserver_type, str("none"));
  stack->send_register(0, str("3600"));
  EXPECT_EQ(header(last_register(), "WWW-Contact"), "");
}

TEST_F(RegisterTest, OcsRegisterNamesTheSubnet) {
  store->set_array_value(aid::user_server_type, 1, str("ocs"));
  store->set_value(sid::netmask, str("255.255.255.0"));
  start();
  EXPECT_EQ(header(last_register(), "ms-subnet"), "192.0.2.0");
  EXPECT_EQ(header(last_register(), "ms-device-info"), "MAC=00-04-13-aa-bb-cc, vendor=qelt, version=456");
  store->set_array_value(aid::user_server_type, 1, str("default"));
  stack->send_register(0, str("3600"));
  // Switching the type back takes the header out of the very next REGISTER; nothing is kept from
  // the ocs one.
  EXPECT_EQ(header(last_register(), "ms-subnet"), "");
}

// A UUID is 36 characters in groups of 8-4-4-4-12, with hyphens at 8, 13, 18 and 23. So index 24
// starts the last group, which holds the MAC, index 14 is the version digit and index 19 the
// variant digit.
TEST_F(RegisterTest, InstanceIdentifiers) {
  std::string id = S(stack->get_instance_id(0, true));
  ASSERT_EQ(id.size(), 36u);
  EXPECT_EQ(id.substr(24), "000413aabbcc");
  EXPECT_EQ(id[14], '4');
  EXPECT_EQ(id[19], '8');
  EXPECT_EQ(S(store->get_array_value(aid::user_uid, 1)), id);
  // The identifier was stored in user_uid by the first call, so a later change of the MAC must not
  // alter it: a registrar would otherwise see a different device. With false as second argument
  // the same value comes wrapped as a URN.
  store->set_value(sid::mac, str("001122334455"));
  EXPECT_EQ(S(stack->get_instance_id(0, false)), "<urn:uuid:" + id + ">");
  // An identity index without an account slot gives an empty string, not an identifier made up
  // from the MAC.
  EXPECT_EQ(stack->get_instance_id(12, true), str());
}

// Without a user name there is nothing to register. Neither timer may be armed, or the refresh or
// the "not registered" report would fire for an identity that is not in use.
TEST_F(RegisterTest, MissingAccountSendsNothing) {
  set_account(1, "", "127.0.0.1:5070");
  start();
  EXPECT_TRUE(registers().empty());
  EXPECT_FALSE(reg().reregister_timer.armed());
  EXPECT_FALSE(reg().nr_timer.armed());
}

TEST_F(RegisterTest, UnregistrationForms) {
  start();
  ASSERT_TRUE(respond(200, "OK", ";expires=3600"));
  ASSERT_TRUE(reg().registered);
  // Kept to prove below that a suppressed removal leaves the timer alone. A grant of 3600 s is
  // refreshed after half of it, 1800000 ms.
  const int64_t refresh = ms(reg().reregister_timer);

  store->set_array_value(aid::user_remove_all_bindings, 1, str("no_unregister"));
  sent.clear();
  stack->send_register(0, str("0"));
  EXPECT_TRUE(registers().empty());
  // The binding still exists at the registrar, so its refresh has to go on.
  EXPECT_EQ(ms(reg().reregister_timer), refresh);

  store->set_array_value(aid::user_remove_all_bindings, 1, str("on"));
  stack->send_register(0, str("0"));
  ASSERT_EQ(registers().size(), 1u);
  // The "*" form drops all bindings of the address, other devices included, and SIP allows it only
  // together with Expires 0.
  EXPECT_EQ(header(last_register(), "Contact"), "*");
  EXPECT_EQ(header(last_register(), "Expires"), "0");
  // The refresh stops when the removal is sent, not when it is answered; a refresh in between
  // would bind the phone again.
  EXPECT_FALSE(reg().reregister_timer.armed());
}

TEST_F(RegisterTest, LogOff) {
  // Not registered: the log-off completes at once and nothing is sent.
  stack->unregister_identity(0, true, 0);
  EXPECT_TRUE(registers().empty());
  EXPECT_EQ(gui_calls("If_logoff").size(), 1u);

  // The first half has already recorded one If_logoff, which would spoil the counts below.
  gui_events.calls.clear();
  start();
  ASSERT_TRUE(respond(200, "OK", ";expires=3600"));
  sent.clear();
  stack->unregister_identity(0, true, 0);
  ASSERT_EQ(registers().size(), 1u);
  EXPECT_EQ(header(last_register(), "Expires"), "0");
  // While the removal is unanswered the log-off is not reported, but the line token is dropped
  // already. The report follows with the 200 that carries Expires 0.
  EXPECT_TRUE(gui_calls("If_logoff").empty());
  EXPECT_TRUE(reg().line_token.empty());
  ASSERT_TRUE(respond(200, "OK", nullptr, "Expires: 0\r\n"));
  EXPECT_EQ(gui_calls("If_logoff").size(), 1u);
  EXPECT_FALSE(reg().registered);
  EXPECT_FALSE(reg().reregister_timer.armed());
}

// The removal before a reboot: a registrar answers it without Contact and
// Expires; the identity is no longer registered and asks for nothing more.
TEST_F(RegisterTest, AnswerToARemovalIsARemoval) {
  // A mailbox gives the identity something to subscribe to, so the check for SUBSCRIBE below has
  // something to catch.
  store->set_array_value(aid::user_mailbox, 1, str("800"));
  start();
  ASSERT_TRUE(respond(200, "OK", ";expires=3600"));
  EXPECT_TRUE(reg().registered);
  stack->unregister_all(false, false);
  // Copied before sent is emptied, because the answer below is built from this request.
  const std::string removal = last_register();
  EXPECT_EQ(header(removal, "Expires"), "0");
  sent.clear();
  gui_events.calls.clear();
  stack->pending_packets.clear();
  ASSERT_TRUE(stack->process_register_response(answer(removal, 200, "OK", nullptr), str("udp"), str("127.0.0.1"),
                                               5070));
  EXPECT_FALSE(reg().registered);
  EXPECT_FALSE(reg().reregister_timer.armed());
  // A 200 without any expiry otherwise counts as a binding of 600 s, refreshed at 300000 ms and
  // reported at 600000 ms. Running to 700000 ms passes both points, so a removal mistaken for such
  // a binding would show.
  run_until(700000);
  for (const sent_pdu& p : sent) {
    // rfind with position 0 returns 0 only if the text starts with the method name, so a mention
    // of it further on does not count.
    EXPECT_NE(p.data.rfind("SUBSCRIBE ", 0), 0u) << p.data;
    EXPECT_NE(p.data.rfind("REGISTER ", 0), 0u) << p.data;
  }
  ASSERT_FALSE(gui_calls("If_Registration").empty());
  EXPECT_TRUE(has(gui_calls("If_Registration")[0], "INACTIVE 0"));
  for (const std::string& c : gui_calls("If_Registration")) EXPECT_FALSE(has(c, "CONFIRMED")) << c;
}

// The order matters: the old address is removed first and the new one registered only when the
// removal is answered. The registrar finds bindings by address, so a removal sent as bob would
// leave alice's in place.
TEST_F(RegisterTest, ChangedAccountIsRemovedFirst) {
  store->set_value(sid::offer_gruu, str("off"));
  start();
  ASSERT_TRUE(respond(200, "OK", ";expires=3600"));
  set_account(1, "bob", "127.0.0.1:5070");
  sent.clear();
  stack->register_identity(0, false, false);
  ASSERT_EQ(registers().size(), 1u);
  EXPECT_EQ(header(last_register(), "Expires"), "0");
  EXPECT_TRUE(has(header(last_register(), "From"), "sip:alice@"));
  EXPECT_TRUE(has(header(last_register(), "Contact"), "sip:alice@"));
  ASSERT_TRUE(respond(200, "OK", nullptr, "Expires: 0\r\n"));
  // Nothing was cleared in between: the first is alice's removal, the second bob's registration,
  // triggered by the answer alone.
  ASSERT_EQ(registers().size(), 2u);
  EXPECT_EQ(header(last_register(), "Expires"), "3600");
  EXPECT_TRUE(has(header(last_register(), "From"), "sip:bob@"));
  // Unchanged settings: no new REGISTER unless forced.
  sent.clear();
  // Bob's REGISTER is still unanswered here. The comparison is with the account last sent, so a
  // repeated call adds no second request.
  stack->register_identity(0, false, false);
  EXPECT_TRUE(registers().empty());
}

// "no_unregister": nothing answers a removal that is not sent.
TEST_F(RegisterTest, ChangedAccountWithoutRemovalRegistersAtOnce) {
  store->set_array_value(aid::user_remove_all_bindings, 1, str("no_unregister"));
  start();
  ASSERT_TRUE(respond(200, "OK", ";expires=3600"));
  sent.clear();
  set_account(1, "bob", "127.0.0.1:5070");
  stack->register_identity(0, false, false);
  ASSERT_EQ(registers().size(), 1u);
  EXPECT_EQ(header(last_register(), "Expires"), "3600");
  EXPECT_TRUE(has(header(last_register(), "From"), "sip:bob@"));
  // This answer belongs to a registration and must be taken as one, although the change of account
  // began like a removal.
  ASSERT_TRUE(respond(200, "OK", ";expires=3600"));
  EXPECT_TRUE(reg().registered);
}

TEST_F(RegisterTest, LogOffWithoutRemovalCompletesAtOnce) {
  // Written in mixed case on purpose of the check: the value has the same effect as
  // "no_unregister" elsewhere.
  store->set_array_value(aid::user_remove_all_bindings, 1, str("No_Unregister"));
  start();
  ASSERT_TRUE(respond(200, "OK", ";expires=3600"));
  sent.clear();
  gui_events.calls.clear();
  stack->unregister_identity(0, true, 0);
  // With no request there will be no answer to wait for, so the report and the cleared state must
  // come from unregister_identity() itself.
  EXPECT_TRUE(registers().empty());
  EXPECT_EQ(gui_calls("If_logoff").size(), 1u);
  EXPECT_FALSE(reg().registered);
  EXPECT_FALSE(reg().reregister_timer.armed());
}

TEST_F(RegisterTest, RealIpWithoutConfiguredAddressIsTheSendingAddress) {
  store->set_value(sid::ip_adr, str());
  start();
  ASSERT_EQ(registers().size(), 1u);
  EXPECT_EQ(header(last_register(), "X-Real-IP"), "127.0.0.1");
}

TEST_F(RegisterTest, UnregisterAllKeepsNoAutoLogoff) {
  store->set_array_value(aid::user_no_auto_logoff, 1, str("on"));
  start();
  ASSERT_TRUE(respond(200, "OK", ";expires=3600"));
  sent.clear();
  // With true as second argument, identities that have user_no_auto_logoff on are spared and stay
  // registered; with false the same identity is removed.
  stack->unregister_all(true, true);
  EXPECT_TRUE(registers().empty());
  EXPECT_TRUE(reg().registered);
  stack->unregister_all(true, false);
  EXPECT_EQ(registers().size(), 1u);
  // Both calls reset the identity states in the GUI, also the first one, which sent nothing.
  EXPECT_EQ(gui_calls("reset_identity_states").size(), 2u);
}

}  // namespace
