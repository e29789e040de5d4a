// The response handlers of a call leg, chosen by the dispatcher's handler
// code.

#include "sip/connection_list.h"
#include "sip/sip.h"

void sip::process_response_by_handler(int handler, connection& leg) {
  if (handler == 100) process_100(leg);
  else if (handler == 181) process_provisional(leg);
  else if (handler == 199) process_199(leg);
  else if (handler > 100 && handler < 200) process_180(leg);
  else if (handler == 202) process_202(leg);
  else if (handler >= 200 && handler < 300) process_200(leg);
  else if (handler >= 300 && handler < 400) process_302(leg);
  else if (handler >= 400 && handler < 700) process_failure_response(handler, leg);
}
