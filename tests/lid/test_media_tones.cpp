// Tone scripts, stored files, the sample FIFO, ringback or early media and
// music on hold, heard in speaker.wav or at the far end.

#include "media_fixture.h"

namespace {

// Power of one frequency in a block of samples (Goertzel), normalised.
double tone_power(const pcm_samples& s, size_t from, size_t to, double hz) {
  double k = 2 * std::cos(2 * M_PI * hz / 8000), s1 = 0, s2 = 0;
  for (size_t i = from; i < to && i < s.size(); ++i) {
    double v = s[i] + k * s1 - s2;
    s2 = s1;
    s1 = v;
  }
  double n = double(to - from);
  return (s1 * s1 + s2 * s2 - k * s1 * s2) / (n * n);
}

std::string big_endian(const pcm_samples& s) {
  std::string out;
  for (int16_t v : s) {
    out.push_back(static_cast<char>((v >> 8) & 0xff));
    out.push_back(static_cast<char>(v & 0xff));
  }
  return out;
}

std::string little_endian(const pcm_samples& s) {
  std::string out;
  for (int16_t v : s) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
  }
  return out;
}

}  // namespace

TEST_F(MediaTest, SynthPlaysToneLinesStoredFilesAndTheFifo) {
  start_dsp();
  connect();
  request("SPEAKER MIXER", {"Value: SYNTH"});
  request("SPEAKER SYNTH", {"CSeq: 3"}, "PLAY 400 20 1000\n");
  run_ms(400);
  pcm_samples heard = speaker();
  ASSERT_GE(heard.size(), 3000u);
  EXPECT_GT(tone_power(heard, 400, 3000, 1000), 100 * tone_power(heard, 400, 3000, 1400));

  // FILE lines play the stored data (16-bit big-endian), stored in two parts.
  pcm_samples file = sine(500, 1600, 7000);
  std::string bytes = big_endian(file);
  request("FILE STORE", {"Name: RINGER"}, bytes.substr(0, 1000));
  request("FILE STORE", {"Name: RINGER"}, bytes.substr(1000));
  request("SPEAKER SYNTH", {"CSeq: 4"}, "FILE ringer\n");
  run_ms(20);
  size_t start = speaker().size() - 160;
  run_ms(200);
  heard = speaker();
  EXPECT_GT(best_correlation(file, heard.substr(start), 0, 1500, 20), 0.99);

  // FIFO plays fed little-endian samples; FILE FIFO is sent when the feed
  // passes the high mark and when playing takes the level below the low mark.
  pcm_samples fed = sine(800, 1200, 7000);
  fake.clear();
  request("SPEAKER SYNTH", {"CSeq: 5"}, "FIFO\n");
  request("FILE FIFO", {"Reset: true", "L-Size: 1000", "H-Size: 2000"}, little_endian(fed));
  run_ms(20);
  start = speaker().size() - 160;
  run_ms(200);
  heard = speaker();
  EXPECT_GT(best_correlation(fed, heard.substr(start), 0, 1100, 20), 0.99);
  std::vector<std::string> notes = fake.starting_with("FILE FIFO");
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(fake_phoneapp::header(notes[0], "Size"), "2400");
  EXPECT_EQ(fake_phoneapp::header(notes[1], "Size"), "998");
  EXPECT_EQ(fifo_buffer.length(), 0);

  // A script the sequencer does not know is refused.
  fake.clear();
  request("SPEAKER SYNTH", {"CSeq: 6"}, "BEEP 100\n");
  ASSERT_TRUE(wait_message("LPCP/1.1"));
  EXPECT_EQ(fake.starting_with("LPCP/1.1")[0], "LPCP/1.1 500 Bad Request\r\nCSeq: 6\r\n\r\n");
}

// Scripts come again with every call: one sent again plays as it did, its
// FILE line the file as stored now, after more other scripts than are
// kept; a refused one is refused again.
TEST_F(MediaTest, AScriptSentAgainPlaysAsBefore) {
  start_dsp();
  connect();
  request("SPEAKER MIXER", {"Value: SYNTH"});
  auto plays_file = [&](const pcm_samples& file, int cseq) {
    request("SPEAKER SYNTH", {"CSeq: " + std::to_string(cseq)}, "FILE RINGER\nLOOP 1 0 0\n");
    run_ms(20);
    size_t start = speaker().size() - 160;
    run_ms(200);
    return best_correlation(file, speaker().substr(start), 0, 1500, 20);
  };
  pcm_samples first = sine(500, 1600, 7000);
  request("FILE STORE", {"Name: RINGER"}, big_endian(first));
  EXPECT_GT(plays_file(first, 3), 0.99);
  for (int hz = 600; hz <= 1000; hz += 100) {
    request("SPEAKER SYNTH", {"CSeq: 4"}, "PLAY 400 20 " + std::to_string(hz) + "\n");
    size_t at = speaker().size() + 160;
    run_ms(100);
    pcm_samples heard = speaker();
    EXPECT_GT(tone_power(heard, at, heard.size(), hz), 10 * tone_power(heard, at, heard.size(), hz + 50)) << hz;
  }
  pcm_samples second = sine(900, 1600, 7000);
  request("FILE DELETE", {"Name: RINGER"});
  request("FILE STORE", {"Name: RINGER"}, big_endian(second));
  EXPECT_GT(plays_file(second, 5), 0.99);
  EXPECT_GT(plays_file(second, 6), 0.99);
  for (int cseq : {7, 8}) {
    fake.clear();
    request("SPEAKER SYNTH", {"CSeq: " + std::to_string(cseq)}, "BEEP 100\n");
    ASSERT_TRUE(wait_message("LPCP/1.1"));
    EXPECT_EQ(fake.starting_with("LPCP/1.1")[0], "LPCP/1.1 500 Bad Request\r\nCSeq: " + std::to_string(cseq) + "\r\n\r\n");
  }
}

// A tone switched off before its next frame (as a ringing call that ends at
// once switches it) leaves no timer to wake lid; heard again before that
// frame's time, it plays on.
TEST_F(MediaTest, AToneSwitchedOffBeforeItsFrameLeavesNoTimer) {
  start_dsp();
  connect();
  request("SPEAKER MIXER", {"Value: SYNTH"});
  request("SPEAKER SYNTH", {"CSeq: 3"}, "PLAY 400 20 1000\n");
  EXPECT_FALSE(lid::timeout::empty());
  request("SPEAKER DESTINATION", {"Value: NONE"});
  request("SPEAKER MIXER", {"Value: IDLE"});
  request("SPEAKER SYNTH", {"CSeq: 4"}, "PLAY 0 0 0\n");
  EXPECT_TRUE(lid::timeout::empty());
  request("SPEAKER MIXER", {"Value: SYNTH"});
  EXPECT_FALSE(lid::timeout::empty());
  run_ms(100);
  EXPECT_FALSE(lid::timeout::empty());
}

TEST_F(MediaTest, RingbackPlaysOnlyWhenNoEarlyMediaArrives) {
  struct { const char* what; bool early_rtp; } cases[] = {{"no early media", false}, {"early media", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start_dsp();
    connect();
    int lid_rtp = rtp_setup();
    request("TUNNEL UDP STREAM", stream_headers(), pcmu_body());
    run_ms(20);
    request("SPEAKER RING_OR_EARLY_MEDIA", {"SSRC: 11223344", "Timeout: 200", "CSeq: 7"},
                      "PLAY 0 30 425\n");
    pcm_samples far = sine(1300, 160 * 30, 4000);
    for (int i = 0; i < 30; ++i) {
      if (c.early_rtp)
        send_to_lid(lid_rtp, pcmu_packet(far.substr(static_cast<size_t>(i) * 160, 160), static_cast<uint16_t>(i),
                                         static_cast<uint32_t>(i * 160)));
      run_ms(20);
    }
    pcm_samples heard = speaker();
    ASSERT_GE(heard.size(), 2400u);
    size_t from = heard.size() - 1600;
    double ring = tone_power(heard, from, heard.size(), 425);
    double voice = tone_power(heard, from, heard.size(), 1300);
    if (c.early_rtp) {
      EXPECT_EQ(media_record(0).early.mode(), 1);
      EXPECT_GT(voice, 100 * ring);
    } else {
      EXPECT_EQ(media_record(0).early.mode(), 2);
      EXPECT_GT(ring, 100 * voice);
    }
    EXPECT_EQ(fake.count("LPCP/1.1"), 0);
    // A channel nobody set up with that SSRC.
    fake.clear();
    request("SPEAKER RING_OR_EARLY_MEDIA", {"SSRC: 99999999", "Timeout: 200", "CSeq: 8"}, "PLAY 0 30 425\n");
    ASSERT_TRUE(wait_message("LPCP/1.1"));
    EXPECT_EQ(fake.starting_with("LPCP/1.1")[0], "LPCP/1.1 404 Not found\r\nCSeq: 8\r\n\r\n");
    media_engine_stop();
    tunnels_clear_all();
    media_dsp().close();
  }
}

TEST_F(MediaTest, HeldStreamPlaysMusicOnHoldUntilClosed) {
  // The file's bytes go out as they are: G.711 data.
  pcm_samples music = sine(600, 4000, 5000);
  std::string ulaw;
  for (int16_t s : music) ulaw.push_back(static_cast<char>(linear_to_ulaw(s)));
  write_host_file("/mnt/moh.wav", ulaw);
  start_dsp();
  EXPECT_EQ(moh_reload(), 4000);
  connect();
  request("RTCP ON", {"Value: on"});
  rtp_setup();
  request("TUNNEL UDP STREAM", stream_headers(), pcmu_body());
  run_ms(100);
  request("TUNNEL UDP STREAM",
                    {"Name: RP1", "Stream: 0", "RTCP-Name: RC1", "On-hold: true", "Hold-state: 1", "CSeq: 9"});
  run_ms(20);
  drain(rtp_fd_);
  run_ms(400);
  std::vector<str> held = drain(rtp_fd_);
  ASSERT_GE(held.size(), 18u);
  pcm_samples decoded;
  rtp_header h;
  for (const str& p : held) {
    ASSERT_TRUE(rtp_decode(p, h));
    EXPECT_EQ(h.ssrc, 0x11223344u);
    for (int k = 0; k < h.payload_length; ++k) decoded.push_back(ulaw_to_linear(static_cast<uint8_t>(p[12 + k])));
  }
  EXPECT_GT(tone_power(decoded, 0, decoded.size(), 600), 100 * tone_power(decoded, 0, decoded.size(), 900));

  request("TUNNEL STREAM CLOSE", {"SSRC: 11223344", "CSeq: 10", "Hold: 0"});
  run_ms(20);
  drain(rtp_fd_);
  run_ms(200);
  EXPECT_TRUE(drain(rtp_fd_).empty());
}
