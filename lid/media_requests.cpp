// The media stream requests of the TUNNEL handler: RTP_SETUP, STREAM,
// GET_CALL_STATS, MULTICAST_SETUP, SYMRTP and STREAM CLOSE, and the media
// datagrams the tunnel step hands over.

#include "lid/devices.h"
#include "core/message.h"
#include "lid/handlers.h"
#include "lid/lidutil.h"
#include "lid/media_engine.h"
#include "lid/settings_files.h"
#include "lid/tunnels.h"
#include "lid/watchdog.h"

namespace {

lid::timeout g_paging_stop_timer;

str header(const str& request, const char* name) { return request_header(request, name); }
bool flag(const str& request, const char* name) { return header(request, name) == "true"; }

// The voice channel of a request: 0 and 1 name one. A stream without a
// number of its own (-1, as phoneapp describes its streams) keeps the
// channel that carries its name, or takes one that carries none, so that
// each call of a conference has its own; with neither, and for any other
// value, channel 0.
int stream_channel(const str& value, const str& name) {
  if (value == "1") return 1;
  if (!(value == "-1") || name.empty()) return 0;
  for (int c = 0; c < 2; ++c)
    if (media_record(c).stream_name == name) return c;
  for (int c = 0; c < 2; ++c)
    if (media_record(c).stream_name.empty() && !media_record(c).media.running()) return c;
  return 0;
}

// A Stream value names voice channel 0 or 1, or is -1 (above); any other
// given value is refused rather than taken as channel 0.
bool stream_value_ok(lpcp_link& link, const str& request) {
  str v = header(request, "Stream");
  if (v.empty() || v == "0" || v == "1" || v == "-1") return true;
  lpcp_reply(link, request, "500 Bad Request");
  return false;
}

bool is_decimal(const str& text) {
  if (text.empty()) return false;
  for (int i = 0; i < text.length(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// A Stream value that is a number, -1 included.
bool is_stream_number(const str& text) { return is_decimal(text.starts_with("-") ? text.substr(1) : text); }

str increment_port_text(const str& text) {
  int colon = text.rfind(":");
  if (colon < 0) return text;
  return text.left(colon + 1) + str(static_cast<int>(text.substr(colon + 1).to_long()) + 1, 0);
}

void idle_reset(rtp_stream& r) {
  dsp_codec_option(r, false);
  r.payload_type = 0;
  r.packet_samples = 160;
  rtp_stream_randomize_start(r);
  rtp_stream_reset(r);
  r.timer.stop();
  r.local_ssrc = str();
}

void stop_paging_timer_cb(uint32_t, uint32_t) {
  for (udp_stream& s : udp_streams())
    if (s.socket.state()->kind == 3) s.socket.state()->read = 1;
  if (jitter_buffer_on) rtp_stream_reset(media_record(0));
  media_paging_stopped();
  lid_log(7, "Stop PA\n");
  lpcp_send_mcpa_stop(lpcp_link_global());
}

}  // namespace

namespace {

// An even port of the range and the next one: a spare pair when there is
// one, else up to ten attempts at binding a new pair.
bool bind_rtp_udp_pair(udp_stream& rtp, udp_stream& rtcp, int first, int last) {
  if (take_spare_media_pair(first, last, rtp.socket, rtcp.socket)) return true;
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (!rtp.socket.set_port(first, last, true, true)) continue;
    int port = rtp.socket.local_port();
    if (rtcp.socket.set_port(static_cast<unsigned>(port + 1), str(), 0, str())) return true;
  }
  return false;
}

}  // namespace

bool open_rtp_udp_pair(int& rtp_port, int& rtcp_port, const str& rtp_name, const str& rtcp_name,
                       int first, int last, int tos) {
  udp_stream rtp;
  udp_stream rtcp;
  if (bind_rtp_udp_pair(rtp, rtcp, first, last)) {
    int port = rtp.socket.local_port();
    rtp.name = rtp_name;
    rtp.socket.keepalive = rtp_keepalive_enabled != 0;
    rtp.socket.state()->kind = 1;
    rtp.socket.state()->read = 0;
    rtp.socket.state()->write = 0;
    rtp.socket.set_tos(tos);
    rtcp.name = rtcp_name;
    rtcp.socket.state()->kind = 2;
    rtcp.socket.set_tos(tos);
    udp_streams().push_back(rtp);
    udp_streams().push_back(rtcp);
    rtp_port = port;
    rtcp_port = port + 1;
    return true;
  }
  rtp_port = 0;
  rtcp_port = 0;
  return false;
}

bool open_rtp_tcp_pair(int& rtp_port, int& rtcp_port, const str& rtp_name, const str& rtcp_name,
                       int first, int last, int tos) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    tcp_listener rtp;
    if (!rtp.socket.set_port(first, last, true, true)) continue;
    tcp_listener rtcp;
    if (!rtcp_name.empty() && !rtcp.socket.bind_port(rtp.socket.port() + 1)) continue;
    rtp.name = rtp_name;
    rtp.socket.set_media_kind(4);
    rtp.socket.set_tos(tos);
    tcp_listeners().push_back(rtp);
    rtp_port = rtp.socket.port();
    rtcp_port = 0;
    if (!rtcp_name.empty()) {
      rtcp.name = rtcp_name;
      rtcp.socket.set_media_kind(2);
      rtcp.socket.set_tos(tos);
      tcp_listeners().push_back(rtcp);
      rtcp_port = rtcp.socket.port();
    }
    return true;
  }
  rtp_port = 0;
  rtcp_port = 0;
  return false;
}

void lpcp_rtp_setup(lpcp_link& link, const str& request, const str& transport) {
  str name = header(request, "Name");
  str rtp_name = name.field(0, ' ');
  str rtcp_name = name.field(1, ' ');
  str ports = header(request, "Port");
  int first = static_cast<int>(ports.field(0, ' ').to_long());
  int last = static_cast<int>(ports.field(1, ' ').to_long());
  int tos = static_cast<int>(header(request, "Tos").to_long());
  int rtp_port = 0, rtcp_port = 0;
  bool ok = word_is(transport, "TCP") ? open_rtp_tcp_pair(rtp_port, rtcp_port, rtp_name, rtcp_name, first, last, tos)
                               : open_rtp_udp_pair(rtp_port, rtcp_port, rtp_name, rtcp_name, first, last, tos);
  if (!ok) {
    lpcp_reply(link, request, "404 No free port found");
    return;
  }
  const str cseq = request_cseq_lines(request);
  str reply;
  reply.reserve(48 + cseq.length());
  reply.append("LPCP/1.1 200 Ok\r\nLocal-Port: ");
  reply.append_decimal(rtp_port);
  reply.append(' ');
  reply.append_decimal(rtcp_port);
  reply.append("\r\n", 2);
  reply.append(cseq);
  reply.append("\r\n", 2);
  lpcp_write(link, reply);
}

void lpcp_udp_stream(lpcp_link& link, const str& request) {
  if (!stream_value_ok(link, request)) return;
  str name = header(request, "Name");
  str rtcp_name = header(request, "RTCP-Name");
  str stream = header(request, "Stream");
  int channel = stream_channel(stream, name);
  rtp_stream& record = media_record(channel);
  rtp_stream_set_mode(record, 0);
  str ssrc = header(request, "Ssrc");
  if (!ssrc.empty()) {
    record.local_ssrc = ssrc.from_hex();
    record.stream_ssrc = record.local_ssrc;
  }
  record.stream_name = name;
  record.rtcp_name = rtcp_name;
  periodic_rtp_stats_tick();
  bool read = flag(request, "Read");
  bool write = flag(request, "Write");
  int hold = flag(request, "On-hold") && header(request, "Hold-state").to_long() != 0 ? 1 : 0;
  int tos = static_cast<int>(header(request, "Tos").to_long()) & 0xff;
  str remote = header(request, "Remote");
  str symrtp = header(request, "SymRTP");
  for (udp_stream& s : udp_streams()) {
    if (!(s.name == name) || name.empty()) continue;
    udp_state* st = s.socket.state();
    st->media_used = 1;
    st->read = read;
    st->write = write;
    st->voice_channel = channel;
    st->on_hold = hold;
    s.socket.set_tos(tos);
    if (!remote.empty()) {
      st->turn_channel = turn_channel_of(header(request, "Turn-Channel"));
      st->configured_peer = remote;
      str n = header(request, "Initial-Keep-Alives");
      if (is_decimal(n)) {
        for (long i = 0; i < n.to_long(); ++i) s.socket.send_keepalive();
      } else {
        lid_log(9, "Initial-Keep-Alives field not or incorrectly set!\n");
      }
    }
    if (!symrtp.empty()) st->symmetric = symrtp == "on";
    parse_srtp_setup(record, request);
  }
  if (rtcp_enabled) {
    str rtcp_remote = header(request, "RTCP-Remote");
    for (udp_stream& s : udp_streams()) {
      if (!(s.name == rtcp_name) || rtcp_name.empty()) continue;
      s.socket.state()->media_used = 1;
      s.socket.set_tos(tos);
      if (read && write) {
        udp_state* st = s.socket.state();
        st->read = 1;
        st->write = 1;
        st->voice_channel = channel;
        st->on_hold = hold;
        st->turn_channel = turn_channel_of(header(request, "RTCP-Turn-Channel"));
        record.rtcp_channel = channel;
        if (!rtcp_remote.empty()) {
          st->configured_peer = rtcp_remote;
        } else if (!remote.empty()) {
          st->configured_peer = increment_port_text(remote);
        }
      }
    }
  }
  if (read || write) {
    bind_stream_record(name, rtcp_name, channel);
    parse_rtcp_xr_config(record, header(request, "RTCP-XR"));
    rtcp_tick();
    rtp_stream_reset(record);
  } else if (is_stream_number(stream)) {
    record.hold = flag(request, "On-hold");
    record.hold_state = static_cast<int>(header(request, "Hold-state").to_long());
    remove_double_ssrc(name, rtcp_name, record);
    report_rtcp_stats(record);
    idle_reset(record);
  }
  bool started = parse_codec_setup(record, request, read, write);
  if (started && (read || write) && !stream_remote_ok(remote)) {
    lid_log(3, "RTP: stream %s not started: bad Remote %s\n", name.c_str(), remote.c_str());
    record.media.stop();
    record.timer.stop();
    started = false;
  }
  // A description the channel cannot run is refused, not left silent.
  if (!started) lpcp_reply(link, request, "500 Bad Request");
  update_audio_mode();
}

void lpcp_tcp_stream(lpcp_link& link, const str& request) {
  if (!stream_value_ok(link, request)) return;
  str name = header(request, "Name");
  str rtcp_name = header(request, "RTCP-Name");
  int channel = stream_channel(header(request, "Stream"), name);
  rtp_stream& record = media_record(channel);
  rtp_stream_set_mode(record, 0);
  bool read = flag(request, "Read");
  bool write = flag(request, "Write");
  bool ocs = flag(request, "OCS-Relay");
  int hold = flag(request, "On-hold") && header(request, "Hold-state").to_long() != 0 ? 1 : 0;
  int tos = static_cast<int>(header(request, "Tos").to_long());
  if (read || write) {
    int kind = 1;
    if (rtcp_enabled && rtcp_name == name) kind = 4;
    tcp_stream_set_options(name, kind, channel, read, write, ocs, tos, hold);
    if (rtcp_enabled && !(rtcp_name == name))
      tcp_stream_set_options(rtcp_name, 2, channel, read, write, ocs, tos, hold);
    if (!write) {
      report_rtcp_stats(record);
      rtp_stream_reset(record);
      record.timer.stop();
    }
    record.rtcp_channel = channel;
    record.local_ssrc = header(request, "Ssrc").from_hex();
    record.stream_ssrc = record.local_ssrc;
    parse_srtp_setup(record, request);
    bind_stream_record(name, rtcp_name, channel);
    parse_rtcp_xr_config(record, header(request, "RTCP-XR"));
    rtcp_tick();
    if (!parse_codec_setup(record, request, read, write)) lpcp_reply(link, request, "500 Bad Request");
    update_audio_mode();
    return;
  }
  str stop_name = name.empty() ? record.stream_name : name;
  stop_tcp_media_send(stop_name, rtcp_name);
  record.hold = flag(request, "On-hold");
  record.hold_state = static_cast<int>(header(request, "Hold-state").to_long());
  remove_double_ssrc(stop_name, rtcp_name, record);
  report_rtcp_stats(record);
  idle_reset(record);
  (void)parse_codec_setup(record, request, false, false);
  update_audio_mode();
}

void lpcp_get_call_stats(lpcp_link& link, const str& request, bool tcp_transport) {
  str name = header(request, "Name");
  str status = "LPCP/1.1 200 Ok";
  str remote;
  int channel;
  if (!tcp_transport) {
    auto it = find_udp_stream(name);
    if (!it.valid()) {
      lpcp_reply(link, request, "404 Not found");
      return;
    }
    int vc = it->socket.state()->voice_channel;
    channel = vc == 1 ? 1 : 0;
    udp_state* st = it->socket.state();
    remote = st->symmetric && !st->latched_peer.empty() ? st->latched_peer : st->configured_peer;
  } else {
    if (!stream_value_ok(link, request)) return;
    channel = stream_channel(header(request, "Stream"), name);
    auto it = find_tcp_stream(name);
    if (it.valid()) {
      remote = it->destination;
    } else {
      status = "LPCP/1.1 404 Not found";
    }
  }
  rtp_stream& record = media_record(channel);
  str body = vq_session_report(record, remote, request);
  int head = message_header_end(request);
  str block = head > 0 ? request.left(head) : request;
  str reply = status + "\r\n" + call_stats_text(channel) + request_cseq_lines(request) +
              str::header_lines(block, "vq-report-index") + "Content-Length: " + str(body.length(), 0) +
              "\r\n\r\n" + body;
  lpcp_write(link, reply);
}

void lpcp_multicast_setup(lpcp_link& link, const str& request) {
  str name = header(request, "Name");
  unsigned port = static_cast<unsigned>(header(request, "MC_Local_Port").to_long());
  str group = header(request, "MC_IP");
  int attempt = 1;
  int local = 0;
  for (; attempt <= 10; ++attempt) {
    udp_stream s;
    s.name = name;
    if (s.socket.set_port(port, group, 0, str())) {
      s.socket.state()->kind = 3;
      s.socket.state()->voice_channel = 0;
      s.socket.state()->read = 1;
      local = s.socket.local_port();
      udp_streams().push_back(s);
      break;
    }
  }
  if (local == 0) {
    // No socket was bound: an error, not a port of 0.
    lpcp_reply(link, request, "404 No free port found");
    lid_log(6, "Multicast: allocated >%s< %d (%d attempt)\n", name.c_str(), 0, attempt);
    return;
  }
  str reply = "LPCP/1.1 200 Ok\r\nMulticast-Port: " + str(local, 0) + "\r\n" + request_cseq_lines(request) + "\r\n";
  lpcp_write(link, reply);
  lid_log(6, "Multicast: allocated >%s< %d (%d attempt)\n", name.c_str(), local, attempt);
}

void lpcp_symrtp(lpcp_link& link, const str& request) {
  auto it = find_udp_stream(header(request, "Name"));
  if (!it.valid()) {
    lpcp_reply(link, request, "404 Not found");
    return;
  }
  it->socket.state()->media_used = 1;
  it->socket.state()->symmetric = header(request, "State") == "on";
}

void lpcp_stream_close(lpcp_link& link, const str& request) {
  str ssrc = header(request, "SSRC").from_hex();
  int hold = static_cast<int>(header(request, "Hold").to_long());
  if (ssrc.empty() || !close_stream_by_ssrc(ssrc, hold)) lpcp_reply(link, request, "404 Not found");
}

void media_datagram(udp_stream& stream, const str& d, const str& sender) {
  udp_state* st = stream.socket.state();
  int channel = st->voice_channel == 1 ? 1 : 0;
  rtp_stream& record = media_record(channel);
  if (st->kind == 2) {
    if (rtcp_enabled && st->read) {
      record.no_rtp_count = 0;
      media_rtcp_receive(record, d);
    }
    return;
  }
  if (st->kind == 1) {
    str ssrc = d.substr(8, 4);
    if (rtcp_enabled) record.remote_ssrc = ssrc;
    if (st->symmetric) {
      if (st->latched_source.empty()) {
        st->latched_source = ssrc;
      } else if (!st->latched_source.equals(ssrc, true)) {
        return;
      }
      st->latched_peer = sender;
      stream.socket.start_latch_timer();
    }
    if ((st->voice_channel == 0 || st->voice_channel == 1) && st->read) {
      record.last_codec = codec_map_internal(record.codecs, static_cast<uint8_t>(d[1]) & 0x7f);
      record.no_rtp_count = 0;
      ++record.received;
      media_play_rtp(stream, record, d);
    }
    return;
  }
  if (st->kind == 3 && st->read) {
    if (mixer_mode != 0 && dsp_audio_device() != 9) return;
    if (dsp_audio_mode() == 0) dsp_set_audio_mode(1);
    if (dsp_audio_device() != 9) {
      dsp_set_audio_device(9, default_audio_destination);
      lid_log(7, "Start PA: %s (%d)\n", stream.name.c_str(), default_audio_destination);
      if (jitter_buffer_on) rtp_stream_reset(media_record(0));
      media_record(0).srtp_tx = 0;
      media_record(0).srtp_rx = 0;
      lpcp_send_mcpa_start(lpcp_link_global());
      for (udp_stream& other : udp_streams())
        if (other.socket.state()->kind == 3 && other.socket.fd() != stream.socket.fd())
          other.socket.state()->read = 0;
    }
    mixer_mode = 2;
    if (st->voice_channel == 0 || st->voice_channel == 1) {
      media_play_rtp(stream, record, d);
      g_paging_stop_timer.start(1000, stop_paging_timer_cb, 0, 0);
    }
  }
}
