#pragma once
// lid with its media engine on a manual clock, a fake phoneapp on LPCP and
// loopback sockets standing for the far end's RTP and RTCP ports.

#include <fcntl.h>

#include <cmath>
#include <string>
#include <vector>

#include "lid/media/dsp.h"
#include "lid/media/g711.h"
#include "lid/media/rtcp.h"
#include "lid/media/rtp_packet.h"
#include "lid/media/srtp.h"
#include "lid/media/wav.h"
#include "lid_fixture.h"
#include "lid_media/media_test_util.h"

// One PCMU group of the stream body: codec 0, payload type 0.
inline std::string pcmu_body() { return std::string("\0\0\x0e\x01", 4); }

inline pcm_samples sine(double hz, int n, double amplitude = 8000, int from = 0) {
  pcm_samples s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<int16_t>(amplitude * std::sin(2 * M_PI * hz * (from + i) / 8000)));
  return s;
}

class MediaTest : public LidTest {
 protected:
  void SetUp() override {
    LidTest::SetUp();
    clock_set_manual(true);
    media_engine_stop();
    stored_files_clear();
    fifo_buffer = str();
    fifo_low_mark = 0;
    fifo_high_mark = 0;
    mixer_mode = 0;
    jitter_buffer_on = 0;
    rtp_keepalive_enabled = 1;
    rtp_on_mute_allowed = 0;
    rtp_fd_ = loopback_udp_socket(peer_rtp_);
    rtcp_fd_ = loopback_udp_socket(peer_rtcp_);
    fcntl(rtp_fd_, F_SETFL, O_NONBLOCK);
    fcntl(rtcp_fd_, F_SETFL, O_NONBLOCK);
  }

  void TearDown() override {
    media_dsp().close();
    close(rtp_fd_);
    close(rtcp_fd_);
    LidTest::TearDown();
  }

  // The host DSP reads the microphone file and starts the speaker file.
  void start_dsp(const pcm_samples& mic = pcm_samples()) {
    if (!mic.empty()) {
      std::string file(wav_encode(mic).view());
      write_host_file("/audio/mic.wav", file);
    }
    write_host_file("/tmp/.keep", "");
    media_dsp().init();
    media_dsp().set_audio_device(kAudioHandset, 0);
  }

  // RTP_SETUP: lid's RTP port (the RTCP port is the next one).
  int rtp_setup(const std::string& names = "RP1 RC1") {
    fake.clear();
    request("TUNNEL UDP RTP_SETUP", {"Name: " + names, "Port: 30000 40000", "CSeq: 1"});
    EXPECT_TRUE(wait_message("LPCP/1.1 200"));
    std::string reply = fake.starting_with("LPCP/1.1 200").back();
    fake.clear();
    return std::stoi(fake_phoneapp::header(reply, "Local-Port"));
  }

  std::vector<std::string> stream_headers(const std::string& ssrc = "11223344") const {
    return {"Name: RP1",
            "Stream: 0",
            "Remote: 127.0.0.1:" + std::to_string(peer_rtp_),
            "Read: true",
            "Write: true",
            "RTCP-Name: RC1",
            "RTCP-Remote: 127.0.0.1:" + std::to_string(peer_rtcp_),
            "Dtmf-Type: 0",
            "Dtmf-Outband-Codec: 0",
            "Tx-SRTP: false",
            "Rx-SRTP: false",
            "Ssrc: " + ssrc,
            "Frame-Length: 160",
            "Type: 0",
            "G726-Type: AAL2",
            "Initial-Keep-Alives: 0",
            "CSeq: 2"};
  }

  // A request from phoneapp, given the real time to arrive (the fake's
  // small writes may wait for lid's delayed ACK) while the manual clock
  // stands still.
  void request(const std::string& words, const std::vector<std::string>& headers = {},
               const std::string& body = "") {
    fake.send_request(words, headers, body);
    pump(60);
  }

  // Runs the media engine for `ms` of the manual clock, 20 ms at a time.
  void run_ms(int ms) {
    for (int t = 0; t < ms; t += 20) {
      clock_advance_ms(20);
      lid_loop_pass(dhcp, 0);
      lid_loop_pass(dhcp, 0);
      fake.poll(0);
    }
    fake.poll(5);
  }

  // Everything waiting on a peer socket.
  static std::vector<str> drain(int fd) {
    std::vector<str> out;
    char buf[2048];
    for (;;) {
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n < 0) break;
      out.emplace_back(buf, static_cast<int>(n));
    }
    return out;
  }

  // Sends an RTP packet from the far end to lid's port.
  void send_to_lid(int port, const str& packet, int fd = -1) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    sendto(fd < 0 ? rtp_fd_ : fd, packet.data(), static_cast<size_t>(packet.length()), 0,
           reinterpret_cast<sockaddr*>(&a), sizeof a);
  }

  static str pcmu_packet(const pcm_samples& s, uint16_t seq, uint32_t ts, uint32_t ssrc = 0x55667788) {
    str payload;
    for (int16_t v : s) payload.append(static_cast<char>(linear_to_ulaw(v)));
    rtp_header h;
    h.payload_type = 0;
    h.sequence = seq;
    h.timestamp = ts;
    h.ssrc = ssrc;
    return rtp_encode(h, payload);
  }

  pcm_samples speaker() const {
    pcm_samples out;
    std::string file = read_host_file("/tmp/speaker.wav");
    if (!wav_decode(str(file.data(), static_cast<int>(file.size())), out)) out.clear();
    return out;
  }

  int rtp_fd_ = -1, rtcp_fd_ = -1;
  int peer_rtp_ = 0, peer_rtcp_ = 0;
};
