// The GUI's view of the 12 identities (numbered 1..12 here, indexed 0..11
// inside the SIP stack): whether each is configured, active, selectable or
// usable, their addresses, which identity an address belongs to, and the
// registration events the SIP stack reports.

#include "core/log.h"
#include "gui/gui_object.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/registrar.h"
#include "sip/sip_interface.h"

namespace {

bool valid_number(int n) { return n >= 1 && n <= gui_object::kIdentities; }

// user_name "@" the host part of user_host, ":" and its port part when it
// has one; empty without a user name.
str composed_address(const str& user, const str& user_host) {
  if (user.empty()) return str();
  str host = user_host;
  str port;
  int colon = user_host.find(':');
  if (colon >= 0) {
    host = user_host.left(colon);
    port = user_host.substr(colon + 1);
  }
  str out = user + "@" + host;
  if (!port.empty()) out += str(":") + port;
  return out;
}

// The normal form of `text`, from the memo when it was made from the same
// bytes (normalize_uri depends on its argument alone). Its parse logs a
// malformed address from SIP log level 4 on: there it runs every time, so
// the log keeps each line.
const str& memo_normal(uri_normal_memo& memo, const str& text) {
  if (!memo.valid || log_get_level(0) >= 4 || !memo.text.equals(text, true)) {
    memo.text = str(text.data(), text.length());
    memo.normal = gui_object::normalize_uri(text);
    memo.valid = true;
  }
  return memo.normal;
}

}  // namespace

bool gui_object::identity_is_configured(int n) {
  if (!valid_number(n)) return false;
  if (identities[n - 1].registration_state == 6) return true;
  return !setting(aid::user_name, n).empty() && !setting(aid::user_host, n).empty();
}

bool gui_object::identity_is_active(int n) {
  return valid_number(n) && setting_bool(aid::user_active, n) && identity_is_configured(n);
}

bool gui_object::identity_is_selectable(int n) {
  return valid_number(n) && !setting_bool(aid::hide_identity, n) && identity_is_active(n);
}

bool gui_object::identity_is_usable(int n) { return valid_number(n) && identities[n - 1].registration_state == 0; }

bool gui_object::identity_is_ocs(int n) { return valid_number(n) && setting(aid::user_server_type, n) == "ocs"; }

bool gui_object::identity_state_is(int index, int value) const {
  return index >= 0 && index < kIdentities && identities[index].registration_state == value;
}

bool gui_object::any_identity_usable() const {
  for (const identity_state& s : identities)
    if (!s.address.empty() && s.registration_state == 0) return true;
  return false;
}

bool gui_object::any_identity_configured() {
  for (int n = 1; n <= kIdentities; ++n)
    if (identity_is_configured(n)) return true;
  return false;
}

bool gui_object::touch_ocs_identity(int) { return false; }
bool gui_object::touch_ocs_identity_for_edit(int) { return false; }

int gui_object::ocs_identity_state(int n) {
  if (!identity_is_ocs(n)) return 1;
  return links_.sip.registrations[n - 1].ocs_state.available;
}

str gui_object::ocs_identity_status_text(int n) {
  if (!valid_number(n)) return str();
  return links_.sip.registrations[n - 1].ocs_state.shown_text();
}

str gui_object::limited_function_text(int n) { return valid_number(n) ? get_text_by_key("limited_func_exp") : str(); }

str gui_object::stored_identity_address(int index) const {
  return index >= 0 && index < kIdentities ? identities[index].address : str();
}

str gui_object::identity_address(int n) {
  if (!valid_number(n)) return str();
  if (!identities[n - 1].address.empty()) return identities[n - 1].address;
  return composed_address(setting(aid::user_name, n), setting(aid::user_host, n));
}

str gui_object::usable_identity_address() {
  const str& current = identities[current_identity()].address;
  if (!current.empty()) return current;
  for (const identity_state& s : identities)
    if (!s.address.empty() && s.registration_state == 0) return s.address;
  return str();
}

str gui_object::identity_address_of_line(const str& text, int& n) {
  if (!text.starts_with("line")) {
    n = -1;
    return str();
  }
  n = text.substr(4).to_int(0);
  return identity_address(n);
}

int gui_object::identity_for_address(const str& address, bool strict) {
  if (address.empty()) return -1;
  for (int n = 1; n <= kIdentities; ++n)
    if (address == identities[n - 1].address) return n;
  // Each call asks for the same few addresses: their normal forms are kept
  // with the texts they were made from. Most identities are unused and have
  // no address: the normal form of an empty one is worked out once.
  const str normal = memo_normal(asked_address_normal, address);
  static const str empty_normal = normalize_uri(str());
  auto normal_of = [&](uri_normal_memo& memo, const str& candidate) -> const str& {
    return candidate.empty() ? empty_normal : memo_normal(memo, candidate);
  };
  for (int n = 1; n <= kIdentities; ++n)
    if (normal == normal_of(identities[n - 1].address_normal, identities[n - 1].address)) return n;
  if (!strict) {
    // The host is read only for an identity with a user name: without one
    // the composed address is empty.
    str composed[kIdentities];
    for (int n = 1; n <= kIdentities; ++n) {
      str user = setting(aid::user_name, n);
      if (!user.empty()) composed[n - 1] = composed_address(user, setting(aid::user_host, n));
      if (address == composed[n - 1]) return n;
    }
    for (int n = 1; n <= kIdentities; ++n)
      if (normal == normal_of(identities[n - 1].composed_normal, composed[n - 1])) return n;
  }
  str number = address.trim(" ");
  if (number.is_number() || (number.starts_with("+") && number.substr(1).is_number())) {
    int n = number.to_int(0);
    if (valid_number(n)) return strict && identities[n - 1].registration_state != 0 ? -1 : n;
  }
  return -1;
}

void gui_object::select_identity_for_address(const str& address) {
  if (store_ == nullptr) return;
  int n = identity_for_address(address, false);
  if (valid_number(n)) store_->set_value(sid::outgoing_identity, str(n, 0));
  else if (setting(sid::outgoing_identity).empty()) store_->set_value(sid::outgoing_identity, setting(sid::active_line));
}

void gui_object::set_identity_display_text(int index, const str& text) {
  if (index < 0 || index >= kIdentities) return;
  identities[index].display_text = text;
  identities[index].fetched_text.clear();
  // A new address is tried at once.
  identities[index].idle_screen_failures = 0;
  identities[index].idle_screen_retry_at = 0;
}

void gui_object::on_registration_state(const str& type, const str& state_word, const str& index_text,
                                       const str& address, const str& status_text) {
  int index = index_text.to_int(-1);
  if (index < 0 || index >= kIdentities) {
    log_printf(LOG_FATAL, LOG_MOD_GUI, "Illegal line");
    return;
  }
  identity_state& record = identities[index];
  bool registrar = type == "REGISTRAR";
  if (registrar || type == "GATEKEEPER" || type == "GATEWAY") {
    record.address = address;
    if (state_word == "REFUSED") {
      send_action_url("reg_failed", str(), str(), 0);
      record.registration_state = 1;
    } else if (state_word == "INACTIVE" && registrar) {
      record.registration_state = 4;
    } else if (state_word == "CONFIRMED") {
      send_action_url("log_on", index_text, str(), 0);
      if (store_ != nullptr) {
        store_->set_array_value(aid::auth_tmp_pass, index + 1, str());
        store_->set_array_value(aid::auth_tmp_realm, index + 1, str());
      }
      if (edit_identity == index + 1) goto_best_state(true);
      record.registration_state = 0;
    } else if (state_word == "CLOSED") {
      record.reset();
      if (state != gui_state::ringing) DisplayState(false, 0);
      registration_pending = 0;
      return;
    } else {
      record.registration_state = 1;
    }
    if (registrar) record.status_text = status_text;
    if (state != gui_state::ringing) DisplayState(false, 0);
    if (record.registration_state == 0) update_redirection_state();
  }
  registration_pending = 0;
  if (!any_identity_usable()) links_.host.identities_unregistered();
}

void gui_object::reset_identity_states(bool keep_no_auto_logoff) {
  for (identity_state& s : identities)
    if (!(keep_no_auto_logoff && s.no_auto_logoff)) s.reset();
}
