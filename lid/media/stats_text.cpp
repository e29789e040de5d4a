/*
 * Formats the figures of a voice channel as statistics lines, warning values and a session report,
 * reading the channel through a const reference. The RTCP text and the other-statistics text are
 * built separately and joined into the call statistics lines. The session report adds header lines
 * of the request and the peer's last RTCP report. Figures with one decimal are kept as integers
 * scaled by ten until they are printed.
 */
#include "lid/media/stats_text.h"

#include "lid/media/channel.h"

namespace {

str lower_hex(const str& bytes) { return bytes.to_hex().to_lower(); }

// One decimal with one digit after the point.
str tenths(long value_x10) {
  long v = value_x10 < 0 ? -value_x10 : value_x10;
  // The sign is printed separately because the integer division loses it for small values: -5
  // gives -0.5, though -5 / 10 is 0.
  return str::format("%S%ld.%ld", value_x10 < 0 ? "-" : "", v / 10, v % 10);
}

str field(const str& request, const char* name) { return str::header_value(request, name); }

}  // namespace

const char* codec_report_name(int codec) {
  switch (codec) {
    case kCodecPcmu: return "PCMU";
    case kCodecPcma: return "PCMA";
    case kCodecGsm: return "GSM";
    case kCodecG722: return "G722";
    case kCodecG726: return "G726-32";
    case kCodecAal2G726: return "AAL2-G726-32";
    case kCodecG729: return "G729";
    case kCodecG723: return "G723";
    default: return "unknown";
  }
}

void rtcp_stats_text(const media_channel& ch, str& rx, str& tx, uint32_t total_received,
                     uint32_t total_sent) {
  rx = str::format("Total_Rx_Pkts=%u,Rx_Pkts=%d,Rx_Pkts_Lost=%d,Remote_Rx_Pkts_Lost=%d", total_received,
                   static_cast<int>(ch.packets_received()), static_cast<int>(ch.packets_lost()),
                   static_cast<int>(ch.remote_lost()));
  const rtcp_parsed& peer = ch.last_remote_report();
  // The totals come from the caller, the other counts from the channel. The peer's own sent count
  // reads 0 while its last report has no sender report.
  tx = str::format("Total_Tx_Pkts=%u,Tx_Pkts=%d,Remote_Tx_Pkts=%d", total_sent,
                   static_cast<int>(ch.packets_sent()), peer.has_sr ? static_cast<int>(peer.sender.packets) : 0);
}

str other_statistics_text(const media_channel& ch) {
  const srtp_counters& s = ch.srtp_rx_counters();
  return str::format("Jitter=%d,Fraction_Lost=%d,Round_Trip=%d,Duplicates=%u,SRTP_Auth_Failed=%u,SRTP_Replayed=%u",
                     ch.jitter_value(), ch.fraction_lost(), ch.round_trip_ms(), ch.receive_stats().duplicates,
                     s.auth_failed, s.replayed);
}

str call_stats_lines(const media_channel& ch, uint32_t total_received, uint32_t total_sent,
                     const str& local_ssrc, const str& remote_ssrc) {
  str rx, tx;
  rtcp_stats_text(ch, rx, tx, total_received, total_sent);
  str out;
  out += "Rx_Statistics: " + rx + "\r\n";
  out += "Tx_Statistics: " + tx + "\r\n";
  out += "local_ssrc: " + lower_hex(local_ssrc) + "\r\n";
  out += "remote_ssrc: " + lower_hex(remote_ssrc) + "\r\n";
  out += "Other_Statistics: " + other_statistics_text(ch) + "\r\n";
  return out;
}

quality_warnings quality_warning_values(const media_channel& ch) {
  quality_warnings w;
  int jitter = ch.jitter_value();
  // The limit itself does not warn: 256 gives 0 and 257 gives 257.
  w.jitter = jitter > 256 ? jitter : 0;
  int32_t lost = ch.packets_lost();
  // The cast makes a negative loss count pass the threshold: -1 compares as 4294967295 and is
  // reported as -1.
  w.lost_pkts = static_cast<uint32_t>(lost) > 256u ? lost : 0;
  int fraction = ch.fraction_lost();
  w.fraction_lost = fraction > 128 ? fraction : 0;
  return w;
}

str vq_session_report(const media_channel& ch, const str& remote, const str& local_ssrc,
                      const str& remote_ssrc, const str& request) {
  const media_config& cfg = ch.config();
  const rtp_receive_stats& st = ch.receive_stats();
  str remote_host, remote_port;
  remote.split_at(":", remote_host, remote_port, true);
  uint32_t expected = st.expected();
  int32_t lost = ch.packets_lost();
  // Loss in tenths of a percent: 6 lost of 400 expected gives 15, printed as 1.5. Nothing expected
  // or a negative loss gives 0, which also avoids dividing by zero. The double constant keeps the
  // product from overflowing 32 bits.
  long loss_x10 = expected > 0 && lost > 0 ? static_cast<long>(1000.0 * lost / expected) : 0;
  uint8_t r_factor = 0, mos = 0;
  // Takes the loss as a fraction (15 becomes 0.015) and a one-way delay of half the round trip
  // plus 20 ms, the same 20 reported as ESD below. A round trip of 100 ms gives 70.
  estimate_quality(loss_x10 / 1000.0, ch.round_trip_ms() / 2.0 + 20, r_factor, mos);
  // Jitter is in 8 kHz sample units, 8 to the millisecond: 80 becomes 10 ms.
  int jitter_ms = ch.jitter_value() / 8;

  str r;
  r += "VQSessionReport: CallTerm\r\n";
  r += "CallID: " + field(request, "Call_ID") + "\r\n";
  r += "LocalID: " + field(request, "Local_ID") + "\r\n";
  r += "RemoteID: " + field(request, "Remote_ID") + "\r\n";
  r += "OrigID: " + field(request, "Orig_ID") + "\r\n";
  str group = field(request, "LocalGroup");
  // LocalGroup is the one line left out when its field is empty; the other fields are then printed
  // without a value.
  if (!group.empty()) r += "LocalGroup: " + group + "\r\n";
  r += "LocalAddr: IP=" + field(request, "Local_IP") + " PORT=" + field(request, "Local_Port") +
       " SSRC=0x" + local_ssrc.to_hex().to_lower() + "\r\n";
  r += "RemoteAddr: IP=" + remote_host + " PORT=" + remote_port + " SSRC=0x" + remote_ssrc.to_hex().to_lower() + "\r\n";
  r += "LocalMetrics:\r\n";
  r += "Timestamps: START=" + field(request, "Time_Start") + " STOP=" + field(request, "Time_Stop") + "\r\n";
  // FD is the packet duration in milliseconds: 160 samples at 8 kHz give 20.
  r += str::format("SessionDesc: PT=%d PD=%S SR=8000 FD=%d PLC=1 SSUP=%S\r\n", cfg.payload_type,
                   codec_report_name(cfg.codec), cfg.packet_samples / 8, cfg.comfort_noise ? "on" : "off");
  // These jitter buffer values are constants, not measurements.
  r += "JitterBuffer: JBA=0 JBR=0 JBN=0 JBM=0 JBX=0\r\n";
  r += "PacketLoss: NLR=" + tenths(loss_x10) + " JDR=0.0\r\n";
  // The gap loss repeats the average loss of the line above; the burst figures are fixed at zero.
  r += "BurstGapLoss: BLD=0.0 BD=0 GLD=" + tenths(loss_x10) + " GD=0 GMIN=16\r\n";
  r += str::format("Delay: RTD=%d ESD=20 IAJ=%d\r\n", ch.round_trip_ms(), jitter_ms);
  // The score is held times ten, so 41 prints as 4.1. The listening and conversational scores
  // share one estimate.
  r += str::format("QualityEst: RCQ=%d MOSLQ=", static_cast<int>(r_factor)) + tenths(mos) + " MOSCQ=" + tenths(mos) + "\r\n";
  const rtcp_parsed& peer = ch.last_remote_report();
  if (peer.has_voip_metrics) {
    const rtcp_voip_metrics& m = peer.remote_metrics;
    r += "RemoteMetrics:\r\n";
    // The peer sends its rates as fractions of 256: 64 becomes 250 and prints as 25.0 percent.
    r += "PacketLoss: NLR=" + tenths(m.loss_rate * 1000L / 256) + " JDR=" + tenths(m.discard_rate * 1000L / 256) + "\r\n";
    r += str::format("Delay: RTD=%d ESD=%d\r\n", static_cast<int>(m.round_trip_ms), static_cast<int>(m.end_system_ms));
    // 127 marks a value as unavailable in RFC 3611; if either score has it, the whole line is left
    // out.
    if (m.r_factor != 127 && m.mos_lq != 127) {
      r += str::format("QualityEst: RCQ=%d MOSLQ=", static_cast<int>(m.r_factor)) + tenths(m.mos_lq) + "\r\n";
    }
  }
  str call_id = field(request, "Call_ID");
  r += "DialogID: " + call_id + ";to-tag=" + field(request, "To_Tag") + ";from-tag=" + field(request, "From_Tag") + "\r\n";
  return r;
}
