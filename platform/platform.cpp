/*
 * Keeps the root folder and the host mode flag in function-local statics, read from PHONE_ROOT at
 * first use, and puts the root in front of absolute paths. set_root moves only the current root;
 * the start root and the mode change only in reload_root. The accessors return references into
 * that storage, so a kept reference shows later changes.
 */
#include "platform/platform.h"

#include <cstdlib>

namespace platform {
namespace {

std::string read_root() {
  const char* env = std::getenv("PHONE_ROOT");
  if (env == nullptr) return {};
  std::string r(env);
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return r;
}

std::string& root_storage() {
  static std::string r = read_root();
  return r;
}

std::string& start_root_storage() {
  static std::string r = read_root();
  return r;
}

bool& host_storage() {
  static bool h = std::getenv("PHONE_ROOT") != nullptr;
  return h;
}

}  // namespace

const std::string& root() { return root_storage(); }

bool host_mode() { return host_storage(); }

const std::string& start_root() { return start_root_storage(); }

void reload_root() {
  root_storage() = read_root();
  start_root_storage() = root_storage();
  host_storage() = std::getenv("PHONE_ROOT") != nullptr;
}

void set_root(const std::string& r) { root_storage() = r; }

}  // namespace platform

std::string platform_path(std::string_view path) {
  const std::string& r = platform::root();
  if (r.empty() || path.empty() || path.front() != '/') return std::string(path);
  // The check for a slash after the root keeps look-alikes apart: with root /r, /r/a stays as it
  // is, while /rx/a becomes /r/rx/a.
  if (path.size() >= r.size() && path.substr(0, r.size()) == r &&
      (path.size() == r.size() || path[r.size()] == '/'))
    return std::string(path);  // already rooted
  std::string out;
  out.reserve(r.size() + path.size());
  out += r;
  out += path;
  return out;
}
