#pragma once
// RTCP (RFC 3550) sender and receiver reports, SDES CNAME and BYE, the
// RTCP-XR blocks of RFC 3611 this phone sends (receiver reference time,
// statistics summary, VoIP metrics), a compound parser that checks every
// length before reading, and the receive statistics of RFC 3550 A.1, A.3
// and A.8.

#include <cstdint>

#include "core/list.h"
#include "core/str.h"

// Per-source receive statistics.
struct rtp_receive_stats {
  bool started = false;
  uint16_t max_seq = 0;
  uint32_t cycles = 0;
  uint32_t base_seq = 0;
  uint32_t received = 0;
  uint32_t duplicates = 0;
  uint32_t expected_prior = 0;
  uint32_t received_prior = 0;
  double jitter = 0;  // timestamp units
  double min_jitter = 0;
  double max_jitter = 0;
  double jitter_sum = 0;
  double jitter_square_sum = 0;
  int64_t last_transit = 0;
  bool have_transit = false;
  uint16_t first_seq = 0;

  // Sequence bookkeeping and jitter; arrival in timestamp units.
  void update(uint16_t seq, uint32_t rtp_timestamp, int64_t arrival);
  uint32_t extended_max() const { return cycles + max_seq; }
  uint32_t expected() const { return started ? extended_max() - base_seq + 1 : 0; }
  int32_t cumulative_lost() const;
  // Fraction lost since the last call (0..255), as an RR block carries it.
  uint8_t take_fraction_lost();
};

struct rtcp_report_block {
  uint32_t ssrc = 0;
  uint8_t fraction_lost = 0;
  int32_t cumulative_lost = 0;  // 24-bit signed on the wire
  uint32_t extended_max = 0;
  uint32_t jitter = 0;
  uint32_t lsr = 0;
  uint32_t dlsr = 0;
};

struct rtcp_sender_info {
  uint32_t ntp_seconds = 0;
  uint32_t ntp_fraction = 0;
  uint32_t rtp_timestamp = 0;
  uint32_t packets = 0;
  uint32_t octets = 0;
};

struct rtcp_voip_metrics {
  uint8_t loss_rate = 0;     // fraction of 256
  uint8_t discard_rate = 0;
  uint16_t round_trip_ms = 0;
  uint16_t end_system_ms = 0;
  uint8_t r_factor = 127;    // 127: unavailable
  uint8_t mos_lq = 127;      // MOS x 10
  uint8_t mos_cq = 127;
  uint16_t jb_nominal = 0;
  uint16_t jb_maximum = 0;
  uint16_t jb_abs_max = 0;
};

// Which XR blocks to send, from the RTCP-XR header (the RFC 3611 SDP
// tokens, separated by blanks, commas or semicolons).
struct rtcp_xr_config {
  bool rcvr_rtt = false;
  bool stat_summary = false;
  bool voip_metrics = false;
  bool any() const { return rcvr_rtt || stat_summary || voip_metrics; }
};
rtcp_xr_config rtcp_xr_parse_config(const str& value);

// Builders; each gives one RTCP packet of a compound.
str rtcp_build_sr(uint32_t ssrc, const rtcp_sender_info& info, const list<rtcp_report_block>& blocks);
str rtcp_build_rr(uint32_t ssrc, const list<rtcp_report_block>& blocks);
str rtcp_build_sdes_cname(uint32_t ssrc, const str& cname);
str rtcp_build_bye(uint32_t ssrc, const str& reason);
str rtcp_build_xr(uint32_t ssrc, const rtcp_xr_config& config, uint32_t ntp_seconds,
                  uint32_t ntp_fraction, uint32_t source_ssrc, const rtp_receive_stats& stats,
                  const rtcp_voip_metrics& metrics);

struct rtcp_parsed {
  uint32_t ssrc = 0;  // of the first packet
  bool has_sr = false;
  rtcp_sender_info sender;
  list<rtcp_report_block> blocks;
  bool bye = false;
  str bye_reason;
  str cname;
  bool has_voip_metrics = false;
  rtcp_voip_metrics remote_metrics;
};

// False for a compound that is not well-formed (version, lengths, a
// sub-block running past its packet); nothing of out is then trusted.
[[nodiscard]] bool rtcp_parse(const str& compound, rtcp_parsed& out);

// Middle 32 bits of an NTP time stamp (the LSR of a report block).
inline uint32_t ntp_middle(uint32_t seconds, uint32_t fraction) { return (seconds << 16) | (fraction >> 16); }

// E-model estimate (G.107, simplified) from loss and one-way delay.
void estimate_quality(double loss_fraction, double delay_ms, uint8_t& r_factor, uint8_t& mos);
