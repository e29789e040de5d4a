// TLS sessions talking to each other in memory: every suite, data both
// ways, alerts, and the faults a peer can cause.

#include "tls_fixture.h"

#include "crypto/der.h"
#include "settings/setting_ids.h"

namespace {

unsigned suite_of(const tls_session& s) {
  return s.chosen_suite.length() == 2 ? (unsigned(static_cast<unsigned char>(s.chosen_suite[0])) << 8) |
                                            static_cast<unsigned char>(s.chosen_suite[1])
                                      : 0;
}

struct suite_case {
  unsigned code;
  bool weak;
};

class TlsSuites : public TlsTest, public ::testing::WithParamInterface<suite_case> {};

TEST_P(TlsSuites, HandshakeAndDataBothWays) {
  const suite_case c = GetParam();
  if (c.weak) store->set_value(sid::tls_weak_suites, str("on"));
  tls_session client(true, 0, true, links), server(false, 0, true, links);
  client.client_suites = uint_to_bytes(c.code, 2);
  client.send_data(str("hello server"));
  exchange(client, server);
  ASSERT_TRUE(client.established()) << std::hex << c.code;
  ASSERT_TRUE(server.established()) << std::hex << c.code;
  EXPECT_EQ(suite_of(server), c.code);
  EXPECT_STREQ(take(server.received_data).c_str(), "hello server");
  server.send_data(str(char('x'), 40000));
  client.send_data(str("1"));
  exchange(client, server);
  EXPECT_EQ(take(client.received_data), str(char('x'), 40000));
  EXPECT_EQ(take(server.received_data), str("1"));
  EXPECT_FALSE(client.failed());
  EXPECT_FALSE(server.failed());
}

// Blocks sent one after another while the socket still holds the records
// of the block before (and, for the third, after it let them go): each
// block's records stay as they were sent and the peer reads all in order.
TEST_P(TlsSuites, BlocksSentWhileEarlierRecordsAreHeld) {
  const suite_case c = GetParam();
  if (c.weak) store->set_value(sid::tls_weak_suites, str("on"));
  tls_session client(true, 0, true, links), server(false, 0, true, links);
  client.client_suites = uint_to_bytes(c.code, 2);
  client.start();
  exchange(client, server);
  ASSERT_TRUE(server.established()) << std::hex << c.code;
  str blocks[3];
  for (int b = 0; b < 3; ++b)
    for (int i = 0; i < 65536; ++i) blocks[b].append(char(i * (b + 3) + (i >> 8)));
  server.send_data(blocks[0]);
  const str held = take(server.output);
  const str held_copy(held.data(), held.length());
  server.send_data(blocks[1]);
  const str second = take(server.output);
  EXPECT_TRUE(held.equals(held_copy, true)) << std::hex << c.code;
  client.receive(held);
  client.receive(second);
  server.send_data(blocks[2]);
  client.receive(take(server.output));
  EXPECT_TRUE(take(client.received_data).equals(blocks[0] + blocks[1] + blocks[2], true)) << std::hex << c.code;
  EXPECT_FALSE(client.failed());
}

INSTANTIATE_TEST_SUITE_P(Table, TlsSuites,
                         ::testing::Values(suite_case{0x002F, false}, suite_case{0x0035, false},
                                           suite_case{0x0005, false}, suite_case{0x0004, false},
                                           suite_case{0x0009, false}, suite_case{0x0001, true},
                                           suite_case{0x0002, true}, suite_case{0x001B, true},
                                           suite_case{0x0018, true}, suite_case{0x0064, true},
                                           suite_case{0x0062, true}, suite_case{0x001A, true}));

}  // namespace
