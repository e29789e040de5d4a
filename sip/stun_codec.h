#pragma once
// Reading STUN messages: 16-bit fields and the IPv4 address attribute, shared
// by the registration's STUN client and the media-path demultiplexing.

#include <cstdint>

#include "core/ip.h"
#include "core/str.h"

// The big-endian 16-bit value at `at` (the caller checks the length).
inline int stun_get16(const str& s, int at) {
  return (static_cast<uint8_t>(s[at]) << 8) | static_cast<uint8_t>(s[at + 1]);
}

enum class stun_address_result { ok, wrong_size, not_ipv4 };

// An IPv4 address attribute value: a zero byte, family 1, port, four bytes.
inline stun_address_result stun_ipv4_address(const str& value, host_port& out) {
  if (value.length() != 8) return stun_address_result::wrong_size;
  if (static_cast<uint8_t>(value[1]) != 1) return stun_address_result::not_ipv4;
  out = host_port(value.substr(4, 4), stun_get16(value, 2));
  return stun_address_result::ok;
}
