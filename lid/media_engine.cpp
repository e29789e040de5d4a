#include "lid/media_engine.h"

#include "core/lpcp.h"
#include "core/pending.h"
#include "lid/handlers.h"
#include "lid/lidutil.h"
#include "lid/sockets.h"
#include "lid/tunnels.h"

namespace {
rtp_stream g_records[2];
uint32_t g_ntp_seconds = 0;
uint32_t g_ntp_fraction = 0;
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
  // A copy starts with empty codec tables.
  codec_tables_reset(codecs);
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

void stop_voice_channel(const str& name) {
  for (rtp_stream& r : g_records) {
    if (!name.empty() && r.stream_name == name) {
      r.stream_name = str();
      rtp_stream_reset(r);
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
  for (auto it = kept_streams().begin(); it.valid(); ++it) {
    if (!r.local_ssrc.empty() && it->local_ssrc.equals(r.local_ssrc, true)) {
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
}

bool close_stream_by_ssrc(const str& ssrc, int hold) {
  for (auto it = kept_streams().begin(); it.valid(); ++it) {
    if (!it->local_ssrc.equals(ssrc, true)) continue;
    PENDING("lid media rtcp_send_bye");
    if (hold != 0) {
      it->rtcp_name = "MOH_HOLD";
    } else {
      kept_streams().erase(it);
    }
    return true;
  }
  return false;
}

void rtcp_tick() { PENDING("lid media rtcp_tick"); }

void report_rtcp_stats(rtp_stream& record) {
  str rx = "Total_Rx_Pkts=" + str(static_cast<unsigned long>(record.received), 0);
  str tx = "Total_Tx_Pkts=" + str(static_cast<unsigned long>(record.sent), 0);
  PENDING("lid media rtcp_stats_text");
  lpcp_send_rtcp_stats(lpcp_link_global(), rx, tx);
}

void rtp_stream_reset(rtp_stream& record) {
  record.no_rtp_count = 0;
  record.received = 0;
  record.sent = 0;
}

void rtp_stream_set_mode(rtp_stream& record, int mode) {
  if (mode == 1 && (record.mode == 1 || record.mode == 2)) return;
  record.mode = mode;
}

void rtp_stream_randomize_start(rtp_stream& record) {
  (void)record;
  PENDING("lid media rtp_stream::randomize_start");
}

void dsp_codec_option(rtp_stream&, bool) { PENDING("lid media dsp_codec_option"); }
void parse_srtp_setup(rtp_stream&, const str&) { PENDING("lid media parse_srtp_setup"); }

void parse_codec_setup(rtp_stream& record, const str& request, bool read, bool write) {
  (void)read;
  (void)write;
  str body = lid::message_body(request);
  if (!body.empty()) codec_tables_parse(record.codecs, body);
  PENDING("lid media parse_codec_setup");
}

void parse_rtcp_xr_config(rtp_stream&, const str&) { PENDING("lid media parse_rtcp_xr_config"); }

void update_audio_mode() {
  int active = 0;
  for (rtp_stream& r : g_records)
    if (!r.stream_name.empty()) ++active;
  PENDING("lid media update_audio_mode");
  (void)active;
}

str vq_session_report(rtp_stream&, const str&, const str&) {
  PENDING("lid media vq_session_report");
  return str();
}

str call_stats_text(int channel) {
  rtp_stream& r = media_record(channel);
  return "Rx_Statistics: Total_Rx_Pkts=" + str(static_cast<unsigned long>(r.received), 0) +
         "\r\nTx_Statistics: Total_Tx_Pkts=" + str(static_cast<unsigned long>(r.sent), 0) +
         "\r\nlocal_ssrc: " + r.local_ssrc.to_hex() + "\r\nremote_ssrc: " + r.remote_ssrc.to_hex() +
         "\r\nOther_Statistics: \r\n";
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
  PENDING("lid media tcp_media_rtp_input");
}

void media_play_rtp(udp_stream&, rtp_stream& record, const str& packet) {
  (void)record;
  (void)packet;
  PENDING("lid media rtp_play_to_channel");
}

void media_rtcp_receive(rtp_stream&, const str&) { PENDING("lid media rtcp_receive"); }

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

bool tone_script_parse_and_start(const str& body) {
  if (body.empty()) return false;
  str rest = body;
  while (!rest.empty()) {
    str line = rest.pop_line().trim();
    if (line.empty()) continue;
    str word = line.field(0, ' ');
    if (word != "PLAY" && word != "DING" && word != "FIFO" && word != "LOOP" && word != "FILE") return false;
  }
  PENDING("lid media tone_script::start");
  return true;
}

void moh_reload() { PENDING("lid media moh_reload"); }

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
