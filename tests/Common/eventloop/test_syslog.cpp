// Log lines reach a UDP syslog listener started by the test.

#include <gtest/gtest.h>

#include <functional>

#include "Common/eventloop/eventloop.h"
#include "Common/eventloop/syslog_client.h"
#include "Common/eventloop/tplsocket.h"
#include "core/clock.h"
#include "core/log.h"
#include "support/spin.h"

namespace {

list<str> received;
void on_datagram(TplSocket*, str* rx) {
  received.push_back(*rx);
  rx->release();
}

TEST(SyslogClient, LinesReachTheListenerWithTheirPriority) {
  log_set_stderr(false);
  received.clear();
  TplSocket listener(&on_datagram, nullptr);
  TplAddress local(TplAddress::kIPv4);
  local.setTransport(TplAddress::kUdp);
  local.setLoopback();
  ASSERT_TRUE(listener.listen(local));

  SyslogClient client;
  EXPECT_FALSE(client.setServer("not an address", 1));
  ASSERT_TRUE(client.setServer(str::format("127.0.0.1:%d", listener.localAddress().port()), 1));
  log_printf(LOG_ERROR, LOG_MOD_SIP, "SIP: registration failed\n");
  log_printf(LOG_DEBUG2, LOG_MOD_PHN, "deep detail\n");
  ASSERT_TRUE(spin([] { return received.count() == 2; }));
  EXPECT_TRUE(received.front().starts_with("<11>"));  // user facility, error
  EXPECT_TRUE(received.front().contains("SIP: registration failed"));
  EXPECT_FALSE(received.front().ends_with("\n"));
  EXPECT_TRUE(received.back().starts_with("<15>"));  // debug levels map to 7

  // An empty name closes the socket: nothing more is sent.
  ASSERT_TRUE(client.setServer("", 1));
  log_printf(LOG_ERROR, LOG_MOD_PHN, "after close\n");
  for (int i = 0; i < 5; ++i) EventLoop::pass(10);
  EXPECT_EQ(received.count(), 2);
  log_set_stderr(true);
}

}  // namespace
