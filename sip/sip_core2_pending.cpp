// Services that hold, transfer and the reboot gate take from the calls and
// the event packages, not built yet.

#include "core/pending.h"
#include "sip/sip.h"

