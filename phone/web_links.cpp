#include "phone/web_links.h"

#include "phone/phone.h"
#include "tls/tls_socket.h"

namespace {

void prompt_user(int prompt_mode, const str& user) {
  if (the_phone != nullptr) the_phone->gui.edit_component().prompt_http_client_user(prompt_mode, user);
}

void send_lpcp(const str& message) {
  if (the_phone != nullptr) the_phone->send_lpcp(message);
}

str next_cseq() { return the_phone != nullptr ? the_phone->next_cseq_text() : str("0"); }

void clear_phone_book(bool) {
  if (the_phone != nullptr) the_phone->gui.phonebook_component().tbook_entries.clear();
}

void clear_marks() {
  if (the_phone != nullptr) the_phone->gui.phonebook_component().tbook_clear_marks();
}

void phone_book_changed() {
  if (the_phone != nullptr) the_phone->gui.phonebook_component().tbook_changed();
}

bool identity_registered(int identity) {
  return the_phone != nullptr && the_phone->gui.identities_component().identity_is_usable(identity + 1);
}

void watchdog_pause(int seconds) { phone::WatchdogPause(seconds); }

}  // namespace

void link_web_clients(phone& ph) {
  webclient_links web;
  web.store = &ph.set;
  web.dns = &ph.dns;
  web.retry = &ph.retry;
  web.prompt_user = &prompt_user;
  web.tls_verified = &tls::SocketPeerVerified;
  web.tftp = &ph.tftp;
  ph.web_client.set_links(web);

  tftp_links tftp;
  tftp.send_lpcp = &send_lpcp;
  tftp.next_cseq = &next_cseq;
  tftp.dns = &ph.dns;
  ph.tftp.set_links(tftp);

  xcap_links xcap;
  xcap.store = &ph.set;
  xcap.web = &ph.web_client;
  xcap.clear_phone_book = &clear_phone_book;
  xcap.clear_marks = &clear_marks;
  xcap.phone_book_changed = &phone_book_changed;
  xcap.identity_registered = &identity_registered;
  xcap.watchdog_pause = &watchdog_pause;
  xcap.records = &ph.gui.phonebook_component().xcap_records();
  ph.xcap.set_links(xcap);

  dispatcher_links services;
  services.store = &ph.set;
  services.web = &ph.web_client;
  ph.web_services.set_links(services);
}
