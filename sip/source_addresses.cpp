#include "sip/source_addresses.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Common/eventloop/route_watch.h"
#include "core/clock.h"

namespace {

str routed_source_address(const str& host) {
  str result("0.0.0.0");
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(5060);
  if (inet_pton(AF_INET, host.c_str(), &to.sin_addr) != 1) return result;
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return result;
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0 && local.sin_addr.s_addr != 0) {
      char buf[INET_ADDRSTRLEN] = {};
      if (inet_ntop(AF_INET, &local.sin_addr, buf, sizeof buf) != nullptr) result = str(buf);
    }
  }
  close(fd);
  return result;
}

}  // namespace

str source_address_cache::lookup(const str& host, const route_watch* routes) {
  const int64_t now = clock_now_ms();
  for (entry& e : entries_)
    if (e.used && route_watch::unchanged_since(routes, e.at, now) && e.host.equals(host, true)) return e.address;
  entry& e = entries_[next_];
  next_ = (next_ + 1) % kSize;
  e.host = host;
  e.address = routed_source_address(host);
  e.at = now;
  e.used = true;
  return e.address;
}
