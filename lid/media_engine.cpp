#include "lid/media_engine.h"

#include "core/clock.h"
#include "core/files.h"
#include "core/lpcp.h"
#include "core/message.h"
#include "core/random.h"
#include "lid/cyclic_file_reader.h"
#include "lid/devices.h"
#include "lid/handlers.h"
#include "lid/lidutil.h"
#include "lid/media/dsp.h"
#include "lid/media/rtp_packet.h"
#include "lid/media/srtp_aes.h"
#include "lid/media/stats_text.h"
#include "lid/media/stream_setup.h"
#include "lid/media/tone.h"
#include "lid/sockets.h"
#include "lid/tunnels.h"
#include "lid/watchdog.h"

namespace {
rtp_stream g_records[2];
uint32_t g_ntp_seconds = 0;
uint32_t g_ntp_fraction = 0;

constexpr int kFrameMs = 20;
constexpr int kFrameSamples = 160;
constexpr int kStatsPeriodMs = 5000;

lid::timeout g_media_timer;
lid::timeout g_rtcp_timer;
lid::timeout g_periodic_stats_timer;
int64_t g_next_frame_ms = 0;
// The media timer was stopped before a frame that would have found nothing
// to play; it is started again for that frame if something plays by then.
bool g_frame_parked = false;

// Music on hold: the bytes of /mnt/moh.wav, from start to end and round
// again. Built on first use, when the root folder is known.
cyclic_file_reader& moh_reader() {
  static cyclic_file_reader reader("/mnt/moh.wav");
  return reader;
}
bool g_moh_loaded = false;

int channel_of(const rtp_stream& record) { return &record == &g_records[1] ? 1 : 0; }

void copy_media_fields(rtp_stream& to, const rtp_stream& o) {
  to.no_rtp_count = o.no_rtp_count;
  to.last_codec = o.last_codec;
  to.xr_enabled = o.xr_enabled;
  to.srtp_tx = o.srtp_tx;
  to.srtp_rx = o.srtp_rx;
  to.payload_type = o.payload_type;
  to.packet_samples = o.packet_samples;
  to.media = o.media;
  to.early = o.early;
  to.jitter = o.jitter;
  to.mic_pending = o.mic_pending;
  to.paging = o.paging;
}

}  // namespace

rtp_stream::rtp_stream(const rtp_stream& o)
    : stream_name(o.stream_name),
      rtcp_name(o.rtcp_name),
      rtcp_channel(o.rtcp_channel),
      local_ssrc(o.local_ssrc),
      remote_ssrc(o.remote_ssrc),
      stream_ssrc(o.stream_ssrc),
      hold(o.hold),
      hold_state(o.hold_state),
      mode(o.mode),
      early_media_timeout(o.early_media_timeout),
      received(o.received),
      sent(o.sent) {
  // A copy starts with empty codec tables; it keeps the channel's media
  // state (SRTP, counters) so a kept record can end the stream with BYE.
  codec_tables_reset(codecs);
  copy_media_fields(*this, o);
}

rtp_stream& rtp_stream::operator=(const rtp_stream& o) {
  if (this == &o) return *this;
  stream_name = o.stream_name;
  rtcp_name = o.rtcp_name;
  rtcp_channel = o.rtcp_channel;
  local_ssrc = o.local_ssrc;
  remote_ssrc = o.remote_ssrc;
  stream_ssrc = o.stream_ssrc;
  hold = o.hold;
  hold_state = o.hold_state;
  mode = o.mode;
  received = o.received;
  sent = o.sent;
  codec_tables_reset(codecs);
  copy_media_fields(*this, o);
  return *this;
}

rtp_stream& media_record(int channel) { return g_records[channel == 1 ? 1 : 0]; }

list<rtp_stream>& kept_streams() {
  static list<rtp_stream> kept;
  return kept;
}

void media_set_ntp_reference(uint32_t ntp_seconds, uint32_t ntp_fraction, uint32_t, uint32_t) {
  g_ntp_seconds = ntp_seconds;
  g_ntp_fraction = ntp_fraction;
}

uint32_t media_ntp_seconds() { return g_ntp_seconds; }

void rtp_keepalive_send(udp& socket, const str& packet) {
  udp_state* s = socket.state();
  str target = s->symmetric && !s->latched_peer.empty() ? s->latched_peer : s->configured_peer;
  str host;
  int port = 0;
  split_host_port(target, host, port);
  if (host.empty() || host == "0.0.0.0" || host.field(0, '.') == "127") return;
  socket.set_destination(port, host);
  socket.send(packet);
}

namespace {

void keepalive_timer_cb(uint32_t fd, uint32_t) { tunnel_udp_keepalive(static_cast<int>(fd)); }

// Where a UDP media socket sends: the latched peer under symmetric RTP,
// else the configured peer; false when there is none.
bool udp_peer(udp_state* s, str& host, int& port) {
  str target = s->symmetric && !s->latched_peer.empty() ? s->latched_peer : s->configured_peer;
  split_host_port(target, host, port);
  return !host.empty() && host != "0.0.0.0" && port > 0 && port < 65536;
}

// Sends one media packet of the named stream: a UDP stream with its write
// flag (music on hold goes out on a held stream instead), or a TCP tunnel
// with its send flag (RFC 4571 framing). RTP also restarts the socket's
// keep-alive timer: keep-alives fill only silences.
bool send_media(const str& name, const str& packet, bool rtp, bool on_hold = false) {
  if (name.empty() || packet.empty()) return false;
  auto u = find_udp_stream(name);
  if (u.valid()) {
    udp_state* s = u->socket.state();
    str host;
    int port = 0;
    if (!(on_hold ? s->on_hold : s->write) || !udp_peer(s, host, port)) return false;
    if (!u->socket.set_destination(port, host)) return false;
    if (rtp && u->socket.keepalive && s->keepalive_timer.pending())
      s->keepalive_timer.start(5000, keepalive_timer_cb, static_cast<uint32_t>(s->fd), 0);
    return u->socket.send(s->turn_channel != 0 ? turn_channel_frame(s->turn_channel, packet) : packet);
  }
  auto t = find_tcp_stream(name);
  if (t.valid() && t->socket.has_state() && t->socket.send_flag()) return t->socket.send(rfc4571_frame(packet));
  return false;
}

void send_rtcp(rtp_stream& record, const str& packet) {
  if (!rtcp_enabled) return;
  send_media(record.rtcp_name.empty() ? record.stream_name : record.rtcp_name, packet, false);
}

void stats_timer_cb(uint32_t channel, uint32_t) {
  rtp_stream& r = media_record(static_cast<int>(channel));
  if (!r.media.running()) return;
  quality_warnings w = quality_warning_values(r.media);
  lpcp_link& link = lpcp_link_global();
  lpcp_send_warning_indicator(link, "jitter", w.jitter);
  lpcp_send_warning_indicator(link, "lost_pkts", w.lost_pkts);
  lpcp_send_warning_indicator(link, "fraction_lost", w.fraction_lost);
  r.timer.start(kStatsPeriodMs, stats_timer_cb, channel, 0);
}

// The periodic media check: RTCP for every running channel and the count
// of checks without incoming RTP or RTCP; true while a channel runs.
bool media_check() {
  bool active = false;
  int64_t now = clock_now_ms();
  for (rtp_stream& r : g_records) {
    if (!r.media.running()) continue;
    active = true;
    send_rtcp(r, r.media.build_rtcp(now));
    if (r.media.silent_check()) {
      lid_log(5, "RTP: no incoming packets on %s\n", r.stream_name.c_str());
      lpcp_send_rtp_timeout(lpcp_link_global(), r.stream_name);
    }
    r.no_rtp_count = r.media.silent_checks();
  }
  return active;
}

void rtcp_timer_cb(uint32_t, uint32_t) {
  if (!rtcp_enabled) return;
  if (media_check()) g_rtcp_timer.start(kStatsPeriodMs, rtcp_timer_cb, 0, 0);
}

// Plays one checked (and decrypted) RTP packet on the record's channel.
void play_packet(rtp_stream& record, const str& packet) {
  rtp_header h;
  if (!rtp_decode(packet, h)) return;
  int codec = codec_map_internal(record.codecs, h.payload_type);
  pcm_buffer out;
  int event = -1;
  rx_result r = record.media.play_rtp(packet, codec, clock_now_ms(), out, event);
  if ((r == rx_result::played || r == rx_result::comfort_noise) && !out.empty())
    media_dsp().play_frame(channel_of(record), out.data(), static_cast<int>(out.size()));
  if (event >= 0) lid_log(9, "RTP: telephone event %d on %s\n", event, record.stream_name.c_str());
}

// A received RTP packet of a channel (UDP or TCP): SRTP check, then the
// jitter buffer when it is on, else played at once.
void receive_rtp(rtp_stream& record, const str& packet) {
  rtp_header h;
  if (!rtp_decode(packet, h)) return;
  record.early.packet_arrived();
  str p = packet;
  if (!record.media.srtp_check(p)) return;
  if (jitter_buffer_on) {
    record.jitter.push(p);
    return;
  }
  play_packet(record, p);
}

bool audible() {
  for (const rtp_stream& r : g_records)
    if (r.media.running()) return true;
  host_dsp& dsp = media_dsp();
  for (int slot = 0; slot < 4; ++slot)
    if (dsp.tone_active(slot)) return true;
  return dsp.local_dtmf_active() || (media_tone_player().playing() && mixer_mode == 1);
}

bool plays_moh(const rtp_stream& kept) {
  if (kept.hold == 0 || kept.hold_state == 0 || !kept.media.running()) return false;
  auto u = find_udp_stream(kept.stream_name);
  return u.valid() && u->socket.state()->on_hold;
}

// One 20 ms step of the media engine.
void media_frame() {
  host_dsp& dsp = media_dsp();
  int active = 0;
  bool paging = false;
  for (rtp_stream& r : g_records) {
    if (!r.media.running()) continue;
    ++active;
    paging = paging || r.paging;
    // This frame's packet first: in a conference the other far end hears it.
    str packet;
    if (jitter_buffer_on && r.jitter.pop(packet)) play_packet(r, packet);
  }
  int16_t mic[kFrameSamples];
  if (active > 0) dsp.mic_frame(mic, kFrameSamples);
  // Both voice channels run calls and the DSP mixes them (audio mode 2).
  const bool conference = active == 2 && !paging && dsp.audio_mode() == 2;
  const bool voice = dsp.sends_voice(rtp_on_mute_allowed != 0, active);
  for (rtp_stream& r : g_records) {
    if (!r.media.running()) continue;
    const size_t at = r.mic_pending.size();
    r.mic_pending.append(mic, kFrameSamples);
    // Each far end of a conference hears the microphone and the other one,
    // in its own codec and packet time.
    if (conference) dsp.mix_received(1 - channel_of(r), r.mic_pending.data() + at, kFrameSamples);
    int n = r.media.config().packet_samples;
    while (static_cast<int>(r.mic_pending.size()) >= n) {
      str packet;
      if (voice && r.media.next_rtp(r.mic_pending.data(), n, packet) && send_media(r.stream_name, packet, true))
        ++r.sent;
      r.mic_pending.erase(0, static_cast<size_t>(n));
    }
  }
  for (rtp_stream& k : kept_streams()) {
    if (!plays_moh(k)) continue;
    // One byte a sample of the packet time: 160 bytes a 20 ms packet.
    str packet;
    if (k.media.next_rtp_raw(moh_payload(k.media.config().packet_samples), packet) &&
        send_media(k.stream_name, packet, true, true))
      ++k.sent;
  }
  int64_t now = clock_now_ms();
  bool ringback = false;
  for (rtp_stream& r : g_records) {
    r.early.tick(now);
    r.mode = r.early.mode();
    if (r.early.plays_ringback()) ringback = true;
  }
  if (audible() || ringback) media_dsp().speaker_frame(kFrameSamples, mixer_mode == 1 || ringback, media_tone_player());
}

bool media_busy() {
  if (audible()) return true;
  for (const rtp_stream& r : g_records)
    if (r.early.mode() != 0 || r.jitter.size() > 0) return true;
  for (const rtp_stream& k : kept_streams())
    if (plays_moh(k)) return true;
  return false;
}

void media_timer_cb(uint32_t, uint32_t);

// The timer for the next frame's time.
void arm_media_timer(int64_t now) {
  int64_t delay = g_next_frame_ms - now;
  // The queue counts whole ticks: never re-arm for less than one.
  int tick_ms = 1000 / lid::TickTime::ticks_per_second;
  if (delay < tick_ms) delay = tick_ms;
  g_media_timer.start(static_cast<uint32_t>(delay), media_timer_cb, 0, 0);
}

void media_timer_cb(uint32_t, uint32_t) {
  int64_t now = clock_now_ms();
  // Frames follow the clock; after a stall at most a few are caught up.
  int frames = 0;
  while (now >= g_next_frame_ms && frames < 5) {
    media_frame();
    g_next_frame_ms += kFrameMs;
    ++frames;
  }
  if (now >= g_next_frame_ms) g_next_frame_ms = now + kFrameMs;
  if (!media_busy()) return;
  arm_media_timer(now);
}

void fifo_low_cb(int level, void*) { lpcp_send_file_fifo(lpcp_link_global(), level); }

// The channel configuration of a stream description.
bool stream_config(rtp_stream& record, const str& request, media_config& cfg, str& error) {
  const codec_tables& t = record.codecs;
  stream_codecs c;
  c.primary_codec = t.primary_codec;
  c.payload_type = codec_map_external(t, t.primary_codec);
  c.dtmf_payload_type = codec_map_external(t, kCodecTelephoneEvent);
  c.comfort_noise_codec = t.comfort_noise_codec;
  c.cn_payload_type = t.comfort_noise_codec == kCodecNone ? 13 : codec_map_external(t, t.comfort_noise_codec);
  if (!media_config_from_request(request, c, cfg, error)) return false;
  if (cfg.ssrc == 0) {
    if (record.local_ssrc.length() == 4) {
      cfg.ssrc = ssrc_from_bytes(record.local_ssrc);
    } else {
      random_fill(&cfg.ssrc, sizeof cfg.ssrc);
      record.local_ssrc = ssrc_bytes(cfg.ssrc);
    }
  }
  return true;
}

// Whether a running channel can go on as it is (a change of flags, peer or
// DTMF mode, or a stream taken back from the kept list): same codec,
// packet, SSRC and keys.
bool same_stream(const media_config& a, const media_config& b) {
  return a.codec == b.codec && a.payload_type == b.payload_type && a.packet_samples == b.packet_samples &&
         a.ssrc == b.ssrc && a.comfort_noise == b.comfort_noise &&
         a.srtp_tx == b.srtp_tx && a.srtp_rx == b.srtp_rx && a.tx_key.master_key.equals(b.tx_key.master_key, true) &&
         a.tx_key.master_salt.equals(b.tx_key.master_salt, true) &&
         a.rx_key.master_key.equals(b.rx_key.master_key, true) &&
         a.rx_key.master_salt.equals(b.rx_key.master_salt, true) && a.g726_rfc3551 == b.g726_rfc3551;
}

}  // namespace

void stop_voice_channel(const str& name) {
  for (rtp_stream& r : g_records) {
    if (!name.empty() && r.stream_name == name) {
      r.stream_name = str();
      rtp_stream_reset(r);
      r.media.stop();
      r.timer.stop();
    }
    if (!name.empty() && r.rtcp_name == name) r.rtcp_name = str();
  }
}

void drop_kept_stream(const str& name) {
  if (name.empty()) return;
  for (auto it = kept_streams().begin(); it.valid(); ++it) {
    if (it->rtcp_name == name) {
      kept_streams().erase(it);
      return;
    }
  }
}

void bind_stream_record(const str& name, const str& rtcp_name, int channel) {
  if (channel != 0 && channel != 1) return;
  rtp_stream& r = media_record(channel);
  r.stream_name = name;
  r.rtcp_name = rtcp_name;
  periodic_rtp_stats_tick();
  for (auto it = kept_streams().begin(); it.valid(); ++it) {
    if (!r.local_ssrc.empty() && it->local_ssrc.equals(r.local_ssrc, true)) {
      // The kept stream comes back: its channel state (SRTP, sequence
      // numbers) goes on in the record.
      copy_media_fields(r, *it);
      r.received = it->received;
      r.sent = it->sent;
      r.remote_ssrc = it->remote_ssrc;
      kept_streams().erase(it);
      break;
    }
  }
  drop_kept_stream(rtcp_name);
}

void remove_double_ssrc(const str& name, const str& rtcp_name, rtp_stream& record) {
  if (name.empty() || record.local_ssrc.empty()) return;
  for (auto it = kept_streams().begin(); it.valid();) {
    if (it->local_ssrc.equals(record.local_ssrc, true)) {
      lid_log(3, "LPCP: remove double ssrc %s from %s\n", record.local_ssrc.to_hex().c_str(),
              it->stream_name.c_str());
      it = kept_streams().erase(it);
    } else {
      ++it;
    }
  }
  rtp_stream copy = record;
  copy.rtcp_name = rtcp_name.empty() ? name : rtcp_name;
  kept_streams().push_back(copy);
  record.stream_name = str();
  record.rtcp_name = str();
  media_engine_touch();
}

bool close_stream_by_ssrc(const str& ssrc, int hold) {
  for (auto it = kept_streams().begin(); it.valid(); ++it) {
    if (!it->local_ssrc.equals(ssrc, true)) continue;
    if (it->media.running()) send_rtcp(*it, it->media.build_rtcp(clock_now_ms(), true, "Call ended"));
    if (hold != 0) {
      it->rtcp_name = "MOH_HOLD";
    } else {
      kept_streams().erase(it);
    }
    return true;
  }
  return false;
}

void rtcp_tick() {
  // The first check comes one period after a stream starts; a schedule
  // already running is kept.
  if (!rtcp_enabled || g_rtcp_timer.pending()) return;
  g_rtcp_timer.start(kStatsPeriodMs, rtcp_timer_cb, 0, 0);
}

void report_rtcp_stats(rtp_stream& record) {
  str rx, tx;
  rtcp_stats_text(record.media, rx, tx, record.received, record.sent);
  lpcp_send_rtcp_stats(lpcp_link_global(), rx, tx);
}

void rtp_stream_reset(rtp_stream& record) {
  record.no_rtp_count = 0;
  record.received = 0;
  record.sent = 0;
  record.media.reset();
  record.jitter.clear();
  record.mic_pending.clear();
}

void rtp_stream_set_mode(rtp_stream& record, int mode) {
  record.early.set_timeout(record.early_media_timeout);
  record.early.set_mode(mode, clock_now_ms());
  record.mode = record.early.mode();
  if (record.mode != 0) media_engine_touch();
}

void rtp_stream_randomize_start(rtp_stream& record) { record.media.randomize_start(); }

// The software DSP has no codec option to switch.
void dsp_codec_option(rtp_stream&, bool) {}

void parse_srtp_setup(rtp_stream& record, const str& request) {
  // The keys themselves are read with the codec set-up, into the channel.
  record.srtp_tx = request_header(request, "Tx-SRTP") == "true";
  record.srtp_rx = request_header(request, "Rx-SRTP") == "true";
}

bool parse_codec_setup(rtp_stream& record, const str& request, bool read, bool write) {
  str body = request_body(request);
  if (!body.empty()) codec_tables_parse(record.codecs, body);
  if (!read && !write) {
    record.media.stop();
    record.jitter.clear();
    record.mic_pending.clear();
    record.early.set_mode(0, clock_now_ms());
    record.paging = false;
    return true;
  }
  media_config cfg;
  str error;
  if (!stream_config(record, request, cfg, error)) {
    lid_log(3, "RTP: stream %s not started: %s\n", record.stream_name.c_str(), error.c_str());
    record.media.stop();
    record.timer.stop();
    return false;
  }
  if (!record.media.running() || !same_stream(record.media.config(), cfg)) {
    if (!record.media.start(cfg, error)) {
      lid_log(3, "RTP: stream %s not started: %s\n", record.stream_name.c_str(), error.c_str());
      record.timer.stop();
      return false;
    }
    record.mic_pending.clear();
  } else {
    // A code typed on the keypad (or a locked keypad) keeps its digits
    // from the far end; the stream runs on.
    record.media.set_dtmf_type(cfg.dtmf_type);
  }
  record.paging = false;
  record.payload_type = cfg.payload_type;
  record.packet_samples = cfg.packet_samples;
  record.jitter.configure(jitter_drop_depth_ms, jitter_wait_limit_ms);
  if (!record.timer.pending()) record.timer.start(kStatsPeriodMs, stats_timer_cb, static_cast<uint32_t>(channel_of(record)), 0);
  rtcp_tick();
  media_engine_touch();
  return true;
}

void parse_rtcp_xr_config(rtp_stream& record, const str& value) {
  record.xr_enabled = rtcp_xr_parse_config(value).any() ? 1 : 0;
}

void update_audio_mode() {
  int active = 0;
  for (rtp_stream& r : g_records)
    if (r.media.running()) ++active;
  dsp_set_audio_mode(active);
}

str vq_session_report(rtp_stream& record, const str& remote, const str& request) {
  return vq_session_report(record.media, remote, record.local_ssrc, record.remote_ssrc, request);
}

str call_stats_text(int channel) {
  rtp_stream& r = media_record(channel);
  return call_stats_lines(r.media, r.received, r.sent, r.local_ssrc, r.remote_ssrc);
}

rtp_stream* find_voice_channel(const str& ssrc) {
  for (rtp_stream& r : g_records)
    if (!r.stream_ssrc.empty() && r.stream_ssrc == ssrc) return &r;
  return nullptr;
}

void tcp_media_input(tcp_stream& stream, const str& data) {
  tcp_connection_state* s = stream.socket.state();
  if (s == nullptr) return;
  // A peer that sends no packet framing cannot grow the buffer without end.
  if (s->receive_buffer.length() + data.length() > kMediaReceiveBufferCap) {
    lid_log(3, "TCP: %s media receive buffer full, %d bytes dropped\n", stream.name.c_str(),
            s->receive_buffer.length());
    s->receive_buffer = str();
  }
  s->receive_buffer.append(data);
  list<str> packets;
  str other;
  tcp_media_split(s->receive_buffer, packets, other);
  int channel = s->voice_channel;
  for (const str& p : packets) {
    if (channel != 0 && channel != 1) break;
    rtp_stream& record = media_record(channel);
    if (s->media_kind == 2 || looks_like_rtcp(p)) {
      if (rtcp_enabled) media_rtcp_receive(record, p);
      continue;
    }
    rtp_header h;
    if (!rtp_decode(p, h)) continue;
    if (rtcp_enabled) record.remote_ssrc = ssrc_bytes(h.ssrc);
    record.last_codec = codec_map_internal(record.codecs, h.payload_type);
    record.no_rtp_count = 0;
    ++record.received;
    receive_rtp(record, p);
  }
  if (!other.empty()) {
    str host;
    int port = 0;
    split_host_port(stream.socket.peer(), host, port);
    lpcp_send_tcp_pdu(lpcp_link_global(), stream.name, other, host);
  }
}

void media_play_rtp(udp_stream& stream, rtp_stream& record, const str& packet) {
  if (stream.socket.state()->kind == 3 && !record.media.running()) {
    // Paging streams come without a description: PCMU, no SRTP.
    str error;
    if (!record.media.start(media_config(), error)) return;
    record.paging = true;
    media_engine_touch();
  }
  receive_rtp(record, packet);
}

void media_paging_stopped() {
  rtp_stream& r = media_record(0);
  if (!r.paging) return;
  r.media.stop();
  r.jitter.clear();
  r.paging = false;
}

void media_rtcp_receive(rtp_stream& record, const str& packet) {
  if (!record.media.running()) return;
  if (!record.media.receive_rtcp(packet, clock_now_ms())) lid_log(8, "RTCP: packet on %s dropped\n", record.rtcp_name.c_str());
}

bool media_dtmf_key(bool press, char key) {
  for (rtp_stream& r : g_records) {
    if (!r.media.running() || r.paging) continue;
    // In band into the microphone, or RTP events; the local tone as the
    // stream's DTMF mode and the local DTMF switch say.
    media_dsp().call_dtmf_key(press, key, r.media.config().dtmf_type, local_dtmf_enabled != 0, local_dtmf_volume);
    r.media.dtmf_key(press, key);
    return true;
  }
  return false;
}

void tcp_stream_set_options(const str& name, int kind, int channel, bool read, bool write, bool ocs,
                            int tos, int hold) {
  auto it = find_tcp_stream(name);
  if (!it.valid() || !it->socket.has_state()) return;
  tcp_connection_state* s = it->socket.state();
  s->read = read;
  s->write = write;
  s->send = write;
  s->media_kind = kind;
  s->voice_channel = channel;
  s->send_limit = 65535;
  s->ocs_relay = ocs;
  s->on_hold = hold;
  it->socket.set_tos(tos);
}

void stop_tcp_media_send(const str& name, const str& rtcp_name) {
  auto it = find_tcp_stream(name);
  if (it.valid() && it->socket.has_state()) it->socket.state()->send = 0;
  if (!rtcp_name.empty() && rtcp_name != name) {
    auto r = find_tcp_stream(rtcp_name);
    if (r.valid() && r->socket.has_state()) r->socket.state()->send = 0;
  }
}

bool stream_remote_ok(const str& remote) {
  if (remote.empty()) return true;
  str host;
  int port = 0;
  split_host_port(remote, host, port);
  return !host.empty() && port > 0 && port < 65536;
}

namespace {

// Scripts parsed before, by their text: phoneapp sends the same few with
// every call (the ringer's, the silence that ends it).
struct kept_script {
  str text;
  tone_script script;
};
constexpr int kKeptScripts = 4;
kept_script g_kept_scripts[kKeptScripts];
int g_next_kept = 0;

// The parsed script of the text; null when it does not parse.
const tone_script* parsed_script(const str& body) {
  for (const kept_script& k : g_kept_scripts)
    if (!k.text.empty() && k.text.equals(body, true)) return &k.script;
  kept_script& k = g_kept_scripts[g_next_kept];
  // A copy of its own, so that the commands' names keep no request alive.
  k.text = str(body.data(), body.length());
  if (k.script.parse(k.text) == 0) {
    k.text = str();
    return nullptr;
  }
  g_next_kept = (g_next_kept + 1) % kKeptScripts;
  return &k.script;
}

}  // namespace

bool tone_script_parse_and_start(const str& body) {
  const tone_script* script = parsed_script(body);
  if (script == nullptr) return false;
  media_tone_player().start(*script);
  media_engine_touch();
  return true;
}

int moh_reload() {
  g_moh_loaded = true;
  return moh_reader().load();
}

str moh_payload(int count) {
  if (!g_moh_loaded) moh_reload();
  str out;
  for (int i = 0; i < count; ++i) out.append(static_cast<char>(moh_reader().next_byte()));
  return out;
}

void media_engine_touch() {
  static bool ready = false;
  if (!ready) {
    ready = true;
    aes_make_round_tables();
  }
  // The tone player takes its FIFO samples from lid's FILE FIFO buffer.
  media_sample_fifo() = sample_fifo{&fifo_buffer, &fifo_low_mark, fifo_low_cb, nullptr};
  if (g_media_timer.pending()) return;
  g_frame_parked = false;
  g_next_frame_ms = clock_now_ms() + kFrameMs;
  g_media_timer.start(kFrameMs, media_timer_cb, 0, 0);
}

void media_engine_settle() {
  if (g_media_timer.pending()) {
    if (media_busy()) return;
    g_media_timer.stop();
    g_frame_parked = true;
  } else if (g_frame_parked) {
    // As the frame would have: play on, or stop once its time has come.
    if (media_busy()) {
      g_frame_parked = false;
      arm_media_timer(clock_now_ms());
    } else if (clock_now_ms() >= g_next_frame_ms) {
      g_frame_parked = false;
    }
  }
}

void media_engine_stop() {
  g_media_timer.stop();
  g_frame_parked = false;
  g_rtcp_timer.stop();
  g_periodic_stats_timer.stop();
  for (rtp_stream& r : g_records) {
    r.timer.stop();
    r.media.stop();
    r.early.set_mode(0, 0);
    r.jitter.clear();
    r.mic_pending.clear();
    r.paging = false;
    r.stream_name = str();
    r.rtcp_name = str();
    r.local_ssrc = str();
    r.stream_ssrc = str();
    codec_tables_reset(r.codecs);
  }
  kept_streams().clear();
  media_tone_player().stop();
  g_moh_loaded = false;
}

namespace {

bool names_a_stream() { return !g_records[0].stream_name.empty() || !g_records[1].stream_name.empty(); }

// Once a second while a record names a stream; with none, no wake-up.
void periodic_stats_timer_cb(uint32_t, uint32_t) {
  lpcp_send_periodic_rtp_stats(lpcp_link_global(), 0);
  lpcp_send_periodic_rtp_stats(lpcp_link_global(), 1);
  if (names_a_stream()) g_periodic_stats_timer.start(1000, periodic_stats_timer_cb, 0, 0);
}

}  // namespace

void periodic_rtp_stats_tick() {
  if (names_a_stream() && !g_periodic_stats_timer.pending())
    g_periodic_stats_timer.start(1000, periodic_stats_timer_cb, 0, 0);
}

void lpcp_send_periodic_rtp_stats(lpcp_link& link, int channel) {
  rtp_stream& r = media_record(channel);
  if (r.stream_name.empty() || (r.received == 0 && r.sent == 0)) return;
  lpcp_writer w("PERIODIC_RTP_STATS");
  w.header("Name", r.stream_name);
  w.header("Total_Rx_Pkts", str(static_cast<unsigned long>(r.received), 0));
  w.header("Total_Tx_Pkts", str(static_cast<unsigned long>(r.sent), 0));
  w.header("CSeq", lpcp_next_cseq());
  lpcp_write(link, w.finish());
}
