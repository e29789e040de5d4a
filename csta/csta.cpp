/*
 * Sets `out` to the empty text, whatever it held before.
 */
#include "csta/csta.h"

#include "core/pending.h"

void CstaMonitor::handle_request(str& out, const str&, void*, const str&) {
  PENDING("CstaMonitor::handle_request");
  out = str();
}
