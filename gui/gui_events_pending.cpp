// The GUI's side of the SIP stack's subscriptions and event packages.

#include "core/pending.h"
#include "gui/gui_object.h"

bool gui_object::update_parked_call(const str&, const str&, const str&) {
  PENDING("CallLists::FindByCallId");
  return false;
}
