#include "lid/peer_owner.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/files.h"

namespace {

constexpr std::string_view::size_type npos = std::string_view::npos;
constexpr int kListenState = 0x0A;
// Steps up the parent chain before giving up (a debugger in between is one).
constexpr int kMaxAncestors = 64;

// An address in IPv6 form (IPv4 as ::ffff:a.b.c.d) with its port.
struct endpoint {
  std::array<uint8_t, 16> address{};
  int port = -1;
  bool operator==(const endpoint&) const = default;
};

struct socket_row {
  endpoint local;
  endpoint remote;
  int state = 0;
  unsigned long inode = 0;  // 0 while no process holds the socket
};

// The whole text as a number in `base`, of at most `digits` digits.
template <typename T>
bool number_value(std::string_view text, int base, std::string_view::size_type digits, T& out) {
  if (text.empty() || text.size() > digits) return false;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, out, base);
  return error == std::errc() && at == end;
}

bool hex_value(std::string_view text, uint32_t& out) { return number_value(text, 16, 8, out); }
bool decimal_value(std::string_view text, unsigned long& out) { return number_value(text, 10, 19, out); }

void map_ipv4(const void* v4, endpoint& e) {
  e.address.fill(0);
  e.address[10] = e.address[11] = 0xff;
  std::memcpy(&e.address[12], v4, 4);
}

bool is_loopback(const endpoint& e) {
  static const std::array<uint8_t, 16> kLoopback6 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  endpoint v4_loopback;
  const uint8_t first[4] = {127, 0, 0, 0};
  map_ipv4(first, v4_loopback);
  return e.address == kLoopback6 ||
         std::memcmp(e.address.data(), v4_loopback.address.data(), 13) == 0;  // 127.0.0.0/8
}

bool is_any(const endpoint& e) {
  endpoint v4_any;
  const uint8_t zero[4] = {0, 0, 0, 0};
  map_ipv4(zero, v4_any);
  return e.address == std::array<uint8_t, 16>{} || e.address == v4_any.address;
}

// "0100007F:0512" (IPv4) or 32 hex digits and a port (IPv6): each group of
// 8 digits is a 32-bit word in this machine's byte order.
bool parse_endpoint(std::string_view text, endpoint& e) {
  const size_t colon = text.find(':');
  if (colon == npos) return false;
  const std::string_view address = text.substr(0, colon);
  uint32_t port = 0;
  if (!hex_value(text.substr(colon + 1), port) || port > 0xffff) return false;
  if (address.size() != 8 && address.size() != 32) return false;
  uint8_t bytes[16];
  for (size_t i = 0; i * 8 < address.size(); ++i) {
    uint32_t word = 0;
    if (!hex_value(address.substr(i * 8, 8), word)) return false;
    std::memcpy(bytes + 4 * i, &word, 4);
  }
  if (address.size() == 8) {
    map_ipv4(bytes, e);
  } else {
    std::memcpy(e.address.data(), bytes, 16);
  }
  e.port = static_cast<int>(port);
  return true;
}

// The next field of blank-separated ones; empty at the end.
std::string_view next_field(std::string_view& line) {
  const size_t start = line.find_first_not_of(' ');
  if (start == npos) {
    line = {};
    return {};
  }
  line.remove_prefix(start);
  const size_t end = line.find(' ');
  const std::string_view field = line.substr(0, end);
  line.remove_prefix(end == npos ? line.size() : end);
  return field;
}

// A table line: "sl local remote st tx:rx tr:when retrnsmt uid timeout
// inode ...".
bool parse_row(std::string_view line, socket_row& row) {
  std::string_view fields[10];
  for (std::string_view& f : fields) {
    f = next_field(line);
    if (f.empty()) return false;
  }
  uint32_t state = 0;
  if (!parse_endpoint(fields[1], row.local) || !parse_endpoint(fields[2], row.remote) || !hex_value(fields[3], state))
    return false;
  row.state = static_cast<int>(state);
  return decimal_value(fields[9], row.inode);
}

std::vector<socket_row> socket_rows() {
  std::vector<socket_row> rows;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    const str text = file_read(table);
    std::string_view rest = text.view();
    bool heading = true;
    while (!rest.empty()) {
      const size_t end = rest.find('\n');
      const std::string_view line = rest.substr(0, end);
      rest.remove_prefix(end == npos ? rest.size() : end + 1);
      if (heading) {
        heading = false;
        continue;
      }
      socket_row row;
      if (parse_row(line, row)) rows.push_back(row);
    }
  }
  return rows;
}

bool endpoint_of(const sockaddr_storage& a, endpoint& e) {
  if (a.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
    map_ipv4(&v4->sin_addr, e);
    e.port = ntohs(v4->sin_port);
    return true;
  }
  if (a.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
    std::memcpy(e.address.data(), &v6->sin6_addr, 16);
    e.port = ntohs(v6->sin6_port);
    return true;
  }
  return false;
}

bool holds_socket(int pid, unsigned long inode) {
  char path[48];
  snprintf(path, sizeof path, "/proc/%d/fd", pid);
  DIR* dir = opendir(path);
  if (dir == nullptr) return false;
  char want[48];
  const int want_length = snprintf(want, sizeof want, "socket:[%lu]", inode);
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    char link[64];
    const ssize_t n = readlinkat(dirfd(dir), entry->d_name, link, sizeof link);
    if (n == want_length && std::memcmp(link, want, static_cast<size_t>(n)) == 0) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

// The parent's pid from /proc/<pid>/stat ("pid (name) state ppid ..."; the
// name may hold blanks and parentheses); 0 when the process is gone.
int parent_of(int pid) {
  const str stat = file_read("/proc/" + str(pid, 0) + "/stat");
  std::string_view text = stat.view();
  const size_t close = text.rfind(')');
  if (close == npos) return 0;
  text.remove_prefix(close + 1);
  next_field(text);  // the state
  unsigned long parent = 0;
  return decimal_value(next_field(text), parent) ? static_cast<int>(parent) : 0;
}

bool started_by(int pid, int ancestor) {
  for (int i = 0; i < kMaxAncestors && pid > 1; ++i) {
    if (pid == ancestor) return true;
    pid = parent_of(pid);
  }
  return false;
}

// Who holds the socket: the expected process is asked first, then every
// process in turn; a stranger that cannot be seen (another user's) is
// reported without its pid.
peer_finding socket_holder(unsigned long inode, int expected) {
  if (expected > 0 && holds_socket(expected, inode)) return {peer_owner::expected, expected};
  peer_finding found{peer_owner::stranger, -1};
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return {};
  while (dirent* entry = readdir(proc)) {
    unsigned long pid = 0;
    if (!decimal_value(entry->d_name, pid) || static_cast<int>(pid) == expected) continue;
    if (!holds_socket(static_cast<int>(pid), inode)) continue;
    if (expected > 0 && started_by(static_cast<int>(pid), expected)) {
      found = {peer_owner::expected, static_cast<int>(pid)};
      break;
    }
    if (found.pid < 0) found.pid = static_cast<int>(pid);
  }
  closedir(proc);
  return found;
}

// A connection still waiting to be accepted sits in the queue of a
// listener of its address; it counts as the expected process's when that
// process holds one of them.
peer_finding listener_holder(const std::vector<socket_row>& rows, const endpoint& address, int expected) {
  peer_finding found;
  for (const socket_row& row : rows) {
    if (row.state != kListenState || row.local.port != address.port) continue;
    if (!(row.local.address == address.address || is_any(row.local))) continue;
    const peer_finding holder = socket_holder(row.inode, expected);
    if (holder.owner == peer_owner::expected) return holder;
    found = holder;
  }
  return found;
}

}  // namespace

peer_finding loopback_peer_owner(int fd, int expected) {
  sockaddr_storage local_address{}, remote_address{};
  socklen_t local_length = sizeof local_address, remote_length = sizeof remote_address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local_address), &local_length) != 0 ||
      getpeername(fd, reinterpret_cast<sockaddr*>(&remote_address), &remote_length) != 0)
    return {};
  endpoint local, remote;
  if (!endpoint_of(local_address, local) || !endpoint_of(remote_address, remote) || !is_loopback(remote)) return {};
  const std::vector<socket_row> rows = socket_rows();
  for (const socket_row& row : rows) {
    if (!(row.local == remote && row.remote == local)) continue;
    if (row.inode != 0) return socket_holder(row.inode, expected);
    return listener_holder(rows, remote, expected);
  }
  return {};
}

std::string process_name(int pid) {
  const str comm = file_read("/proc/" + str(pid, 0) + "/comm");
  std::string name(comm.view());
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  return name;
}
