/*
 * Turns LPCP TUNNEL requests into named UDP streams, TCP streams and TCP listeners, and reports
 * what their sockets receive as TUNNEL notifications. Requests enter at lpcp_tunnel, which picks a
 * handler by transport and method. In the main loop, tunnels_add_to_sets fills a watch_set, and
 * the tunnels_service functions then act on the sockets found ready, passing media to the media
 * engine and other data to phoneapp over the global link. One global list for each socket type
 * holds the open tunnels, and a fourth keeps unused media sockets for the next call. Timer
 * callbacks carry a descriptor and search the lists for it, so they do nothing once the entry is
 * gone.
 */
#include "lid/tunnels.h"

#include <arpa/inet.h>
#include <sys/time.h>

#include <cstring>

#include "core/message.h"
#include "core/ip.h"
#include "core/lpcp.h"
#include "lid/handlers.h"
#include "lid/lidutil.h"
#include "lid/media_engine.h"
#include "lid/netsvc.h"
#include "lid/watch_set.h"
#include "platform/network.h"

// Shared by all listeners and raised after each accept, so accepted streams get distinct names:
// with listeners "a" and "b", the first two connections may become "a 1" and "b 2".
int accepted_connection_count = 1;

// A static inside the function is built on the first call, so the list is ready even for code that
// runs during static initialisation. The same holds for the lists below.
list<udp_stream>& udp_streams() {
  static list<udp_stream> l;
  return l;
}
list<tcp_stream>& tcp_streams() {
  static list<tcp_stream> l;
  return l;
}
list<tcp_listener>& tcp_listeners() {
  static list<tcp_listener> l;
  return l;
}

namespace {

// Media sockets closed before any media reached them, still bound: the next
// RTP_SETUP takes a pair of them instead of opening two sockets (every
// ringing call that is not answered sets a pair up and closes it again).
constexpr int kSpareMediaSockets = 4;

// Entries here have no name. They are told apart by their kind and by the local port they are
// still bound to.
list<udp_stream>& spare_media_sockets() {
  static list<udp_stream> l;
  return l;
}

// Moves the descriptor into a fresh entry and carries over only the kind, so the name, timers and
// other state stay behind with the old stream. It has to run before the caller erases that stream.
void keep_spare(udp_stream& stream) {
  list<udp_stream>& spares = spare_media_sockets();
  // The oldest entry makes way. If that splits a pair, the half left over is not handed out, since
  // take_spare_media_pair needs both.
  if (spares.count() >= kSpareMediaSockets) spares.pop_front();
  udp_stream spare;
  spare.socket.state()->kind = stream.socket.state()->kind;
  stream.socket.move_descriptor_to(spare.socket);
  spares.push_back(spare);
}

// With no match it returns the end iterator, which callers recognise by valid() being false.
list<udp_stream>::iterator find_spare(int kind, int port) {
  for (auto it = spare_media_sockets().begin(); it.valid(); ++it)
    if (it->socket.state()->kind == kind && it->socket.local_port() == port) return it;
  return spare_media_sockets().end();
}

}  // namespace

// Hands out a kind 1 socket on an even port together with the kind 2 socket on the next port up.
// Nothing is moved until both are found, so on false rtp and rtcp are untouched and the caller has
// to open its own sockets.
bool take_spare_media_pair(int first, int last, udp& rtp, udp& rtcp) {
  list<udp_stream>& spares = spare_media_sockets();
  for (auto it = spares.begin(); it.valid(); ++it) {
    int port = it->socket.local_port();
    if (it->socket.state()->kind != 1 || port % 2 != 0) continue;
    // With first below last the range is half open: 20000 to 20010 admits 20008 but not 20010.
    // Otherwise one port is wanted, rounded down to even: first 20001 and last 0 look for 20000
    // and 20001.
    bool in_range = first < last ? port >= first && port < last : port == (first & ~1);
    auto pair = in_range ? find_spare(2, port + 1) : spares.end();
    if (!pair.valid()) continue;
    it->socket.move_descriptor_to(rtp);
    pair->socket.move_descriptor_to(rtcp);
    // The two iterators name different entries because their kinds differ. The function returns
    // right after erasing, so the loop never steps on from an erased entry.
    spares.erase(it);
    spares.erase(pair);
    return true;
  }
  return false;
}

namespace {

template <typename T>
typename list<T>::iterator find_named(list<T>& l, const str& name) {
  // An empty name matches nothing, so a request with an empty Name is answered as not found
  // instead of hitting some unnamed entry.
  if (name.empty()) return l.end();
  for (auto it = l.begin(); it.valid(); ++it)
    if (it->name == name) return it;
  return l.end();
}

// Streams with these name prefixes are still read while the LPCP link has no room, see
// tunnels_add_to_sets.
bool is_media_name(const str& name) {
  str two = name.left(2);
  return two == "RP" || two == "RC";
}

str header(const str& request, const char* name) { return request_header(request, name); }
long number(const str& request, const char* name) { return header(request, name).to_long(); }

// A TURN Data indication's DATA attribute holding an RTP packet, or empty.
str turn_data_payload(const str& d) {
  // MS-TURN (01 15) and RFC 5766 (00 17) data indications.
  if (d.length() <= 24) return str();
  const bool ms = static_cast<uint8_t>(d[0]) == 0x01 && static_cast<uint8_t>(d[1]) == 0x15;
  const bool rfc = static_cast<uint8_t>(d[0]) == 0x00 && static_cast<uint8_t>(d[1]) == 0x17;
  if (!ms && !rfc) return str();
  // Attributes begin after the 20-byte STUN header. Each has a two-byte type and a two-byte
  // length, both big-endian, and then its value.
  int at = 20;
  while (d.length() - at >= 4) {
    int type = (static_cast<uint8_t>(d[at]) << 8) | static_cast<uint8_t>(d[at + 1]);
    int len = (static_cast<uint8_t>(d[at + 2]) << 8) | static_cast<uint8_t>(d[at + 3]);
    int value = at + 4;
    // The value must lie wholly inside the datagram, and its top two bits must be 10, which is RTP
    // version 2. A DATA attribute holding something else, such as STUN, is passed over.
    if (type == 0x0013 && len > 8 && value + len <= d.length() &&
        (static_cast<uint8_t>(d[value]) & 0xc0) == 0x80)
      return d.substr(value, len);
    // The position grows by at least 4 each time, even for an attribute of length zero, so the
    // loop ends on any input.
    at = value + len;
  }
  return str();
}

// The bound is exclusive: with 12, a bare 12-byte RTP header without payload does not count as
// media. The length is tested first, so d[0] is not read from an empty datagram.
bool looks_rtp(const str& d, int longer_than) {
  return d.length() > longer_than && (static_cast<uint8_t>(d[0]) & 0xc0) == 0x80;
}

void store_ntp_reference(const str& d) {
  // Reads four bytes as a big-endian number, taking bytes past the end as zero: a 42-byte packet
  // gives word(40) its two high bytes and zeros below them.
  auto word = [&](int at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      int k = at + i;
      v = (v << 8) | (k < d.length() ? static_cast<uint8_t>(d[k]) : 0);
    }
    return v;
  };
  timeval tv;
  gettimeofday(&tv, nullptr);
  // Bytes 40 to 47 of an NTP packet are the server's transmit time, as seconds and fraction. It is
  // stored with the local time of arrival, so that the two clocks can be related.
  media_set_ntp_reference(word(40), word(44), static_cast<uint32_t>(tv.tv_sec),
                          static_cast<uint32_t>(tv.tv_usec));
}

str host_without_port(const str& peer) {
  str host;
  int port = 0;
  split_host_port(peer, host, port);
  return host;
}

}  // namespace

list<udp_stream>::iterator find_udp_stream(const str& name) { return find_named(udp_streams(), name); }
list<tcp_stream>::iterator find_tcp_stream(const str& name) { return find_named(tcp_streams(), name); }
list<tcp_listener>::iterator find_listener(const str& name) { return find_named(tcp_listeners(), name); }

// True means the name was found, not that the socket is gone already. The media side is stopped
// first, while the entry still exists.
bool close_tcp_stream(const str& name) {
  auto it = find_tcp_stream(name);
  if (!it.valid()) return false;
  int kind = it->socket.media_kind();
  if (kind == 2 || kind == 4) {
    drop_kept_stream(name);
    stop_voice_channel(name);
  }
  if (it->socket.pending_bytes() > 0) {
    // Unsent data keeps the entry alive: tunnels_service_tcp flushes the rest, then sends the
    // CLOSE and erases it. Until then the name is still taken, and a SETUP for it gets "500
    // Already Setup".
    it->close_after_send = 1;
  } else {
    tcp_streams().erase(it);
  }
  return true;
}

// Only the listener goes. Connections it accepted are entries of their own in tcp_streams() and
// stay open.
bool close_listener(const str& name) {
  auto it = find_listener(name);
  if (!it.valid()) return false;
  tcp_listeners().erase(it);
  return true;
}

// Closes the first stream of that name, which is why udp_setup calls it until it returns false.
bool close_udp_stream(const str& name) {
  auto it = find_udp_stream(name);
  if (!it.valid()) return false;
  int kind = it->socket.state()->kind;
  if (kind == 1) {
    stop_voice_channel(name);
  } else if (kind == 2) {
    drop_kept_stream(name);
    stop_voice_channel(name);
  }
  // Only a media socket that neither sent nor received anything is worth keeping. keep_spare takes
  // the descriptor out of the entry, so it must come before the erase.
  if ((kind == 1 || kind == 2) && !it->socket.state()->media_used && it->socket.fd() >= 0) keep_spare(*it);
  udp_streams().erase(it);
  return true;
}

void tunnels_clear_all() {
  tcp_listeners().clear();
  tcp_streams().clear();
  udp_streams().clear();
  // The spares go too, so no socket kept from before is handed out afterwards.
  spare_media_sockets().clear();
}

int tunnels_close_for_connection_end() {
  // Counted before the lists are emptied. Spare media sockets are not included, so the logged
  // number covers only the tunnels that were set up.
  int n = udp_streams().count() + tcp_streams().count() + tcp_listeners().count();
  media_engine_stop();
  tunnels_clear_all();
  if (n > 0) lid_log(5, "LPCP: connection to phoneapp ended, %d tunnel sockets closed\n", n);
  return n;
}

// ---- notifications ----

void lpcp_send_tcp_accept(lpcp_link& link, const str& name, const str& peer, int number) {
  lpcp_writer w("TUNNEL TCP ACCEPT");
  // Must give the same text as the stream name built in tunnels_service_listeners, because
  // phoneapp's later requests are looked up by it.
  w.header("Name", name + " " + str(number, 0));
  w.header("Remote", peer);
  w.header("CSeq", lpcp_next_cseq());
  lpcp_write(link, w.finish());
}

void lpcp_send_tcp_pdu(lpcp_link& link, const str& name, const str& data, const str& peer_ip) {
  lpcp_writer w("TUNNEL TCP PDU");
  w.header("Name", name);
  w.header("Time", lid::timestamp_text(true));
  w.header("CSeq", lpcp_next_cseq());
  w.header("ClientIP", peer_ip);
  w.body(data);
  lpcp_write(link, w.finish());
}

void lpcp_send_tcp_close(lpcp_link& link, const str& name) {
  lpcp_writer w("TUNNEL TCP CLOSE");
  w.header("Name", name);
  w.header("CSeq", lpcp_next_cseq());
  lpcp_write(link, w.finish());
}

void lpcp_send_tcp_close(lpcp_link& link, const str& name, int voice_channel) {
  lpcp_writer w("TUNNEL TCP CLOSE");
  w.header("Name", name);
  // Only channels 0 and 1 have call statistics. For another value the message is the same as the
  // plain CLOSE above.
  if (voice_channel == 0 || voice_channel == 1) {
    str stats = call_stats_text(voice_channel);
    while (!stats.empty()) {
      str line = stats.pop_line();
      // Each "key: value" line of the statistics becomes one header, split at the first colon, so
      // a value may contain colons itself. Lines without a colon, or starting with one, are
      // dropped.
      int colon = line.find(':', 0);
      if (colon > 0) w.header(line.left(colon), line.substr(colon + 1).trim());
    }
  }
  w.header("CSeq", lpcp_next_cseq());
  lpcp_write(link, w.finish());
}

void lpcp_send_tcp_conn_refused(lpcp_link& link, const str& name, const str& destination) {
  lpcp_writer w("TUNNEL TCP CONN_REFUSED");
  w.header("Name", name);
  w.header("Remote", destination);
  w.header("Time", lid::timestamp_text(true));
  w.header("Cseq", lpcp_next_cseq());
  w.header("Content-Length", 0);
  lpcp_write(link, w.finish());
}

void lpcp_send_udp_pdu(lpcp_link& link, const str& name, const str& datagram, const str& sender) {
  lpcp_writer w("TUNNEL UDP PDU");
  w.header("Name", name);
  w.header("Host", sender);
  w.header("Time", lid::timestamp_text(true));
  w.header("CSeq", lpcp_next_cseq());
  w.body(datagram);
  lpcp_write(link, w.finish());
}

void lpcp_send_udp_icmp(lpcp_link& link, const str& name, const str& error, const str& destination) {
  lpcp_writer w("TUNNEL UDP ICMP");
  w.header("Name", name);
  w.header("Remote", destination);
  w.header("CSeq", lpcp_next_cseq());
  // The caller passes type and code as text, so a port unreachable error arrives as "3 3".
  w.body(error);
  lpcp_write(link, w.finish());
}

// ---- timers ----

void tunnel_connect_timeout(int fd) {
  for (auto it = tcp_streams().begin(); it.valid(); ++it) {
    if (it->socket.fd() == fd) {
      lid_log(5, "TCP: %s connect timeout\n", it->name.c_str());
      // Sent before the erase, since the message needs the entry's name.
      lpcp_send_tcp_close(lpcp_link_global(), it->name);
      tcp_streams().erase(it);
      // The iterator is dead after the erase, so the search must not go on.
      return;
    }
  }
}

void tunnel_udp_ttl_expired(int fd) {
  for (auto it = udp_streams().begin(); it.valid(); ++it) {
    if (it->socket.fd() == fd) {
      // Erased directly, not through close_udp_stream: the socket does not become a spare, and
      // phoneapp gets no notification.
      udp_streams().erase(it);
      return;
    }
  }
}

void tunnel_udp_keepalive(int fd) {
  for (auto it = udp_streams().begin(); it.valid(); ++it) {
    if (it->socket.fd() == fd) {
      it->socket.send_keepalive();
      return;
    }
  }
}

void tunnel_udp_latch_clear(int fd) {
  for (auto it = udp_streams().begin(); it.valid(); ++it) {
    if (it->socket.fd() == fd) {
      it->socket.state()->latched_source = str();
      return;
    }
  }
}

// ---- requests ----

namespace {

void tcp_setup(lpcp_link& link, const str& request) {
  str name = header(request, "Name");
  str remote = header(request, "Remote");
  // Without Remote the request asks for a listener, with it for an outgoing connection. The two
  // kinds are checked for duplicates separately, so a listener and a stream may share a name.
  if (remote.empty()) {
    if (find_listener(name).valid()) {
      lpcp_reply(link, request, "500 Already Setup");
      return;
    }
    tcp_listener l;
    l.name = name;
    if (!l.socket.bind_port(static_cast<int>(number(request, "Port")))) {
      // A listener that could not bind would never accept: say so.
      lpcp_reply(link, request, "404 No free port found");
      return;
    }
    tcp_listeners().push_back(l);
    return;
  }
  if (find_tcp_stream(name).valid()) {
    lpcp_reply(link, request, "500 Already Setup");
    return;
  }
  tcp_stream t;
  t.name = name;
  str host;
  int port = 0;
  split_host_port(remote, host, port);
  int tos = static_cast<int>(number(request, "Tos"));
  str idle = header(request, "TCP_KEEPIDLE");
  str cnt = header(request, "TCP_KEEPCNT");
  str intvl = header(request, "TCP_KEEPINTVL");
  // The keepalive settings count only as a set: if one of the three headers is empty, the other
  // two are ignored and a plain connect is made.
  if (!idle.empty() && !cnt.empty() && !intvl.empty()) {
    t.socket.connect_keepalive(host, port, static_cast<int>(idle.to_long()), static_cast<int>(cnt.to_long()),
                               static_cast<int>(intvl.to_long()), tos);
  } else {
    t.socket.connect(host, port, tos);
  }
  // Kept in the entry so that a refused connect can still be reported with its destination.
  t.destination = t.socket.peer();
  int local = t.socket.local_port();
  tcp_streams().push_back(t);
  // The reply does not wait for the connection. If that fails later, phoneapp learns it from
  // CONN_REFUSED and CLOSE, or from the CLOSE of tunnel_connect_timeout.
  str reply = "LPCP/1.1 200 Ok\r\n" + request_cseq_lines(request) + "Local-Port: " + str(local, 0) + "\r\n\r\n";
  lpcp_write(link, reply);
}

// CLOSE, DSCP, FLOW and PDU are answered only when they fail; success is silent.
void tcp_request(lpcp_link& link, const str& request, const str& method) {
  if (word_is(method, "SETUP") || word_is(method, "RSETUP")) {
    tcp_setup(link, request);
  } else if (word_is(method, "RTP_SETUP")) {
    lpcp_rtp_setup(link, request, "TCP");
  } else if (word_is(method, "DSCP")) {
    auto it = find_tcp_stream(header(request, "Name"));
    if (!it.valid()) {
      lpcp_reply(link, request, "404 Not found");
      return;
    }
    // The mask keeps the value within the one-byte TOS field: 0x1b8 would be set as 0xb8.
    it->socket.set_tos(static_cast<int>(number(request, "Tos")) & 0xff);
  } else if (word_is(method, "CLOSE")) {
    str name = header(request, "Name");
    // A stream is looked for first and a listener only if there is none, so when both share the
    // name one CLOSE removes just the stream.
    if (!close_tcp_stream(name) && !close_listener(name)) {
      lpcp_reply(link, request, "404 Not found");
      return;
    }
    // Done for streams of every kind and for listeners, whereas close_tcp_stream does it only for
    // kinds 2 and 4.
    drop_kept_stream(name);
    stop_voice_channel(name);
  } else if (word_is(method, "GET_CALL_STATS")) {
    lpcp_get_call_stats(link, request, true);
  } else if (word_is(method, "PDU")) {
    auto it = find_tcp_stream(header(request, "Name"));
    if (!it.valid()) {
      lpcp_reply(link, request, "404 Not Found");
      return;
    }
    str body = request_body(request);
    if (body.empty()) return;
    if (!it->socket.send(body)) lpcp_reply(link, request, "480 Local SendBuffer is full now");
  } else if (word_is(method, "FLOW")) {
    auto it = find_tcp_stream(header(request, "Name"));
    if (!it.valid()) {
      lpcp_reply(link, request, "404 Not found");
      return;
    }
    // Only "false" pauses the stream; another value, or an empty one, resumes it. A pause stops
    // reading only, and pending data is still written.
    it->active = word_is(header(request, "Active"), "false") ? 0 : 1;
  } else if (word_is(method, "STREAM")) {
    lpcp_tcp_stream(link, request);
  } else {
    lpcp_reply(link, request, "500 Bad Message");
  }
}

// Adapts the descriptor to the timer callback's signature; the second argument is not used.
void udp_ttl_timer_cb(uint32_t fd, uint32_t) { tunnel_udp_ttl_expired(static_cast<int>(fd)); }

void udp_setup(lpcp_link& link, const str& request) {
  udp_stream s;
  s.name = header(request, "Name");
  // A phoneapp started again sets its tunnels up again: the new set-up
  // replaces the old socket instead of adding a second one.
  while (close_udp_stream(s.name)) lid_log(6, "UDP: %s set up again, old socket closed\n", s.name.c_str());
  long port = number(request, "Port");
  bool ok;
  // Port 0 leaves the choice to lid, and the reply's Local-Port tells phoneapp which port it got.
  if (port == 0) {
    ok = s.socket.set_port(1025, 65535, false, false);
  } else {
    ok = s.socket.set_port(static_cast<unsigned>(port), str(), 0, str());
  }
  // A stream that had this name is already closed by now, so after a failure the name has no
  // socket at all.
  if (!ok) {
    lpcp_reply(link, request, "404 No free port found");
    return;
  }
  int local = s.socket.local_port();
  s.socket.set_tos(static_cast<int>(number(request, "Tos")) & 0xff);
  str ttl = header(request, "TTL");
  auto it = udp_streams().push_back(s);
  // Started on the entry in the list, because s ends with this function. TTL uses the timer's
  // default unit, milliseconds: 30000 closes the socket after 30 seconds. Without the header it
  // stays open until closed.
  if (!ttl.empty()) {
    it->socket.state()->close_timer.start(static_cast<uint32_t>(ttl.to_long()), udp_ttl_timer_cb,
                                          static_cast<uint32_t>(it->socket.fd()), 0);
  }
  str reply = "LPCP/1.1 200 Ok\r\nLocal-Port: " + str(local, 0) + "\r\n" + request_cseq_lines(request) + "\r\n";
  lpcp_write(link, reply);
}

void udp_request(lpcp_link& link, const str& request, const str& method) {
  if (word_is(method, "SETUP")) {
    udp_setup(link, request);
  } else if (word_is(method, "GET_CALL_STATS")) {
    lpcp_get_call_stats(link, request, false);
  } else if (word_is(method, "RTP_SETUP")) {
    lpcp_rtp_setup(link, request, "UDP");
  } else if (word_is(method, "MULTICAST_SETUP")) {
    lpcp_multicast_setup(link, request);
  } else if (word_is(method, "CLOSE")) {
    str name = header(request, "Name");
    // Affects the logging only; multicast streams are closed like the others.
    bool multicast = name.left(7) == "mc_name";
    if (!close_udp_stream(name)) {
      if (multicast) lid_log(6, "Multicast: close >%s< 404 not found\n", name.c_str());
      lpcp_reply(link, request, "404 Not found");
      return;
    }
    if (multicast) lid_log(6, "Multicast: closed >%s< \n", name.c_str());
  } else if (word_is(method, "PDU")) {
    str host;
    int port = 0;
    split_host_port(header(request, "Remote"), host, port);
    auto it = find_udp_stream(header(request, "Name"));
    str body = request_body(request);
    // One answer covers all these cases, so a 404 here can also mean an empty body or an unusable
    // Remote, not just an unknown name.
    if (!it.valid() || host.empty() || body.empty() || port < 1) {
      lpcp_reply(link, request, "404 Not found");
      return;
    }
    // A socket that has sent may still get answers from its peer, so this keeps it from becoming a
    // spare when closed.
    it->socket.state()->media_used = 1;
    // Set for each PDU, so one stream can send to a different peer every time.
    it->socket.set_destination(port, host);
    it->socket.send(body);
  } else if (word_is(method, "SYMRTP")) {
    lpcp_symrtp(link, request);
  } else if (word_is(method, "STREAM")) {
    lpcp_udp_stream(link, request);
  } else {
    lpcp_reply(link, request, "503 Not implemented");
  }
}

}  // namespace

void lpcp_tunnel(lpcp_link& link, const str& request) {
  str transport = request_word(request, 1);
  str method = request_word(request, 2);
  if (word_is(transport, "TCP")) {
    tcp_request(link, request, method);
  } else if (word_is(transport, "UDP")) {
    udp_request(link, request, method);
  } else if (word_is(transport, "STREAM")) {
    if (word_is(method, "CLOSE")) {
      lpcp_stream_close(link, request);
    } else {
      lpcp_reply(link, request, "503 Not implemented");
    }
  } else if (word_is(transport, "ICMP")) {
    // Other ICMP methods are ignored without a reply, unlike unknown methods of the other
    // transports.
    if (word_is(method, "LISTEN")) set_icmp_sip_port(static_cast<int>(number(request, "Port")));
  } else {
    lpcp_reply(link, request, "503 Not implemented");
  }
}

// ---- main loop steps ----

void tunnels_add_to_sets(watch_set& set) {
  // While the link cannot take more, ordinary streams and listeners are left unread, so their data
  // waits in the kernel. Media streams are read all the same, because their packets normally go to
  // the media engine and not over the link.
  bool room = lpcp_has_room();
  for (udp_stream& s : udp_streams())
    if (room || is_media_name(s.name)) set.add_read(s.socket.fd());
  for (tcp_stream& t : tcp_streams()) {
    int fd = t.socket.fd();
    if (fd < 0) continue;
    // A connect in progress is watched for writability too, so that a
    // refused connect is reported as such.
    set.add(fd, (room || is_media_name(t.name)) && t.active,
            t.socket.pending_bytes() > 0 || t.socket.state()->connecting);
  }
  if (room)
    for (tcp_listener& l : tcp_listeners()) set.add_read(l.socket.fd());
  // Watched only so that tunnels_service_udp notices a datagram that reached a spare.
  for (udp_stream& s : spare_media_sockets()) set.add_read(s.socket.fd());
}

void tunnel_handle_datagram(udp_stream& stream, const str& datagram, const str& sender) {
  // Set for whatever arrives, media or not, so the socket is not kept as a spare when the stream
  // closes.
  stream.socket.state()->media_used = 1;
  str d = datagram;
  // The wrappings come off from the outside in: first a Data indication, then the channel framing.
  // Where a step finds nothing to unwrap, the datagram stays as it was.
  str inner = turn_data_payload(d);
  if (!inner.empty()) d = inner;
  // Media of a TURN channel comes framed with the channel number.
  if (stream.socket.state()->turn_channel != 0) {
    str framed = turn_channel_payload(d);
    if (!framed.empty()) d = framed;
  }
  int kind = stream.socket.state()->kind;
  // The kind sets the least length: kind 2 needs more than 8 bytes, kinds 1 and 3 more than 12.
  // What fails the test on a media socket, such as STUN, goes on to phoneapp as a PDU.
  if ((kind == 1 && looks_rtp(d, 12)) || (kind == 2 && looks_rtp(d, 8)) || (kind == 3 && looks_rtp(d, 12))) {
    media_datagram(stream, d, sender);
    return;
  }
  // The packet is only read in passing here; phoneapp still receives it below.
  if (stream.name == "NTP") store_ntp_reference(d);
  lpcp_send_udp_pdu(lpcp_link_global(), stream.name, d, sender);
}

void tunnels_service_udp(const watch_set& set) {
  // A kept socket that something reached is not handed out again.
  for (auto it = spare_media_sockets().begin(); it.valid();) {
    if (set.readable(it->socket.fd())) {
      // erase returns the entry that follows, so only the other branch steps forward.
      it = spare_media_sockets().erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = udp_streams().begin(); it.valid(); ++it) {
    int fd = it->socket.fd();
    if (!set.readable(fd)) continue;
    str sender;
    str datagram;
    if (ipv6_mode) {
      sockaddr_in6 from = {};
      datagram = it->socket.receive6(from);
      sender = ip_to_text(str(reinterpret_cast<const char*>(&from.sin6_addr), 16), true) + ":" +
               str(static_cast<int>(ntohs(from.sin6_port)), 0);
    } else {
      sockaddr_in from = {};
      datagram = it->socket.receive(from);
      sender = str(inet_ntoa(from.sin_addr)) + ":" + str(static_cast<int>(ntohs(from.sin_port)), 0);
    }
    // Nothing received may mean that an ICMP error is waiting on the socket. A datagram of zero
    // length takes the same way and is not forwarded.
    if (datagram.empty()) {
      str remote;
      int type = 0, code = 0;
      // Where lid owns the network its ICMP socket reports the error.
      if (udp_read_icmp_error(fd, remote, type, code) && !platform::network_owned())
        lpcp_send_udp_icmp(lpcp_link_global(), it->name, str(type, 0) + " " + str(code, 0), remote);
      continue;
    }
    tunnel_handle_datagram(*it, datagram, sender);
  }
}

// Each erase is followed by a return, because the iterator is no longer usable. Sockets not
// reached in this pass are still ready and get their turn in the next one.
void tunnels_service_tcp(const watch_set& set) {
  lpcp_link& link = lpcp_link_global();
  for (auto it = tcp_streams().begin(); it.valid(); ++it) {
    int fd = it->socket.fd();
    if (fd < 0) continue;
    bool readable = set.readable(fd);
    bool writable = set.writable(fd);
    if (!readable && !writable) continue;
    if (it->socket.state()->connecting) {
      if (it->socket.connect_failed()) {
        // Both messages need the entry's name, so they go out before the erase. The refusal comes
        // first, so phoneapp knows the reason when the CLOSE arrives.
        lpcp_send_tcp_conn_refused(link, it->name, it->destination);
        lpcp_send_tcp_close(link, it->name);
        tcp_streams().erase(it);
        return;
      }
      if (!writable) continue;  // still connecting
    }
    if (readable) {
      str data = it->socket.receive();
      int kind = it->socket.media_kind();
      // An empty read is taken as the end of the connection. For kinds 1, 2 and 4 the CLOSE also
      // carries the call statistics of the voice channel.
      if (data.empty()) {
        if (kind == 1 || kind == 2 || kind == 4) {
          lpcp_send_tcp_close(link, it->name, it->socket.voice_channel());
        } else {
          lpcp_send_tcp_close(link, it->name);
        }
        tcp_streams().erase(it);
        return;
      }
      if (it->socket.read_flag()) {
        // Kind 0 is a plain tunnel whose bytes go to phoneapp; the other kinds carry media for the
        // engine.
        if (kind == 0) {
          lpcp_send_tcp_pdu(link, it->name, data, host_without_port(it->socket.peer()));
        } else {
          tcp_media_input(*it, data);
        }
      }
    }
    if (writable) {
      // Called with no new data, to push out what earlier sends left over.
      it->socket.flush(str());
      // Second half of close_tcp_stream: the CLOSE that was held back goes out once the last byte
      // is written.
      if (it->close_after_send && it->socket.pending_bytes() == 0) {
        lpcp_send_tcp_close(link, it->name);
        tcp_streams().erase(it);
        return;
      }
    }
  }
}

// Takes at most one connection per call. Other waiting ones stay in the backlog and are accepted
// in later passes.
void tunnels_service_listeners(const watch_set& set) {
  for (auto it = tcp_listeners().begin(); it.valid(); ++it) {
    int fd = it->socket.fd();
    if (!set.readable(fd)) continue;
    tcp_stream t;
    if (!tcp_accept(it->socket, t.socket)) return;
    t.name = it->name + " " + str(accepted_connection_count, 0);
    t.destination = t.socket.peer();
    tcp_streams().push_back(t);
    lpcp_send_tcp_accept(lpcp_link_global(), it->name, t.socket.peer(), accepted_connection_count);
    ++accepted_connection_count;
    return;
  }
}

// Puts the four-byte ChannelData header before the packet, channel and then length, both
// big-endian: channel 0x4001 with 172 bytes starts 40 01 00 ac.
str turn_channel_frame(int channel, const str& packet) {
  str out;
  out += static_cast<char>((channel >> 8) & 0xff);
  out += static_cast<char>(channel & 0xff);
  out += static_cast<char>((packet.length() >> 8) & 0xff);
  out += static_cast<char>(packet.length() & 0xff);
  return out + packet;
}

str turn_channel_payload(const str& d) {
  if (d.length() < 4) return str();
  const int first = static_cast<uint8_t>(d[0]);
  // Channel numbers run from 0x4000 to 0x7fff, so the first byte alone tells a frame from STUN
  // (below 0x40) and from bare RTP (0x80 and up).
  if (first < 0x40 || first > 0x7f) return str();
  const int length = (static_cast<uint8_t>(d[2]) << 8) | static_cast<uint8_t>(d[3]);
  // The datagram may be longer than the frame says, and the surplus is cut off: a length of 172 in
  // 178 bytes gives 172. Refusing length zero also ensures that d[4], read next, exists.
  if (length == 0 || 4 + length > d.length()) return str();
  // Only media: STUN on the channel goes to phoneapp as it came.
  if ((static_cast<uint8_t>(d[4]) & 0xc0) != 0x80) return str();
  return d.substr(4, length);
}

int turn_channel_of(const str& value) {
  const long n = value.trim().to_long();
  // A number outside the channel range becomes 0, which tunnel_handle_datagram takes as no
  // channel: "16384" gives 0x4000, "32768" gives 0.
  return n >= 0x4000 && n <= 0x7fff ? static_cast<int>(n) : 0;
}
