#include "phone/lpcp_send.h"

#include "phone/phone.h"

bool send_message(phone* ph, lpcp_writer& w, const str& body) {
  str message = w.finish();
  if (message.empty() || ph == nullptr) return false;
  if (body.empty() && w.frames_itself()) {
    ph->send_whole_lpcp(message);
    return true;
  }
  message.append(body);
  ph->send_lpcp(message);
  return true;
}

str phone_cseq() { return the_phone != nullptr ? the_phone->next_cseq_text() : str("0"); }
