// What the TLS engine reads of the program: the settings store it was
// handed (or one a test installs) and the alert for refused certificates.

#include "settings/settings.h"
#include "tls/tls_private.h"
#include "tls/tls_session.h"

namespace {

// Sessions are made by the event loop's TLS factory (TplSocket), which
// passes no context, so the engine finds its store and alert here.
settings* installed = nullptr;
const tls::engine_registration* registered = nullptr;

settings* store() {
  if (installed != nullptr) return installed;
  return registered != nullptr ? &registered->store() : nullptr;
}

}  // namespace

namespace tls {

engine_registration::engine_registration(settings& store, std::function<void()> on_unknown_certificate)
    : store_(store), on_unknown_certificate_(std::move(on_unknown_certificate)), previous_(registered) {
  registered = this;
}

engine_registration::~engine_registration() {
  if (registered == this) registered = previous_;
}

void engine_registration::announce_unknown_certificate() const {
  if (on_unknown_certificate_) on_unknown_certificate_();
}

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
  if (registered != nullptr) registered->announce_unknown_certificate();
}

}  // namespace tls_detail
