#pragma once
// The BDF text of the misc-fixed fonts the build converted (generated
// sources; see platform/CMakeLists.txt).

#include <string_view>

namespace platform {

// Empty for a font the build did not find.
std::string_view builtin_bdf(std::string_view name);

}  // namespace platform
