// Callbacks of in-dialog MESSAGE and NOTIFY requests whose bodies belong
// to the GUI.

#include "core/pending.h"
#include "gui/gui_object.h"

void gui_object::if_desktop_message(const str&, const str&, const str&, const str&, const from_to_spec&,
                                    const str&) {
  PENDING("gui_object::if_desktop_message");
}
void gui_object::if_mwi_account(const str&, const str&, const str&) {
  PENDING("gui_object::if_mwi_account");
}
