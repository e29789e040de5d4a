// The SIP transport: UDP port, TCP listener, connection table, the PDU
// path, multicast ports, DSCP and plug-and-play. What comes in from the
// UDP port and through lid's tunnel messages is in transport_receive.cpp.

#include <netinet/in.h>

#include <cstdint>
#include <cstring>

#include "Common/dns/dns_resolver.h"
#include "core/heap.h"
#include "core/ip.h"
#include "core/log.h"
#include "core/lpcp.h"
#include "core/message.h"
#include "device/media_interface.h"
#include "platform/platform.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "sip/base/sip_config.h"
#include "sip/call_events.h"
#include "sip/sip_host.h"
#include "sip/sip_interface.h"

#include "platform/platform.h"
#include "sip/base/sip_tools.h"
#include "sip/transport_private.h"
#include "tls/tls_session.h"

namespace sip_transport {

namespace {
// Program-wide counters of record ids and of tunnel name numbers.
int record_ids = 0;
int name_numbers = 0;
}  // namespace

int next_record_id() { return record_ids++; }
int next_name_number() { return name_numbers++; }

str close_message(const str& name, const str& cseq) {
  lpcp_writer w(str("TUNNEL TCP CLOSE"));
  w.header(str("Name"), name);
  w.header(str("Content-Length"), 0);
  w.header(str("CSeq"), cseq);
  return w.finish();
}

// The TLS links of a stack on its own.
const tls::engine_links& unlinked_tls() {
  static const tls::engine_links none;
  return none;
}

}  // namespace sip_transport

using namespace sip_transport;

sip_interface::sip_interface(settings* store, MediaInterface* media)
    : sip(store, media),
      udp_socket(&sip_interface::on_udp_pdu, &sip_interface::on_udp_listener_state),
      lpcp(&host()),
      tls_links_(&unlinked_tls()) {
  udp_socket.setUserValue(reinterpret_cast<intptr_t>(this));
  transport_layer = this;
  // On the host the peers run on loopback.
  loopback_allowed = platform::host_mode();
}

sip_interface::sip_interface(settings* store, MediaInterface* media, call_event_list& events, call_queries& queries)
    : sip(store, media, events, queries),
      udp_socket(&sip_interface::on_udp_pdu, &sip_interface::on_udp_listener_state),
      lpcp(&host()),
      tls_links_(&unlinked_tls()) {
  udp_socket.setUserValue(reinterpret_cast<intptr_t>(this));
  transport_layer = this;
  loopback_allowed = platform::host_mode();
}

sip_interface::sip_interface(sip_host& host, MediaInterface& media, settings& store, const tls::engine_links& tls_links,
                             dns_resolver& dns, call_event_list& events, call_queries& queries)
    : sip(host, store, media, events, queries),
      udp_socket(&sip_interface::on_udp_pdu, &sip_interface::on_udp_listener_state),
      lpcp(&host),
      tls_links_(&tls_links) {
  udp_socket.setUserValue(reinterpret_cast<intptr_t>(this));
  transport_layer = this;
  resolver = &dns;
  loopback_allowed = platform::host_mode();
}

sip_interface::~sip_interface() {
  close_udp_port();
  transport_connections.clear();
}

void sip_interface::send_lpcp(const str& message) {
  if (message.empty()) return;
  lpcp->send(message);
}

str sip_interface::next_cseq() { return lpcp->next_cseq(); }

str sip_interface::signaling_tos() { return lpcp->signaling_tos(); }

void sip_interface::init() {
  send_callback = &sip_interface::send_pdu;
  send_context = this;
  keepalive_callback = &sip_interface::keep_con_alive;
  keepalive_context = this;
  open_udp_port();
}

// --- UDP port and listener --------------------------------------------------------

int sip_interface::open_udp_port() {
  if (udp_socket.state() == kTplConnected) return udp_socket.localAddress().port();
  int port = sip_setting(sid::network_id_port).to_int(0);
  if (port > 65534 || port < 0) port = 0;
  TplAddress local(ipv6_network_mode() ? TplAddress::kIPv6 : TplAddress::kIPv4);
  local.setTransport(TplAddress::kUdp);
  local.setAny();
  local.setPort(port);
  if (!udp_socket.listen(local)) {
    SIP_LOG(0, "SIP: failed to open udp port %d\n", port);
    return port;
  }
  int bound = udp_socket.localAddress().port();
  if (settings* s = config().store()) s->set_int(sid::sip_port, bound, true);
  SIP_LOG(6, "SIP: opened udp port %d\n", bound);
  update_dscp();
  lpcp_writer w(str("TUNNEL ICMP LISTEN"));
  w.header(str("Port"), bound);
  w.header(str("CSeq"), next_cseq());
  send_lpcp(w.finish());
  return bound;
}

void sip_interface::close_udp_port() { udp_socket.disconnect(true); }

void sip_interface::allocate_tcp_listener() {
  tcp_listener_allocated = 1;
  str port = sip_setting(sid::network_id_port);
  if (port.empty()) port = sip_setting(sid::sip_port);
  SIP_LOG(0, "allocated local SIP tcp port %i!", port.to_int(0));
  lpcp_writer w(str("TUNNEL TCP RSETUP"));
  w.header(str("Name"), str("SIP"));
  w.header(str("Port"), port);
  w.header(str("Tos"), signaling_tos());
  w.header(str("CSeq"), next_cseq());
  send_lpcp(w.finish());
}

// --- connection table -------------------------------------------------------------

transport_connection* sip_interface::find_stream(const str& transport, const str& host, int port) {
  const int tls = transport == "tls" ? 1 : 0;
  for (transport_connection& c : transport_connections)
    if (c.is_stream && c.is_tls == tls && c.port == port && c.host == host) return &c;
  return nullptr;
}

transport_connection* sip_interface::find_by_id(int id) {
  for (transport_connection& c : transport_connections)
    if (c.id == id) return &c;
  return nullptr;
}

void sip_interface::start_idle(transport_connection& c, int seconds) {
  unsigned secs = timeout_limit_secs(seconds < 0 ? 0u : static_cast<unsigned>(seconds));
  timeout::start(c.idle_timer, "sip/sipstack", __LINE__, "sip_interface::start_idle", static_cast<int>(secs) * 1000,
                 &sip_interface::close_tcp_connection, 0, this, id_arg(c.id));
}

void sip_interface::restart_idle(transport_connection& c) {
  start_idle(c, c.keepalive_interval > 0 ? c.keepalive_interval : default_keepalive);
}

void sip_interface::allocate_tcp_connection(const str& transport, const str& host, int port, int packet_id) {
  transport_connection fresh;
  fresh.id = next_record_id();
  fresh.name = str("SIP-") + str(next_name_number(), 0) + " 1";
  SIP_LOG(9, "Allocate SIP connection %s\n", fresh.name.c_str());
  fresh.host = host;
  fresh.port = port;
  fresh.is_tls = transport == "tls" ? 1 : 0;
  fresh.is_stream = 1;
  fresh.pending_packet_id = packet_id;
  fresh.waiting_packets.push_back(str(packet_id, 0));
  fresh.setup_cseq = next_cseq();
  fresh.local_address = str();
  transport_connections.push_front(fresh);
  transport_connection& c = transport_connections.front();
  restart_idle(c);

  lpcp_writer w(str("TUNNEL TCP RSETUP"));
  w.header(str("Name"), c.name);
  w.header(str("Content-Length"), 0);
  w.header(str("Remote"), host_port_text(host, str(port, 0)));
  w.header(str("Tos"), signaling_tos());
  w.header(str("CSeq"), c.setup_cseq);
  if (pending_packet* p = find_pending(packet_id)) {
    int i = p->identity();
    if (i >= 0 && i < 12 && sip_array_setting_on(aid::tcp_failover, i + 1)) {
      w.header(str("TCP_KEEPIDLE"), sip_array_setting(aid::tcp_keepidle, i + 1));
      w.header(str("TCP_KEEPCNT"), sip_array_setting(aid::tcp_keepcnt, i + 1));
      w.header(str("TCP_KEEPINTVL"), sip_array_setting(aid::tcp_keepintvl, i + 1));
    }
  }
  send_lpcp(w.finish());
}

namespace {
void add_waiting(transport_connection& c, int packet_id) {
  str id(packet_id, 0);
  if (!c.waiting_packets.contains(id)) c.waiting_packets.push_back(id);
  c.pending_packet_id = packet_id;
}
}  // namespace

str sip_interface::connection_address(const str& transport, const str& host, int port, int packet_id) {
  transport_connection* c = find_stream(transport, host, port);
  if (c == nullptr) return str();
  if (!c->local_address.empty()) return c->local_address;
  add_waiting(*c, packet_id);
  return str();
}

bool sip_interface::has_connection(const str& transport, const str& host, int port) {
  return find_stream(transport, host, port) != nullptr;
}

void sip_interface::add_waiting_packet(const str& transport, const str& host, int port, int packet_id) {
  transport_connection* c = find_stream(transport, host, port);
  if (c == nullptr) {
    SIP_LOG(0, "Connection to %s:%d not found\n", host.c_str(), port);
    return;
  }
  add_waiting(*c, packet_id);
}

void sip_interface::keep_con_alive(void* context, const str& transport, const str& host, int port, int seconds,
                                   int) {
  sip_interface* self = static_cast<sip_interface*>(context);
  const int stream = transport == "udp" ? 0 : 1;
  for (transport_connection& c : self->transport_connections) {
    if (c.is_stream == stream && c.port == port && c.host == host) {
      c.keepalive_interval = seconds;
      self->start_idle(c, seconds);
      return;
    }
  }
  SIP_LOG(0, "Keep alive: Connection to %s:%d not found\n", host.c_str(), port);
}

void sip_interface::erase_record(int id) {
  for (auto it = transport_connections.begin(); it.valid(); ++it) {
    if (it->id == id) {
      transport_connections.erase(it);
      return;
    }
  }
}

void sip_interface::close_connection(const str& local_address) {
  for (transport_connection& c : transport_connections) {
    // Records still coming up and UDP peers have no local address yet.
    if (c.local_address.empty() || !c.local_address.equals(local_address, true)) continue;
    SIP_LOG(5, "sip_interface::close_connection: Closing %s (%s:%d)\n", c.name.c_str(), c.host.c_str(), c.port);
    if (c.is_stream) send_lpcp(close_message(c.name, next_cseq()));
    erase_record(c.id);
    return;
  }
  SIP_LOG(0, "sip_interface::close_connection: Connection %s not found\n", local_address.c_str());
}

void sip_interface::close_tcp_connection(void* context, void* record_id) {
  sip_interface* self = static_cast<sip_interface*>(context);
  int id = static_cast<int>(reinterpret_cast<intptr_t>(record_id));
  transport_connection* c = self->find_by_id(id);
  if (c == nullptr) {
    SIP_LOG(0, "Connection %d not found\n", id);
    return;
  }
  if (c->is_stream) self->send_lpcp(close_message(c->name, self->next_cseq()));
  self->erase_record(id);
}

void sip_interface::remove_connection(const str& name) {
  for (auto it = transport_connections.begin(); it.valid(); ++it) {
    if (it->name == name) {
      transport_connections.erase(it);
      return;
    }
  }
  SIP_LOG(0, "Connection %s not found\n", name.c_str());
}

bool sip_interface::has_named_connection(const str& name) {
  for (const transport_connection& c : transport_connections)
    if (c.is_stream && c.name == name) return true;
  return false;
}

void sip_interface::reregister_connection_identities(const str& name) {
  for (const transport_connection& c : transport_connections) {
    if (!c.is_stream || !(c.name == name)) continue;
    for (int i = 0; i < 12; ++i) {
      registration& r = registrations[i];
      if (r.connection_id.equals(c.local_address, true) && !r.switched_off && r.active) restart_registration(i);
    }
    return;
  }
}

str sip_interface::connections_text() {
  return str("remote_connections: ") + str(static_cast<unsigned>(transport_connections.count()), 0) + "<br>\r\n";
}

// --- sending ----------------------------------------------------------------------

void sip_interface::send_tunnel_pdu(const transport_connection& c, const str& payload) {
  lpcp_writer w(str("TUNNEL TCP PDU"));
  w.header(str("Name"), c.name);
  w.header(str("Content-Length"), payload.length());
  w.header(str("CSeq"), next_cseq());
  str message = w.finish();
  if (message.empty()) return;
  message.append(payload);
  send_lpcp(message);
}

void sip_interface::send_pdu(void* context, void* packet_id, const str& data, const str& transport,
                             const str& host, int port) {
  sip_interface* self = static_cast<sip_interface*>(context);
  const int id = static_cast<int>(reinterpret_cast<intptr_t>(packet_id));
  if ((host == "127.0.0.1" && !self->loopback_allowed) || host == "255.255.255.255" || host == "0.0.0.0") {
    SIP_LOG(1, "Did not send packet to %s\n", host.c_str());
    return;
  }
  if (transport == "udp") {
    // The packets of a call go to one peer: its address is kept as read.
    static str last_host;
    static int last_port = -1;
    static TplAddress last_to;
    if (last_port != port || !last_host.equals(host, true)) {
      TplAddress to(has_two_colons(host) ? TplAddress::kIPv6 : TplAddress::kIPv4);
      to.setTransport(TplAddress::kUdp);
      str ip = host;
      if (ip.length() >= 2 && ip[0] == '[' && ip[ip.length() - 1] == ']') ip = ip.substr(1, ip.length() - 2);
      to.setIp(ip);
      to.setPort(port);
      heap_scope lives_on;  // kept beyond any burst
      last_to = to;
      last_host = str(host.data(), host.length());
      last_port = port;
    }
    self->udp_socket.send(data, &last_to);
    if (id == 0) return;
    for (transport_connection& c : self->transport_connections) {
      if (!c.is_stream && c.port == port && c.host == host) {
        self->restart_idle(c);
        c.pending_packet_id = id;
        return;
      }
    }
    transport_connection fresh;
    fresh.id = next_record_id();
    fresh.name = str("UDP-") + str(next_name_number(), 0);
    fresh.host = host;
    fresh.port = port;
    fresh.pending_packet_id = id;
    self->transport_connections.push_front(fresh);
    self->restart_idle(self->transport_connections.front());
    return;
  }
  if (transport == "tcp" || transport == "tls") {
    transport_connection* c = self->find_stream(transport, host, port);
    if (c == nullptr) {
      SIP_LOG(0, "Connection %s:%d not found\n", host.c_str(), port);
      return;
    }
    str payload = data;
    if (c->is_tls) {
      c->tls.send_data(data, *self->tls_links_);
      payload = c->tls.output;
      c->tls.output = str();
    }
    self->send_tunnel_pdu(*c, payload);
    if (transport_connection* again = self->find_stream(transport, host, port)) self->restart_idle(*again);
    return;
  }
  SIP_LOG(1, "Transport layer %s not supported\n", transport.c_str());
  self->on_transport_error(id);
}

// --- multicast, DSCP, plug-and-play ------------------------------------------------

void sip_interface::update_dscp() {
  str tos = signaling_tos();
  if (!udp_socket.setTos(tos.to_int(0))) SIP_LOG(3, "SIP: Update DSCP %d on sip udp failed\n", tos.to_int(0));
  for (const transport_connection& c : transport_connections) {
    if (!c.is_stream || !(c.name.field(0, ' ') == "SIP")) continue;
    lpcp_writer w(str("TUNNEL TCP DSCP"));
    w.header(str("Name"), c.name);
    w.header(str("Tos"), signaling_tos());
    w.header(str("CSeq"), next_cseq());
    send_lpcp(w.finish());
  }
}

void sip_interface::open_multicast_ports() {
  for (int i = 1; i <= 10; ++i) {
    str value = sip_array_setting(aid::mc_address, i);
    open_multicast_port(value.field(1, ':'), value.field(0, ':'), str("mc_name") + str(i, 0));
  }
}

void sip_interface::open_multicast_port(const str& port, const str& address, const str& name) {
  if (address.empty() || port.empty() || !sip_setting_on(sid::multicast_listen)) return;
  if (media() != nullptr) media()->MulticastSetup(next_cseq(), name, address, port);
  SIP_LOG(3, "pha:setup mc port %s %s:%s!\n", name.c_str(), address.c_str(), port.c_str());
  host().reset_mac_table();
}

void sip_interface::close_multicast_ports() {
  for (int i = 1; i <= 10; ++i) close_multicast_port(str("mc_name") + str(i, 0));
}

void sip_interface::close_multicast_port(const str& name) {
  if (media() != nullptr) media()->CloseTunnel(str("UDP"), name);
  SIP_LOG(5, "pha:closed mc port %s!\n", name.c_str());
}

void sip_interface::start_pnp() {
  SIP_LOG(5, "Initiating PNP setup\n");
  if (settings* s = config().store()) s->set_value(sid::pnp_server, str());
  send_subscribe_pnp();
}

void sip_interface::on_pnp_timeout(void* self, void*) {
  sip_interface* s = static_cast<sip_interface*>(self);
  s->pnp_pending = 0;
  s->events().raise(&call_events::load_config);
}

str sip_interface::status_text() { return sip::status_text() + connections_text(); }

// The rows of the subscriptions the phone holds ("outgoing_subinfo") and of
// the dialog subscriptions others hold towards it ("incoming_subinfo").
str sip_interface::registration_html() { return sip::subscription_table_html(); }

str sip_interface::subscription_html() { return sip::dialog_subscription_table_html(); }

str sip_interface::sip_trace_html(int index) { return trace.entry_html(index); }

void sip_interface::clear_sip_trace() { trace.clear(); }

void sip_interface::setup_port() {
  if (port_open) {
    close_udp_port();
    port_open = 0;
    SIP_LOG(0, "Closed local SIP port");
  }
  timeout::start(port_timer, "sip/sipstack", __LINE__, "void sip_interface::setup_port()", 0, on_port_timer, 0, this,
                 nullptr);
}

void sip_interface::on_port_timer(void* self, void*) {
  sip_interface* s = static_cast<sip_interface*>(self);
  int port = s->open_udp_port();
  if (port <= 0 || s->udp_socket.state() != kTplConnected) {
    int wanted = s->sip_setting(sid::network_id_port).to_int(0);
    if (wanted != 0) SIP_LOG(0, "Failed to allocate local SIP port %i!", wanted);
    else SIP_LOG(0, "Failed to allocate any local SIP port!");
    return;
  }
  SIP_LOG(0, "SIP: Allocated local SIP port %d", port);
  s->port_open = 1;
  if (s->sip_setting_on(sid::pnp_config) && s->pnp_pending) s->start_pnp();
  else s->register_identities(0, false, false);
}

void sip_interface::register_if_port_open() {
  if (port_open) register_identities(0, false, false);
}

void sip_interface::on_register_timer(void* self, void*) { static_cast<sip_interface*>(self)->register_if_port_open(); }

void sip_interface::update_mwi_subscription(int identity_number, const str& uri_text) {
  int index = identity_number - 1;
  str name = str("mwi") + str(index, 0);
  if (uri_text.empty()) {
    subscribe_message_summary(index, name, str());
    return;
  }
  from_to_spec name_addr(uri_text);
  str scheme, user, host, port, params, headers;
  parse_sip_url(name_addr.uri, scheme, user, host, port, params, headers);
  if (scheme.empty()) scheme = str("sip");
  if (user.empty()) {
    user = host.to_lower();
    str uh = sip_array_setting(aid::user_host, identity_number);
    host = host_of_host_port(uh);
    port = port_of_host_port(uh);
  }
  subscribe_message_summary(index, name, make_sip_url(scheme, user, host, port, params, headers));
}

void sip_interface::close_all_tcp_connections() {
  tcp_listener_allocated = 0;
  SIP_LOG(0, "Closing all TCP/TLS connections\n");
  for (auto it = transport_connections.begin(); it.valid();) {
    if (it->name.field(0, ' ') == "SIP") {
      if (it->is_stream) send_lpcp(close_message(it->name, next_cseq()));
      it = transport_connections.erase(it);
    } else {
      ++it;
    }
  }
  send_lpcp(close_message(str("SIP"), next_cseq()));
}

void sip_interface::send_stunrtp(const str& data, const str& host, const str& port) {
  lpcp_writer w(str("TUNNEL UDP PDU"));
  w.header(str("Name"), str("STUNRTP"));
  w.header(str("Remote"), host_port_text(host, port));
  w.header(str("Content-Length"), data.length());
  w.header(str("CSeq"), next_cseq());
  str m = w.finish();
  if (m.empty()) return;
  m.append(data);
  send_lpcp(m);
}

bool dns_tunnel_sender::send_query(const str& packet, const str& host, int port) {
  lpcp_writer w(str("TUNNEL UDP PDU"));
  w.header(str("Name"), str("DNS"));
  w.header(str("Remote"), host_port_text(host, str(port, 0)));
  w.header(str("Content-Length"), packet.length());
  w.header(str("CSeq"), owner_.next_cseq());
  str m = w.finish();
  if (m.empty()) return false;
  m.append(packet);
  owner_.send_lpcp(m);
  return true;
}

bool parse_sip_url(const str& text, sip_url_parts& out) {
  parse_sip_url(text, out.scheme, out.user, out.host, out.port, out.params, out.headers);
  return !out.host.empty();
}
