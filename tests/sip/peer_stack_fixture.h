/*
 * Starts a sip_interface on a real socket and a running clock before each test, and destroys it
 * before the base fixture is torn down. The settings come first because the stack is built on
 * them; its port can be read only after init().
 */
#pragma once
// A SIP stack on its own UDP port of 127.0.0.1 for the tests against a real
// sipp peer; the settings give identity 1 the user 100 at 127.0.0.1.

#include <memory>

#include "Common/eventloop/eventloop.h"
#include "core/clock.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"
#include "sip_peers.h"
#include "sip_stack_fixture.h"
#include "support/recorded_call_events.h"

class PeerStackTest : public SipLogTest {
 protected:
  void SetUp() override {
    SipLogTest::SetUp();
    log_set_level(5);
    clock_set_manual(false);
    store = std::make_unique<settings>();
    store->reset_to_defaults(str());
    store->set_value(sid::ip_adr, str("127.0.0.1"));
    store->set_array_value(aid::user_name, 1, str("100"));
    store->set_array_value(aid::user_host, 1, str("127.0.0.1"));
    store->set_array_value(aid::user_sipusername_as_line, 1, str("on"));
    stack = std::make_unique<sip_interface>(store.get(), nullptr, gui_events.events, gui_events);
    stack->lpcp = &lpcp;
    stack->loopback_allowed = true;
    stack->registrations[0].user_name = str("100");
    stack->init();
    ASSERT_EQ(stack->udp_socket.state(), kTplConnected);
    sip_port = stack->udp_socket.localAddress().port();
    gui_events.calls.clear();
  }
  // The stack holds a pointer to lpcp, a member declared after it and so destroyed earlier; the
  // reset here makes the stack go first.
  void TearDown() override {
    stack.reset();
    SipLogTest::TearDown();
  }

  recorded_call_events gui_events;
  std::unique_ptr<settings> store;
  std::unique_ptr<sip_interface> stack;
  recording_lpcp lpcp;
  int sip_port = 0;
};
