#pragma once
// The source address the kernel picks towards a host, kept since the
// routes last changed: each packet asks several times (Via, Contact, the
// SDP's addresses), and a call sends several packets to the same host.

#include <cstdint>

#include "core/str.h"

class route_watch;

class source_address_cache {
 public:
  // 0.0.0.0 when there is no route or the host is not an IPv4 address.
  str lookup(const str& host, const route_watch* routes);

 private:
  static constexpr int kSize = 8;
  struct entry {
    str host, address;
    int64_t at = 0;
    bool used = false;
  };
  entry entries_[kSize];
  int next_ = 0;
};
