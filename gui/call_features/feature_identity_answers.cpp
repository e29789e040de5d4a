// What the identities tell the call features.

#include "gui/call_features/call_features.h"

void gui_call_features::identities_answers::identity_registered() { features_.update_redirection_state(); }
