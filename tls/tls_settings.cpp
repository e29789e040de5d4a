// What the TLS engine reads of the phone: its settings store (or one a
// test installs) and its display, for refused certificates.

#include "phone/phone.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "tls/tls_private.h"
#include "tls/tls_session.h"

namespace {

settings* installed = nullptr;

settings* store() {
  if (installed != nullptr) return installed;
  return the_phone != nullptr ? &the_phone->set : nullptr;
}

}  // namespace

namespace tls {

void use_settings(settings* s) { installed = s; }

}  // namespace tls

namespace tls_detail {

str setting_text(int id) {
  settings* s = store();
  return s != nullptr ? s->get_value(id) : str();
}

str array_setting_text(int id, int index) {
  settings* s = store();
  return s != nullptr ? s->get_array_value(id, index) : str();
}

bool weak_suites_allowed() { return parse_bool(setting_text(sid::tls_weak_suites), false); }

bool empty_client_certificate() { return parse_bool(setting_text(sid::empty_tls_client_cert), false); }

void announce_unknown_certificate() {
  if (the_phone == nullptr) return;
  the_phone->gui.show_message(get_text(lang_tls_unknown_certificate_alert_title),
                              get_text(lang_tls_unknown_certificate_alert), 0, 0);
}

}  // namespace tls_detail
