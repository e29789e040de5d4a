// State names, key classes and the function-key table of a key group.

#include "core/log.h"
#include "gui/gui_object.h"

namespace {

const char* const kStateNames[32] = {
    "Menu",     "Registrations",  "Addressbook",     "TBook_entry",    "Status_messages", "Status_msg_details",
    "Confirm",  "Wizard",         "Edit_number",     "Calling",        "Call_completion", "Ringing",
    "Connected", "Transfer",      "Holding",         "Terminated",     "Edit",            "Change_volume",
    "Ringtone", "Settings",       "Mwi",             "Info",           "Auto_redial",     "Conference",
    "Change_presence", "",        "Dialog",          "Multicast",      "Minibrowser_Message", "Idle",
    "None",     "Minibrowser",
};

// Where each key group starts in fixed_fkeys and how many keys it has.
struct key_group {
  int group;
  int first;
  int count;
};
constexpr key_group kKeyGroups[] = {{4, 0, 4}, {2, 4, 6}, {3, 10, 12}, {5, 22, 7}, {6, 29, 12}};

}  // namespace

str gui_object::state_name(int s) { return s >= 0 && s < 32 ? str(kStateNames[s]) : str("unknown"); }

bool gui_object::is_navigation_key(const str& key) {
  return key == "UP" || key == "DOWN" || key == "LEFT" || key == "RIGHT";
}


FkeyDefinition& gui_object::get_fkey_definition(int index, int group) {
  if (group == 0 && index >= 0 && index < kFkeys) return fkeys[index];
  for (const key_group& g : kKeyGroups)
    if (g.group == group && index >= 0 && index < g.count) return fixed_fkeys[g.first + index];
  log_printf(LOG_ERROR, LOG_MOD_GUI, "Error@SetupKey: Cannot set up key of type %d, cause index is invalid (%d)\n",
             group, index);
  return fixed_fkeys[kFixedFkeys - 1];
}
