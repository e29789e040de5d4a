// What ending a call asks of the call handling.

#include "core/pending.h"
#include "gui/gui_object.h"

bool gui_object::deny_call(const str&, const str&, const str&, int, bool) {
  PENDING("gui_object::deny_call");
  return true;
}
void gui_object::recall_connection() { PENDING("gui_object::recall_connection"); }
