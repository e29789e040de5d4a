// Services the registrar calls whose subsystems are not built yet.

#include "core/pending.h"
#include "sip/sip.h"

void sip::publish_presence(const str&, int, const str&) { PENDING("sip::publish_presence"); }
void sip::subscribe_presence_search(int, const str&) { PENDING("sip::subscribe_presence_search"); }
void sip::process_presence_notify(const str&, const from_to_spec&, const str&, const str&, const str&) {
  PENDING("sip::process_presence_notify");
}
str sip::presence_state_text(const watched_entity&) {
  PENDING("sip::presence_state_text");
  return str();
}
