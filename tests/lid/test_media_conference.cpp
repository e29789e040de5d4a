// A local conference in lid: two streams without a number of their own
// take a voice channel each, and the DSP's conference mode sends each far
// end the microphone and the other far end, each in its own codec and
// packet time, while the speaker plays both.

#include <fcntl.h>

#include <memory>

#include "lid/media/codec.h"
#include "media_fixture.h"

namespace {

constexpr double kMicHz = 1000, kBobHz = 440, kCarolHz = 660;
// Levels of a tone of amplitude 6000 that is heard (GSM keeps about half
// of it) and of one that is not.
constexpr double kHeard = 1500, kNotHeard = 300;

// The amplitude of one frequency in samples [from, from + n).
double level(const pcm_samples& s, size_t from, size_t n, double hz) { return 2 * std::sqrt(goertzel(s, from, n, hz)); }

// The description of a stream without a number of its own (Stream -1):
// PCMU in 20 ms packets, or GSM in 40 ms packets.
std::vector<std::string> unnumbered_stream(const std::string& n, int peer_rtp, const std::string& ssrc, bool gsm) {
  return {"Name: RP" + n,     "Stream: -1",
          "Remote: 127.0.0.1:" + std::to_string(peer_rtp),
          "Read: true",       "Write: true",
          "RTCP-Name: RC" + n, "Dtmf-Type: 0",
          "Dtmf-Outband-Codec: 0", "Tx-SRTP: false",
          "Rx-SRTP: false",   "Ssrc: " + ssrc,
          gsm ? "Frame-Length: 320" : "Frame-Length: 160", gsm ? "Type: 3" : "Type: 0",
          "G726-Type: AAL2",  "Initial-Keep-Alives: 0",
          "CSeq: 2"};
}

std::string gsm_body() { return std::string("\x03\x03\x0e\x01", 4); }

class ConferenceTest : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    carol_fd_ = loopback_udp_socket(carol_rtp_);
    fcntl(carol_fd_, F_SETFL, O_NONBLOCK);
    str reason;
    gsm_ = codec_open(kCodecGsm, false, reason);
  }
  void TearDown() override {
    close(carol_fd_);
    MediaTest::TearDown();
  }

  // The microphone's tone; bob's call (PCMU) and carol's (GSM), both
  // described without a number of their own.
  void start_conference() {
    start_dsp(sine(kMicHz, 8000 * 4, 6000));
    connect();
    bob_lid_ = rtp_setup("RP1 RC1");
    carol_lid_ = rtp_setup("RP2 RC2");
    request("TUNNEL UDP STREAM", unnumbered_stream("1", peer_rtp_, "11111111", false), pcmu_body());
    request("TUNNEL UDP STREAM", unnumbered_stream("2", carol_rtp_, "22222222", true), gsm_body());
  }

  // `ms` of the far ends talking: bob sends PCMU every 20 ms, carol GSM
  // every 40 ms, from their own sockets.
  void talk(int ms) {
    for (int t = 0; t < ms; t += 20, ++frame_) {
      const uint32_t ts = static_cast<uint32_t>(frame_) * 160;
      send_to_lid(bob_lid_, pcmu_packet(sine(kBobHz, 160, 6000, static_cast<int>(ts)), static_cast<uint16_t>(frame_), ts));
      if (frame_ % 2 == 0) {
        str payload;
        gsm_->encode(sine(kCarolHz, 320, 6000, static_cast<int>(ts)).data(), 320, payload);
        rtp_header h;
        h.payload_type = 3;
        h.sequence = static_cast<uint16_t>(frame_ / 2);
        h.timestamp = ts;
        h.ssrc = 0x0c0c0c0c;
        send_to_lid(carol_lid_, rtp_encode(h, payload), carol_fd_);
      }
      pump(2);
      run_ms(20);
    }
  }

  // The audio of the RTP packets waiting on a far end's socket, decoded
  // as the codec of `payload_type` with `samples` a packet.
  pcm_samples heard(int fd, int payload_type, int samples) {
    pcm_samples out;
    str reason;
    std::unique_ptr<voice_codec> codec = codec_open(payload_type, false, reason);
    for (const str& p : drain(fd)) {
      rtp_header h;
      if (!rtp_decode(p, h)) continue;
      EXPECT_EQ(h.payload_type, payload_type);
      pcm_samples frame;
      EXPECT_TRUE(codec->decode(p.substr(12, h.payload_length), frame));
      EXPECT_EQ(static_cast<int>(frame.size()), samples);
      out += frame;
    }
    return out;
  }

  int carol_fd_ = -1, carol_rtp_ = 0;
  int bob_lid_ = 0, carol_lid_ = 0;
  int frame_ = 0;
  std::unique_ptr<voice_codec> gsm_;
};

TEST_F(ConferenceTest, EachFarEndHearsTheMicrophoneAndTheOtherInItsOwnCodec) {
  start_conference();
  ASSERT_EQ(fake.count("LPCP/1.1"), 0);
  EXPECT_STREQ(media_record(0).stream_name.c_str(), "RP1");
  EXPECT_STREQ(media_record(1).stream_name.c_str(), "RP2");
  EXPECT_EQ(media_dsp().audio_mode(), 2);

  talk(200);
  drain(rtp_fd_);
  drain(carol_fd_);
  const uint32_t speaker_from = media_dsp().speaker_samples();
  talk(1000);
  const pcm_samples bob = heard(rtp_fd_, 0, 160);
  const pcm_samples carol = heard(carol_fd_, 3, 320);
  ASSERT_GE(bob.size(), 7000u);
  ASSERT_GE(carol.size(), 6400u);
  // Bob hears the microphone and carol, never himself; carol the same.
  EXPECT_GT(level(bob, 0, 6400, kMicHz), kHeard);
  EXPECT_GT(level(bob, 0, 6400, kCarolHz), kHeard);
  EXPECT_LT(level(bob, 0, 6400, kBobHz), kNotHeard);
  EXPECT_GT(level(carol, 0, 6400, kMicHz), kHeard);
  EXPECT_GT(level(carol, 0, 6400, kBobHz), kHeard);
  EXPECT_LT(level(carol, 0, 6400, kCarolHz), kNotHeard);
  // The speaker plays both far ends, and not the microphone.
  const pcm_samples speaker_audio = speaker().substr(speaker_from);
  ASSERT_GE(speaker_audio.size(), 6400u);
  EXPECT_GT(level(speaker_audio, 0, 6400, kBobHz), kHeard);
  EXPECT_GT(level(speaker_audio, 0, 6400, kCarolHz), kHeard);
  EXPECT_LT(level(speaker_audio, 0, 6400, kMicHz), kNotHeard);

  // Bob is held: his channel stops, carol talks on hers and hears only
  // the microphone; bob taken back gets the channel that is free.
  request("TUNNEL UDP STREAM", {"Name: RP1", "RTCP-Name: RC1", "Stream: -1", "Read: false", "Write: false"});
  EXPECT_FALSE(media_record(0).media.running());
  EXPECT_TRUE(media_record(1).media.running());
  EXPECT_STREQ(media_record(1).stream_name.c_str(), "RP2");
  EXPECT_EQ(media_dsp().audio_mode(), 1);
  talk(100);
  drain(rtp_fd_);
  drain(carol_fd_);
  talk(800);
  EXPECT_TRUE(drain(rtp_fd_).empty());
  const pcm_samples alone = heard(carol_fd_, 3, 320);
  ASSERT_GE(alone.size(), 4800u);
  EXPECT_GT(level(alone, 0, 4800, kMicHz), kHeard);
  EXPECT_LT(level(alone, 0, 4800, kBobHz), kNotHeard);
  request("TUNNEL UDP STREAM", unnumbered_stream("1", peer_rtp_, "11111111", false), pcmu_body());
  EXPECT_STREQ(media_record(0).stream_name.c_str(), "RP1");
  EXPECT_STREQ(media_record(1).stream_name.c_str(), "RP2");
  EXPECT_EQ(media_dsp().audio_mode(), 2);
}

// The microphone muted: the far ends still hear each other, where a single
// call would send nothing.
TEST_F(ConferenceTest, MutedMicrophoneStillJoinsTheFarEnds) {
  start_conference();
  request("MIC GAIN", {"Value: 0"});
  talk(200);
  drain(rtp_fd_);
  talk(1000);
  const pcm_samples bob = heard(rtp_fd_, 0, 160);
  ASSERT_GE(bob.size(), 7000u);
  EXPECT_LT(level(bob, 0, 6400, kMicHz), kNotHeard);
  EXPECT_GT(level(bob, 0, 6400, kCarolHz), kHeard);
}

}  // namespace
