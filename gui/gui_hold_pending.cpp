// The SIP stack's callback of the transfer progress, whose body belongs to
// the GUI's call handling.

#include "core/pending.h"
#include "gui/gui_object.h"

void gui_object::drop_first_channel_contact(const str&) {
  PENDING("gui_object::drop_first_channel_contact");
}
