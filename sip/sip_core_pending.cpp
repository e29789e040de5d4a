// Services that the calls take from the dialog handling under the names the
// call code uses.

#include "sip/sip.h"

void sip::process_ack(connection& leg) { process_dialog_ack(leg); }
void sip::process_bye(connection& leg) { process_remote_bye(leg); }
void sip::update_route_set(connection& leg, bool append, bool freeze) { take_route_set(leg, append, freeze); }
