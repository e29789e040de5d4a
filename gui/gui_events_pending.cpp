// The GUI's side of the SIP stack's subscriptions and event packages.

#include "core/pending.h"
#include "gui/gui_object.h"

void gui_object::if_fkey_notify(const xml_tree&, const str&) { PENDING("gui_object::if_fkey_notify"); }
void gui_object::set_importing_settings(bool) { PENDING("gui_object::importing_settings"); }
bool gui_object::update_parked_call(const str&, const str&, const str&) {
  PENDING("CallLists::FindByCallId");
  return false;
}
void gui_object::if_key_mapping(const str&, const str&) { PENDING("gui_object::if_key_mapping"); }
