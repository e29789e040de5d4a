// STUN against a real server: coturn on 127.0.0.1 answers the phone's own
// Binding Requests, read back with the phone's codec.

#include <gtest/gtest.h>

#include <cstdio>

#include "coturn_fixture.h"
#include "sip/registrar.h"
#include "sip/stun_codec.h"

namespace {

const str kLoopback = str("\x7f\x00\x00\x01", 4);

TEST_F(CoturnTest, StunClientOfCoturnSeesItsReflexiveAddress) {
  const std::string cmd = "turnutils_stunclient -p " + std::to_string(port_) + " 127.0.0.1 2>&1";
  std::string out;
  if (FILE* pipe = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, pipe) != nullptr) out += buf;
    pclose(pipe);
  }
  EXPECT_NE(out.find("UDP reflexive addr: 127.0.0.1:"), std::string::npos) << out;
}

TEST_F(CoturnTest, RegistrationBindingRequestIsAnswered) {
  const str id = make_stun_transaction_id();
  const str answer = exchange(stun_binding_request(id));
  ASSERT_FALSE(answer.empty());
  ASSERT_TRUE(stun_is_complete(answer));
  StunMessage m(answer);
  EXPECT_EQ(m.type, 0x0101);
  EXPECT_TRUE(m.transaction_id.equals(id, true));
  str ip;
  int port = 0;
  stun_decode_ipv4_address(m.mapped_address, ip, port);
  EXPECT_TRUE(ip.equals(kLoopback, true));
  EXPECT_EQ(port, local_port_);
}

TEST_F(CoturnTest, Rfc5389BindingRequestWithFingerprintIsAnswered) {
  StunMessage request(0x0001, stun_rfc5389_transaction_id());
  request.fingerprint = str("true");
  const str answer = exchange(request.Encode());
  ASSERT_FALSE(answer.empty());
  ASSERT_TRUE(stun_is_complete(answer));
  StunMessage m(answer);
  EXPECT_EQ(m.type, 0x0101);
  EXPECT_TRUE(m.transaction_id.equals(request.transaction_id, true));
  // Its SOFTWARE value is padded; the attributes after it still read.
  EXPECT_TRUE(m.CheckFingerprint());
  StunAddress mapped(m.xor_mapped_address, m.transaction_id);
  EXPECT_EQ(mapped.family(), 1);
  EXPECT_TRUE(mapped.address().address.equals(kLoopback, true));
  EXPECT_EQ(mapped.port(), local_port_);
}

}  // namespace
