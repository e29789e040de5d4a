#include "phone/lpcp_send.h"

#include "phone/phone.h"

bool send_message(phone* ph, lpcp_writer& w, const str& body) {
  if (ph == nullptr) return false;
  return send_message(static_cast<lpcp_link&>(*ph), w, body);
}

str phone_cseq() { return the_phone != nullptr ? the_phone->next_cseq_text() : str("0"); }
