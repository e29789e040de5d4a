// Callbacks of the SIP stack for holding, call actions and transfer, and
// the key and channel lookups it makes, whose bodies belong to the GUI's
// call handling.

#include "core/pending.h"
#include "gui/gui_object.h"

void gui_object::InterfaceWaitingOnNtp() {
  PENDING("gui_object::InterfaceWaitingOnNtp");
}
