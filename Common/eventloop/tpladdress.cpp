#include "Common/eventloop/tpladdress.h"

#include <arpa/inet.h>
#include <string.h>

#include "core/log.h"

namespace {

const char* const kTransportNames[] = {"", "udp", "tcp", "tls", "raw"};

}  // namespace

TplAddress::TplAddress(int kind) : kind_(kind) {
  memset(&addr_, 0, sizeof(addr_));
  addr_.ss_family = kind == kIPv6 ? AF_INET6 : AF_INET;
}

bool TplAddress::setIp(const str& text) {
  if (kind_ == kPacket) {
    device_ = text;
    return !text.empty();
  }
  str host = text;
  if (host.length() > 1 && host[0] == '[' && host[host.length() - 1] == ']') host = host.substr(1, host.length() - 2);
  int port = this->port();
  in_addr v4{};
  in6_addr v6{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    memset(&addr_, 0, sizeof(addr_));
    auto* sa = reinterpret_cast<sockaddr_in*>(&addr_);
    sa->sin_family = AF_INET;
    sa->sin_addr = v4;
    kind_ = kIPv4;
  } else if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    memset(&addr_, 0, sizeof(addr_));
    auto* sa = reinterpret_cast<sockaddr_in6*>(&addr_);
    sa->sin6_family = AF_INET6;
    sa->sin6_addr = v6;
    kind_ = kIPv6;
  } else {
    return false;
  }
  setPort(port);
  return true;
}

void TplAddress::setPort(int port) {
  if (family() == AF_INET6) reinterpret_cast<sockaddr_in6*>(&addr_)->sin6_port = htons(static_cast<uint16_t>(port));
  else reinterpret_cast<sockaddr_in*>(&addr_)->sin_port = htons(static_cast<uint16_t>(port));
}

int TplAddress::port() const {
  if (kind_ == kPacket) return 0;
  if (family() == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&addr_)->sin6_port);
  return ntohs(reinterpret_cast<const sockaddr_in*>(&addr_)->sin_port);
}

void TplAddress::setLoopback() {
  if (family() == AF_INET6) reinterpret_cast<sockaddr_in6*>(&addr_)->sin6_addr = in6addr_loopback;
  else reinterpret_cast<sockaddr_in*>(&addr_)->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
}

void TplAddress::setAny() {
  if (family() == AF_INET6) reinterpret_cast<sockaddr_in6*>(&addr_)->sin6_addr = in6addr_any;
  else reinterpret_cast<sockaddr_in*>(&addr_)->sin_addr.s_addr = htonl(INADDR_ANY);
}

bool TplAddress::isLoopback() const {
  if (kind_ == kPacket) return device_ == "lo";
  if (family() == AF_INET6) return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(&addr_)->sin6_addr);
  return (ntohl(reinterpret_cast<const sockaddr_in*>(&addr_)->sin_addr.s_addr) >> 24) == 127;
}

bool TplAddress::isAny() const {
  if (kind_ == kPacket) return device_.empty();
  if (family() == AF_INET6) return IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6*>(&addr_)->sin6_addr);
  return reinterpret_cast<const sockaddr_in*>(&addr_)->sin_addr.s_addr == htonl(INADDR_ANY);
}

str TplAddress::ipText() const {
  if (kind_ == kPacket) return device_;
  char buf[INET6_ADDRSTRLEN] = {0};
  if (family() == AF_INET6) inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&addr_)->sin6_addr, buf, sizeof(buf));
  else inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&addr_)->sin_addr, buf, sizeof(buf));
  return str(buf);
}

str TplAddress::key() const {
  str host = ipText();
  if (family() == AF_INET6 && kind_ != kPacket) host = "[" + host + "]";
  return str::format("%S:%s:%d", transportName(transport_), host, port());
}

const char* TplAddress::transportName(int transport) {
  if (transport < 0 || transport > kRaw) return "";
  return kTransportNames[transport];
}

int TplAddress::transportFromName(const str& name) {
  for (int t = kUdp; t <= kRaw; ++t)
    if (name == kTransportNames[t]) return t;
  return kNoTransport;
}

bool TplAddress::setByKey(const str& key) {
  str name, rest;
  int transport = kNoTransport;
  if (key.split_at(":", name, rest)) transport = transportFromName(name.trim());
  str host = rest;
  str port_text;
  if (rest.starts_with("[")) {
    int close = rest.find(']');
    if (close < 0) transport = kNoTransport;
    host = rest.substr(0, close + 1);
    str after = rest.substr(close + 1);
    if (after.starts_with(":")) port_text = after.substr(1);
    else if (!after.empty()) transport = kNoTransport;
  } else if (rest.count_char(':') == 1) {
    rest.split_at(":", host, port_text);
  }
  int port = 0;
  if (!port_text.empty()) {
    port = port_text.to_int(-1);
    if (!port_text.is_number() || port < 0 || port > 65535) transport = kNoTransport;
  }
  TplAddress parsed(kind_ == kPacket ? kPacket : kIPv4);
  if (transport == kNoTransport || host.empty() || !parsed.setIp(host)) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "Could not set Address by Key: %s\n", key.c_str());
    return false;
  }
  parsed.setTransport(transport);
  parsed.setPort(port);
  *this = parsed;
  return true;
}

int TplAddress::family() const { return addr_.ss_family == AF_INET6 ? AF_INET6 : AF_INET; }

socklen_t TplAddress::sockLen() const {
  return family() == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

bool TplAddress::setSockAddr(const sockaddr* sa, socklen_t len) {
  if (sa == nullptr) return false;
  if (sa->sa_family == AF_INET && len >= sizeof(sockaddr_in)) {
    memset(&addr_, 0, sizeof(addr_));
    memcpy(&addr_, sa, sizeof(sockaddr_in));
    kind_ = kIPv4;
    return true;
  }
  if (sa->sa_family == AF_INET6 && len >= sizeof(sockaddr_in6)) {
    memset(&addr_, 0, sizeof(addr_));
    memcpy(&addr_, sa, sizeof(sockaddr_in6));
    kind_ = kIPv6;
    return true;
  }
  return false;
}

bool TplAddress::operator==(const TplAddress& o) const {
  return kind_ == o.kind_ && transport_ == o.transport_ && port() == o.port() && ipText() == o.ipText();
}
