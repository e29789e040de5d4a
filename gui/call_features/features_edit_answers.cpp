// The call features' part in the text entry's events: a client matter code
// typed goes to the call, and its entry ends.

#include "gui/call_features/call_features.h"
#include "gui/edit/edit.h"

gui_call_features::edit_answers::edit_answers(gui_call_features& features, gui_edit& edit)
    : features_(features), registration_(edit.events, *this) {}

void gui_call_features::edit_answers::cmc_code_entered(const str& code) { features_.send_cmc_code(code); }

void gui_call_features::edit_answers::cmc_entry_ended() {
  features_.send_cmc_event(false);
  features_.calls_.pin_entry_active = false;
}
