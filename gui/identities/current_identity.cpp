// The identity outgoing calls use, as the settings name it.

#include "gui/identities/identities.h"

int gui_identities::current_identity() {
  str text = settings_.setting(sid::outgoing_identity);
  if (text.empty()) text = settings_.setting(sid::active_line);
  int n = text.to_int(0);
  return n >= 1 && n <= kIdentities ? n - 1 : 0;
}
