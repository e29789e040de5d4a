/*
 * Checks call audio on the host: WAV files, the early media fallback, the texts made from channel
 * statistics, and the DSP that mixes channels, tones and gain into 160-sample frames. Times are
 * passed in as numbers instead of being waited for. In the full path a frame goes from mic_frame
 * through next_rtp, a UDP socket, receive_rtp and play_frame to speaker_frame; the other tests
 * enter that path part-way. The end-to-end test changes PHONE_ROOT, which the whole process
 * shares, and unsets it when done.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "core/files.h"
#include "core/log.h"
#include "lid/media/channel.h"
#include "media_test_util.h"
#include "lid/media/dsp.h"
#include "lid/media/early_media.h"
#include "lid/media/rtp_packet.h"
#include "lid/media/stats_text.h"
#include "lid/media/udp_io.h"
#include "lid/media/wav.h"
#include "platform/platform.h"

namespace {

// Samples are at 8 kHz and start at phase zero. The amplitude has to stay within 16 bits, also
// after two tones are added.
pcm_samples tone(int n, double f, double a) {
  pcm_samples s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<int16_t>(a * std::sin(2 * M_PI * f * i / 8000.0)));
  return s;
}

TEST(Wav, DecodeTable) {
  pcm_samples src = tone(800, 300, 9000);
  str ok = wav_encode(src);
  pcm_samples out;
  ASSERT_TRUE(wav_decode(ok, out));
  EXPECT_EQ(out, src);
  // A data chunk cut short (a file still being written) gives what is there.
  ASSERT_TRUE(wav_decode(ok.left(44 + 100), out));
  // The 100 bytes left after the 44-byte header are 50 samples of 16 bits.
  EXPECT_EQ(out.size(), 50u);
  // The last two cases patch the header in place: the format tag is at byte 20 and the channel
  // count at byte 22. Their str values need an explicit length because they contain NULs.
  struct {
    str file;
    bool ok;
  } cases[] = {
      {str("RIFF"), false},
      {ok.left(30), false},                                  // fmt chunk cut
      {ok.replace_first("WAVE", "AVI "), false},
      {ok.left(20) + str("\x03\x00", 2) + ok.substr(22), false},  // float samples
      {ok.left(22) + str("\x00\x00", 2) + ok.substr(24), false},  // no channels
  };
  for (const auto& c : cases) EXPECT_EQ(wav_decode(c.file, out), c.ok);
  // 16 kHz stereo is mixed down and resampled to 8 kHz.
  str stereo("RIFF");
  auto put32 = [](str& s, uint32_t v) { for (int i = 0; i < 4; ++i) s.append(char(v >> (8 * i))); };
  auto put16 = [](str& s, uint16_t v) { s.append(char(v)); s.append(char(v >> 8)); };
  // The RIFF size stays 0 and the file must still decode, so the decoder may not depend on it.
  put32(stereo, 0);
  stereo += "WAVEfmt ";
  put32(stereo, 16);
  put16(stereo, 1);
  put16(stereo, 2);
  put32(stereo, 16000);
  // 16000 frames a second of two 2-byte samples make 64000 bytes a second, and 4 bytes a frame.
  put32(stereo, 64000);
  put16(stereo, 4);
  put16(stereo, 16);
  stereo += "data";
  put32(stereo, 1600 * 4);
  for (int i = 0; i < 1600; ++i) {
    put16(stereo, static_cast<uint16_t>(1000));
    put16(stereo, static_cast<uint16_t>(3000));
  }
  ASSERT_TRUE(wav_decode(stereo, out));
  // 1600 frames at 16 kHz last 0.1 s, which is 800 samples at 8 kHz; the tolerance leaves room for
  // the resampler's edges. Each output sample is the mean of the channels, (1000 + 3000) / 2 =
  // 2000.
  EXPECT_NEAR(static_cast<double>(out.size()), 800, 2);
  EXPECT_EQ(out[10], 2000);
}

TEST(EarlyMedia, FallsBackToRingbackAfterTheTimeOut) {
  // An old line from an earlier test would otherwise satisfy the search below.
  log_clear();
  early_media em;
  em.set_timeout(1000);
  // Mode 1 set at 5000 with a time-out of 1000 expires at 6000, and not one millisecond sooner.
  em.set_mode(1, 5000);
  EXPECT_FALSE(em.tick(5999));
  EXPECT_TRUE(em.tick(6000));
  EXPECT_EQ(em.mode(), 2);
  EXPECT_TRUE(em.plays_ringback());
  bool logged = false;
  for (int i = 0; i < log_line_count(); ++i)
    if (log_get_line(i).contains("no incoming early media packets, play ringtone instead")) logged = true;
  EXPECT_TRUE(logged);
  em.set_mode(1, 7000);  // no change while 2
  EXPECT_EQ(em.mode(), 2);
  // Passing through 0 leaves mode 2, after which 1 is accepted again. Its time-out would end at
  // 9000, but the packet cancels it, so even 20000 changes nothing.
  em.set_mode(0, 7000);
  em.set_mode(1, 8000);
  em.packet_arrived();  // early media came: no ringback
  EXPECT_FALSE(em.tick(20000));
  EXPECT_EQ(em.mode(), 1);
}

// Packets received with `gaps` holes of `gap` packets each.
media_channel channel_with_traffic(int received, int gaps, int gap = 1) {
  // Holes come after the first packets: 10 received with 3 gaps use the numbers 0, 2, 4, 6, 7 and
  // on to 12, so 3 of 13 are lost. A hole counts only once a later packet arrives, so `gaps` must
  // be smaller than `received`.
  media_channel ch;
  media_config cfg;
  cfg.ssrc = 0x01020304;
  str error;
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this function
  // returns a channel.
  EXPECT_TRUE(ch.start(cfg, error));
  pcm_buffer out;
  int event;
  int seq = 0;
  for (int i = 0; i < received; ++i) {
    rtp_header h;
    h.sequence = static_cast<uint16_t>(seq);
    // The timestamp moves on with the sequence number, so a hole looks like lost audio and not
    // like a pause in sending.
    h.timestamp = 160u * seq;
    h.ssrc = 0x0a0b0c0d;
    ch.receive_rtp(rtp_encode(h, str(char(0xff), 160)), kCodecPcmu, 20 * seq, out, event);
    seq += (i < gaps) ? 1 + gap : 1;
  }
  // These seven sent packets are the Tx_Pkts=7 that the statistics test expects.
  for (int i = 0; i < 7; ++i) {
    str p;
    int16_t s[160] = {1000};
    EXPECT_TRUE(ch.next_rtp(s, 160, p));
  }
  return ch;
}

TEST(StatsText, TextsAndWarnings) {
  media_channel ch = channel_with_traffic(10, 3);
  str rx, tx;
  // The totals come from the arguments and the other counts from the channel. 4000000000 is above
  // the signed 32-bit range and must still print as a positive number.
  rtcp_stats_text(ch, rx, tx, 4000000000u, 12);
  EXPECT_EQ(rx, str("Total_Rx_Pkts=4000000000,Rx_Pkts=10,Rx_Pkts_Lost=3,Remote_Rx_Pkts_Lost=0"));
  EXPECT_EQ(tx, str("Total_Tx_Pkts=12,Tx_Pkts=7,Remote_Tx_Pkts=0"));
  str lines = call_stats_lines(ch, 10, 7, str("\x01\xab\x00\xff", 4), str("\x0a\x0b\x0c\x0d", 4));
  EXPECT_TRUE(lines.starts_with("Rx_Statistics: Total_Rx_Pkts=10,Rx_Pkts=10,"));
  EXPECT_TRUE(lines.contains("\r\nlocal_ssrc: 01ab00ff\r\nremote_ssrc: 0a0b0c0d\r\nOther_Statistics: Jitter="));
  EXPECT_TRUE(lines.ends_with("\r\n"));
  EXPECT_EQ(lines.count_char('\n'), 5);

  // Below every threshold: three zeros. Many lost packets: the count.
  quality_warnings w = quality_warning_values(ch);
  EXPECT_EQ(w.jitter, 0);
  EXPECT_EQ(w.lost_pkts, 0);
  EXPECT_EQ(w.fraction_lost, 0);
  media_channel lossy = channel_with_traffic(100, 99, 3);
  w = quality_warning_values(lossy);
  EXPECT_EQ(w.lost_pkts, 297);
  EXPECT_EQ(w.fraction_lost, 0);  // known once a report interval ends
  // Building a report ends the interval. 100 packets with 99 holes of 3 span 397 sequence numbers,
  // 297 of them lost; in 256ths that is 297 * 256 / 397 = 191 after integer division.
  lossy.build_rtcp(0);
  w = quality_warning_values(lossy);
  EXPECT_EQ(w.fraction_lost, 297 * 256 / 397);
}

TEST(StatsText, VoiceQualityReport) {
  media_channel ch = channel_with_traffic(50, 0);
  str request =
      "TUNNEL UDP GET_CALL_STATS LPCP/1.1\r\nName: RP1\r\nCSeq: 7\r\nvq-report-index: 3\r\n"
      "Time_Start: 2026-12-26T10:00:00Z\r\nTime_Stop: 2026-12-26T10:01:00Z\r\nCall_ID: abc@host\r\n"
      "From_Tag: ft\r\nTo_Tag: tt\r\nLocal_IP: 127.0.0.1\r\nLocal_Port: 5004\r\nRemote_ID: <sip:b@x>\r\n"
      "Local_ID: <sip:a@x>\r\nOrig_ID: <sip:a@x>\r\nLocalGroup: grp\r\n\r\n";
  // The call's ids, tags, times and local address are taken from the request's headers, the remote
  // address from the argument, and the loss figures from the channel, which had no holes.
  str report = vq_session_report(ch, "127.0.0.1:6000", str("\x01\x02\x03\x04", 4), str("\x0a\x0b\x0c\x0d", 4), request);
  const char* expected[] = {
      "VQSessionReport: CallTerm\r\n", "CallID: abc@host\r\n", "LocalGroup: grp\r\n",
      "LocalAddr: IP=127.0.0.1 PORT=5004 SSRC=0x01020304\r\n", "RemoteAddr: IP=127.0.0.1 PORT=6000 SSRC=0x0a0b0c0d\r\n",
      "Timestamps: START=2026-12-26T10:00:00Z STOP=2026-12-26T10:01:00Z\r\n",
      "SessionDesc: PT=0 PD=PCMU SR=8000 FD=20", "PacketLoss: NLR=0.0 JDR=0.0\r\n", "QualityEst: RCQ=",
      "DialogID: abc@host;to-tag=tt;from-tag=ft\r\n",
  };
  for (const char* e : expected) EXPECT_TRUE(report.contains(e)) << e << "\n" << report.c_str();
  EXPECT_FALSE(report.contains("RemoteMetrics"));
}

// Host mode end to end: the microphone file is streamed as RTP to an echo
// peer on 127.0.0.1, and what comes back is played into speaker.wav, which
// then matches the microphone file.
TEST(HostDsp, MicrophoneFileThroughAnEchoPeerIntoSpeakerFile) {
  std::filesystem::path root = std::filesystem::temp_directory_path() / ("lid_media_host_" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "audio");
  std::filesystem::create_directories(root / "tmp");
  // Paths such as /audio/mic.wav resolve below this root once it is reloaded, so this has to come
  // before the file is written and before any DSP opens it. The pid in the name keeps parallel
  // runs apart.
  setenv("PHONE_ROOT", root.c_str(), 1);
  platform::reload_root();
  pcm_samples source = tone(8000, 350, 5000);
  pcm_samples second = tone(8000, 620, 4000);
  // The peaks add up to at most 5000 + 4000 = 9000, well inside 16 bits.
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<int16_t>(source[i] + second[i]);
  ASSERT_TRUE(write_file("/audio/mic.wav", wav_encode(source)));

  for (int codec : {kCodecPcmu, kCodecPcma, kCodecGsm, kCodecG722}) {
    host_dsp dsp;
    dsp.init();
    dsp.set_audio_device(kAudioHandset, 0);
    dsp.set_audio_mode(1);
    int port_phone = 0, port_peer = 0;
    int phone = loopback_udp_socket(port_phone), peer = loopback_udp_socket(port_peer);
    media_channel ch;
    media_config cfg;
    cfg.codec = codec;
    cfg.payload_type = codec;
    cfg.ssrc = 0x51525354;
    str error;
    ASSERT_TRUE(ch.start(cfg, error));
    tone_player idle;
    // 50 frames of 160 samples use up the whole 8000-sample source. Only one packet is under way
    // at a time, so the order on the sockets is fixed.
    for (int frame = 0; frame < 50; ++frame) {
      int16_t mic[160];
      dsp.mic_frame(mic, 160);
      str packet;
      ASSERT_TRUE(ch.next_rtp(mic, 160, packet));
      ASSERT_TRUE(media_udp_send(phone, "127.0.0.1", port_peer, packet));
      // The peer echoes every datagram to where it came from.
      ASSERT_TRUE(wait_readable(peer));
      str got, from;
      ASSERT_TRUE(media_udp_receive(peer, got, from));
      str host, port;
      from.split_at(":", host, port, true);
      ASSERT_TRUE(media_udp_send(peer, host, port.to_int(), got));
      ASSERT_TRUE(wait_readable(phone));
      ASSERT_TRUE(media_udp_receive(phone, got, from));
      pcm_buffer heard;
      int event;
      ASSERT_EQ(ch.receive_rtp(got, codec, 20 * frame, heard, event), rx_result::played);
      dsp.play_frame(0, heard.data(), static_cast<int>(heard.size()));
      dsp.speaker_frame(160, false, idle);
    }
    // Closed before speaker.wav is read back, since the whole second of audio has to be in it.
    dsp.close();
    close(phone);
    close(peer);
    pcm_samples played;
    ASSERT_TRUE(wav_decode(file_read("/tmp/speaker.wav"), played)) << codec;
    ASSERT_EQ(played.size(), 8000u) << codec;
    // The first 1000 samples are left out while the codec settles, and the lag search allows up to
    // 199 samples of delay.
    EXPECT_GT(best_correlation(source, played, 1000, 7000, 200), 0.85) << codec;
  }
  std::filesystem::remove_all(root);
  // Later tests must not be left pointing at the directory just removed.
  unsetenv("PHONE_ROOT");
  platform::reload_root();
}

TEST(HostDsp, DevicesGainsAndMixing) {
  host_dsp dsp;  // no init: no microphone, no speaker file
  int16_t mic[160];
  dsp.mic_frame(mic, 160);
  EXPECT_EQ(pcm_samples(mic, 160), pcm_samples(160, 0));  // silence without a file
  dsp.set_audio_device(kAudioPaging, 7);
  EXPECT_EQ(dsp.paging_route(), 2);
  dsp.set_audio_mode(1);
  dsp.play_tone(true, 2, 440, 200, 0, 100);
  EXPECT_TRUE(dsp.tone_active(2));
  // Choosing no device also ends the audio mode and stops running tones, while the device before
  // it is remembered.
  dsp.set_audio_device(kAudioNone, 0);
  EXPECT_EQ(dsp.audio_mode(), 0);
  EXPECT_FALSE(dsp.tone_active(2));
  EXPECT_EQ(dsp.previous_audio_device(), kAudioPaging);
  struct {
    int number;
    bool muted;
  } volumes[] = {{0, true}, {-4, true}, {3, false}, {12, false}};
  for (const auto& v : volumes) {
    dsp.set_volume(v.number);
    EXPECT_EQ(dsp.muted(), v.muted) << v.number;
  }
  EXPECT_EQ(dsp.mic_gain(), 8);
  // Volume 0 mutes. With 1 as the second argument voice then goes out only if the first is true;
  // with 2 it goes out regardless.
  dsp.set_volume(0);
  EXPECT_FALSE(dsp.sends_voice(false, 1));
  EXPECT_TRUE(dsp.sends_voice(true, 1));
  EXPECT_TRUE(dsp.sends_voice(false, 2));
  dsp.set_output_level(20);
  EXPECT_EQ(dsp.attenuation(), 0);
  dsp.set_output_level(-5);
  EXPECT_EQ(dsp.attenuation(), 16);
  // Levels beyond the range are clamped, 20 to attenuation 0 and -5 to 16. Level 8 is set because
  // the mix below is expected without gain: 1000 + 2000 = 3000.
  dsp.set_output_level(8);
  // Two channels and a local DTMF tone mix into one frame.
  dsp.set_audio_device(kAudioHandset, 0);
  int16_t a[160], b[160];
  for (int i = 0; i < 160; ++i) {
    a[i] = 1000;
    b[i] = 2000;
  }
  // Each channel's frame is held until the next speaker_frame, which adds them up and uses them,
  // so a second call without new frames gives silence.
  dsp.play_frame(0, a, 160);
  dsp.play_frame(1, b, 160);
  tone_player idle;
  dsp.speaker_frame(160, false, idle);
  EXPECT_EQ(dsp.last_frame()[5], 3000);
  dsp.speaker_frame(160, false, idle);
  EXPECT_EQ(dsp.last_frame()[5], 0);  // consumed
  dsp.local_dtmf(true, '5', 8);
  dsp.speaker_frame(160, false, idle);
  EXPECT_NE(dsp.last_frame()[5], 0);
  dsp.local_dtmf(false, '5', 8);
  dsp.speaker_frame(160, false, idle);
  EXPECT_EQ(dsp.last_frame()[5], 0);
}

// Dial keys in a call: in band the tone is sent in the microphone frames;
// the local tone sounds with in-band or event DTMF, and with neither only
// when local DTMF is on.
TEST(HostDsp, CallDtmfKeys) {
  struct {
    int dtmf_type;
    bool local_enabled;
    bool local_tone;
    bool in_mic;
  } cases[] = {
      {1, false, true, true}, {2, false, true, false}, {0, false, false, false}, {0, true, true, false},
  };
  for (const auto& c : cases) {
    host_dsp dsp;
    dsp.set_audio_device(kAudioHandset, 0);
    dsp.call_dtmf_key(true, '7', c.dtmf_type, c.local_enabled, 8);
    EXPECT_EQ(dsp.local_dtmf_active(), c.local_tone) << c.dtmf_type << c.local_enabled;
    int16_t mic[160];
    dsp.mic_frame(mic, 160);
    // Without init there is no microphone file and the frame would be all zeros, so a nonzero
    // sample can only come from the key's tone.
    bool sound = false;
    for (int16_t s : mic) sound = sound || s != 0;
    EXPECT_EQ(sound, c.in_mic) << c.dtmf_type;
    dsp.call_dtmf_key(false, '7', c.dtmf_type, c.local_enabled, 8);
    EXPECT_FALSE(dsp.local_dtmf_active());
    dsp.mic_frame(mic, 160);
    EXPECT_EQ(mic[100], 0);
  }
}

}  // namespace

// The far end's audio at the handset's default volume (13, attenuation 3:
// 7.5 dB of gain): quiet speech is raised, a -6 dBFS tone is held just
// below full scale instead of being clipped, and the gain comes back once
// the loud part is over.
TEST(HostDsp, LoudFarEndAudioIsLimitedNotClipped) {
  host_dsp dsp;
  dsp.set_audio_device(kAudioHandset, 0);
  dsp.set_output_level(13);
  tone_player idle;
  // Plays a 1 kHz tone whose phase runs on across frames, then measures only the last 4000
  // samples. At least 25 frames are needed, or the start index would wrap below zero.
  auto play = [&](double amplitude, int frames, int& clipped, double& peak) {
    clipped = 0;
    peak = 0;
    pcm_samples heard;
    for (int f = 0; f < frames; ++f) {
      int16_t tone[160];
      for (int i = 0; i < 160; ++i)
        tone[i] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * 1000 * (f * 160 + i) / 8000.0));
      dsp.play_frame(0, tone, 160);
      dsp.speaker_frame(160, false, idle);
      heard += dsp.last_frame();
    }
    // The last half second, once the limiter has settled.
    for (size_t i = heard.size() - 4000; i < heard.size(); ++i) {
      if (heard[i] >= 32767 || heard[i] <= -32768) ++clipped;
      peak = std::max(peak, std::fabs(static_cast<double>(heard[i])));
    }
  };
  int clipped = 0;
  double peak = 0;
  play(1000, 50, clipped, peak);  // -30 dBFS: raised by the volume
  EXPECT_EQ(clipped, 0);
  // 7.5 dB is a factor of about 2.37, so the peak should be near 2371.
  EXPECT_NEAR(peak, 1000 * std::pow(10.0, 7.5 / 20), 20);
  // The full gain would take 16384 to about 38850, past the 16-bit limit of 32767, so the limiter
  // has to lower it. The same DSP is used throughout, so the next call starts from the reduced
  // gain and shows it recovering.
  play(16384, 100, clipped, peak);  // -6 dBFS
  EXPECT_EQ(clipped, 0);
  EXPECT_GT(peak, 30000);
  EXPECT_LE(peak, 32000);
  play(1000, 300, clipped, peak);  // six seconds later the full gain again
  EXPECT_NEAR(peak, 1000 * std::pow(10.0, 7.5 / 20), 20);
}
