#include "platform/network.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace platform {
namespace {

bool own_namespace() {
  char self[64] = {0};
  char init[64] = {0};
  ssize_t a = readlink("/proc/self/ns/net", self, sizeof self - 1);
  ssize_t b = readlink("/proc/1/ns/net", init, sizeof init - 1);
  // Unknown counts as the host's network.
  if (a <= 0 || b <= 0) return false;
  return strcmp(self, init) != 0;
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
