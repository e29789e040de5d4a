/*
 * Turns PCM into RTP packets and received RTP back into PCM for one audio stream, with optional
 * SRTP, DTMF events, comfort noise and RTCP reports. A successful start() comes first; then
 * next_rtp() is called once per packet time, while receive_rtp() takes what arrives. Voice,
 * events, noise and raw payloads share one sequence number and one timestamp, so the far end sees
 * a single stream. Receiving fills the statistics that build_rtcp() reports, and receive_rtcp()
 * brings back the peer's view and the round trip.
 */
#include "lid/media/channel.h"

#include <cmath>
#include <ctime>

#include "core/log.h"
#include "core/random.h"
#include "lid/media/rtp_packet.h"

namespace {

constexpr int kRtcpIntervalMs = 5000;
// Counted in calls of silent_check(), not in milliseconds.
constexpr int kSilentChecksForTimeout = 5;
// RFC 4733 2.5.1: an event sounds for at least the minimum tone length
// in packets without the end bit, however short the key press, then ends
// with three packets that repeat its final duration.
constexpr int kEventEndPackets = 3;
constexpr int kMinEventSamples = 800;  // 100 ms
constexpr double kSilenceRms = 100.0;  // about -50 dBov
// During silence one packet time in ten sends a noise packet; with 20 ms packets that is one every
// 200 ms.
constexpr int kCnRepeatFrames = 10;

// NTP counts seconds from 1900, hence the 2208988800 added to Unix time. The fraction is in units
// of 2^-32 s: half a second gives 0x80000000.
void ntp_now(uint32_t& seconds, uint32_t& fraction) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  seconds = static_cast<uint32_t>(ts.tv_sec + 2208988800LL);
  fraction = static_cast<uint32_t>((static_cast<uint64_t>(ts.tv_nsec) << 32) / 1000000000ULL);
}

double rms(const int16_t* s, int n) {
  if (n <= 0) return 0;
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / n);
}

// RFC 3389 noise level in -dBov (0..127) of an RMS value.
int dbov_of(double r) {
  // Keeps log10() away from zero. Example above it: an RMS of 100 is about -50.3 dB and gives
  // level 50.
  if (r < 1) return 127;
  double db = 20 * std::log10(r / 32768.0);
  int level = static_cast<int>(-db);
  return level < 0 ? 0 : level > 127 ? 127 : level;
}

}  // namespace

// Gives -1 for a key without an event, which dtmf_key() then ignores on a press.
int dtmf_event_of(char key) {
  if (key >= '0' && key <= '9') return key - '0';
  switch (key) {
    case '*': return 10;
    case '#': return 11;
    case 'A': case 'a': case 'W': case 'w': return 12;
    case 'B': case 'b': case 'X': case 'x': return 13;
    case 'C': case 'c': case 'Y': case 'y': return 14;
    case 'D': case 'd': case 'Z': case 'z': return 15;
    case '!': return 16;
    default: return -1;
  }
}

char dtmf_char_of(int event) {
  static const char kChars[] = "0123456789*#ABCD!";
  return event >= 0 && event <= 16 ? kChars[event] : 0;
}

media_channel::media_channel(const media_channel& o) { *this = o; }

// Codecs are not copied but opened afresh from the configuration, so their inner state starts
// over; the receiving one is opened at the next packet. Sequence number, timestamp and SSRC are
// carried over, so only one of the two channels may go on sending. A new field has to be added to
// this list to survive a copy.
media_channel& media_channel::operator=(const media_channel& o) {
  if (this == &o) return *this;
  config_ = o.config_;
  running_ = o.running_;
  str reason;
  codec_ = o.codec_ ? codec_open(config_.codec, config_.g726_rfc3551, reason, config_.g729_annexb) : nullptr;
  rx_codec_.reset();
  rx_codec_number_ = -1;
  srtp_tx_ = o.srtp_tx_;
  srtp_rx_ = o.srtp_rx_;
  sequence_ = o.sequence_;
  timestamp_ = o.timestamp_;
  sent_packets_ = o.sent_packets_;
  sent_octets_ = o.sent_octets_;
  marker_next_ = o.marker_next_;
  event_ = o.event_;
  event_timestamp_ = o.event_timestamp_;
  event_duration_ = o.event_duration_;
  event_elapsed_ = o.event_elapsed_;
  event_released_ = o.event_released_;
  event_end_left_ = o.event_end_left_;
  event_start_ = o.event_start_;
  rx_event_timestamp_ = o.rx_event_timestamp_;
  rx_event_seen_ = o.rx_event_seen_;
  silent_frames_ = o.silent_frames_;
  noise_seed_ = o.noise_seed_;
  noise_level_ = o.noise_level_;
  stats_ = o.stats_;
  remote_ssrc_ = o.remote_ssrc_;
  no_rtp_count_ = o.no_rtp_count_;
  timeout_sent_ = o.timeout_sent_;
  last_fraction_ = o.last_fraction_;
  remote_lost_ = o.remote_lost_;
  remote_highest_ = o.remote_highest_;
  last_sr_middle_ = o.last_sr_middle_;
  last_sr_arrival_ = o.last_sr_arrival_;
  rtt_ms_ = o.rtt_ms_;
  remote_bye_ = o.remote_bye_;
  last_report_ = o.last_report_;
  next_rtcp_ms_ = o.next_rtcp_ms_;
  return *this;
}

// The old stream is stopped before anything is checked, so a failed start leaves the channel
// stopped, with the previous config_ still in place.
bool media_channel::start(const media_config& config, str& error) {
  stop();
  str reason;
  auto codec = codec_open(config.codec, config.g726_rfc3551, reason, config.g729_annexb);
  if (!codec) {
    error = reason;
    return false;
  }
  // A packet must hold whole codec frames: with frames of 80 samples, 160 fits and 200 is refused.
  if (config.packet_samples <= 0 || config.packet_samples % codec->frame_samples() != 0) {
    error = str::format("packet of %d samples does not suit codec %d", config.packet_samples, config.codec);
    return false;
  }
  if ((config.srtp_tx && config.tx_key.master_key.length() != 16) ||
      (config.srtp_rx && config.rx_key.master_key.length() != 16)) {
    error = "SRTP key missing";
    return false;
  }
  config_ = config;
  codec_ = std::move(codec);
  rx_codec_.reset();
  rx_codec_number_ = -1;
  srtp_tx_ = srtp_context();
  srtp_rx_ = srtp_context();
  if (config.srtp_tx) srtp_tx_.init(config.tx_key);
  if (config.srtp_rx) srtp_rx_.init(config.rx_key);
  randomize_start();
  running_ = true;
  return true;
}

// Counters, statistics and config_ stay as they were, so they can still be read after the stop.
// The -1 makes rtcp_due() begin a new interval.
void media_channel::stop() {
  running_ = false;
  codec_.reset();
  rx_codec_.reset();
  rx_codec_number_ = -1;
  srtp_tx_ = srtp_context();
  srtp_rx_ = srtp_context();
  event_ = -1;
  event_end_left_ = 0;
  next_rtcp_ms_ = -1;
}

void media_channel::randomize_start() {
  uint8_t r[6];
  random_fill(r, sizeof r);
  sequence_ = static_cast<uint16_t>((r[0] << 8) | r[1]);
  timestamp_ = (uint32_t(r[2]) << 24) | (uint32_t(r[3]) << 16) | (uint32_t(r[4]) << 8) | r[5];
  reset();
}

// Clears the counters and what was learnt from the peer. The sequence number, timestamp, keys and
// a running DTMF event are left alone, so sending continues without a jump.
void media_channel::reset() {
  sent_packets_ = 0;
  sent_octets_ = 0;
  marker_next_ = true;
  stats_ = rtp_receive_stats();
  remote_ssrc_ = 0;
  no_rtp_count_ = 0;
  timeout_sent_ = false;
  last_fraction_ = 0;
  remote_lost_ = 0;
  remote_highest_ = 0;
  last_sr_middle_ = 0;
  last_sr_arrival_ = 0;
  rtt_ms_ = 0;
  remote_bye_ = false;
  last_report_ = rtcp_parsed();
  rx_event_seen_ = false;
  silent_frames_ = 0;
}

// Only records the key; the packets come from next_rtp(). A press counts only with dtmf_type 2.
void media_channel::dtmf_key(bool press, char key) {
  if (!running_) return;
  int event = dtmf_event_of(key);
  if (press && event >= 0 && config_.dtmf_type == 2) {
    // An event cut short by the next key still took its time.
    if (event_ >= 0) timestamp_ += static_cast<uint32_t>(event_elapsed_);
    event_ = event;
    // Every packet of the event carries this start time; only the duration in it grows.
    event_timestamp_ = timestamp_;
    event_duration_ = 0;
    event_elapsed_ = 0;
    event_released_ = false;
    event_end_left_ = 0;
    event_start_ = true;
  } else if (!press && event_ >= 0) {
    // The event is not cut here: next_rtp() ends it once the minimum tone length has been sent.
    event_released_ = true;
  }
}

str media_channel::event_packet(bool end) {
  str payload;
  payload.append(char(event_));
  payload.append(char((end ? 0x80 : 0) | 10));  // volume -10 dBm0
  // The duration field has 16 bits, so a longer press stays at 65535, about 8 s at 8 kHz.
  append_u16(payload, static_cast<uint16_t>(event_duration_ > 0xffff ? 0xffff : event_duration_));
  rtp_header h;
  h.marker = event_start_;
  h.payload_type = config_.dtmf_payload_type;
  h.sequence = sequence_++;
  h.timestamp = event_timestamp_;
  h.ssrc = config_.ssrc;
  event_start_ = false;
  return rtp_encode(h, payload);
}

// False means that this packet time has nothing to send. In silence the timestamp moves on while
// the sequence number does not, so the receiver sees a pause and not a loss.
bool media_channel::next_rtp(const int16_t* samples, int count, str& packet) {
  if (!running_) return false;
  int n = count < config_.packet_samples ? count : config_.packet_samples;
  if (event_ >= 0) {
    // With 160-sample packets and a quick key press, five packets raise the duration from 160 to
    // 800. The sixth call then starts the three end packets, which all repeat 800.
    if (event_end_left_ == 0) {
      if (event_released_ && event_duration_ >= kMinEventSamples) event_end_left_ = kEventEndPackets;
      else event_duration_ += config_.packet_samples;
    }
    const bool end = event_end_left_ > 0;
    packet = event_packet(end);
    // Unlike the duration, this also counts the end packets. In the example above the timestamp
    // moves on by 8 * 160 = 1280, so voice resumes at the right time.
    event_elapsed_ += config_.packet_samples;
    if (end && --event_end_left_ == 0) {
      event_ = -1;
      timestamp_ += static_cast<uint32_t>(event_elapsed_);
      marker_next_ = true;
    }
  } else {
    double level = rms(samples, n);
    // The count is tested before it is raised, so the first silent packet time sends noise at once
    // and the next nine send nothing.
    if (config_.comfort_noise && level < kSilenceRms) {
      // Silence: one CN packet now and then instead of voice.
      if (silent_frames_++ % kCnRepeatFrames != 0) {
        timestamp_ += static_cast<uint32_t>(config_.packet_samples);
        return false;
      }
      str payload(char(dbov_of(level)), 1);
      rtp_header h;
      h.payload_type = config_.cn_payload_type;
      h.marker = false;
      h.sequence = sequence_++;
      h.timestamp = timestamp_;
      h.ssrc = config_.ssrc;
      timestamp_ += static_cast<uint32_t>(config_.packet_samples);
      packet = rtp_encode(h, payload);
      // The first voice packet after the silence is marked as the start of a talk spurt.
      marker_next_ = true;
    } else {
      silent_frames_ = 0;
      str payload;
      codec_->encode(samples, n, payload);
      if (payload.empty()) {
        // Voice activity detection sent nothing for this packet time.
        timestamp_ += static_cast<uint32_t>(config_.packet_samples);
        marker_next_ = true;
        return false;
      }
      rtp_header h;
      h.marker = marker_next_;
      h.payload_type = config_.payload_type;
      h.sequence = sequence_++;
      h.timestamp = timestamp_;
      h.ssrc = config_.ssrc;
      timestamp_ += static_cast<uint32_t>(config_.packet_samples);
      marker_next_ = false;
      packet = rtp_encode(h, payload);
    }
  }
  // Taken before protect_rtp(), which adds its authentication tag. RTCP counts payload octets
  // without the 12-byte RTP header.
  int payload_bytes = packet.length() - 12;
  if (config_.srtp_tx && !srtp_tx_.protect_rtp(packet)) return false;
  ++sent_packets_;
  sent_octets_ += static_cast<uint32_t>(payload_bytes);
  return true;
}

// Sends a payload that is already encoded, bypassing the codec, silence detection and DTMF events.
// The timestamp advances by one configured packet time whatever the payload's length.
bool media_channel::next_rtp_raw(const str& payload, str& out) {
  if (!running_) return false;
  rtp_header h;
  h.marker = marker_next_;
  h.payload_type = config_.payload_type;
  h.sequence = sequence_++;
  h.timestamp = timestamp_;
  h.ssrc = config_.ssrc;
  marker_next_ = false;
  timestamp_ += static_cast<uint32_t>(config_.packet_samples);
  out = rtp_encode(h, payload);
  if (config_.srtp_tx && !srtp_tx_.protect_rtp(out)) return false;
  ++sent_packets_;
  sent_octets_ += static_cast<uint32_t>(payload.length());
  return true;
}

// Decrypts the packet in place. Without receive SRTP the packet passes unchanged as long as the
// channel runs.
bool media_channel::srtp_check(str& packet) {
  return running_ && (!config_.srtp_rx || srtp_rx_.unprotect_rtp(packet) == srtp_status::ok);
}

// The packet is taken by value because srtp_check() rewrites it.
rx_result media_channel::receive_rtp(str packet, int codec, int64_t now_ms, pcm_buffer& out, int& event) {
  event = -1;
  if (!srtp_check(packet)) return rx_result::dropped;
  return play_rtp(packet, codec, now_ms, out, event);
}

// Expects a packet that has been through srtp_check(). A caller that ran the check itself must
// come here and not to receive_rtp(), which would unprotect it a second time.
rx_result media_channel::play_rtp(const str& packet, int codec, int64_t now_ms, pcm_buffer& out, int& event) {
  event = -1;
  if (!running_) return rx_result::dropped;
  rtp_header h;
  if (!rtp_decode(packet, h)) return rx_result::malformed;
  // Any packet that decodes as RTP proves the peer alive, even one whose codec cannot be played.
  no_rtp_count_ = 0;
  timeout_sent_ = false;
  if (!stats_.started) {
    log_printf(LOG_DEBUG1, LOG_MOD_LID, "HandleChangesPacketSsrc: set first ssrc %lu\n", static_cast<unsigned long>(h.ssrc));
  } else if (h.ssrc != remote_ssrc_) {
    // A new source: its sequence numbers start their own statistics.
    log_printf(LOG_DEBUG1, LOG_MOD_LID, "HandleChangesPacketSsrc: ssrc %lu replaces %lu\n",
               static_cast<unsigned long>(h.ssrc), static_cast<unsigned long>(remote_ssrc_));
    stats_ = rtp_receive_stats();
  }
  remote_ssrc_ = h.ssrc;
  // Arrival time is converted to 8 kHz timestamp units so that jitter can be compared: 20 ms
  // become 160.
  stats_.update(h.sequence, h.timestamp, now_ms * 8);
  str payload = packet.substr(h.header_length, h.payload_length);
  if (codec == kCodecTelephoneEvent) {
    if (payload.length() < 4) return rx_result::malformed;
    // An event is repeated over many packets with one timestamp; only the first sets `event`, so a
    // key is reported once. The flag covers a first timestamp that happens to equal the stored
    // one.
    if (!rx_event_seen_ || h.timestamp != rx_event_timestamp_) {
      rx_event_seen_ = true;
      rx_event_timestamp_ = h.timestamp;
      event = static_cast<unsigned char>(payload[0]);
    }
    return rx_result::event;
  }
  if (codec == kCodecCn) {
    // Comfort noise at the level the peer gives, one packet time long.
    noise_level_ = payload.empty() ? 127 : static_cast<unsigned char>(payload[0]) & 0x7f;
    // Level 0 is full scale and each 20 dB divides by ten, so level 20 gives about 3277.
    double amplitude = 32768.0 * std::pow(10.0, -noise_level_ / 20.0);
    for (int i = 0; i < config_.packet_samples; ++i) {
      noise_seed_ = noise_seed_ * 1103515245u + 12345u;
      // Sixteen bits of the generator map to -1 up to just under 1, so even level 0 stays within
      // int16_t.
      double r = (static_cast<double>((noise_seed_ >> 8) & 0xffff) / 32768.0) - 1.0;
      out.push_back(static_cast<int16_t>(r * amplitude));
    }
    return rx_result::comfort_noise;
  }
  // The decoder is kept between packets because it may carry state. The number is stored even when
  // opening fails, so an unplayable codec is tried and logged once, not at each packet.
  if (codec != rx_codec_number_) {
    str reason;
    rx_codec_ = codec_open(codec, config_.g726_rfc3551, reason);
    rx_codec_number_ = codec;
    if (!rx_codec_) log_printf(LOG_DEBUG1, LOG_MOD_LID, "RTP: cannot play codec %d: %s\n", codec, reason.c_str());
  }
  if (!rx_codec_) return rx_result::unsupported;
  return rx_codec_->decode(payload, out) ? rx_result::played : rx_result::malformed;
}

// Builds the compound in the order RTCP requires: a sender or receiver report first, then the
// CNAME, the optional XR block and BYE last. An empty result means that SRTP protection failed and
// there is nothing to send.
str media_channel::build_rtcp(int64_t now_ms, bool bye, const str& reason) {
  uint32_t ntp_seconds = 0, ntp_fraction = 0;
  ntp_now(ntp_seconds, ntp_fraction);
  list<rtcp_report_block> blocks;
  if (stats_.started) {
    rtcp_report_block b;
    b.ssrc = remote_ssrc_;
    b.fraction_lost = stats_.take_fraction_lost();
    last_fraction_ = b.fraction_lost;
    b.cumulative_lost = stats_.cumulative_lost();
    b.extended_max = stats_.extended_max();
    b.jitter = static_cast<uint32_t>(stats_.jitter);
    // Zero stands for no sender report received yet; both fields then keep their defaults.
    if (last_sr_middle_ != 0) {
      b.lsr = last_sr_middle_;
      // The delay since that report is in units of 1/65536 s: 1500 ms give 98304.
      b.dlsr = static_cast<uint32_t>((now_ms - last_sr_arrival_) * 65536 / 1000);
    }
    blocks.push_back(b);
  }
  str compound;
  // A sender report is used once something was sent since the last reset; until then a receiver
  // report goes out.
  if (sent_packets_ > 0) {
    rtcp_sender_info info;
    info.ntp_seconds = ntp_seconds;
    info.ntp_fraction = ntp_fraction;
    info.rtp_timestamp = timestamp_;
    info.packets = sent_packets_;
    info.octets = sent_octets_;
    compound = rtcp_build_sr(config_.ssrc, info, blocks);
  } else {
    compound = rtcp_build_rr(config_.ssrc, blocks);
  }
  compound.append(rtcp_build_sdes_cname(config_.ssrc, config_.cname.empty() ? str("lid") : config_.cname));
  if (config_.xr.any()) {
    rtcp_voip_metrics m;
    uint32_t expected = stats_.expected();
    // Duplicates can make the cumulative loss negative, which counts as no loss here.
    double loss = expected > 0 && stats_.cumulative_lost() > 0 ? double(stats_.cumulative_lost()) / expected : 0;
    m.loss_rate = static_cast<uint8_t>(loss * 255);
    m.round_trip_ms = static_cast<uint16_t>(rtt_ms_);
    m.end_system_ms = 20;
    // The one-way delay is taken as half the round trip plus the 20 ms end system: a 100 ms round
    // trip gives 70.
    estimate_quality(loss, rtt_ms_ / 2.0 + 20, m.r_factor, m.mos_lq);
    m.mos_cq = m.mos_lq;
    compound.append(rtcp_build_xr(config_.ssrc, config_.xr, ntp_seconds, ntp_fraction, remote_ssrc_, stats_, m));
  }
  if (bye) compound.append(rtcp_build_bye(config_.ssrc, reason));
  if (config_.srtp_tx && running_) {
    if (!srtp_tx_.protect_rtcp(compound)) return str();
  }
  return compound;
}

// RTCP also restarts the silence count, so a peer that sends only reports is not timed out.
bool media_channel::receive_rtcp(str packet, int64_t now_ms) {
  if (config_.srtp_rx && running_ && srtp_rx_.unprotect_rtcp(packet) != srtp_status::ok) return false;
  rtcp_parsed r;
  if (!rtcp_parse(packet, r)) return false;
  no_rtp_count_ = 0;
  timeout_sent_ = false;
  if (r.has_sr) {
    last_sr_middle_ = ntp_middle(r.sender.ntp_seconds, r.sender.ntp_fraction);
    last_sr_arrival_ = now_ms;
  }
  for (const auto& b : r.blocks) {
    // A report may cover several senders; only the block about this channel's own SSRC matters.
    if (b.ssrc != config_.ssrc) continue;
    remote_lost_ = b.cumulative_lost;
    remote_highest_ = b.extended_max;
    if (b.lsr != 0) {
      uint32_t sec = 0, frac = 0;
      ntp_now(sec, frac);
      // Now minus the time of our report minus the peer's holding time, in 1/65536 s. Unsigned
      // arithmetic survives the wrap of the middle 32 bits; a result of 6554 becomes 100 ms.
      uint32_t rtt = ntp_middle(sec, frac) - b.lsr - b.dlsr;
      rtt_ms_ = static_cast<int>((uint64_t(rtt) * 1000) >> 16);
    }
  }
  if (r.bye) remote_bye_ = true;
  last_report_ = r;
  return true;
}

// The first call only sets the schedule. Missed intervals are skipped, not caught up: due at 5000
// and called at 17000, it returns true once and is next due at 20000.
bool media_channel::rtcp_due(int64_t now_ms) {
  if (next_rtcp_ms_ < 0) {
    next_rtcp_ms_ = now_ms + kRtcpIntervalMs;
    return false;
  }
  if (now_ms < next_rtcp_ms_) return false;
  while (next_rtcp_ms_ <= now_ms) next_rtcp_ms_ += kRtcpIntervalMs;
  return true;
}

// Returns true once, on the fifth call in a row with no RTP or RTCP between them, and stays false
// until a packet has arrived and the silence has built up again.
bool media_channel::silent_check() {
  if (no_rtp_count_ < kSilentChecksForTimeout) ++no_rtp_count_;
  if (no_rtp_count_ == kSilentChecksForTimeout && !timeout_sent_) {
    timeout_sent_ = true;
    return true;
  }
  return false;
}
