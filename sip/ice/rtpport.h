#pragma once
// rtp_port: the shared handle of one media port. The port's RTP and RTCP
// tunnels and its media stream live in lid; the port asks for them with
// the requests of the media interface and keeps what lid answered.
//
// Copies of a handle share one port (a counted reference); the last
// handle to go closes the port in lid. Fields are reached with "->".

#include <cstdint>

#include "core/ip.h"
#include "core/list.h"
#include "core/str.h"
#include "sip/codecs/codecs.h"
#include "sip/ice/media_port_host.h"
#include "sip/ice/stun_codec.h"

class MediaInterface;
class rtp_port;

// The stack a port serves: where its media requests go, the program's
// media TOS and CSeq numbers, the local address, and who hears of the
// port's allocation, of the peer's own ICE checks arriving on it and of
// the ICE checks of its leg (their start and each result).
class rtp_port_owner {
 public:
  virtual ~rtp_port_owner() = default;
  virtual MediaInterface* port_media() = 0;
  virtual media_port_host& port_host() = 0;
  virtual str port_local_ip() = 0;
  virtual void port_allocated(int leg_id) = 0;
  virtual void own_path_check(rtp_port& port, bool request, int leg_id, const str& pdu, const host_port& sender,
                              bool rtp, bool log) = 0;
  virtual void ice_checks(int leg_id, bool start) = 0;
};

// The port's relay allocation and call admission record.
struct turn_allocation {
  int bw_check_enabled = 0;
  int ok = 0;
  int pstn_failover = 0;
  host_port rem_site;
  host_port rem_relay;
  site_bandwidth local_site;
  site_bandwidth local_relay;
  site_bandwidth remote_site;
  site_bandwidth remote_relay;
  int type = -1;  // request type; -1 none
  str reservation;
};

// Call admission data sent with the port's relay allocation request.
struct cac_data {
  int bw_check_enabled = 0;
  int packet_ms = 0;
  str call_id;
  str self_loc;
  str peer_loc;
  int fed = 0;
};

enum rtp_transport_mode : int { kTransportUnset = 0, kTransportUdp = 1, kTransportTcp = 2, kTransportTls = 3 };
enum rtp_setup_role : int { kSetupNone = 0, kSetupActive = 1, kSetupPassive = 2, kSetupAny = 3 };
enum rtp_connection_mode : int { kConnectionNone = 0, kConnectionNew = 1, kConnectionExisting = 2 };
enum rtp_tcp_state : int { kTcpIdle = 0, kTcpConnecting = 1, kTcpWaiting = 2, kTcpConnected = 3 };

// The default wrapper id of TCP media framing.
extern const str kDefaultWrapperId;

struct rtp_port_data {
  int refs = 1;
  rtp_port_owner* owner = nullptr;  // null: requests are dropped
  str name;         // the port's name (the RTP tunnel name once set)
  str stream_name;  // the media stream it carries
  str rtp_name;     // tunnel names in lid
  str rtcp_name;
  str rtp_tcp_name;  // TCP media connections
  str rtcp_tcp_name;
  int udp_cseq = 0;  // CSeq of the RTP_SETUP request
  int tcp_cseq = 0;  // CSeq of the TCP connect request
  int leg_id = 0;    // the call leg it reports to
  int connection_number = 0;
  int first_port = 0;  // local port range
  int last_port = 0;
  int local_rtp_port = 0;
  int local_rtcp_port = 0;
  bool rtp_received = false;  // lid reported the ports
  bool allocation_failed = false;
  int allocation_restarts = 0;  // of a failed allocation
  int tcp_rtp_port = 0;         // a TCP port's listening ports
  int tcp_rtcp_port = 0;
  bool stun_done = false;  // STUN or relay results are in
  str stun_server;
  list<str> ice_servers;  // the further servers, with ICE
  bool ice = false;
  host_port mapped_rtp;  // server-reflexive addresses (port 0: none)
  host_port mapped_rtcp;
  host_port relayed_rtp;  // relayed addresses of the TURN allocation
  host_port relayed_rtcp;
  str relay_user;  // long-term credentials of the relay server
  str relay_password;
  bool relay_active = false;  // the relay destination has been activated
  list<str> alternative_addresses;

  str destination;  // "host:port"; empty: nothing is sent
  str rtcp_destination;
  bool receive = false;  // set_audible
  bool send = false;
  bool audibility_changed = false;
  bool stream_described = false;  // a STREAM request went to lid
  int stats_cseq = 0;  // CSeq of the last statistics request

  bool srtp = false;
  bool ssrtp = false;  // the phone is the client of a scaled crypto
  str rx_key;          // master key and salt, 30 bytes
  str tx_key;
  int auth_tag = 10;
  int rx_mki_length = 0;
  int rx_mki_value = 0;
  int tx_mki_length = 0;
  int tx_mki_value = 0;

  bool symmetric = false;
  int dtmf_payload_type = 101;  // 0: none
  bool dtmf_enabled = true;
  bool keypad_held = false;  // the keypad is locked: its keys send no DTMF
  bool g726_rfc3551 = false;
  int initial_keep_alives = 1;
  bool relay = false;  // media through the OCS relay (TCP)

  str ssrc;  // 4 bytes
  int stream = -1;
  int ptime = 20;  // packet time in ms
  int codec = 0;
  bool codec_set = false;
  str codec_text;
  bool changed = false;  // the stream description is to be sent again
  payload_format_map formats;
  int bandwidth_kbps = 0;

  int transport_mode = kTransportUnset;
  int setup_role = kSetupNone;
  int tcp_connection_mode = kConnectionNone;
  int remote_transport_mode = 0;
  int remote_setup_role = 0;
  int remote_connection_mode = 0;
  int tcp_state = kTcpIdle;
  str remote_tcp_address;
  str rtp_tcp_buffer;  // RFC 4571 reassembly
  str rtcp_tcp_buffer;

  turn_allocation turn;
  cac_data cac;
};

class rtp_port {
 public:
  // A new port of the named stream (a name is made up when empty) that
  // serves the owner; without one it makes no requests and reports nothing.
  explicit rtp_port(rtp_port_owner* owner = nullptr, const str& stream_name = str());
  rtp_port(const rtp_port& other);
  rtp_port& operator=(const rtp_port& other);
  ~rtp_port();

  // Another handle of the port that owns this data (the data must be
  // live: some handle still holds it).
  static rtp_port of_data(rtp_port_data* data) { return rtp_port(data); }

  rtp_port_data* operator->() const { return d_; }
  rtp_port_data& data() const { return *d_; }
  bool same_port(const rtp_port& other) const { return d_ == other.d_; }

  rtp_port_owner* owner() const { return d_->owner; }
  // lid's reply to the allocation of a port of no call leg: the ports are
  // taken and a stream that is on is described. False when no such port
  // has that CSeq.
  static bool take_unbound_reply(const str& cseq, const str& local_ports);

  // --- allocation ---------------------------------------------------------
  // Stores the names and range, takes a new CSeq and asks lid for the
  // tunnels. With servers the first is the STUN server; with ICE the rest
  // are kept too.
  void set_port(const str& rtp_name, const str& rtcp_name, int first_port, int last_port, int leg_id,
                const list<str>& servers, bool ice, const str& relay_user = str(),
                const str& relay_password = str());
  // A TCP media port: with an active role and an address it connects to
  // the first address, otherwise it listens on the two ports.
  void setup_tcp_port(const str& name, int rtp_port_number, int rtcp_port_number, int connection_number,
                      const list<str>& addresses, const str& relay_user = str(),
                      const str& relay_password = str());
  void set_local_rtp_port(int port);
  void set_local_rtcp_port(int port);
  // True when the ports and the STUN or relay results are in and nothing
  // failed; `failed` tells a failed allocation.
  bool allocation_complete(bool& failed) const;
  // The STUN or relay results are in: the allocation may now be complete.
  void set_stun_done();
  int get_rtp_port() const { return d_->local_rtp_port; }
  int get_rtcp_port() const { return d_->local_rtcp_port; }
  // "address:port" learnt through STUN; empty when none.
  str get_public_address() const;
  host_port local_rtp_address() const;
  host_port local_rtcp_address() const;
  // A TCP port takes the new name and starts its allocation anew; other
  // ports are not changed.
  void rename(const str& name);

  // --- the stream ---------------------------------------------------------
  void set_destination(const str& host_port_text);
  void set_rtcp_destination(const str& host_port_text);
  // (receive, send): (0,0) inactive, (1,0) recvonly, (0,1) sendonly, (1,1)
  // sendrecv. Sends the stream description when the port is open; switching
  // the stream off asks lid for its statistics.
  void set_audible(bool receive, bool send);
  // Keys must be master key and salt (30 bytes each); anything else, or a
  // tag length below 0, switches SRTP off.
  void set_srtp_keys(bool client, const str& rx_key, const str& tx_key, int tag_length, int rx_mki_length,
                     int rx_mki_value, int tx_mki_length, int tx_mki_value);
  void set_symmetric_rtp(bool on);
  void set_dtmf_payload_type(int pt);
  // DTMF of the keypad on the stream (off while a code is typed); each
  // change reaches lid when the stream runs.
  void set_dtmf_on();
  void set_dtmf_off();
  // Held while the keypad is locked, whatever set_dtmf_on/off say.
  void set_keypad_dtmf_held(bool held);
  // The formats of a comma-separated codec list for that packet time.
  void set_codecs(const str& codec_list, int ptime_ms);
  void set_payload_formats(const payload_format_map& formats);
  int get_ptime() const { return d_->ptime; }
  void set_ptime(int ptime_ms);
  // Sends the stream description again when it changed and the port is
  // open.
  void update_stream();
  // Asks lid for the stream's statistics; the request's CSeq, or 0 when
  // the port has no stream.
  int get_stats(const str& vq_report_index = str(), const str& report_block = str());
  // The payload numbers of the port's codecs that fit the bandwidth the
  // relay admitted, blank-separated.
  void FilterCodecsByBandwidth(str& out, bool with_events) const;
  // Mutes the port and closes its stream and tunnels in lid.
  void close();

  // --- transport ----------------------------------------------------------
  int get_transport_mode() const { return d_->transport_mode; }
  void set_transport_mode(int mode) { d_->transport_mode = mode; }
  int get_setup_role() const { return d_->setup_role; }
  void set_setup_role(int role) { d_->setup_role = role; }
  void set_tcp_connection_mode(int mode) { d_->tcp_connection_mode = mode; }
  int get_tcp_state() const { return d_->tcp_state; }
  int get_remote_transport_mode() const { return d_->remote_transport_mode; }
  int get_remote_setup_role() const { return d_->remote_setup_role; }
  int get_remote_connection_mode() const { return d_->remote_connection_mode; }
  void set_remote_transport_mode(int mode) { d_->remote_transport_mode = mode; }
  void set_remote_setup_role(int role) { d_->remote_setup_role = role; }
  void set_remote_connection_mode(int mode) { d_->remote_connection_mode = mode; }

  // RFC 4571 framing: received TCP bytes are appended, complete packets
  // taken out one at a time (empty when none is complete).
  void append_tcp_data(const str& data, bool rtp);
  str take_tcp_packet(bool rtp);
  void on_rtp_tcp_accept(const str& name, const str& remote);
  void on_rtcp_tcp_accept(const str& name, const str& remote);
  void on_rtp_tcp_connected(int local_port);
  void on_rtp_tcp_close(const str& name);
  void on_rtcp_tcp_close(const str& name);

  // Bytes on the RTP or RTCP path: UDP through the tunnel to the
  // destination, TCP framed with the wrapper id and a 2-byte length.
  void send_rtp_pdu(const str& data, const host_port& destination, const str& wrapper_id = kDefaultWrapperId);
  void send_rtcp_pdu(const str& data, const host_port& destination, const str& wrapper_id = kDefaultWrapperId);

  // --- STUN, TURN and ICE (the ICE engine does the work) ------------------
  str add_turn_wrapper(bool rtp, const str& data, host_port& destination, str& wrapper_id);
  bool HandleTurnICMP(bool rtp, const str& sender);
  void process_binding_request(int leg_id, const str& pdu, const str& host, int port, bool rtp, bool log);
  void process_binding_response(int leg_id, const str& pdu, const str& host, int port, bool rtp, bool log);
  void process_pseudo_tls_handshake(const str& pdu, bool log);
  void process_turn_allocate_response(const str& pdu, bool rtp, bool log);
  void process_turn_allocate_error(const str& pdu, bool rtp, bool log);
  void process_turn_set_act_dest_response(const str& pdu, bool rtp, bool log);
  void start_ms_ice(int restart);
  void add_alternative_address(const str& host_port_text);
  void release_turn_resources();

 private:
  explicit rtp_port(rtp_port_data* data) : d_(data) { ++d_->refs; }
  void send_stream();
  void release();
  rtp_port_data* d_;
};

// Holds (1) or resumes (0) the named stream in lid, through the owner's
// media (nothing without one).
void media_hold_stream(rtp_port_owner* owner, const str& stream_name, int hold);
