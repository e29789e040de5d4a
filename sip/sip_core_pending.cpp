// Services that the calls take from registration and response handling,
// the event packages, CSTA, ICE and the call actions, not built yet.

#include "core/pending.h"
#include "sip/sip.h"

str sip::csta_request(const str&, int) {
  PENDING("CstaMonitor::handle_request");
  return str();
}
void sip::process_ack(connection& leg) { process_dialog_ack(leg); }
void sip::process_bye(connection& leg) { process_remote_bye(leg); }
void sip::update_route_set(connection& leg, bool append, bool freeze) { take_route_set(leg, append, freeze); }
