// Connections on the side ports: closed after a minute without data, and a
// cap per port. Nothing closed them before, so idle connections piled up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "core/log.h"
#include "phone/side_ports.h"

namespace {

class SidePortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    clock_set_manual(true);
  }
  void TearDown() override {
    clock_set_manual(false);
    log_set_stderr(true);
  }
  static void record(void* self, const str& name) {
    static_cast<SidePortTest*>(self)->closed.push_back(std::string(name.view()));
  }
  void advance_s(int seconds) {
    clock_advance_ms(seconds * 1000);
    timeout::runDue();
  }
  std::vector<std::string> closed;
  side_port_connections ports{&SidePortTest::record, this};
};

TEST_F(SidePortTest, IdleConnectionsCloseAfterAMinuteAndEachPortHasACap) {
  const int cap = side_port_connections::kMaxConnections;
  for (int i = 1; i <= cap + 2; ++i) ports.on_accept(str(("TR69 " + std::to_string(i)).c_str()));
  ports.on_accept(str("FLASH_MASTER_POLICY 20"));  // another port, its own cap
  // The oldest make room for the newest.
  EXPECT_EQ(closed, (std::vector<std::string>{"TR69 1", "TR69 2"}));
  EXPECT_EQ(ports.count(str("TR69")), cap);
  closed.clear();

  advance_s(30);
  ports.on_data(str("TR69 3"));   // data: the minute starts again
  ports.on_closed(str("TR69 4")); // closed by the peer: nothing to send
  advance_s(29);
  EXPECT_TRUE(closed.empty());
  advance_s(1);
  EXPECT_EQ(static_cast<int>(closed.size()), cap - 2 + 1);  // TR69 5..cap+2 and the policy connection
  EXPECT_EQ(ports.count(str("TR69")), 1);
  advance_s(30);
  EXPECT_EQ(closed.back(), "TR69 3");
  EXPECT_EQ(ports.count(str("TR69")), 0);
  // Room again once connections have gone.
  ports.on_accept(str("TR69 30"));
  ports.close(str("TR69 30"));
  EXPECT_EQ(closed.back(), "TR69 30");
  closed.clear();
  advance_s(120);
  EXPECT_TRUE(closed.empty());
}

}  // namespace
