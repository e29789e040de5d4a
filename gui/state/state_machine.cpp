// The screen state machine.

#include "gui/state/state_machine.h"

namespace {

// Name n is the name of the state numbered n.
constexpr const char* kStateNames[32] = {
    "Menu",          "Registrations",   "Addressbook", "TBook_entry",   "Status_messages", "Status_msg_details",
    "Confirm",       "Wizard",          "Edit_number", "Calling",       "Call_completion", "Ringing",
    "Connected",     "Transfer",        "Holding",     "Terminated",    "Edit",            "Change_volume",
    "Ringtone",      "Settings",        "Mwi",         "Info",          "Auto_redial",     "Conference",
    "Change_presence", "",              "Dialog",      "Multicast",     "Minibrowser_Message", "Idle",
    "None",          "Minibrowser",
};

}  // namespace

str gui_state_machine::state_name(gui_state s) {
  int n = gui_state_number(s);
  return n >= 0 && n < 32 ? str(kStateNames[n]) : str("unknown");
}

bool gui_state_machine::is_navigation_key(const str& key) {
  return key == "UP" || key == "DOWN" || key == "LEFT" || key == "RIGHT";
}
