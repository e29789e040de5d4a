// A call leg's response handed to the handler of its status code.

#include "sip/sip.h"

void sip::process_response_code(int handler, connection& leg) { process_response_by_handler(handler, leg); }
