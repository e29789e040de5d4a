// The identity outgoing calls use, as the settings name it.

#include "gui/identities/identities.h"

int gui_identities::current_identity() { return settings_.current_identity(); }
