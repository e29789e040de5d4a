// rtp_port: the counted handle, allocation in lid and the stream
// description.

#include "sip/ice/rtpport.h"

#include "core/encode.h"
#include "core/log.h"
#include "core/random.h"
#include "device/media_interface.h"
#include "sip/ice/ice_engine.h"
#include "sip/sdp/sdp.h"

const str kDefaultWrapperId = str(static_cast<char>(0x02), static_cast<char>(0x00));

namespace {

constexpr int kSrtpKeyBytes = 30;
// Bytes of a TCP media stream that may wait for the rest of their packet;
// a peer that sends more is broken or hostile and its buffer is dropped.
constexpr int kMaxTcpBuffer = 4 * 65537;

// Gives unnamed streams their numbers: RS1, RS2 and so on.
int generated_names = 0;
// Ports of no call leg (leg id below 0), whose allocation replies no leg
// claims.
list<rtp_port_data*> unbound_ports;

const str kTcpProtocol("TCP"), kUdpProtocol("UDP");

// TLS counts as TCP here, and an unset transport as UDP.
const str& protocol_of(const rtp_port_data& d) {
  return d.transport_mode == kTransportTcp || d.transport_mode == kTransportTls ? kTcpProtocol : kUdpProtocol;
}

// The owner's media, or none.
MediaInterface* port_media(const rtp_port_data& d) { return d.owner != nullptr ? d.owner->port_media() : nullptr; }

str codec_tos_text(const rtp_port_data& d) { return d.owner != nullptr ? d.owner->port_host().codec_tos() : str(); }

// Without an owner the number is 0; get_stats() must not hand that on, because its callers read 0
// as no request made.
int take_cseq(const rtp_port_data& d) { return d.owner != nullptr ? d.owner->port_host().next_media_cseq() : 0; }

host_port local_address(const rtp_port_data& d, int port) {
  return host_port(ip_from_text(d.owner != nullptr ? d.owner->port_local_ip() : str()), port);
}

void report_allocated(const rtp_port_data& d) {
  if (d.owner != nullptr) d.owner->port_allocated(d.leg_id);
}

bool valid_port(int port) { return port > 0 && port <= 65535; }

// The 2-byte big-endian length of RFC 4571 before each packet.
str framed(const str& wrapper_id, const str& data) {
  // The wrapper id goes in front of the length and is not counted in it. Data of 300 bytes
  // (0x012C) gets the length bytes 01 2C.
  str out = wrapper_id;
  out.append(static_cast<char>((data.length() >> 8) & 0xff));
  out.append(static_cast<char>(data.length() & 0xff));
  out.append(data);
  return out;
}

}  // namespace

rtp_port::rtp_port(rtp_port_owner* owner, const str& stream_name) : d_(new rtp_port_data) {
  d_->owner = owner;
  // An empty name is replaced by a generated one, so that the stream can be addressed in lid.
  d_->stream_name = !stream_name.empty() ? stream_name : str::format("RS%d", ++generated_names);
  d_->ssrc = random_bytes(4);
}

// Handles share one state: a change made through one is seen through the others.
rtp_port::rtp_port(const rtp_port& other) : d_(other.d_) { ++d_->refs; }

rtp_port& rtp_port::operator=(const rtp_port& other) {
  if (d_ == other.d_) return *this;
  // Raised before the own data is released, because that release may destroy the last other holder
  // of the new data.
  ++other.d_->refs;
  release();
  d_ = other.d_;
  return *this;
}

rtp_port::~rtp_port() { release(); }

void rtp_port::release() {
  if (--d_->refs > 0) return;
  // The list holds bare pointers that are not counted, so the entry must go before the data is
  // deleted.
  auto unbound = unbound_ports.find(d_);
  if (unbound.valid()) unbound_ports.erase(unbound);
  // The last handle: lid's tunnels and stream go with it. The count is
  // held up while closing so nothing called from close() can free it twice.
  d_->refs = 1;
  // Comes before close(): the refresh that ends an allocation leaves through the port's tunnel,
  // which close() shuts. The temporary handles made on the way bring the count back to 1, not to
  // 0.
  IceEngine::ReleasePortRelays(*this);
  close();
  delete d_;
  d_ = nullptr;
}

// Matches lid's reply by the CSeq of set_port(). The text "5004 5005" means RTP port 5004 and RTCP
// port 5005.
bool rtp_port::take_unbound_reply(const str& cseq, const str& local_ports) {
  const int n = cseq.trim().to_int(-1);
  for (rtp_port_data* d : unbound_ports) {
    if (d->udp_cseq != n) continue;
    rtp_port port(d);
    // RTCP goes first, because setting the RTP port may report the allocation as complete, and
    // both numbers must be known by then.
    port.set_local_rtcp_port(local_ports.field(1, ' ').to_int(0));
    port.set_local_rtp_port(local_ports.field(0, ' ').to_int(0));
    // Audibility asked for before the tunnel existed was just stored by set_audible(); the stream
    // is described now.
    if (d->receive || d->send) port.update_stream();
    return true;
  }
  return false;
}

void rtp_port::set_port(const str& rtp_name, const str& rtcp_name, int first_port, int last_port, int leg_id,
                        const list<str>& servers, bool ice, const str& relay_user,
                        const str& relay_password) {
  // Checked before anything is changed: a bad range marks the failure and leaves names, servers
  // and leg as they were.
  if (!valid_port(first_port) || !valid_port(last_port) || last_port < first_port) {
    log_printf(LOG_ERROR, LOG_MOD_SIP, "RTP: set_port - bad port range %d %d, con %d\n", first_port, last_port,
               leg_id);
    d_->allocation_failed = true;
    return;
  }
  d_->name = rtp_name;
  d_->rtp_name = rtp_name;
  d_->rtcp_name = rtcp_name;
  d_->first_port = first_port;
  d_->last_port = last_port;
  d_->leg_id = leg_id;
  d_->ice = ice;
  d_->relay_user = ice ? relay_user : str();
  d_->relay_password = ice ? relay_password : str();
  d_->stun_server = str();
  d_->ice_servers.clear();
  for (const str& s : servers) {
    if (s.trim().empty()) continue;
    // The first non-blank entry becomes the STUN server even without ICE; the others are kept for
    // ICE alone.
    if (d_->stun_server.empty()) d_->stun_server = s.trim();
    else if (ice) d_->ice_servers.push_back(s.trim());
  }
  d_->rtp_received = false;
  d_->allocation_failed = false;
  // With no server there is nothing to wait for, and the local port alone completes the
  // allocation.
  d_->stun_done = d_->stun_server.empty();
  if (d_->transport_mode == kTransportUnset) d_->transport_mode = kTransportUdp;
  // What one stream of the most demanding codec needs, IP, UDP and RTP
  // headers (40 bytes a packet) included.
  int codec_kbps = 0;
  for (const auto& e : d_->formats)
    if (e.value.kbps > codec_kbps) codec_kbps = e.value.kbps;
  // A 64 kbps codec at 20 ms needs 64 + 320 / 20 = 80 kbps. The division drops fractions: 30 ms
  // adds 10. An unset packet time counts as 20 ms.
  d_->bandwidth_kbps = codec_kbps + (d_->ptime > 0 ? 40 * 8 / d_->ptime : 16);
  // The number and the list entry must be in place before RtpSetup() is called, since
  // take_unbound_reply() finds the port by them.
  d_->udp_cseq = take_cseq(*d_);
  if (leg_id < 0 && !unbound_ports.contains(d_)) unbound_ports.push_back(d_);
  log_printf(LOG_INFO, LOG_MOD_SIP, "RTP: set_port - ports: %u %u, con %d\n", static_cast<unsigned>(first_port),
             static_cast<unsigned>(last_port), leg_id);
  if (MediaInterface* media = port_media(*d_))
    media->RtpSetup(protocol_of(*d_), str(d_->udp_cseq, 0), static_cast<uint16_t>(first_port),
                    static_cast<uint16_t>(last_port), rtp_name, codec_tos_text(*d_), rtcp_name);
}

void rtp_port::setup_tcp_port(const str& name, int rtp_port_number, int rtcp_port_number, int connection_number,
                              const list<str>& addresses, const str&, const str&) {
  MediaInterface* media = port_media(*d_);
  d_->name = name;
  d_->rtp_name = name;
  d_->connection_number = connection_number;
  d_->tcp_rtp_port = rtp_port_number;
  d_->tcp_rtcp_port = rtcp_port_number;
  d_->transport_mode = kTransportTcp;
  d_->tcp_cseq = take_cseq(*d_);
  // An active port connects to the first address and ignores the rest. With no address it listens
  // like a passive one.
  if (d_->setup_role == kSetupActive && !addresses.empty()) {
    d_->rtp_tcp_name = name;
    d_->remote_tcp_address = addresses.front();
    // Completion comes with on_rtp_tcp_connected(), which also marks the local port as received.
    d_->tcp_state = kTcpConnecting;
    if (media != nullptr) media->TcpSetup(str(d_->tcp_cseq, 0), name, d_->remote_tcp_address, codec_tos_text(*d_));
    return;
  }
  if (!valid_port(rtp_port_number)) {
    log_printf(LOG_ERROR, LOG_MOD_SIP, "RTP: setup_tcp_port - bad port %d for %s\n", rtp_port_number, name.c_str());
    d_->allocation_failed = true;
    return;
  }
  d_->tcp_state = kTcpWaiting;
  // Without a valid RTCP port the RTP number is passed twice, which keeps both arguments in range.
  int rtcp = valid_port(rtcp_port_number) ? rtcp_port_number : rtp_port_number;
  if (media != nullptr)
    media->RtpSetup("TCP", str(d_->tcp_cseq, 0), static_cast<uint16_t>(rtp_port_number), static_cast<uint16_t>(rtcp),
                    name, codec_tos_text(*d_), d_->rtcp_name);
}

void rtp_port::set_local_rtp_port(int port) {
  if (!valid_port(port)) {
    log_printf(LOG_ERROR, LOG_MOD_SIP, "RTP: %s: lid gave no RTP port (%d)\n", d_->rtp_name.c_str(), port);
    d_->allocation_failed = true;
    return;
  }
  d_->local_rtp_port = port;
  d_->rtp_received = true;
  // False from the engine means that no address is being gathered, so STUN counts as done.
  // Otherwise the port waits for set_stun_done().
  if ((!d_->stun_server.empty() || d_->ice) && !IceEngine::AllocatePortAddresses(*this)) d_->stun_done = true;
  bool failed = false;
  if (allocation_complete(failed)) report_allocated(*d_);
}

// The counterpart of set_local_rtp_port(): both run the same test, so whichever comes last reports
// the allocation.
void rtp_port::set_stun_done() {
  d_->stun_done = true;
  bool failed = false;
  if (allocation_complete(failed)) report_allocated(*d_);
}

// A missing RTCP port is not a failure; it becomes 0, and ice_port_start_relay() then allocates
// for RTP alone.
void rtp_port::set_local_rtcp_port(int port) { d_->local_rtcp_port = port >= 0 && port <= 65535 ? port : 0; }

// A false result has two meanings: with failed set the port is lost, without it an answer is still
// awaited.
bool rtp_port::allocation_complete(bool& failed) const {
  failed = d_->allocation_failed;
  return !failed && d_->rtp_received && d_->stun_done;
}

// Empty until a mapped address has been learnt from a server.
str rtp_port::get_public_address() const {
  if (d_->mapped_rtp.port == 0 || d_->mapped_rtp.address.empty()) return str();
  return ip_port_to_text(host_port(d_->mapped_rtp.address, d_->mapped_rtp.port));
}

host_port rtp_port::local_rtp_address() const { return local_address(*d_, d_->local_rtp_port); }

host_port rtp_port::local_rtcp_address() const { return local_address(*d_, d_->local_rtcp_port); }

// Puts a TCP port back to the state before its setup, so that it can be set up under the new name.
// Other transports are left alone.
void rtp_port::rename(const str& name) {
  if (d_->transport_mode != kTransportTcp) return;
  d_->name = name;
  d_->rtp_name = name;
  d_->rtp_received = false;
  d_->allocation_failed = false;
  d_->stun_done = d_->stun_server.empty();
  d_->tcp_state = kTcpIdle;
  // Half a packet of the old connection would shift the framing of the next one.
  d_->rtp_tcp_buffer = str();
  d_->rtcp_tcp_buffer = str();
}

void rtp_port::set_destination(const str& host_port_text) {
  // A peer reached through the port's relay: the media goes to the relay.
  str text = IceEngine::RelayedDestination(*this, true, host_port_text.trim());
  // Compared after the translation, so naming a peer whose media already goes to the relay changes
  // nothing. Here the change is just marked; update_stream() or set_audible() sends it.
  if (text == d_->destination) return;
  d_->destination = text;
  d_->changed = true;
}

void rtp_port::set_rtcp_destination(const str& host_port_text) {
  str text = IceEngine::RelayedDestination(*this, false, host_port_text.trim());
  if (text == d_->rtcp_destination) return;
  d_->rtcp_destination = text;
  d_->changed = true;
}

void rtp_port::set_audible(bool receive, bool send) {
  // Read before the flags are overwritten; it tells a stream that is being switched off from one
  // that was already silent.
  bool was_on = d_->receive || d_->send;
  if (receive != d_->receive || send != d_->send) {
    d_->receive = receive;
    d_->send = send;
    d_->audibility_changed = true;
    d_->changed = true;
  }
  // Without a local port there is no tunnel to describe. The flags are kept for the time when the
  // port arrives.
  if (!d_->rtp_received) return;
  if (receive || send) {
    if (d_->changed || !d_->stream_described) send_stream();
  } else if (was_on && d_->stream_described) {
    get_stats();  // the counts of the live stream, before it stops
    send_stream();
  }
}

void rtp_port::set_srtp_keys(bool client, const str& rx_key, const str& tx_key, int tag_length, int rx_mki_length,
                             int rx_mki_value, int tx_mki_length, int tx_mki_value) {
  // SRTP needs both keys, so one missing key switches it off for both directions.
  bool on = !rx_key.empty() && !tx_key.empty() && tag_length >= 0;
  if (on && (rx_key.length() != kSrtpKeyBytes || tx_key.length() != kSrtpKeyBytes)) {
    log_printf(LOG_ERROR, LOG_MOD_SIP, "RTP: %s: SRTP keys of %d and %d bytes refused, SRTP off\n",
               d_->rtp_name.c_str(), rx_key.length(), tx_key.length());
    on = false;
  }
  d_->srtp = on;
  d_->ssrtp = on && client;
  d_->rx_key = on ? rx_key : str();
  d_->tx_key = on ? tx_key : str();
  // When SRTP is off the fields return to fixed values, so nothing of an earlier key set reaches
  // the next description.
  d_->auth_tag = on ? tag_length : 10;
  d_->rx_mki_length = on && rx_mki_length > 0 ? rx_mki_length : 0;
  d_->rx_mki_value = on && rx_mki_length > 0 ? rx_mki_value : 0;
  d_->tx_mki_length = on && tx_mki_length > 0 ? tx_mki_length : 0;
  d_->tx_mki_value = on && tx_mki_length > 0 ? tx_mki_value : 0;
  d_->changed = true;
}

void rtp_port::set_symmetric_rtp(bool on) {
  MediaInterface* media = port_media(*d_);
  d_->symmetric = on;
  // Before the tunnel exists the wish is just recorded.
  if (d_->rtp_received && media != nullptr) media->SetSymmetricRtp(d_->rtp_name, on);
}

void rtp_port::set_dtmf_payload_type(int pt) {
  // 0 stands for no payload type, as for an input of 128, and makes send_stream() choose inband
  // digits.
  d_->dtmf_payload_type = pt >= 0 && pt <= 127 ? pt : 0;
  d_->changed = true;
}

void rtp_port::set_dtmf_on() {
  if (d_->dtmf_enabled) return;
  d_->dtmf_enabled = true;
  d_->changed = true;
  update_stream();
}

void rtp_port::set_dtmf_off() {
  if (!d_->dtmf_enabled) return;
  d_->dtmf_enabled = false;
  d_->changed = true;
  update_stream();
}

// Silences the keypad's digits without touching dtmf_enabled, so letting go restores the former
// state.
void rtp_port::set_keypad_dtmf_held(bool held) {
  if (d_->keypad_held == held) return;
  d_->keypad_held = held;
  d_->changed = true;
  update_stream();
}

void rtp_port::set_codecs(const str& codec_list, int ptime_ms) {
  sdp_media m;
  // Goes first because the filter works with the stored packet time. If ptime_ms is out of range,
  // that is still the previous one.
  set_ptime(ptime_ms);
  filter_codecs_by_ptime(m, d_->formats, codec_list, d_->ptime, false);
  d_->changed = true;
}

void rtp_port::set_payload_formats(const payload_format_map& formats) {
  d_->formats = formats;
  d_->changed = true;
}

void rtp_port::set_ptime(int ptime_ms) {
  // A value outside 1 to 200 ms is ignored and the old one stays in force.
  if (ptime_ms < 1 || ptime_ms > 200 || ptime_ms == d_->ptime) return;
  d_->ptime = ptime_ms;
  d_->changed = true;
}

void rtp_port::update_stream() {
  // If the port is not there yet the mark stays set, and a later call sends the gathered changes
  // in one description.
  if (d_->changed && d_->rtp_received) send_stream();
}

// Builds the complete description from the port's state every time, so a setter needs to do no
// more than store its value and mark the change.
void rtp_port::send_stream() {
  MediaInterface* media = port_media(*d_);
  d_->changed = false;
  if (media == nullptr) return;
  stream_description s;
  s.protocol = protocol_of(*d_);
  // A TCP stream is named after its connection as soon as there is one, because accepted
  // connections have tunnels of their own.
  s.rtp_name = d_->transport_mode == kTransportTcp && !d_->rtp_tcp_name.empty() ? d_->rtp_tcp_name : d_->rtp_name;
  s.stream = d_->stream;
  s.remote = d_->destination;
  s.read = d_->receive;
  // Without a destination there is nowhere to send, so the stream can at most receive.
  s.write = d_->send && !d_->destination.empty();
  s.rtcp_name = d_->transport_mode == kTransportTcp && !d_->rtcp_tcp_name.empty() ? d_->rtcp_tcp_name
                                                                                  : d_->rtcp_name;
  s.rtcp_remote = d_->rtcp_destination;
  // Not 0 if the destination is the relay's server and a channel is bound, which is what
  // set_destination() arranges for a relayed peer.
  s.turn_channel = IceEngine::RelayChannel(*this, true, d_->destination);
  s.rtcp_turn_channel = IceEngine::RelayChannel(*this, false, d_->rtcp_destination);
  s.formats = payload_formats_of(d_->formats);
  bool events = false;
  for (const payload_format& f : s.formats)
    if (f.codec_pt == 101 || f.negotiated_pt == 101) events = true;
  // lid sends the keypad's digits into the stream as the description says.
  const bool dtmf = d_->dtmf_enabled && !d_->keypad_held;
  // With 101 among the formats and a payload type of 96, digits go out of band. With type 0 or
  // without 101 they go inband, and the two are never on together.
  s.dtmf_outband = dtmf && events && d_->dtmf_payload_type != 0;
  s.dtmf_inband = dtmf && !s.dtmf_outband;
  s.dtmf_outband_pt = d_->dtmf_payload_type;
  s.srtp = d_->srtp;
  s.ssrtp = d_->ssrtp;
  s.rx_key = d_->rx_key;
  s.tx_key = d_->tx_key;
  s.auth_tag = d_->auth_tag;
  s.mki_rx_length = d_->rx_mki_length;
  s.mki_rx_value = d_->rx_mki_value;
  s.mki_tx_length = d_->tx_mki_length;
  s.mki_tx_value = d_->tx_mki_value;
  s.ssrc = d_->ssrc;
  // Eight units per millisecond, as at a sampling rate of 8 kHz: 20 ms gives 160.
  s.frame_length = d_->ptime * 8;
  // A codec that was set explicitly wins over the first entry of the formats.
  if (d_->codec_set) s.payload_type = d_->codec;
  else if (!d_->formats.empty()) s.payload_type = d_->formats.begin()->value.negotiated_pt;
  s.g726_rfc3551 = d_->g726_rfc3551;
  s.tos = codec_tos_text(*d_);
  s.initial_keep_alives = d_->initial_keep_alives;
  s.cseq = str(take_cseq(*d_), 0);
  s.relay = d_->relay;
  if (log_get_level() >= 10) (void)rtpmap_packet(d_->formats);
  // A failed setup does not set the mark on which get_stats() and close() rely to know that lid
  // has a stream.
  if (media->SetupStream(s)) d_->stream_described = true;
}

// The result is the CSeq by which the answer can be recognised, or 0 if nothing was asked.
int rtp_port::get_stats(const str& vq_report_index, const str& report_block) {
  MediaInterface* media = port_media(*d_);
  if (!d_->stream_described || media == nullptr) return 0;
  int cseq = take_cseq(*d_);
  d_->stats_cseq = cseq;
  media->GetCallStats(protocol_of(*d_), str(cseq, 0), d_->rtp_name, d_->stream, vq_report_index, report_block);
  return cseq != 0 ? cseq : 1;
}

void rtp_port::FilterCodecsByBandwidth(str& out, bool with_events) const {
  // Without an admission answer every codec fits.
  int limit = 0;
  // The limit applies when the check is on and the local site entry is valid; a limit of 0 admits
  // every codec.
  if (d_->turn.bw_check_enabled != 0 && d_->turn.local_site.valid != 0) limit = d_->turn.local_site.max_send_kbps;
  list<str> numbers;
  for (const auto& e : d_->formats) {
    // A rate of 0 marks an event format, which is listed if wanted and is not subject to the
    // limit. With a limit of 40, a codec of 64 kbps is dropped and one of 8 kbps stays.
    bool event = e.value.kbps == 0;
    if (event && !with_events) continue;
    if (limit > 0 && e.value.kbps > limit) continue;
    numbers.push_back(str(e.value.negotiated_pt, 0));
  }
  out = str::join(numbers, " ");
}

void rtp_port::close() {
  MediaInterface* media = port_media(*d_);
  if (media == nullptr) return;
  str protocol = protocol_of(*d_);
  if (d_->stream_described) {
    // The stream is described as silent before it is closed. This needs the tunnel names, so they
    // are cleared further down.
    if (d_->receive || d_->send) {
      d_->receive = false;
      d_->send = false;
      d_->audibility_changed = true;
      send_stream();
    }
    int hold = 0;
    media->CloseStream(d_->ssrc, &hold);
    d_->stream_described = false;
  }
  if (!d_->rtp_name.empty()) media->CloseTunnel(protocol, d_->rtp_name);
  if (!d_->rtcp_name.empty()) media->CloseTunnel(protocol, d_->rtcp_name);
  // An active TCP port uses one name for both fields; the comparison avoids closing the same
  // tunnel twice.
  if (!d_->rtp_tcp_name.empty() && d_->rtp_tcp_name != d_->rtp_name) media->CloseTunnel("TCP", d_->rtp_tcp_name);
  if (!d_->rtcp_tcp_name.empty() && d_->rtcp_tcp_name != d_->rtcp_name) media->CloseTunnel("TCP", d_->rtcp_tcp_name);
  // Empty names make a second close() pass over the tunnels, and the cleared mark below keeps
  // update_stream() from describing the stream again.
  d_->rtp_name = str();
  d_->rtcp_name = str();
  d_->rtp_tcp_name = str();
  d_->rtcp_tcp_name = str();
  d_->rtp_received = false;
  d_->tcp_state = kTcpIdle;
}

void rtp_port::append_tcp_data(const str& data, bool rtp) {
  str& buffer = rtp ? d_->rtp_tcp_buffer : d_->rtcp_tcp_buffer;
  // Tested before appending, so the buffer does not grow past the limit. Both the waiting bytes
  // and the new ones are dropped.
  if (buffer.length() + data.length() > kMaxTcpBuffer) {
    log_printf(LOG_WARN, LOG_MOD_SIP, "RTP: %s: TCP %s data without complete packets, dropped\n",
               d_->name.c_str(), rtp ? "RTP" : "RTCP");
    buffer = str();
    return;
  }
  buffer.append(data);
}

// Call it until it returns an empty string, since one read may complete several packets. With 00
// 03 41 42 43 00 in the buffer it returns the three bytes 41 42 43 and keeps the last 00 for
// later.
str rtp_port::take_tcp_packet(bool rtp) {
  str& buffer = rtp ? d_->rtp_tcp_buffer : d_->rtcp_tcp_buffer;
  for (;;) {
    if (buffer.length() < 2) return str();
    // Without the casts a byte of 0x80 or above could count as negative where char is signed, and
    // spoil the length.
    int length = (static_cast<unsigned char>(buffer[0]) << 8) | static_cast<unsigned char>(buffer[1]);
    if (buffer.length() < 2 + length) return str();
    str packet = buffer.substr(2, length);
    buffer = buffer.substr(2 + length);
    if (!packet.empty()) return packet;  // empty frames carry nothing
  }
}

void rtp_port::on_rtp_tcp_accept(const str& name, const str& remote) {
  MediaInterface* media = port_media(*d_);
  // The first connection stays; a further one is closed under its own name without disturbing it.
  if (d_->tcp_state == kTcpConnected && !d_->rtp_tcp_name.empty()) {
    if (media != nullptr) media->CloseTunnel("TCP", name);
    return;
  }
  d_->rtp_tcp_name = name;
  d_->remote_tcp_address = remote;
  d_->tcp_state = kTcpConnected;
  d_->changed = true;
}

void rtp_port::on_rtcp_tcp_accept(const str& name, const str&) {
  MediaInterface* media = port_media(*d_);
  // Goes by the name alone, because tcp_state describes the RTP connection.
  if (!d_->rtcp_tcp_name.empty()) {
    if (media != nullptr) media->CloseTunnel("TCP", name);
    return;
  }
  d_->rtcp_tcp_name = name;
  d_->changed = true;
}

void rtp_port::on_rtp_tcp_connected(int local_port) {
  // An invalid number leaves the stored port as it is; the connection counts as established all
  // the same.
  if (valid_port(local_port)) d_->local_rtp_port = local_port;
  d_->tcp_state = kTcpConnected;
  d_->rtp_received = true;
  bool failed = false;
  if (allocation_complete(failed)) report_allocated(*d_);
}

void rtp_port::on_rtp_tcp_close(const str& name) {
  // The close of a connection that was turned away must not tear down the one in use.
  if (name != d_->rtp_tcp_name) return;
  d_->rtp_tcp_name = str();
  d_->rtp_tcp_buffer = str();
  // An active port has to be set up again, while a passive one goes back to waiting for a peer.
  d_->tcp_state = d_->setup_role == kSetupActive ? kTcpIdle : kTcpWaiting;
}

void rtp_port::on_rtcp_tcp_close(const str& name) {
  if (name != d_->rtcp_tcp_name) return;
  d_->rtcp_tcp_name = str();
  d_->rtcp_tcp_buffer = str();
}

// Over UDP the wrapper id is not used. Over TCP the destination is not used, since the connection
// already fixes the peer, and the data is framed.
void rtp_port::send_rtp_pdu(const str& data, const host_port& destination, const str& wrapper_id) {
  MediaInterface* media = port_media(*d_);
  if (media == nullptr) return;
  if (d_->transport_mode == kTransportUdp || d_->transport_mode == kTransportUnset)
    media->SendUdpPdu(d_->rtp_name, ip_port_to_text(destination), data);
  else
    media->SendTcpPdu(d_->rtp_tcp_name.empty() ? d_->rtp_name : d_->rtp_tcp_name, framed(wrapper_id, data));
}

// Works like send_rtp_pdu() on the RTCP tunnel; before an RTCP connection is accepted, TCP data
// goes under the RTCP name.
void rtp_port::send_rtcp_pdu(const str& data, const host_port& destination, const str& wrapper_id) {
  MediaInterface* media = port_media(*d_);
  if (media == nullptr) return;
  if (d_->transport_mode == kTransportUdp || d_->transport_mode == kTransportUnset)
    media->SendUdpPdu(d_->rtcp_name, ip_port_to_text(destination), data);
  else
    media->SendTcpPdu(d_->rtcp_tcp_name.empty() ? d_->rtcp_name : d_->rtcp_tcp_name, framed(wrapper_id, data));
}

// The caller must send to the destination as it stands afterwards, because wrapping replaces it
// with the relay's server.
str rtp_port::add_turn_wrapper(bool rtp, const str& data, host_port& destination, str& wrapper_id) {
  if (d_->relay_active) {
    log_printf(LOG_DEBUG1, LOG_MOD_SIP, "rtp_port::add_turn_wrapper: relay destination has been activated\n");
    return data;
  }
  log_printf(LOG_DEBUG1, LOG_MOD_SIP, "rtp_port::add_turn_wrapper: id=%s addr=%s\n", hex_encode(wrapper_id).c_str(),
             ip_port_to_text(destination).c_str());
  return IceEngine::WrapForRelay(*this, rtp, data, destination, wrapper_id);
}

bool rtp_port::HandleTurnICMP(bool rtp, const str& sender) { return IceEngine::IsPortTurnServer(*this, rtp, sender); }

void rtp_port::process_binding_request(int leg_id, const str& pdu, const str& host, int port, bool rtp, bool log) {
  IceEngine::OnPortStunMessage(*this, port_stun_message::binding_request, leg_id, pdu,
                               host_port(ip_from_text(host), port), rtp, log);
}

void rtp_port::process_binding_response(int leg_id, const str& pdu, const str& host, int port, bool rtp, bool log) {
  IceEngine::OnPortStunMessage(*this, port_stun_message::binding_response, leg_id, pdu,
                               host_port(ip_from_text(host), port), rtp, log);
}

void rtp_port::process_pseudo_tls_handshake(const str& pdu, bool log) {
  IceEngine::OnPortStunMessage(*this, port_stun_message::pseudo_tls_handshake, d_->leg_id, pdu, host_port(), true,
                               log);
}

// TURN answers are matched by transaction id, so an empty sender address is passed on here and in
// the other TURN handlers.
void rtp_port::process_turn_allocate_response(const str& pdu, bool rtp, bool log) {
  IceEngine::OnPortStunMessage(*this, port_stun_message::turn_allocate_response, d_->leg_id, pdu, host_port(), rtp,
                               log);
}

void rtp_port::process_turn_allocate_error(const str& pdu, bool rtp, bool log) {
  IceEngine::OnPortStunMessage(*this, port_stun_message::turn_allocate_error, d_->leg_id, pdu, host_port(), rtp,
                               log);
}

void rtp_port::process_turn_set_act_dest_response(const str& pdu, bool rtp, bool log) {
  IceEngine::OnPortStunMessage(*this, port_stun_message::turn_set_active_destination_response, d_->leg_id, pdu,
                               host_port(), rtp, log);
}

void rtp_port::start_ms_ice(int restart) { IceEngine::StartMsIce(*this, restart); }

void rtp_port::add_alternative_address(const str& host_port_text) {
  str host = host_of_host_port(host_port_text);
  int port = port_number_of_text(port_of_host_port(host_port_text));
  // Text without a host or a usable port is ignored; anything else is stored and probed at once.
  if (host.empty() || port == 0) return;
  d_->alternative_addresses.push_back(host_port_text);
  IceEngine::ProbeAlternativeAddress(*this, host_port(ip_from_text(host), port));
}

void rtp_port::release_turn_resources() {
  // The relays go first, while the port still has its tunnel. The fields below then forget their
  // addresses and the bandwidth answer, so later code does not count on a relay that is gone.
  IceEngine::ReleasePortRelays(*this);
  d_->relayed_rtp = host_port();
  d_->relayed_rtcp = host_port();
  d_->relay_active = false;
  d_->turn = turn_allocation();
}

// Works by stream name without a port handle, so the caller needs to know just the owner and the
// name.
void media_hold_stream(rtp_port_owner* owner, const str& stream_name, int hold) {
  MediaInterface* media = owner != nullptr ? owner->port_media() : nullptr;
  if (media == nullptr || stream_name.empty()) return;
  media->HoldStream("UDP", -1, stream_name, str(), hold);
}
