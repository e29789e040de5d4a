#pragma once
// TplAddress: a socket address with its transport. The text form (key) is
// the transport name, ":", the host and ":" and the port, for example
// "tcp:192.0.2.1:389"; an IPv6 host is written in brackets.

#include <netinet/in.h>
#include <sys/socket.h>

#include "core/str.h"

class TplAddress {
 public:
  enum Kind { kNone = 0, kIPv4 = 1, kIPv6 = 2, kPacket = 4 };
  enum Transport { kNoTransport = 0, kUdp = 1, kTcp = 2, kTls = 3, kRaw = 4 };

  // A zeroed (wildcard, port 0) address of a kind.
  explicit TplAddress(int kind = kIPv4);

  int kind() const { return kind_; }
  void setTransport(int transport) { transport_ = transport; }
  int transport() const { return transport_; }
  // IPv4 or IPv6 text (the kind follows the text); for a packet address
  // the device name. False, address unchanged, when the text is no address.
  bool setIp(const str& text);
  void setPort(int port);
  int port() const;
  void setLoopback();  // 127.0.0.1 or ::1
  void setAny();       // the wildcard address of the kind
  bool isLoopback() const;
  bool isAny() const;

  // The address text without port (the device name for a packet address).
  str ipText() const;
  str key() const;
  // Parses "transport:host[:port]"; logs "Could not set Address by Key: %s"
  // and returns false (address unchanged) on failure.
  bool setByKey(const str& key);

  static const char* transportName(int transport);
  static int transportFromName(const str& name);  // 0 when unknown

  // The socket side.
  int family() const;
  const sockaddr* sockAddr() const { return reinterpret_cast<const sockaddr*>(&addr_); }
  socklen_t sockLen() const;
  bool setSockAddr(const sockaddr* sa, socklen_t len);

  bool operator==(const TplAddress& o) const;
  bool operator!=(const TplAddress& o) const { return !(*this == o); }

 private:
  int kind_;
  int transport_ = kNoTransport;
  sockaddr_storage addr_{};
  str device_;  // packet addresses
};
