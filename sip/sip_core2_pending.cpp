// Services that hold, transfer and the reboot gate take from the calls and
// the event packages, not built yet.

#include "core/pending.h"
#include "sip/sip.h"

void sip::end_subscriptions() { PENDING("sip::end_subscriptions"); }
void sip::terminate_dialog_subscribers_probation() { PENDING("sip::terminate_dialog_subscribers_probation"); }
