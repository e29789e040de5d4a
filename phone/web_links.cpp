#include "phone/web_links.h"

#include "phone/phone.h"

namespace {

void prompt_user(int prompt_mode, const str& user) {
  if (the_phone != nullptr) the_phone->gui.prompt_http_client_user(prompt_mode, user);
}

void send_lpcp(const str& message) {
  if (the_phone != nullptr) the_phone->send_lpcp(message);
}

str next_cseq() { return the_phone != nullptr ? the_phone->next_cseq_text() : str("0"); }

}  // namespace

void link_web_clients(phone& ph) {
  webclient_links web;
  web.store = &ph.set;
  web.dns = &ph.dns;
  web.retry = &ph.retry;
  web.prompt_user = &prompt_user;
  ph.web_client.set_links(web);

  tftp_links tftp;
  tftp.send_lpcp = &send_lpcp;
  tftp.next_cseq = &next_cseq;
  tftp.dns = &ph.dns;
  ph.tftp.set_links(tftp);
}
