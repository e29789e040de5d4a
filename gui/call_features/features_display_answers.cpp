// The call features' answers to the display: whether there are dialogs to
// show, and whether the identity in use redirects always.

#include "gui/call_features/call_features.h"

gui_call_features::display_answers::display_answers(gui_call_features& features, gui_display& display)
    : features_(features), registration_(display.events, *this) {}

void gui_call_features::display_answers::has_dialogs(bool& has) {
  list<str> dialogs, details;
  features_.build_dialog_list(dialogs, details);
  has = !dialogs.empty();
}

void gui_call_features::display_answers::redirect_always_active(bool& active) {
  active = features_.redirect_always_active(features_.current_identity_number());
}
