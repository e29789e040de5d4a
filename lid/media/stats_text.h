#pragma once
// The statistics texts of a voice channel: RTCP_STATS values, the header
// lines of GET_CALL_STATS and TUNNEL TCP CLOSE, the quality warnings and
// the voice-quality session report (RFC 6035 form).

#include <cstdint>

#include "core/str.h"

class media_channel;

// Rx: "Total_Rx_Pkts=..,Rx_Pkts=..,Rx_Pkts_Lost=..,Remote_Rx_Pkts_Lost=..";
// Tx: "Total_Tx_Pkts=..,Tx_Pkts=..,Remote_Tx_Pkts=..". Totals unsigned,
// the others signed.
void rtcp_stats_text(const media_channel& ch, str& rx, str& tx, uint32_t total_received,
                     uint32_t total_sent);

// The other-statistics text (jitter, loss fraction, round trip, SRTP drops).
str other_statistics_text(const media_channel& ch);

// "Rx_Statistics: ", "Tx_Statistics: ", "local_ssrc: ", "remote_ssrc: ",
// "Other_Statistics: " lines, each ending CR LF. SSRCs in lower-case hex.
str call_stats_lines(const media_channel& ch, uint32_t total_received, uint32_t total_sent,
                     const str& local_ssrc, const str& remote_ssrc);

// The three warning values: each the channel's figure when above its
// threshold (jitter 256, lost packets 256 compared as unsigned, fraction
// lost 128), else 0.
struct quality_warnings {
  long jitter = 0;
  long lost_pkts = 0;
  long fraction_lost = 0;
};
quality_warnings quality_warning_values(const media_channel& ch);

// The report body of GET_CALL_STATS. `remote` is "host:port"; the call
// fields (Call_ID, From_Tag, To_Tag, Local_IP, Local_Port, Local_ID,
// Remote_ID, Orig_ID, Time_Start, Time_Stop, LocalGroup, SCM, SCT) are
// taken from the request's header lines.
str vq_session_report(const media_channel& ch, const str& remote, const str& local_ssrc,
                      const str& remote_ssrc, const str& request);

// Display name of an internal codec number for the report ("PCMU", ...).
const char* codec_report_name(int codec);
