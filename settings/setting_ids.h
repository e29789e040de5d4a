#pragma once
// Numeric ids of the settings. Scalar settings are addressed by
// sid::setting_name, array settings by aid::array_setting_name plus an
// index. Both enumerations come from the catalogue files of this folder.

namespace sid {
enum setting_name : int {
#define SCALAR(id, name, def, reboot, main, net, stack) name = id,
#include "settings/setting_catalogue.def"
#undef SCALAR
  no_setting = 551,  // what a failed name lookup gives
};
}  // namespace sid

namespace aid {
enum array_setting_name : int {
#define ARRAY(id, name, first, end, def, reboot, user, fkey, phonebook, speeddial) name = id,
#include "settings/array_catalogue.def"
#undef ARRAY
  no_array_setting = 141,  // what a failed name lookup gives
};
}  // namespace aid

using setting_name = sid::setting_name;
using array_setting_name = aid::array_setting_name;

constexpr int kScalarSettingCount = 551;
constexpr int kArraySettingCount = 141;
constexpr int kIdentityCount = 12;
