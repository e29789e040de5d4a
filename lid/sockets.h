#pragma once
// lid's socket classes: handles to reference-counted socket states.
// udp: datagram socket with a stored destination and media attributes;
// tcp: listening socket; tcp_connection: connected stream socket with an
// output buffer and a send limit. Everything is non-blocking.

#include <netinet/in.h>

#include "core/str.h"
#include "lid/timer_queue.h"

extern int ipv6_mode;

struct tcp_state {
  int fd = -1;
  int refs = 0;
  int port = 0;
  int tos = 0;
  int media_kind = 0;
};

class tcp {
 public:
  tcp();
  tcp(const tcp& o);
  tcp& operator=(const tcp& o);
  ~tcp();

  bool bind_port(int port);
  bool set_port(int first, int last, bool pair, bool even);
  void set_tos(int tos) { s_->tos = tos; }
  void set_media_kind(int kind) { s_->media_kind = kind; }
  int fd() const { return s_->fd; }
  int port() const { return s_->port; }
  tcp_state* state() const { return s_; }

 private:
  tcp_state* s_;
};

struct tcp_connection_state {
  int fd = -1;
  int refs = 0;
  int send_limit = 0;
  str pending;
  tcp_state* listener = nullptr;
  str peer;
  int connecting = 0;
  int read = 1;
  int write = 1;
  int send = 1;
  int media_kind = 0;
  int voice_channel = -1;
  int on_hold = 0;
  str receive_buffer;
  int ocs_relay = 0;
  // Nothing is read or sent before the owner of the other end was checked
  // (the LPCP link to lid's own phoneapp).
  int check_peer = 0;
  lid::timeout connect_timer;
};

class tcp_connection {
 public:
  tcp_connection() = default;
  tcp_connection(const tcp_connection& o);
  tcp_connection& operator=(const tcp_connection& o);
  ~tcp_connection();

  void connect(const str& host, int port, int tos);
  void connect_keepalive(const str& host, int port, int idle, int count, int interval, int tos);
  bool connect_failed();
  bool send(const str& data);
  bool flush(const str& data);
  // What one recv() gives, at most kReceiveChunk bytes; empty at the end or
  // on an error.
  static constexpr int kReceiveChunk = 4000;
  str receive();
  void set_send_limit(int n) {
    if (s_) s_->send_limit = n;
  }
  int send_limit() const { return s_ ? s_->send_limit : 0; }
  int pending_bytes() const { return s_ ? s_->pending.length() : 0; }
  int local_port() const;
  bool set_send_buffer(int n);
  bool set_receive_buffer(int n);
  void set_tos(int tos);
  // Small messages leave at once instead of waiting for the peer's ACK.
  void set_nodelay();
  int fd() const { return s_ ? s_->fd : -1; }
  bool has_state() const { return s_ != nullptr; }
  bool open() const { return s_ != nullptr && s_->fd != -1; }
  str peer() const { return s_ ? s_->peer : str(); }
  tcp_connection_state* state() const { return s_; }
  // Closes and forgets this handle's state (tests and QUIT).
  void reset();

  // Media attributes (a handle without state reports kind 6, channel and
  // hold 0xffff and 0 for the flags).
  int media_kind() const { return s_ ? s_->media_kind : 6; }
  int voice_channel() const { return s_ ? s_->voice_channel : 0xffff; }
  int on_hold() const { return s_ ? s_->on_hold : 0xffff; }
  int read_flag() const { return s_ ? s_->read : 0; }
  int write_flag() const { return s_ ? s_->write : 0; }
  int send_flag() const { return s_ ? s_->send : 0; }

  friend bool tcp_accept(tcp& listener, tcp_connection& out);

 private:
  void start(const str& host, int port, int tos, bool keepalive, int idle, int count, int interval);
  void drop();
  tcp_connection_state* s_ = nullptr;
};

bool tcp_accept(tcp& listener, tcp_connection& out);

struct udp_state {
  int fd = -1;
  sockaddr_in dest4 = {};
  sockaddr_in6 dest6 = {};
  int dest_port = 0;
  str dest_host;
  int refs = 0;
  int voice_channel = -1;
  int on_hold = 0;
  int kind = 0;
  lid::timeout close_timer;
  lid::timeout keepalive_timer;
  str latched_source;
  int symmetric = 0;
  str latched_peer;
  str configured_peer;
  lid::timeout latch_timer;
  int read = 1;
  int write = 0;
  int sequence = 0;
  int turn_channel = 0;  // media goes to a TURN server framed with this channel
  int tos_byte = 0;      // the TOS byte the socket has (0 on a new one)
  int bound_port = 0;    // the port bound to; 0 when the kernel chose it
  int media_used = 0;    // a STREAM, SYMRTP or PDU named it, or a datagram came
};

class udp {
 public:
  udp();
  udp(const udp& o);
  udp& operator=(const udp& o);
  ~udp();

  bool set_port(unsigned port, const str& group, int unused, const str& local_address);
  bool set_port(int first, int last, bool pair, bool even);
  bool set_destination(int port, const str& host);
  bool send(const str& data);
  // One datagram and its sender (16- or 28-byte address); empty on failure.
  str receive(sockaddr_in& from);
  str receive6(sockaddr_in6& from);
  int local_port() const;
  void set_tos(int tos);
  void send_keepalive();
  void start_latch_timer();
  // Hands the bound descriptor (with its port and TOS byte) to `other`,
  // whose own one is closed; this one is left without a descriptor.
  void move_descriptor_to(udp& other);
  int fd() const { return s_->fd; }
  udp_state* state() const { return s_; }

  bool keepalive = false;

 private:
  void close_fd();
  void release();
  udp_state* s_;
};

// The TOS byte to set: the LLDP-learnt DSCP x 4 when one is stored, else the
// low byte of tos.
int effective_tos(int tos);
// The 28-byte RFC 3489 Binding Request sent as RTP keep-alive.
str rtp_keepalive_packet();

// Host stand-in for the raw ICMP socket: an ICMP error queued on the socket
// (IP_RECVERR): the quoted destination as "host:port" and the ICMP type and
// code. False when none is queued.
bool udp_read_icmp_error(int fd, str& remote, int& type, int& code);
