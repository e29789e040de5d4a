#include "lid/raw_socket.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
// After net/if.h: the kernel headers then leave out what libc defines.
#include <linux/icmp.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/ip.h"
#include "core/mac_address.h"
#include "lid/handlers.h"
#include "lid/lidutil.h"
#include "lid/netif.h"
#include "lid/tunnels.h"
#include "platform/network.h"

namespace {

int g_users = 0;
int g_icmp_fd = -1;
int g_icmp_sip_port = -1;
int g_pcap_fd = -1;
frame_sink g_sink = nullptr;

constexpr int kIcmpBuffer = 2048;
constexpr int kCaptureBuffer = 15000;

unsigned byte_at(const str& s, int i) { return i >= 0 && i < s.length() ? static_cast<unsigned char>(s.data()[i]) : 0; }

unsigned be16(const str& s, int i) { return byte_at(s, i) << 8 | byte_at(s, i + 1); }

void add_to_set(int fd, fd_set& set, int& highest) {
  if (fd < 0 || fd >= FD_SETSIZE) return;
  FD_SET(fd, &set);
  if (fd > highest) highest = fd;
}

bool ready(int fd, const fd_set& set) { return fd >= 0 && fd < FD_SETSIZE && FD_ISSET(fd, &set); }

void put_le32(str& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

raw_socket::raw_socket(const str& dev, const unsigned char dest[6]) : device(dev), counted_(true) {
  memcpy(dest_mac, dest, 6);
  MacAddress::Get(dev, own_mac);
  ifindex = query_ifindex();
  ++g_users;
}

raw_socket::raw_socket(const raw_socket& o)
    : device(o.device), ifindex(o.ifindex), fd(o.fd), counted_(true) {
  memcpy(own_mac, o.own_mac, 6);
  memcpy(dest_mac, o.dest_mac, 6);
  ++g_users;
}

raw_socket& raw_socket::operator=(const raw_socket& o) {
  if (this == &o) return *this;
  device = o.device;
  ifindex = o.ifindex;
  fd = o.fd;
  memcpy(own_mac, o.own_mac, 6);
  memcpy(dest_mac, o.dest_mac, 6);
  if (!counted_) {
    counted_ = true;
    ++g_users;
  }
  return *this;
}

raw_socket::~raw_socket() {
  if (!counted_) return;
  if (--g_users == 0 && fd >= 0) close(fd);
}

int raw_socket_users() { return g_users; }

int raw_socket::query_ifindex() const { return interface_index(device); }

bool raw_socket::open(uint16_t ethertype) {
  fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ethertype));
  if (fd < 0) return false;
  sockaddr_ll ll = {};
  ll.sll_family = AF_PACKET;
  ll.sll_protocol = htons(ethertype);
  ll.sll_ifindex = ifindex;
  return bind(fd, reinterpret_cast<sockaddr*>(&ll), sizeof ll) == 0;
}

void raw_socket_set_sink(frame_sink sink) { g_sink = sink; }
frame_sink raw_socket_sink() { return g_sink; }

int raw_socket::send_frame(uint16_t ethertype, const str& payload) const {
  if (fd < 0 && g_sink == nullptr) return -1;
  str frame(reinterpret_cast<const char*>(dest_mac), 6);
  frame.append(reinterpret_cast<const char*>(own_mac), 6);
  frame.append(static_cast<char>(ethertype >> 8));
  frame.append(static_cast<char>(ethertype & 0xff));
  frame += payload;
  if (g_sink != nullptr) {
    g_sink(frame);
    return frame.length();
  }
  sockaddr_ll ll = {};
  ll.sll_family = AF_PACKET;
  ll.sll_protocol = htons(ethertype);
  ll.sll_ifindex = ifindex;
  ll.sll_halen = 6;
  memcpy(ll.sll_addr, dest_mac, 6);
  return static_cast<int>(sendto(fd, frame.data(), static_cast<size_t>(frame.length()), 0,
                                 reinterpret_cast<sockaddr*>(&ll), sizeof ll));
}

str raw_socket::receive(int max) const {
  if (fd < 0 || max <= 0) return str();
  char buffer[1514];
  if (max > static_cast<int>(sizeof buffer)) max = sizeof buffer;
  ssize_t n = recv(fd, buffer, static_cast<size_t>(max), MSG_DONTWAIT);
  return n > 0 ? str(buffer, static_cast<int>(n)) : str();
}

void raw_socket::close_now() { fd = -1; }

// ---- ICMP ----------------------------------------------------------------

void icmp_open_socket() {
  if (g_icmp_fd >= 0 || !platform::network_owned()) return;
  g_icmp_fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (g_icmp_fd < 0) return;
  // Not delivered: echo reply and request, redirect, timestamp,
  // information and address-mask messages (types 0, 5, 8, 13 to 18).
  icmp_filter filter;
  filter.data = 0x0007E121;
  setsockopt(g_icmp_fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
}

int icmp_fd() { return g_icmp_fd; }
void set_icmp_sip_port(int port) { g_icmp_sip_port = port; }
int icmp_sip_port() { return g_icmp_sip_port; }

void icmp_add_to_read_set(fd_set& read_set, int& highest) { add_to_set(g_icmp_fd, read_set, highest); }

bool icmp_parse(const str& packet, int& source_port, str& text, str& remote) {
  int ip_length = static_cast<int>(byte_at(packet, 0) & 0x0f) * 4;
  int quoted = ip_length + 8;
  int quoted_length = static_cast<int>(byte_at(packet, quoted) & 0x0f) * 4;
  // A quoted header shorter than the fixed IPv4 header is no header.
  if (ip_length < 20 || quoted_length < 20) return false;
  if (packet.length() < quoted + quoted_length + 4) return false;
  if (byte_at(packet, quoted + 9) != 17) return false;
  int udp = quoted + quoted_length;
  source_port = static_cast<int>(be16(packet, udp));
  int destination_port = static_cast<int>(be16(packet, udp + 2));
  str destination = ip_to_text(packet.substr(quoted + 16, 4));
  text = str(static_cast<int>(byte_at(packet, ip_length)), 0) + " " +
         str(static_cast<int>(byte_at(packet, ip_length + 1)), 0);
  remote = destination + ":" + str(destination_port, 0);
  return true;
}

void icmp_report(int source_port, const str& text, const str& remote) {
  if (source_port == g_icmp_sip_port) {
    lpcp_send_udp_icmp(lpcp_link_global(), "SIP", text, remote);
    return;
  }
  for (const udp_stream& s : udp_streams()) {
    if (s.socket.local_port() == source_port) {
      lpcp_send_udp_icmp(lpcp_link_global(), s.name, text, remote);
      return;
    }
  }
}

void icmp_receive(const fd_set& read_set) {
  if (!ready(g_icmp_fd, read_set)) return;
  char buffer[kIcmpBuffer];
  ssize_t n = recvfrom(g_icmp_fd, buffer, sizeof buffer, MSG_DONTWAIT, nullptr, nullptr);
  if (n <= 0) return;
  int port = 0;
  str text, remote;
  if (icmp_parse(str(buffer, static_cast<int>(n)), port, text, remote)) icmp_report(port, text, remote);
}

// ---- packet capture --------------------------------------------------------

int pcap_open_socket() {
  if (!platform::network_owned()) {
    lid_log(6, "PCAP: capture of %s skipped on this host\n", network_device.c_str());
    return -1;
  }
  pcap_close_socket();
  g_pcap_fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
  if (g_pcap_fd < 0) return g_pcap_fd;
  int index = interface_index(network_device);
  if (index == 0) return -1;
  sockaddr_ll ll = {};
  ll.sll_family = AF_PACKET;
  ll.sll_protocol = htons(ETH_P_ALL);
  ll.sll_ifindex = index;
  return bind(g_pcap_fd, reinterpret_cast<sockaddr*>(&ll), sizeof ll);
}

void pcap_close_socket() {
  if (g_pcap_fd >= 0) close(g_pcap_fd);
  g_pcap_fd = -1;
}

int pcap_fd() { return g_pcap_fd; }

void pcap_add_to_read_set(fd_set& read_set, int& highest) { add_to_set(g_pcap_fd, read_set, highest); }

str pcap_record(const str& frame, uint32_t seconds, uint32_t microseconds) {
  str out;
  uint32_t n = static_cast<uint32_t>(frame.length()) & 0xffff;
  put_le32(out, seconds);
  put_le32(out, microseconds);
  put_le32(out, n);
  put_le32(out, n);
  return out + frame;
}

void pcap_receive(const fd_set& read_set) {
  if (!ready(g_pcap_fd, read_set)) return;
  static char buffer[kCaptureBuffer];
  ssize_t n = recv(g_pcap_fd, buffer, sizeof buffer, MSG_DONTWAIT);
  timeval now;
  gettimeofday(&now, nullptr);
  if (n < 1) return;
  lpcp_send_pcap_pdu(lpcp_link_global(), pcap_record(str(buffer, static_cast<int>(n)),
                                                     static_cast<uint32_t>(now.tv_sec),
                                                     static_cast<uint32_t>(now.tv_usec)));
}
