/*
 * Checks how the stack opens and closes multicast ports from its settings, and how plug-and-play
 * setup starts and times out. A recording media object stands in for the real one and turns each
 * request into a line of text, so the tests compare strings and need no network.
 */
#include <string>
#include <vector>

#include "support/unlinked_media.h"
#include "sip_stack_fixture.h"

namespace {

// Records the multicast requests instead of sending them.
class recording_media : public unlinked_media {
 public:
  void MulticastSetup(const str&, const str& name, const str& address, const str& port) override {
    setups.push_back(S(name) + " " + S(address) + ":" + S(port));
  }
  void CloseTunnel(const str& protocol, const str& name) override { closes.push_back(S(protocol) + " " + S(name)); }
  std::vector<std::string> setups, closes;
};

class SipMulticastTest : public SipStackTest {
 protected:
  // The recorder is put in place before the base SetUp runs, so that the stack is set up with it.
  void SetUp() override {
    stack_media = &media;
    SipStackTest::SetUp();
  }
  recording_media media;
};

TEST_F(SipMulticastTest, PortsFromTheSetting) {
  store->set_array_value(aid::mc_address, 3, str("239.1.2.3:5004"));
  store->set_array_value(aid::mc_address, 5, str("239.1.2.5"));  // no port: skipped
  stack->open_multicast_ports();
  EXPECT_TRUE(media.setups.empty());  // multicast_listen is off
  store->set_value(sid::multicast_listen, str("on"));
  stack->open_multicast_ports();
  EXPECT_EQ(media.setups, std::vector<std::string>{"mc_name3 239.1.2.3:5004"});
  stack->close_multicast_ports();
  // Closing covers all ten names, although only port 3 was opened.
  ASSERT_EQ(media.closes.size(), 10u);
  EXPECT_EQ(media.closes.front(), "UDP mc_name1");
  EXPECT_EQ(media.closes.back(), "UDP mc_name10");
}

TEST_F(SipMulticastTest, PlugAndPlayStartAndTimeout) {
  store->set_value(sid::pnp_server, str("old.example"));
  stack->start_pnp();
  EXPECT_TRUE(store->get_value(sid::pnp_server).empty());
  EXPECT_TRUE(logged("Initiating PNP setup"));
  stack->pnp_pending = 1;
  // The timeout callback is called directly with the stack as its context, so no timer has to run.
  sip_interface::on_pnp_timeout(stack.get(), nullptr);
  EXPECT_EQ(stack->pnp_pending, 0);
}

}  // namespace
