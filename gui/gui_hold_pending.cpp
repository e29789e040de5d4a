// GUI callbacks of the transfer progress whose bodies belong to the GUI's
// call handling; each records its call for the SIP core's tests.

#include "core/pending.h"
#include "gui/gui_object.h"

void gui_object::drop_first_channel_contact(const str& call_id) {
  PENDING("gui_object::drop_first_channel_contact");
  gui_pending_calls().push_back(str("drop_first_channel_contact ") + call_id);
}
