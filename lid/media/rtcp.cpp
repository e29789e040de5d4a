#include "lid/media/rtcp.h"

#include <cmath>

#include "lid/media/rtp_packet.h"

namespace {

constexpr int kRtcpSr = 200;
constexpr int kRtcpRr = 201;
constexpr int kRtcpSdes = 202;
constexpr int kRtcpBye = 203;
constexpr int kRtcpXr = 207;
constexpr int kXrRrt = 4;
constexpr int kXrStats = 6;
constexpr int kXrVoip = 7;
constexpr uint16_t kMaxDropout = 3000;
constexpr uint16_t kMaxMisorder = 100;

// Header of one packet; the length word is filled in by finish().
str packet_start(int count, int type) {
  str out;
  out.append(char(0x80 | (count & 0x1f)));
  out.append(char(type));
  out.append('\0');
  out.append('\0');
  return out;
}

void finish(str& packet) {
  while (packet.length() % 4) packet.append('\0');
  int words = packet.length() / 4 - 1;
  packet.set_at(2, char(words >> 8));
  packet.set_at(3, char(words));
}

void append_block(str& out, const rtcp_report_block& b) {
  append_u32(out, b.ssrc);
  out.append(char(b.fraction_lost));
  int32_t lost = b.cumulative_lost;
  if (lost > 0x7fffff) lost = 0x7fffff;
  if (lost < -0x800000) lost = -0x800000;
  out.append(char(lost >> 16));
  out.append(char(lost >> 8));
  out.append(char(lost));
  append_u32(out, b.extended_max);
  append_u32(out, b.jitter);
  append_u32(out, b.lsr);
  append_u32(out, b.dlsr);
}

bool read_blocks(const char* p, int n, int count, list<rtcp_report_block>& out) {
  if (count * 24 > n) return false;
  for (int i = 0; i < count; ++i, p += 24) {
    rtcp_report_block b;
    b.ssrc = load_u32(p);
    b.fraction_lost = static_cast<uint8_t>(p[4]);
    int32_t lost = (int32_t(static_cast<unsigned char>(p[5])) << 16) |
                   (int32_t(static_cast<unsigned char>(p[6])) << 8) | static_cast<unsigned char>(p[7]);
    if (lost & 0x800000) lost -= 0x1000000;
    b.cumulative_lost = lost;
    b.extended_max = load_u32(p + 8);
    b.jitter = load_u32(p + 12);
    b.lsr = load_u32(p + 16);
    b.dlsr = load_u32(p + 20);
    out.push_back(b);
  }
  return true;
}

}  // namespace

void rtp_receive_stats::update(uint16_t seq, uint32_t rtp_timestamp, int64_t arrival) {
  if (!started) {
    started = true;
    base_seq = seq;
    first_seq = seq;
    max_seq = seq;
    cycles = 0;
    received = 1;
  } else {
    uint16_t delta = static_cast<uint16_t>(seq - max_seq);
    if (delta == 0) {
      ++duplicates;
      return;
    }
    if (delta < kMaxDropout) {
      if (seq < max_seq) cycles += 65536;
      max_seq = seq;
    } else if (delta <= 65535 - kMaxMisorder) {
      // A large jump: the source restarted; count from here.
      base_seq = seq;
      max_seq = seq;
      cycles = 0;
      received = 0;
      expected_prior = received_prior = 0;
    }
    ++received;
  }
  int64_t transit = arrival - static_cast<int64_t>(rtp_timestamp);
  if (have_transit) {
    int64_t d = transit - last_transit;
    if (d < 0) d = -d;
    jitter += (static_cast<double>(d) - jitter) / 16.0;
    if (received == 2 || jitter < min_jitter) min_jitter = jitter;
    if (jitter > max_jitter) max_jitter = jitter;
    jitter_sum += jitter;
    jitter_square_sum += jitter * jitter;
  }
  last_transit = transit;
  have_transit = true;
}

int32_t rtp_receive_stats::cumulative_lost() const {
  return static_cast<int32_t>(static_cast<int64_t>(expected()) - received);
}

uint8_t rtp_receive_stats::take_fraction_lost() {
  uint32_t exp = expected();
  uint32_t expected_interval = exp - expected_prior;
  uint32_t received_interval = received - received_prior;
  expected_prior = exp;
  received_prior = received;
  if (expected_interval == 0 || received_interval >= expected_interval) return 0;
  return static_cast<uint8_t>(((expected_interval - received_interval) << 8) / expected_interval);
}

rtcp_xr_config rtcp_xr_parse_config(const str& value) {
  rtcp_xr_config c;
  for (const str& item : value.tokenize(" ,;\t", " \t", true)) {
    str name = item.field(0, '=');
    if (name == "rcvr-rtt") c.rcvr_rtt = true;
    else if (name == "stat-summary") c.stat_summary = true;
    else if (name == "voip-metrics") c.voip_metrics = true;
    else if (name == "on" || name == "all") c.rcvr_rtt = c.stat_summary = c.voip_metrics = true;
  }
  return c;
}

str rtcp_build_sr(uint32_t ssrc, const rtcp_sender_info& info, const list<rtcp_report_block>& blocks) {
  str out = packet_start(blocks.size(), kRtcpSr);
  append_u32(out, ssrc);
  append_u32(out, info.ntp_seconds);
  append_u32(out, info.ntp_fraction);
  append_u32(out, info.rtp_timestamp);
  append_u32(out, info.packets);
  append_u32(out, info.octets);
  for (const auto& b : blocks) append_block(out, b);
  finish(out);
  return out;
}

str rtcp_build_rr(uint32_t ssrc, const list<rtcp_report_block>& blocks) {
  str out = packet_start(blocks.size(), kRtcpRr);
  append_u32(out, ssrc);
  for (const auto& b : blocks) append_block(out, b);
  finish(out);
  return out;
}

str rtcp_build_sdes_cname(uint32_t ssrc, const str& cname) {
  str out = packet_start(1, kRtcpSdes);
  append_u32(out, ssrc);
  int n = cname.length() > 255 ? 255 : cname.length();
  out.append(char(1));
  out.append(char(n));
  out.append(cname.data(), n);
  // The item list ends with a zero byte, then pads to a word.
  out.append('\0');
  finish(out);
  return out;
}

str rtcp_build_bye(uint32_t ssrc, const str& reason) {
  str out = packet_start(1, kRtcpBye);
  append_u32(out, ssrc);
  if (!reason.empty()) {
    int n = reason.length() > 255 ? 255 : reason.length();
    out.append(char(n));
    out.append(reason.data(), n);
  }
  finish(out);
  return out;
}

str rtcp_build_xr(uint32_t ssrc, const rtcp_xr_config& config, uint32_t ntp_seconds,
                  uint32_t ntp_fraction, uint32_t source_ssrc, const rtp_receive_stats& stats,
                  const rtcp_voip_metrics& m) {
  str out = packet_start(0, kRtcpXr);
  append_u32(out, ssrc);
  if (config.rcvr_rtt) {
    out.append(char(kXrRrt));
    out.append('\0');
    append_u16(out, 2);
    append_u32(out, ntp_seconds);
    append_u32(out, ntp_fraction);
  }
  if (config.stat_summary && stats.started) {
    out.append(char(kXrStats));
    out.append(char(0xe0));  // loss, duplicates and jitter reported; no TTL
    append_u16(out, 9);
    append_u32(out, source_ssrc);
    append_u16(out, static_cast<uint16_t>(stats.first_seq));
    append_u16(out, static_cast<uint16_t>(stats.max_seq + 1));
    int32_t lost = stats.cumulative_lost();
    append_u32(out, lost < 0 ? 0 : static_cast<uint32_t>(lost));
    append_u32(out, stats.duplicates);
    uint32_t samples = stats.received > 1 ? stats.received - 1 : 1;
    double mean = stats.jitter_sum / samples;
    double var = stats.jitter_square_sum / samples - mean * mean;
    append_u32(out, static_cast<uint32_t>(stats.min_jitter));
    append_u32(out, static_cast<uint32_t>(stats.max_jitter));
    append_u32(out, static_cast<uint32_t>(mean));
    append_u32(out, static_cast<uint32_t>(var > 0 ? std::sqrt(var) : 0));
    append_u32(out, 0);  // TTL fields unused
  }
  if (config.voip_metrics) {
    out.append(char(kXrVoip));
    out.append('\0');
    append_u16(out, 8);
    append_u32(out, source_ssrc);
    out.append(char(m.loss_rate));
    out.append(char(m.discard_rate));
    out.append('\0');  // burst density
    out.append('\0');  // gap density
    append_u16(out, 0);  // burst duration
    append_u16(out, 0);  // gap duration
    append_u16(out, m.round_trip_ms);
    append_u16(out, m.end_system_ms);
    out.append(char(127));  // signal level: unavailable
    out.append(char(127));  // noise level
    out.append(char(127));  // residual echo return loss
    out.append(char(16));   // Gmin
    out.append(char(m.r_factor));
    out.append(char(127));  // external R factor
    out.append(char(m.mos_lq));
    out.append(char(m.mos_cq));
    out.append(char(0));    // receiver configuration: no PLC information
    out.append('\0');
    append_u16(out, m.jb_nominal);
    append_u16(out, m.jb_maximum);
    append_u16(out, m.jb_abs_max);
  }
  finish(out);
  return out;
}

bool rtcp_parse(const str& compound, rtcp_parsed& out) {
  rtcp_parsed r;
  const char* base = compound.data();
  int total = compound.length();
  if (total < 8) return false;
  int offset = 0;
  bool first = true;
  while (offset < total) {
    if (total - offset < 4) return false;
    const char* p = base + offset;
    auto b0 = static_cast<unsigned char>(p[0]);
    int type = static_cast<unsigned char>(p[1]);
    if ((b0 >> 6) != 2) return false;
    int count = b0 & 0x1f;
    int length = (load_u16(p + 2) + 1) * 4;
    if (length > total - offset) return false;
    // The body without padding.
    int body = length;
    if (b0 & 0x20) {
      int pad = static_cast<unsigned char>(p[length - 1]);
      if (pad == 0 || pad > length - 4) return false;
      body -= pad;
    }
    if (first && type != kRtcpSr && type != kRtcpRr) return false;
    if (body >= 8 && first) r.ssrc = load_u32(p + 4);
    switch (type) {
      case kRtcpSr:
        if (body < 28 || !read_blocks(p + 28, body - 28, count, r.blocks)) return false;
        r.has_sr = true;
        r.sender.ntp_seconds = load_u32(p + 8);
        r.sender.ntp_fraction = load_u32(p + 12);
        r.sender.rtp_timestamp = load_u32(p + 16);
        r.sender.packets = load_u32(p + 20);
        r.sender.octets = load_u32(p + 24);
        break;
      case kRtcpRr:
        if (body < 8 || !read_blocks(p + 8, body - 8, count, r.blocks)) return false;
        break;
      case kRtcpSdes: {
        int at = 4;
        for (int chunk = 0; chunk < count; ++chunk) {
          if (at + 4 > body) return false;
          at += 4;
          while (true) {
            if (at >= body) return false;
            int item = static_cast<unsigned char>(p[at]);
            if (item == 0) {
              at = (at + 4) & ~3;  // chunk ends at the next word
              break;
            }
            if (at + 2 > body) return false;
            int n = static_cast<unsigned char>(p[at + 1]);
            if (at + 2 + n > body) return false;
            if (item == 1 && r.cname.empty()) r.cname = compound.substr(offset + at + 2, n);
            at += 2 + n;
          }
        }
        break;
      }
      case kRtcpBye: {
        int at = 4 + 4 * count;
        if (at > body) return false;
        r.bye = true;
        if (at < body) {
          int n = static_cast<unsigned char>(p[at]);
          if (at + 1 + n > body) return false;
          r.bye_reason = compound.substr(offset + at + 1, n);
        }
        break;
      }
      case kRtcpXr: {
        int at = 8;
        while (at < body) {
          if (at + 4 > body) return false;
          int bt = static_cast<unsigned char>(p[at]);
          int block_length = (load_u16(p + at + 2) + 1) * 4;
          if (at + block_length > body) return false;
          if (bt == kXrVoip && block_length == 36) {
            const char* v = p + at;
            r.has_voip_metrics = true;
            r.remote_metrics.loss_rate = static_cast<uint8_t>(v[8]);
            r.remote_metrics.discard_rate = static_cast<uint8_t>(v[9]);
            r.remote_metrics.round_trip_ms = load_u16(v + 16);
            r.remote_metrics.end_system_ms = load_u16(v + 18);
            r.remote_metrics.r_factor = static_cast<uint8_t>(v[24]);
            r.remote_metrics.mos_lq = static_cast<uint8_t>(v[26]);
            r.remote_metrics.mos_cq = static_cast<uint8_t>(v[27]);
          }
          at += block_length;
        }
        break;
      }
      default:
        break;  // other types are skipped whole
    }
    first = false;
    offset += length;
  }
  out = r;
  return true;
}

void estimate_quality(double loss_fraction, double delay_ms, uint8_t& r_factor, uint8_t& mos) {
  // Delay impairment (G.107 simplified) and loss impairment for G.711
  // with packet loss concealment (Bpl 25.1).
  double id = 0.024 * delay_ms + (delay_ms > 177.3 ? 0.11 * (delay_ms - 177.3) : 0);
  double ppl = loss_fraction * 100;
  double ie = 95.0 * ppl / (ppl + 25.1);
  double r = 93.2 - id - ie;
  if (r < 0) r = 0;
  if (r > 100) r = 100;
  double m = r <= 0 ? 1.0 : 1 + 0.035 * r + 7e-6 * r * (r - 60) * (100 - r);
  if (m > 4.5) m = 4.5;
  if (m < 1) m = 1;
  r_factor = static_cast<uint8_t>(std::lround(r));
  mos = static_cast<uint8_t>(std::lround(m * 10));
}
