#pragma once
// The host platform layer: every absolute path of the system goes through
// platform_path(), which puts the root folder named by PHONE_ROOT in front
// (empty on the device). Host mode is on when PHONE_ROOT is set.

#include <string>
#include <string_view>

namespace platform {

// The root folder (no trailing slash); empty on the device.
const std::string& root();

// True when PHONE_ROOT is set: devices are the host stand-ins.
bool host_mode();

// Re-reads PHONE_ROOT (tests change it between cases).
void reload_root();

// Moves the root folder (a host's change of root during an update).
void set_root(const std::string& root);
// The root folder as PHONE_ROOT gave it, whatever set_root did since.
const std::string& start_root();

}  // namespace platform

// "/qeltconfig/config.xml" -> "$PHONE_ROOT/qeltconfig/config.xml".
// Relative paths are returned unchanged.
std::string platform_path(std::string_view path);
