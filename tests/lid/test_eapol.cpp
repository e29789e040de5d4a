// The 802.1X supplicant's answers to the authenticator's frames.

#include "crypto/digest.h"
#include "lid/eapol.h"
#include "net_fixture.h"

namespace {

class EapolTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    socket_.identity = "abcdef";
    socket_.password = "s3cret";
    memcpy(socket_.own_mac, lid_mac(), 6);
    static const unsigned char pae[6] = {0x01, 0x80, 0xc2, 0, 0, 3};
    memcpy(socket_.dest_mac, pae, 6);
  }

  // An EAPOL frame from the authenticator: version, type and EAP packet.
  str frame(int version, int type, const std::string& eap, int declared = -1) {
    int length = declared >= 0 ? declared : static_cast<int>(eap.size());
    std::string f = bytes({0x01, 0x80, 0xc2, 0, 0, 3, 0x02, 0, 0, 0, 0, 7, 0x88, 0x8e, version, type,
                           length >> 8, length & 0xff}) + eap;
    return str(f.data(), static_cast<int>(f.size()));
  }

  std::string request(int id, int type, const std::string& data) {
    int n = 5 + static_cast<int>(data.size());
    return bytes({1, id, n >> 8, n & 0xff, type}) + data;
  }

  // The EAPOL header and EAP packet of the last frame sent.
  std::string last_sent() {
    EXPECT_FALSE(g_sent_frames.empty());
    return g_sent_frames.empty() ? "" : g_sent_frames.back().substr(14);
  }

  eapol_socket socket_;
};

TEST_F(EapolTest, IdentityNotificationAndNak) {
  eap_handle_request(socket_, frame(1, 0, request(7, 1, "")));
  EXPECT_EQ(last_sent(), bytes({1, 0, 0, 0x0b, 2, 7, 0, 0x0b, 1}) + "abcdef");
  EXPECT_EQ(socket_.state, eapol_socket::kIdentitySent);
  eap_handle_request(socket_, frame(1, 0, request(8, 2, "hello")));
  EXPECT_EQ(last_sent(), bytes({1, 0, 0, 5, 2, 8, 0, 5, 2}));
  eap_handle_request(socket_, frame(1, 0, request(9, 13, "")));  // EAP-TLS
  EXPECT_EQ(last_sent(), bytes({1, 0, 0, 6, 2, 9, 0, 6, 3, 4}));
  EXPECT_TRUE(logged("8021X: EAP unsupported request:13"));
  // Without a user name identity requests go unanswered.
  size_t sent = g_sent_frames.size();
  socket_.identity = str();
  eap_handle_request(socket_, frame(1, 0, request(10, 1, "")));
  EXPECT_EQ(g_sent_frames.size(), sent);
}

TEST_F(EapolTest, Md5ResponseForAnyChallengeLengthAndNeverLogged) {
  for (int length : {16, 5, 0}) {
    SCOPED_TRACE(length);
    log_clear();
    std::string challenge;
    for (int i = 0; i < length; ++i) challenge.push_back(static_cast<char>(0xa0 + i));
    eap_handle_request(socket_, frame(1, 0, request(1, 4, std::string(1, static_cast<char>(length)) + challenge)));
    str expected = md5(str("\x01", 1) + "s3cret" + str(challenge.data(), length));
    EXPECT_EQ(last_sent(), bytes({1, 0, 0, 22, 2, 1, 0, 22, 4, 16}) + std::string(expected.view()));
    EXPECT_EQ(socket_.state, eapol_socket::kMd5Sent);
    for (int i = 0; i < log_line_count(); ++i) {
      std::string line(log_get_line(i).view());
      EXPECT_EQ(line.find(std::string(expected.to_hex().view())), std::string::npos) << line;
      if (length > 0) {
        EXPECT_EQ(line.find(std::string(str(challenge.data(), length).to_hex().view())), std::string::npos);
      }
    }
  }
  // A value size beyond the packet is malformed: no answer.
  size_t sent = g_sent_frames.size();
  eap_handle_request(socket_, frame(1, 0, request(2, 4, bytes({40, 1, 2, 3}))));
  EXPECT_EQ(g_sent_frames.size(), sent);
}

TEST_F(EapolTest, OnlyEapPacketsOfAWholeBodyAreHandled) {
  // EAPOL-Key (type 3), even of version 1, carries no EAP.
  eap_handle_request(socket_, frame(1, 3, request(3, 1, "")));
  // A body length beyond the bytes received.
  eap_handle_request(socket_, frame(1, 0, request(3, 1, ""), 40));
  EXPECT_TRUE(g_sent_frames.empty());
  // Version 2 EAP-Packets are answered like version 1.
  eap_handle_request(socket_, frame(2, 0, request(3, 1, "")));
  EXPECT_EQ(g_sent_frames.size(), 1u);
}

TEST_F(EapolTest, SuccessAndFailureAreRecordedAndAdvertised) {
  eap_handle_request(socket_, frame(1, 0, bytes({3, 5, 0, 4})));
  EXPECT_EQ(socket_.state, eapol_socket::kSuccess);
  EXPECT_TRUE(logged("8021X: EAP md5 successful authenticated"));
  eap_handle_request(socket_, frame(1, 0, bytes({4, 6, 0, 4})));
  EXPECT_EQ(socket_.state, eapol_socket::kFailure);
  ASSERT_EQ(g_sent_frames.size(), 2u);  // one LLDP advertisement each
  EXPECT_EQ(g_sent_frames[0].substr(12, 2), bytes({0x88, 0xcc}));
}

TEST_F(EapolTest, StartFrameAndAuthenticationWithoutASocket) {
  eapol_send_start(socket_);
  EXPECT_EQ(last_sent(), bytes({1, 1, 0, 0}));
  eapol_socket none;
  EXPECT_FALSE(dot1x_authenticate(none, "u", "p"));
  EXPECT_TRUE(logged("8021X: EAP md5 authenticated result:0"));
}

}  // namespace
