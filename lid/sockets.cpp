#include "lid/sockets.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/errqueue.h>
#include <netinet/tcp.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "core/ip.h"
#include "lid/lidutil.h"
#include "lid/lldp.h"
#include "lid/media_engine.h"
#include "lid/netsvc.h"
#include "lid/tunnels.h"

int ipv6_mode = 0;

namespace {
char g_tcp_buffer[tcp_connection::kReceiveChunk];
char g_udp_buffer4[32768];
char g_udp_buffer6[32768];

void tcp_state_release(tcp_state* s) {
  if (s == nullptr) return;
  if (--s->refs > 0) return;
  if (s->fd >= 0) close(s->fd);
  delete s;
}

void connect_timeout_cb(uint32_t fd, uint32_t) { tunnel_connect_timeout(static_cast<int>(fd)); }
void udp_keepalive_timer_cb(uint32_t fd, uint32_t) { tunnel_udp_keepalive(static_cast<int>(fd)); }
void udp_latch_timer_cb(uint32_t fd, uint32_t) { tunnel_udp_latch_clear(static_cast<int>(fd)); }

// One attempt at a listening socket on a port; -1 on failure.
int open_listener(int port) {
  int family = ipv6_mode ? AF_INET6 : AF_INET;
  int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    lid_log(0, "Could not open socket\n");
    return -1;
  }
  int one = 1;
  const char* failure = nullptr;
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) failure = "Could not reuse port %d\n";
  int rc;
  if (ipv6_mode) {
    sockaddr_in6 a = {};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    rc = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<uint16_t>(port));
    rc = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  if (failure == nullptr && rc != 0) {
    if (ipv6_mode) {
      int e = errno;
      lid_log(0, "Could not bind socket to port %d (errno:%d, %s)\n", port, e, strerror(e));
      close(fd);
      return -1;
    }
    failure = "Could not bind socket to port %d\n";
  }
  if (failure == nullptr && listen(fd, 1) != 0) failure = "Could not listen to port %d\n";
  if (failure != nullptr) {
    lid_log(0, failure, port);
    close(fd);
    return -1;
  }
  int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  lid_log(5, "Opening TCP socket on port %d\n", port);
  return fd;
}

int pick_port(int first, int last, bool pair, bool even) {
  int port = first >= last ? first : first + rand() % (last - first);
  if (pair) port = even ? (port & ~1) : (port | 1);
  return port;
}

bool set_tos_byte(int fd, int byte) {
  unsigned char b = static_cast<unsigned char>(byte);
  return setsockopt(fd, IPPROTO_IP, IP_TOS, &b, 1) == 0;
}

void set_tos_on(int fd, int tos) {
  if (fd < 0) return;
  set_tos_byte(fd, effective_tos(tos));
}

void set_recv_err(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_IP, IP_RECVERR, &one, sizeof one);
  // IPv4 sockets refuse the IPv6 option.
  if (ipv6_mode) setsockopt(fd, IPPROTO_IPV6, IPV6_RECVERR, &one, sizeof one);
}

}  // namespace

int effective_tos(int tos) {
  int vlan = 0, prio = 0, dscp = 0;
  if (lldp_stored_policy(vlan, prio, dscp)) return (dscp * 4) & 0xff;
  return tos & 0xff;
}

// ---- tcp ----

tcp::tcp() : s_(new tcp_state) { s_->refs = 1; }
tcp::tcp(const tcp& o) : s_(o.s_) { ++s_->refs; }
tcp& tcp::operator=(const tcp& o) {
  if (s_ == o.s_) return *this;
  ++o.s_->refs;
  tcp_state_release(s_);
  s_ = o.s_;
  return *this;
}
tcp::~tcp() { tcp_state_release(s_); }

bool tcp::bind_port(int port) {
  if (s_->fd >= 0) close(s_->fd);
  s_->fd = open_listener(port);
  if (s_->fd < 0) return false;
  s_->port = port;
  return true;
}

bool tcp::set_port(int first, int last, bool pair, bool even) {
  if (static_cast<unsigned>(first) > 65535 || last < 0 || last > 65535) {
    lid_log(0, "tcp::set_port: illegal port number\n");
    return false;
  }
  int attempts = first < last ? 10 : 1;
  for (int i = 0; i < attempts; ++i) {
    int port = pick_port(first, last, pair, even);
    if (s_->fd >= 0) close(s_->fd);
    s_->fd = open_listener(port);
    if (s_->fd >= 0) {
      s_->port = port;
      return true;
    }
  }
  return false;
}

// ---- tcp_connection ----

tcp_connection::tcp_connection(const tcp_connection& o) : s_(o.s_) {
  if (s_) ++s_->refs;
}

tcp_connection& tcp_connection::operator=(const tcp_connection& o) {
  if (s_ == o.s_) return *this;
  if (o.s_) ++o.s_->refs;
  drop();
  s_ = o.s_;
  return *this;
}

tcp_connection::~tcp_connection() { drop(); }

void tcp_connection::drop() {
  if (s_ == nullptr) return;
  if (--s_->refs <= 0) {
    s_->connect_timer.stop();
    if (s_->fd >= 0) close(s_->fd);
    tcp_state_release(s_->listener);
    delete s_;
  }
  s_ = nullptr;
}

void tcp_connection::reset() { drop(); }

void tcp_connection::connect(const str& host, int port, int tos) {
  start(host, port, tos, false, 0, 0, 0);
}

void tcp_connection::connect_keepalive(const str& host, int port, int idle, int count, int interval,
                                       int tos) {
  start(host, port, tos, true, idle, count, interval);
}

void tcp_connection::start(const str& host, int port, int tos, bool keepalive, int idle, int count,
                           int interval) {
  drop();
  s_ = new tcp_connection_state;
  s_->refs = 1;
  sockaddr_storage addr = {};
  socklen_t len = 0;
  int family;
  if (has_two_colons(host)) {
    str bytes = ip_from_text(host);
    if (bytes.length() != 16) {
      lid_log(0, "Could not set destination %s:%d\n", host.c_str(), port);
      return;
    }
    auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(static_cast<uint16_t>(port));
    memcpy(&a->sin6_addr, bytes.data(), 16);
    len = sizeof(sockaddr_in6);
    family = AF_INET6;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&addr);
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<uint16_t>(port));
    if (host.empty() || inet_aton(host.c_str(), &a->sin_addr) == 0) {
      lid_log(0, "Could not set destination %s:%d\n", host.c_str(), port);
      return;
    }
    len = sizeof(sockaddr_in);
    family = AF_INET;
  }
  int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    lid_log(0, "Could not open a socket for %s:%d\n", host.c_str(), port);
    return;
  }
  if (keepalive) {
    int one = 1;
    const char* failure = nullptr;
    if (setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one) != 0) {
      failure = "Could not set tcp keepalive port %d\n";
    } else if (setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) != 0) {
      failure = "Could not set tcp keep idle port %d\n";
    } else if (setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count) != 0) {
      failure = "Could not set tcp keep cnt port %d\n";
    } else if (setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) != 0) {
      failure = "Could not set tcp keep intvl port %d\n";
    }
    if (failure != nullptr) {
      close(fd);
      lid_log(0, failure, port);
      return;
    }
  }
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    close(fd);
    lid_log(0, "Could not set socket for non blocking IO\n");
    return;
  }
  set_tos_on(fd, tos);
  s_->fd = fd;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    if (errno != EINPROGRESS) {
      lid_log(3, "Could not connect to %s:%d\n", host.c_str(), port);
      close(fd);
      s_->fd = -1;
    } else {
      s_->connect_timer.start(5000, connect_timeout_cb, static_cast<uint32_t>(fd), 0);
      s_->connecting = 1;
    }
  }
  if (has_two_colons(host) && !host.starts_with("[")) {
    s_->peer = "[" + host + "]:" + str(port, 0);
  } else {
    s_->peer = host + ":" + str(port, 0);
  }
}

bool tcp_connection::connect_failed() {
  if (s_ == nullptr || !s_->connecting) return false;
  s_->connecting = 0;
  s_->connect_timer.stop();
  int error = -1;
  socklen_t len = sizeof error;
  if (getsockopt(s_->fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return false;
  return error != 0;
}

bool tcp_connection::send(const str& data) {
  if (s_ == nullptr) return true;
  s_->pending.append(data);
  return !(s_->send_limit != 0 && s_->pending.length() > s_->send_limit);
}

bool tcp_connection::flush(const str& data) {
  if (s_ == nullptr || s_->fd < 0) {
    // The data itself is not logged: tunnel payloads may carry secrets.
    lid_log(1, "Could not set via TCP: %d bytes dropped\n",
            data.length() + (s_ ? s_->pending.length() : 0));
    if (s_) s_->pending = str();
    return false;
  }
  s_->pending.append(data);
  if (s_->pending.empty()) return true;
  ssize_t n = ::send(s_->fd, s_->pending.data(), static_cast<size_t>(s_->pending.length()),
                     MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n >= 0) {
    if (n >= s_->pending.length()) {
      s_->pending = str();
    } else {
      s_->pending = s_->pending.substr(static_cast<int>(n));
    }
    return true;
  }
  return errno == EAGAIN || errno == EWOULDBLOCK;
}

str tcp_connection::receive() {
  if (s_ == nullptr || s_->fd < 0) return str();
  ssize_t n = recv(s_->fd, g_tcp_buffer, sizeof g_tcp_buffer, 0);
  if (n <= 0) return str();
  return str(g_tcp_buffer, static_cast<int>(n));
}

int tcp_connection::local_port() const {
  if (s_ == nullptr || s_->fd < 0) return 0;
  sockaddr_storage a = {};
  socklen_t len = sizeof a;
  if (getsockname(s_->fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
}

namespace {
bool set_buffer_option(int fd, int option, int n) {
  if (fd < 0) return false;
  if (setsockopt(fd, SOL_SOCKET, option, &n, sizeof n) != 0) return false;
  int v = 0;
  socklen_t len = sizeof v;
  if (getsockopt(fd, SOL_SOCKET, option, &v, &len) != 0) return false;
  return v == n;
}
}  // namespace

bool tcp_connection::set_send_buffer(int n) { return set_buffer_option(fd(), SO_SNDBUF, n); }
bool tcp_connection::set_receive_buffer(int n) { return set_buffer_option(fd(), SO_RCVBUF, n); }

void tcp_connection::set_tos(int tos) {
  if (s_ == nullptr || s_->fd < 0) return;
  set_tos_on(s_->fd, tos);
}

void tcp_connection::set_nodelay() {
  if (s_ == nullptr || s_->fd < 0) return;
  int one = 1;
  setsockopt(s_->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool tcp_accept(tcp& listener, tcp_connection& out) {
  out.drop();
  out.s_ = new tcp_connection_state;
  out.s_->refs = 1;
  out.s_->listener = listener.state();
  ++listener.state()->refs;
  out.s_->media_kind = listener.state()->media_kind;
  // Room for either family: an IPv6 peer's address does not fit a sockaddr_in.
  sockaddr_storage a = {};
  socklen_t len = sizeof a;
  int fd = accept4(listener.fd(), reinterpret_cast<sockaddr*>(&a), &len, SOCK_CLOEXEC);
  if (fd < 0) return false;
  out.s_->fd = fd;
  if (a.ss_family == AF_INET6) {
    const auto* a6 = reinterpret_cast<const sockaddr_in6*>(&a);
    out.s_->peer = ip_to_text(str(reinterpret_cast<const char*>(&a6->sin6_addr), 16), true) + ":" +
                   str(static_cast<int>(ntohs(a6->sin6_port)), 0);
  } else {
    const auto* a4 = reinterpret_cast<const sockaddr_in*>(&a);
    out.s_->peer = str(inet_ntoa(a4->sin_addr)) + ":" + str(static_cast<int>(ntohs(a4->sin_port)), 0);
  }
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    close(fd);
    out.s_->fd = -1;
    lid_log(0, "Could not set non blocking IO\n");
    return false;
  }
  set_tos_on(fd, listener.state()->tos);
  return true;
}

// ---- udp ----

udp::udp() : s_(new udp_state) {
  s_->refs = 1;
  s_->sequence = (rand() & 0x7fff) + 0x4000;
}

udp::udp(const udp& o) : keepalive(o.keepalive), s_(o.s_) { ++s_->refs; }

udp& udp::operator=(const udp& o) {
  keepalive = o.keepalive;
  if (s_ == o.s_) return *this;
  ++o.s_->refs;
  release();
  s_ = o.s_;
  return *this;
}

udp::~udp() { release(); }

void udp::release() {
  if (--s_->refs > 0) return;
  s_->close_timer.stop();
  close_fd();
  delete s_;
  s_ = nullptr;
}

void udp::close_fd() {
  if (s_->fd >= 0) {
    // No shutdown(): it fails on a socket that was never connected, and
    // these never are.
    close(s_->fd);
    s_->fd = -1;
  }
  s_->tos_byte = 0;
  s_->bound_port = 0;
}

void udp::move_descriptor_to(udp& other) {
  if (other.s_ == s_) return;
  other.close_fd();
  other.s_->fd = s_->fd;
  other.s_->bound_port = s_->bound_port;
  other.s_->tos_byte = s_->tos_byte;
  s_->fd = -1;
  s_->bound_port = 0;
  s_->tos_byte = 0;
}

namespace {
int new_udp_socket() {
  int fd = socket(ipv6_mode ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
    int e = errno;
    lid_log(1, "UDP: could not set reuseaddr option: %s (%d)\n", strerror(e), e);
  }
  set_recv_err(fd);
  return fd;
}

int bind_any(int fd, int port) {
  if (ipv6_mode) {
    sockaddr_in6 a = {};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    return bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
}
}  // namespace

bool udp::set_port(unsigned port, const str& group, int unused, const str& local_address) {
  (void)unused;
  if (port > 65535) {
    lid_log(0, "udp::set_port: illegal port number\n");
    return false;
  }
  close_fd();
  int fd = new_udp_socket();
  if (fd < 0) return false;
  int rc;
  if (ipv6_mode) {
    sockaddr_in6 a = {};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    if (!local_address.empty() && inet_pton(AF_INET6, local_address.c_str(), &a.sin6_addr) != 1) {
      close(fd);
      return false;
    }
    rc = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (!local_address.empty() && inet_aton(local_address.c_str(), &a.sin_addr) == 0) {
      close(fd);
      return false;
    }
    rc = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  if (rc != 0) {
    lid_log(0, "udp::set_port: bind() to port %d failed\n", static_cast<int>(port));
    close(fd);
    return false;
  }
  s_->fd = fd;
  s_->bound_port = static_cast<int>(port);
  if (!ipv6_mode && !group.empty()) {
    ip_mreq m = {};
    if (inet_aton(group.c_str(), &m.imr_multiaddr) == 0) return false;
    m.imr_interface.s_addr = htonl(INADDR_ANY);
    if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) != 0) return false;
    in_addr any = {};
    any.s_addr = htonl(INADDR_ANY);
    if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &any, sizeof any) != 0) return false;
  }
  return true;
}

bool udp::set_port(int first, int last, bool pair, bool even) {
  if (static_cast<unsigned>(first) > 65535 || last < 0 || last > 65535) {
    lid_log(0, "udp::set_port: illegal port number\n");
    return false;
  }
  close_fd();
  int attempts = first < last ? 10 : 1;
  for (int i = 0; i < attempts; ++i) {
    int port = pick_port(first, last, pair, even);
    int fd = new_udp_socket();
    if (fd < 0) return false;
    if (bind_any(fd, port) == 0) {
      s_->fd = fd;
      s_->bound_port = port;
      return true;
    }
    lid_log(0, "udp::set_port: bind() to port %d failed\n", port);
    close(fd);
  }
  return false;
}

bool udp::set_destination(int port, const str& host) {
  s_->dest_port = port;
  s_->dest_host = host;
  if (ipv6_mode) {
    s_->dest6 = {};
    s_->dest6.sin6_family = AF_INET6;
    s_->dest6.sin6_port = htons(static_cast<uint16_t>(port));
    str bytes = ip_from_text(host);
    if (bytes.length() == 16) memcpy(&s_->dest6.sin6_addr, bytes.data(), 16);
    return true;
  }
  s_->dest4 = {};
  s_->dest4.sin_family = AF_INET;
  s_->dest4.sin_port = htons(static_cast<uint16_t>(port));
  if (host.empty()) {
    s_->dest4.sin_addr.s_addr = htonl(INADDR_ANY);
    return true;
  }
  // Numeric addresses only: names are resolved by phoneapp, never here in
  // the loop.
  if (host.count_char('.') == 3 && inet_aton(host.c_str(), &s_->dest4.sin_addr) != 0) return true;
  s_->dest4.sin_port = 0;
  s_->dest_port = 0;
  return false;
}

bool udp::send(const str& data) {
  if (s_->dest_port == 0 || s_->fd < 0) return false;
  ssize_t n;
  if (ipv6_mode) {
    n = sendto(s_->fd, data.data(), static_cast<size_t>(data.length()), MSG_DONTWAIT,
               reinterpret_cast<sockaddr*>(&s_->dest6), sizeof s_->dest6);
  } else {
    n = sendto(s_->fd, data.data(), static_cast<size_t>(data.length()), MSG_DONTWAIT,
               reinterpret_cast<sockaddr*>(&s_->dest4), sizeof s_->dest4);
  }
  return n == data.length();
}

str udp::receive(sockaddr_in& from) {
  socklen_t len = sizeof from;
  ssize_t n = recvfrom(s_->fd, g_udp_buffer4, sizeof g_udp_buffer4, MSG_DONTWAIT | MSG_TRUNC,
                       reinterpret_cast<sockaddr*>(&from), &len);
  if (n <= 0 || len != sizeof(sockaddr_in)) return str();
  // MSG_TRUNC reports the full length; only the buffer's bytes exist.
  if (n > static_cast<ssize_t>(sizeof g_udp_buffer4)) n = sizeof g_udp_buffer4;
  return str(g_udp_buffer4, static_cast<int>(n));
}

str udp::receive6(sockaddr_in6& from) {
  socklen_t len = sizeof from;
  ssize_t n = recvfrom(s_->fd, g_udp_buffer6, sizeof g_udp_buffer6, MSG_DONTWAIT | MSG_TRUNC,
                       reinterpret_cast<sockaddr*>(&from), &len);
  if (n <= 0 || len != sizeof(sockaddr_in6)) return str();
  if (n > static_cast<ssize_t>(sizeof g_udp_buffer6)) n = sizeof g_udp_buffer6;
  return str(g_udp_buffer6, static_cast<int>(n));
}

int udp::local_port() const {
  if (s_->fd < 0) return 0;
  if (s_->bound_port > 0) return s_->bound_port;
  sockaddr_storage a = {};
  socklen_t len = sizeof a;
  if (getsockname(s_->fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
}

void udp::set_tos(int tos) {
  if (s_->fd < 0) return;
  // The byte stays with the socket: it is set only when it changes.
  int byte = effective_tos(tos);
  if (byte != s_->tos_byte && set_tos_byte(s_->fd, byte)) s_->tos_byte = byte;
}

str rtp_keepalive_packet() {
  str p;
  p.append(static_cast<char>(0));
  p.append(static_cast<char>(1));
  p.append(static_cast<char>(0));
  p.append(static_cast<char>(8));
  for (int i = 0; i < 16; ++i) p.append(static_cast<char>(rand() & 0xff));
  const char tail[8] = {0, 3, 0, 4, 0, 0, 0, 0};
  p.append(tail, 8);
  return p;
}

void udp::send_keepalive() {
  lid_log(9, "send rtp keep alive!\n");
  str packet = rtp_keepalive_packet();
  if (keepalive) s_->keepalive_timer.start(5000, udp_keepalive_timer_cb, static_cast<uint32_t>(s_->fd), 0);
  rtp_keepalive_send(*this, packet);
}

void udp::start_latch_timer() {
  s_->latch_timer.start(300, udp_latch_timer_cb, static_cast<uint32_t>(s_->fd), 0);
}

bool udp_read_icmp_error(int fd, str& remote, int& type, int& code) {
  char control[512];
  char data[64];
  sockaddr_storage to = {};
  iovec iov = {data, sizeof data};
  msghdr msg = {};
  msg.msg_name = &to;
  msg.msg_namelen = sizeof to;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  if (recvmsg(fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return false;
  bool found = false;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if ((c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR) ||
        (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_RECVERR)) {
      auto* e = reinterpret_cast<sock_extended_err*>(CMSG_DATA(c));
      if (e->ee_origin != SO_EE_ORIGIN_ICMP && e->ee_origin != SO_EE_ORIGIN_ICMP6) continue;
      type = e->ee_type;
      code = e->ee_code;
      found = true;
    }
  }
  if (!found) return false;
  if (to.ss_family == AF_INET6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&to);
    remote = ip_to_text(str(reinterpret_cast<const char*>(&a->sin6_addr), 16), true) + ":" +
             str(static_cast<int>(ntohs(a->sin6_port)), 0);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&to);
    remote = str(inet_ntoa(a->sin_addr)) + ":" + str(static_cast<int>(ntohs(a->sin_port)), 0);
  }
  return true;
}
