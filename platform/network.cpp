#include "platform/network.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace platform {
namespace {

// True when the process runs in a namespace that `ip netns` made: one of
// the namespaces named in /run/netns, and not the one of process 1 (when
// that can be read).
bool own_namespace() {
  struct stat self;
  if (stat("/proc/self/ns/net", &self) != 0) return false;
  struct stat init;
  if (stat("/proc/1/ns/net", &init) == 0 && init.st_ino == self.st_ino && init.st_dev == self.st_dev) return false;
  for (const char* dir : {"/run/netns", "/var/run/netns"}) {
    DIR* d = opendir(dir);
    if (d == nullptr) continue;
    bool found = false;
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::string path = std::string(dir) + "/" + e->d_name;
      struct stat named;
      if (stat(path.c_str(), &named) == 0 && named.st_ino == self.st_ino && named.st_dev == self.st_dev) found = true;
    }
    closedir(d);
    if (found) return true;
  }
  return false;
}

bool compute() {
  if (!host_mode()) return true;
  const char* mode = std::getenv("PHONE_NETWORK");
  if (mode == nullptr || strcmp(mode, "netns") != 0) return false;
  return own_namespace();
}

bool& owned() {
  static bool value = compute();
  return value;
}

}  // namespace

bool network_owned() { return owned(); }

void reload_network() { owned() = compute(); }

}  // namespace platform
