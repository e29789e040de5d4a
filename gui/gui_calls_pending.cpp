// Call handling callbacks of the SIP stack whose bodies belong to the
// GUI's call handling.

#include "core/pending.h"
#include "gui/gui_object.h"
#include "phone/phone.h"

void gui_object::if_challenge(const str&, const str&, const str&) {
  PENDING("gui_object::if_challenge");
}
