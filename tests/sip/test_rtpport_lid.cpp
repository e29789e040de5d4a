// Media ports end to end: the real media interface writes through a phone
// object whose LPCP link is a UDP socket on 127.0.0.1; the test reads each
// request there as lid would and checks its exact bytes.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "Common/eventloop/tplsocket.h"
#include "core/log.h"
#include "phone/phone.h"
#include "sip/ice/rtpport.h"
#include "sip/sdp/sdp.h"

namespace {

class FakeLid : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd_, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);

    auto* link = new TplSocket(nullptr, nullptr);
    TplAddress to;
    to.setLoopback();
    to.setPort(ntohs(a.sin_port));
    to.setTransport(TplAddress::kUdp);
    ASSERT_EQ(link->connect(to), 1);
    saved_ = the_phone;
    the_phone = new phone(link);
  }
  void TearDown() override {
    delete the_phone;
    the_phone = saved_;
    if (fd_ >= 0) close(fd_);
    log_set_stderr(true);
  }

  // The next request lid received; empty after wait_ms without one.
  std::string next(int wait_ms = 1000) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, wait_ms) != 1) return std::string();
    char buffer[8192];
    ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }

  int fd_ = -1;
  phone* saved_ = nullptr;
};

TEST_F(FakeLid, SetupStreamAndCloseRequests) {
  the_phone->cseq = 10;
  the_phone->set.set_value(sid::codec_tos, "184", true);
  the_phone->set.set_value(sid::rtcp_xr, "", true);
  {
    rtp_port port(&the_phone->sip.media_ports, "call-1");
    sdp_media remote;
    remote.formats = "0 101";
    remote.attributes.push_back("rtpmap:101 telephone-event/8000");
    payload_format_map formats;
    negotiate_codecs(formats, remote, "pcmu,telephone-event");
    port.set_payload_formats(formats);
    port->ssrc = str("\x01\xab\x00\xff", 4);

    port.set_port("RP7", "RC7", 16384, 16482, 7, list<str>(), false);
    EXPECT_EQ(next(),
              "TUNNEL UDP RTP_SETUP LPCP/1.1\r\nName: RP7 RC7\r\nPort: 16384 16482\r\nTos: 184\r\n"
              "CSeq: 10\r\n\r\n");
    port.set_local_rtp_port(16390);
    port.set_local_rtcp_port(16391);
    port.set_destination("10.0.0.5:5000");
    port.set_audible(true, true);
    EXPECT_EQ(next(),
              std::string("TUNNEL UDP STREAM LPCP/1.1\r\nName: RP7\r\nStream: -1\r\nRemote: 10.0.0.5:5000\r\n"
                          "Read: true\r\nWrite: true\r\nRTCP-Name: RC7\r\nDtmf-Type: 2\r\n"
                          "Dtmf-Outband-Codec: 101\r\nTx-SRTP: false\r\nRx-SRTP: false\r\nSsrc: 01ab00ff\r\n"
                          "Frame-Length: 160\r\nType: 0\r\nG726-Type: AAL2\r\nTos: 184\r\n"
                          "Initial-Keep-Alives: 1\r\nCSeq: 11\r\nContent-Length: 8\r\n\r\n") +
                  std::string("\x00\x00\x0e\x01\x65\x65\x0e\x01", 8));
    // While a code is typed, or the keypad is locked, the running stream
    // carries no digits of the keypad; each change reaches lid at once.
    struct {
      const char* step;
      const char* dtmf_type;  // in the STREAM sent, or null for none
    } steps[] = {{"code", "0"}, {"code again", nullptr}, {"code done", "2"},
                 {"locked", "0"}, {"code done while locked", nullptr}, {"unlocked", "2"}};
    for (const auto& s : steps) {
      const std::string step = s.step;
      if (step == "code" || step == "code again") port.set_dtmf_off();
      else if (step.rfind("code done", 0) == 0) port.set_dtmf_on();
      else port.set_keypad_dtmf_held(step == "locked");
      const std::string sent = next(100);
      if (s.dtmf_type == nullptr) EXPECT_EQ(sent, "") << step;
      else EXPECT_NE(sent.find(std::string("\r\nDtmf-Type: ") + s.dtmf_type + "\r\n"), std::string::npos) << step << sent;
    }
  }
  // The last handle went: stop, end the kept stream, close both tunnels.
  std::string stop = next();
  EXPECT_EQ(stop.rfind("TUNNEL UDP STREAM LPCP/1.1\r\nName: RP7\r\nStream: -1\r\nRemote: 10.0.0.5:5000\r\n"
                       "Read: false\r\nWrite: false\r\n",
                       0),
            0u)
      << stop;
  EXPECT_EQ(next(), "TUNNEL STREAM CLOSE LPCP/1.1\r\nSSRC: 01ab00ff\r\nCSeq: 17\r\nHold: 0\r\n\r\n");
  EXPECT_EQ(next().rfind("TUNNEL UDP CLOSE LPCP/1.1\r\nName: RP7\r\n", 0), 0u);
  EXPECT_EQ(next().rfind("TUNNEL UDP CLOSE LPCP/1.1\r\nName: RC7\r\n", 0), 0u);
  EXPECT_EQ(next(100), "");
}

}  // namespace
