#pragma once
// One voice channel of the media engine: the RTP send and receive path of
// a stream (codec, telephone events, comfort noise, SRTP), its RTCP
// reports and statistics, and the silent-check count that raises
// RTP_TIMEOUT. Bytes in, bytes out: the caller owns the sockets and the
// clock readings it passes in.

#include <cstdint>
#include <memory>
#include <string>

#include "core/str.h"
#include "lid/media/codec.h"
#include "lid/media/rtcp.h"
#include "lid/media/srtp.h"

using pcm_buffer = std::basic_string<int16_t>;

struct media_config {
  int codec = kCodecPcmu;       // internal codec number
  int payload_type = 0;         // payload type written on the wire
  int packet_samples = 160;     // 8 kHz samples per packet
  bool g726_rfc3551 = false;    // G726-Type RFC3551 (else AAL2)
  int dtmf_type = 0;            // 0 none, 1 in band, 2 RTP events (RFC 4733)
  int dtmf_payload_type = 101;
  bool comfort_noise = false;   // RFC 3389 packets during silence
  int cn_payload_type = 13;
  bool g729_annexb = false;     // G.729 with voice activity detection (SID frames)
  uint32_t ssrc = 0;
  bool srtp_tx = false;
  bool srtp_rx = false;
  srtp_params tx_key;
  srtp_params rx_key;
  rtcp_xr_config xr;
  str cname;
};

enum class rx_result { played, event, comfort_noise, dropped, malformed, unsupported };

class media_channel {
 public:
  media_channel() = default;
  // A copy (a kept stream record) keeps the configuration, counters and
  // SRTP state; its codecs are opened afresh.
  media_channel(const media_channel& o);
  media_channel& operator=(const media_channel& o);

  // Opens the codec and the SRTP contexts. False (and the channel left
  // stopped) when the codec has no host implementation or a key is
  // missing; `error` says why, for the log.
  [[nodiscard]] bool start(const media_config& config, str& error);
  void stop();
  bool running() const { return running_; }
  const media_config& config() const { return config_; }

  // New random sequence number and timestamp; counters cleared.
  void randomize_start();
  // Counters and statistics cleared (the stream keeps running).
  void reset();

  // The next RTP packet for one packet time of microphone samples: voice,
  // a telephone-event packet while a key is held (and three end packets
  // after its release), or nothing (false) during comfort-noise silence.
  bool next_rtp(const int16_t* samples, int count, str& packet);
  // An RTP packet of ready payload bytes (music on hold: 160 bytes of the
  // file a packet), with the configured payload type.
  bool next_rtp_raw(const str& payload, str& packet);
  // A dial key pressed or released during the call.
  void dtmf_key(bool press, char key);
  // How the running stream carries the keypad's digits (the stream's
  // Dtmf-Type: 0 not at all, 1 in band, 2 as RTP events), changed in
  // place; an event already sent still ends.
  void set_dtmf_type(int type) { config_.dtmf_type = type; }

  // A received packet of the given internal codec number (the caller maps
  // the payload type). Decoded samples are appended to `out`; a received
  // telephone event sets `event` (-1 when none).
  rx_result receive_rtp(str packet, int codec, int64_t now_ms, pcm_buffer& out, int& event);
  // The two halves of receive_rtp, for a jitter buffer between them:
  // srtp_check unprotects in place (true without SRTP or when the packet
  // passes), play_rtp takes the plain packet.
  [[nodiscard]] bool srtp_check(str& packet);
  rx_result play_rtp(const str& packet, int codec, int64_t now_ms, pcm_buffer& out, int& event);

  // The compound report: SR (or RR before anything was sent), SDES CNAME,
  // the configured XR blocks and, with `bye`, a BYE with the reason;
  // SRTCP-protected when SRTP sends.
  str build_rtcp(int64_t now_ms, bool bye = false, const str& reason = str());
  [[nodiscard]] bool receive_rtcp(str packet, int64_t now_ms);

  // The report timer: true once every 5000 ms of `now_ms`.
  bool rtcp_due(int64_t now_ms);
  // The periodic check for incoming RTP: counts checks without RTP or RTCP
  // since the last packet; true on the check that makes it 5.
  bool silent_check();
  int silent_checks() const { return no_rtp_count_; }

  // Figures for the statistics texts and quality warnings.
  uint32_t packets_sent() const { return sent_packets_; }
  uint32_t packets_received() const { return stats_.received; }
  int32_t packets_lost() const { return stats_.cumulative_lost(); }
  int32_t remote_lost() const { return remote_lost_; }
  uint32_t remote_highest() const { return remote_highest_; }
  int jitter_value() const { return static_cast<int>(stats_.jitter); }
  int fraction_lost() const { return last_fraction_; }
  uint32_t remote_ssrc() const { return remote_ssrc_; }
  int round_trip_ms() const { return rtt_ms_; }
  const rtp_receive_stats& receive_stats() const { return stats_; }
  const srtp_counters& srtp_rx_counters() const { return srtp_rx_.counters(); }
  bool remote_bye() const { return remote_bye_; }
  const rtcp_parsed& last_remote_report() const { return last_report_; }

 private:
  str event_packet(bool end);

  media_config config_;
  bool running_ = false;
  std::unique_ptr<voice_codec> codec_;
  std::unique_ptr<voice_codec> rx_codec_;
  int rx_codec_number_ = -1;
  srtp_context srtp_tx_;
  srtp_context srtp_rx_;
  uint16_t sequence_ = 0;
  uint32_t timestamp_ = 0;
  uint32_t sent_packets_ = 0;
  uint32_t sent_octets_ = 0;
  bool marker_next_ = true;
  // Telephone event being sent.
  int event_ = -1;
  uint32_t event_timestamp_ = 0;
  int event_duration_ = 0;     // in the packets, samples
  int event_elapsed_ = 0;      // samples of the packets sent for it
  bool event_released_ = false;
  int event_end_left_ = 0;
  bool event_start_ = false;
  // Received telephone event (to report each one once).
  uint32_t rx_event_timestamp_ = 0;
  bool rx_event_seen_ = false;
  // Comfort noise.
  int silent_frames_ = 0;
  uint32_t noise_seed_ = 1;
  int noise_level_ = 0;
  // Receive side.
  rtp_receive_stats stats_;
  uint32_t remote_ssrc_ = 0;
  int no_rtp_count_ = 0;
  bool timeout_sent_ = false;
  int last_fraction_ = 0;
  int32_t remote_lost_ = 0;
  uint32_t remote_highest_ = 0;
  uint32_t last_sr_middle_ = 0;
  int64_t last_sr_arrival_ = 0;
  int rtt_ms_ = 0;
  bool remote_bye_ = false;
  rtcp_parsed last_report_;
  int64_t next_rtcp_ms_ = -1;
};

// Telephone-event numbers (RFC 4733) of DTMF characters: 0-9, * 10, # 11,
// A-D (or W-Z) 12-15, ! (flash) 16; -1 for others.
int dtmf_event_of(char key);
char dtmf_char_of(int event);
