// What a function key's definition asks of the dialling while it loads.

#include "gui/dialing/dialing.h"
#include "sip/sip_interface.h"

str gui_dialing::key_definition_answers::dial_uri(const str& number, int identity_index) {
  return dialing_.make_dial_uri(number, static_cast<unsigned>(identity_index), false, true, false);
}

void gui_dialing::key_definition_answers::forget_notify_bodies() { dialing_.services_.sip.forget_notify_bodies(); }
