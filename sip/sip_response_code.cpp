// A call leg's response handed to the handler of its status code.

#include "core/pending.h"
#include "sip/sip.h"

void sip::process_response_code(int, connection&) { PENDING("sip::process_response_code"); }
