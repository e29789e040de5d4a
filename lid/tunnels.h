#pragma once
// The three tunnel lists (UDP streams, TCP tunnels, listening tunnels) that
// hold every socket lid runs for phoneapp, media streams included, the
// TUNNEL request handler and the main loop's steps over them.

#include "core/list.h"
#include "core/str.h"
#include "lid/phoneapp_link.h"
#include "lid/sockets.h"

class watch_set;

struct udp_stream {
  udp socket;
  str name;
};

struct tcp_stream {
  tcp_connection socket;
  str name;
  int close_after_send = 0;
  int active = 1;
  str destination;  // the connect's destination text
};

struct tcp_listener {
  tcp socket;
  str name;
};

list<udp_stream>& udp_streams();
list<tcp_stream>& tcp_streams();
list<tcp_listener>& tcp_listeners();
extern int accepted_connection_count;

list<udp_stream>::iterator find_udp_stream(const str& name);
list<tcp_stream>::iterator find_tcp_stream(const str& name);
list<tcp_listener>::iterator find_listener(const str& name);
bool close_tcp_stream(const str& name);
bool close_listener(const str& name);
// Closes the first UDP stream of the name; an RTP or RTCP socket that no
// media reached stays bound as a spare for the next RTP_SETUP.
bool close_udp_stream(const str& name);
// Moves the descriptors of a spare RTP socket (an even port of the range)
// and of its RTCP neighbour into rtp and rtcp; false when there is none.
bool take_spare_media_pair(int first, int last, udp& rtp, udp& rtcp);
void tunnels_clear_all();
// The phoneapp connection they were opened for ended: every tunnel, media
// socket and listener goes, with the media engine's channels. Returns how
// many sockets were closed.
int tunnels_close_for_connection_end();

void lpcp_tunnel(lpcp_link& link, const str& request);

// Main loop steps.
void tunnels_add_to_sets(watch_set& set);
void tunnels_service_udp(const watch_set& set);
void tunnels_service_tcp(const watch_set& set);
void tunnels_service_listeners(const watch_set& set);
// The datagram step for one stream (tests call it directly too).
void tunnel_handle_datagram(udp_stream& stream, const str& datagram, const str& sender);

// TURN channel framing (RFC 5766 ChannelData): the packet framed for the
// channel; the RTP or RTCP payload of a framed datagram (empty when it is
// not one, or carries anything else); the
// channel number of a request's header value (0 when none or out of range).
str turn_channel_frame(int channel, const str& packet);
str turn_channel_payload(const str& d);
int turn_channel_of(const str& value);

// Timer callbacks by descriptor.
void tunnel_connect_timeout(int fd);
void tunnel_udp_ttl_expired(int fd);
void tunnel_udp_keepalive(int fd);
void tunnel_udp_latch_clear(int fd);

// Notifications of the tunnels.
void lpcp_send_tcp_accept(lpcp_link& link, const str& name, const str& peer, int number);
void lpcp_send_tcp_pdu(lpcp_link& link, const str& name, const str& data, const str& peer_ip);
void lpcp_send_tcp_close(lpcp_link& link, const str& name);
void lpcp_send_tcp_close(lpcp_link& link, const str& name, int voice_channel);
void lpcp_send_tcp_conn_refused(lpcp_link& link, const str& name, const str& destination);
void lpcp_send_udp_pdu(lpcp_link& link, const str& name, const str& datagram, const str& sender);
void lpcp_send_udp_icmp(lpcp_link& link, const str& name, const str& error, const str& destination);

// Media requests of the TUNNEL handler.
void lpcp_rtp_setup(lpcp_link& link, const str& request, const str& transport);
void lpcp_udp_stream(lpcp_link& link, const str& request);
void lpcp_tcp_stream(lpcp_link& link, const str& request);
void lpcp_get_call_stats(lpcp_link& link, const str& request, bool tcp_transport);
void lpcp_multicast_setup(lpcp_link& link, const str& request);
void lpcp_symrtp(lpcp_link& link, const str& request);
void lpcp_stream_close(lpcp_link& link, const str& request);
void media_datagram(udp_stream& stream, const str& datagram, const str& sender);
bool open_rtp_udp_pair(int& rtp_port, int& rtcp_port, const str& rtp_name, const str& rtcp_name,
                       int first, int last, int tos);
bool open_rtp_tcp_pair(int& rtp_port, int& rtcp_port, const str& rtp_name, const str& rtcp_name,
                       int first, int last, int tos);
