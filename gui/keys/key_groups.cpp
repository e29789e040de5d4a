// The record of a key of a group, by the group's place in fixed_fkeys.

#include "core/log.h"
#include "gui/keys/keys.h"

namespace {

// Where each key group starts in fixed_fkeys and how many keys it has.
struct key_group {
  int group;
  int first;
  int count;
};
constexpr key_group kKeyGroups[] = {{4, 0, 4}, {2, 4, 6}, {3, 10, 12}, {5, 22, 7}, {6, 29, 12}};

}  // namespace

FkeyDefinition& gui_keys::get_fkey_definition(int index, int group) {
  if (group == 0 && index >= 0 && index < kFkeys) return fkeys[index];
  for (const key_group& g : kKeyGroups)
    if (g.group == group && index >= 0 && index < g.count) return fixed_fkeys[g.first + index];
  log_printf(LOG_ERROR, LOG_MOD_GUI, "Error@SetupKey: Cannot set up key of type %d, cause index is invalid (%d)\n",
             group, index);
  return fixed_fkeys[kFixedFkeys - 1];
}
