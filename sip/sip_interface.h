#pragma once
// The SIP transport on top of the stack: the phone's own SIP UDP socket,
// the TCP and TLS connections that lid holds for the phone (reached through
// LPCP tunnel messages), multicast paging ports, DSCP and the plug-and-play
// start.

#include <memory>

#include "Common/dns/dns_resolver.h"
#include "Common/eventloop/timer.h"
#include "Common/eventloop/tplsocket.h"
#include "core/list.h"
#include "core/str.h"
#include "sip/base/sip_config.h"
#include "sip/sip.h"

class settings;
class sip_host;
class tls_session;
namespace tls {
struct engine_links;
}

// The LPCP side that the transport talks to: the phone's link, or a test's.
class sip_lpcp_port {
 public:
  virtual ~sip_lpcp_port() = default;
  virtual void send(const str& message) = 0;
  virtual str next_cseq() = 0;
  // The signalling TOS (the one learnt by LLDP, else the setting).
  virtual str signaling_tos() = 0;
};

// The TLS client session of one SIP-over-TLS connection, made on first
// use with the stack's TLS links. Connection records are copied, and the
// copies share the session.
struct transport_tls {
  str received;  // decrypted application data, taken whole by the reader
  str output;    // records to send, taken whole by the writer
  std::shared_ptr<tls_session> session;
  void send_data(const str& plain, const tls::engine_links& links);
  void receive(const str& records, const tls::engine_links& links);
  // A fatal TLS error: the connection must close.
  bool failed() const;
};

struct transport_connection {
  int id = 0;
  int is_stream = 0;
  str name;
  str host;
  int port = 0;
  int is_tls = 0;
  transport_tls tls;
  int pending_packet_id = 0;
  str receive_buffer;
  str local_address;
  timeout idle_timer;
  int keepalive_interval = 0;
  str setup_cseq = str("0");
  list<str> waiting_packets;
};

class sip_interface;

// Sends the resolver's queries through lid's tunnel named "DNS"; the
// answers come back as "TUNNEL UDP PDU" messages of that name.
class dns_tunnel_sender : public dns_sender {
 public:
  explicit dns_tunnel_sender(sip_interface& owner) : owner_(owner) {}
  bool send_query(const str& packet, const str& host, int port) override;

 private:
  sip_interface& owner_;
};

class sip_interface : public sip {
 public:
  // Received stream bytes kept per connection at most; a connection whose
  // partial message grows past it is closed.
  static constexpr int kMaxStreamBuffer = 131072;

  // A stack on its own (tests): the quiet host; it reads the store (null:
  // every setting reads as empty); media requests to `media` (null: they
  // are dropped).
  explicit sip_interface(settings* store, MediaInterface* media = nullptr);
  // The same, reporting the calls to `events` and asking `queries`.
  sip_interface(settings* store, MediaInterface* media, call_event_list& events, call_queries& queries);
  // The program's stack: asks the host, sends media requests to media,
  // reads the store (the SIP settings while the stack lives), hands its
  // TLS sessions tls_links, resolves names through dns, raises the call
  // events on `events` and asks `queries`. All outlive the stack.
  sip_interface(sip_host& host, MediaInterface& media, settings& store, const tls::engine_links& tls_links,
                dns_resolver& dns, call_event_list& events, call_queries& queries);
  ~sip_interface();

  int port_open = 0;
  int tcp_listener_allocated = 0;
  int local_sip_port = 5060;
  list<transport_connection> transport_connections;
  int default_keepalive = 60;
  timeout port_timer;
  TplSocket udp_socket;
  // The LPCP side: the host's, unless a test puts its own.
  sip_lpcp_port* lpcp;
  // Loopback and broadcast peers are refused on the device; in host mode
  // (PHONE_ROOT set) the peers run on 127.0.0.1 and loopback is allowed.
  bool loopback_allowed = false;
  // Install with dns_resolver::set_sender to resolve through lid.
  dns_tunnel_sender dns_tunnel{*this};

  void init();
  int open_udp_port();
  void close_udp_port();
  void allocate_tcp_listener();
  // Records are kept per transport ("tcp" or "tls"), host and port.
  void allocate_tcp_connection(const str& transport, const str& host, int port, int packet_id);
  str connection_address(const str& transport, const str& host, int port, int packet_id);
  bool has_connection(const str& transport, const str& host, int port);
  void add_waiting_packet(const str& transport, const str& host, int port, int packet_id);
  static void keep_con_alive(void* context, const str& transport, const str& host, int port, int seconds,
                             int identity);
  void close_connection(const str& local_address);
  static void close_tcp_connection(void* context, void* record_id);
  void remove_connection(const str& name);
  bool has_named_connection(const str& name);
  void reregister_connection_identities(const str& name);
  str connections_text();

  // PDU path.
  static void send_pdu(void* context, void* packet_id, const str& data, const str& transport, const str& host,
                       int port);
  static void on_udp_pdu(TplSocket* socket, str* data);
  static int on_udp_listener_state(TplSocket* socket, const TplAddress* peer);
  // Every message from lid is shown here first; acts on the transport's own
  // tunnels and on replies to its requests. True when it acted on it.
  bool on_lid_command(const str& message);

  // Multicast ports, DSCP, plug-and-play, status pages.
  void close_multicast_ports();
  void open_multicast_ports();
  void close_multicast_port(const str& name);
  void open_multicast_port(const str& port, const str& address, const str& name);
  void update_dscp();
  void start_pnp();
  static void on_pnp_timeout(void* self, void*);
  str status_text();
  // The registration and dialog-subscription tables of the status pages.
  str registration_html();
  str subscription_html();
  str sip_trace_html(int index);
  void clear_sip_trace();
  void setup_port();
  static void on_port_timer(void* self, void*);
  void register_if_port_open();
  static void on_register_timer(void* self, void*);
  void update_mwi_subscription(int identity_number, const str& uri);
  void close_all_tcp_connections();
  void send_stunrtp(const str& data, const str& host, const str& port);

  void send_lpcp(const str& message);
  str next_cseq();

 private:
  // What the TLS sessions are handed (a stack on its own: no store, no
  // alert).
  const tls::engine_links* tls_links_;
  str signaling_tos();
  transport_connection* find_stream(const str& transport, const str& host, int port);
  transport_connection* find_by_id(int id);
  void restart_idle(transport_connection& c);
  void start_idle(transport_connection& c, int seconds);
  void on_setup_answer(const str& cseq, const str& first_line, const str& local_port);
  void on_accept(const str& message);
  void on_far_close(const str& name);
  void on_stream_data(const str& name, const str& body);
  void on_icmp(const str& message);
  void send_tunnel_pdu(const transport_connection& c, const str& payload);
  void erase_record(int id);
  // The last datagram sender's address bytes with their text: a call's
  // datagrams come from one peer.
  struct sender_address_text {
    unsigned char bytes[16] = {};
    int family = 0;
    str text;
  };
  sender_address_text last_sender_;
  str sender_text(const TplAddress& from);
};

// Parts of a SIP, SIPS or TEL URI.
struct sip_url_parts {
  str scheme;
  str user;
  str host;
  str port;
  str params;
  str headers;
};
bool parse_sip_url(const str& text, sip_url_parts& out);
