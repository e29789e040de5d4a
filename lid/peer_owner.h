#pragma once
// Which process answers a TCP connection on this machine's loopback: the
// other end is found in the kernel's socket tables (/proc/net/tcp and
// tcp6, by address pair), its inode among the descriptors under
// /proc/<pid>/fd. A connection not accepted yet belongs to the listener
// whose queue holds it, so that listener's owner answers for it.

#include <string>

enum class peer_owner {
  expected,  // the expected process, or one it started, holds the other end
  stranger,  // another process holds it
  unknown,   // no loopback connection, or the tables do not show its end
};

struct peer_finding {
  peer_owner owner = peer_owner::unknown;
  int pid = -1;  // the stranger's process; -1 when it cannot be seen
};

// The other end of the connected socket `fd` against the process
// `expected` (<= 0: none, so every owner is a stranger).
[[nodiscard]] peer_finding loopback_peer_owner(int fd, int expected);

// The process's command name (/proc/<pid>/comm); empty when it is gone.
std::string process_name(int pid);
