#pragma once
// Link-level sockets of lid: raw_socket, the base of the 802.1X and LLDP
// sockets (whole Ethernet frames of one EtherType on one interface), the
// ICMP receiver that reports errors of tunnelled datagrams to phoneapp, and
// the packet capture that copies every frame to phoneapp.

#include <sys/select.h>

#include <cstdint>

#include "core/str.h"

// Copies share the descriptor; it is closed when the last raw_socket of
// the process goes (one count for all instances).
class raw_socket {
 public:
  raw_socket() = default;
  raw_socket(const str& device, const unsigned char dest_mac[6]);
  raw_socket(const raw_socket& other);
  raw_socket& operator=(const raw_socket& other);
  ~raw_socket();

  // SIOCGIFINDEX of the device; 0 when it cannot be asked.
  int query_ifindex() const;
  // Opens an AF_PACKET raw socket for the EtherType and binds it to the
  // interface; false when the socket could not be made (fd stays -1) or,
  // with the socket kept, when the bind failed (errno tells).
  bool open(uint16_t ethertype);
  // dest_mac, own_mac, the EtherType and the payload in one frame; the
  // bytes sent or -1.
  int send_frame(uint16_t ethertype, const str& payload) const;
  // One frame of at most `max` bytes; empty when none was read.
  str receive(int max) const;
  // Forgets the descriptor without closing it (tests that swap sockets).
  void close_now();

  str device;
  int ifindex = 0;
  int fd = -1;
  unsigned char own_mac[6] = {0};
  unsigned char dest_mac[6] = {0};

 private:
  bool counted_ = false;
};

int raw_socket_users();
// Tests: frames that raw sockets send go to the sink instead (null: the
// network again).
using frame_sink = void (*)(const str& frame);
void raw_socket_set_sink(frame_sink sink);
frame_sink raw_socket_sink();

// ICMP errors for the datagrams lid sends for phoneapp.
void icmp_open_socket();
int icmp_fd();
void set_icmp_sip_port(int port);
int icmp_sip_port();
void icmp_add_to_read_set(fd_set& read_set, int& highest);
void icmp_receive(const fd_set& read_set);
// One received packet (IPv4 header, ICMP header, quoted IPv4 and UDP
// headers): false when it is too short or not about UDP; otherwise the
// quoted source port, "type code" and "address:port" of the destination.
bool icmp_parse(const str& packet, int& source_port, str& text, str& remote);
// Sends "TUNNEL UDP ICMP" for the stream whose local port is source_port
// ("SIP" for the port phoneapp announced); nothing when none matches.
void icmp_report(int source_port, const str& text, const str& remote);

// Packet capture of network_device for phoneapp.
int pcap_open_socket();
void pcap_close_socket();
int pcap_fd();
void pcap_add_to_read_set(fd_set& read_set, int& highest);
void pcap_receive(const fd_set& read_set);
// The 16-byte libpcap record header and the frame.
str pcap_record(const str& frame, uint32_t seconds, uint32_t microseconds);
