// The GUI's view of the 12 identities (numbered 1..12 here, indexed 0..11
// inside the SIP stack): whether each is configured, active, selectable or
// usable, their addresses, which identity an address belongs to, and the
// registration events the SIP stack reports.

#include "core/log.h"
#include "gui/base/text_forms.h"
#include "gui/identities/identities.h"
#include "gui/state/state_machine.h"
#include "sip/sip_interface.h"

namespace {

bool valid_number(int n) { return n >= 1 && n <= gui_identities::kIdentities; }

const str kBlank(" ");
const str kPlus("+");

// user_name "@" the host part of user_host, ":" and its port part when it
// has one; empty without a user name.
str composed_address(const str& user, const str& user_host) {
  if (user.empty()) return str();
  const int colon = user_host.find(':');
  const int host_length = colon >= 0 ? colon : user_host.length();
  str out;
  out.reserve(user.length() + 1 + user_host.length());
  out.append(user);
  out.append('@');
  out.append(user_host.data(), host_length);
  // "host:" alone adds no colon.
  if (colon >= 0 && colon + 1 < user_host.length()) out.append(user_host.data() + colon, user_host.length() - colon);
  return out;
}

}  // namespace

// The normal form of `text`, from the memo when it was made from the same
// bytes (normalize_uri depends on its argument alone). Its parse logs a
// malformed address from SIP log level 4 on: there it runs every time, so
// the log keeps each line.
const str& gui_identities::memo_normal(uri_normal_memo& memo, const str& text) {
  if (!memo.valid || log_get_level(0) >= 4 || !memo.text.equals(text, true)) {
    memo.text = str(text.data(), text.length());
    memo.normal = gui_text::normalize_uri(text);
    memo.valid = true;
  }
  return memo.normal;
}

bool gui_identities::identity_is_configured(int n) {
  if (!valid_number(n)) return false;
  if (identities[n - 1].registration_state == reg_state::configured) return true;
  return !settings_.setting(aid::user_name, n).empty() && !settings_.setting(aid::user_host, n).empty();
}

bool gui_identities::identity_is_active(int n) {
  return valid_number(n) && settings_.setting_bool(aid::user_active, n) && identity_is_configured(n);
}

bool gui_identities::identity_is_selectable(int n) {
  return valid_number(n) && !settings_.setting_bool(aid::hide_identity, n) && identity_is_active(n);
}

bool gui_identities::identity_is_usable(int n) { return valid_number(n) && identities[n - 1].registration_state == reg_state::registered; }

bool gui_identities::identity_is_ocs(int n) { return valid_number(n) && settings_.setting(aid::user_server_type, n) == "ocs"; }

bool gui_identities::identity_state_is(int index, reg_state value) const {
  return index >= 0 && index < kIdentities && identities[index].registration_state == value;
}

bool gui_identities::any_identity_usable() const {
  for (const identity_state& s : identities)
    if (!s.address.empty() && s.registration_state == reg_state::registered) return true;
  return false;
}

bool gui_identities::any_identity_configured() {
  for (int n = 1; n <= kIdentities; ++n)
    if (identity_is_configured(n)) return true;
  return false;
}

bool gui_identities::touch_ocs_identity(int) { return false; }
bool gui_identities::touch_ocs_identity_for_edit(int) { return false; }

int gui_identities::ocs_identity_state(int n) {
  if (!identity_is_ocs(n)) return 1;
  return sip_.registrations[n - 1].ocs_state.available;
}

str gui_identities::ocs_identity_status_text(int n) {
  if (!valid_number(n)) return str();
  return sip_.registrations[n - 1].ocs_state.shown_text(settings_.store());
}

str gui_identities::limited_function_text(int n) { return valid_number(n) ? settings_.text_by_key(str("limited_func_exp")) : str(); }

str gui_identities::stored_identity_address(int index) const {
  return index >= 0 && index < kIdentities ? identities[index].address : str();
}

str gui_identities::identity_address(int n) {
  if (!valid_number(n)) return str();
  if (!identities[n - 1].address.empty()) return identities[n - 1].address;
  return composed_address(settings_.setting(aid::user_name, n), settings_.setting(aid::user_host, n));
}

str gui_identities::usable_identity_address() {
  const str& current = identities[current_identity()].address;
  if (!current.empty()) return current;
  for (const identity_state& s : identities)
    if (!s.address.empty() && s.registration_state == reg_state::registered) return s.address;
  return str();
}

str gui_identities::identity_address_of_line(const str& text, int& n) {
  if (!text.starts_with("line")) {
    n = -1;
    return str();
  }
  n = text.substr(4).to_int(0);
  return identity_address(n);
}

int gui_identities::identity_for_address(const str& address, bool strict) {
  if (address.empty()) return -1;
  // `address` is not empty: an identity without an address cannot match it.
  for (int n = 1; n <= kIdentities; ++n)
    if (!identities[n - 1].address.empty() && address == identities[n - 1].address) return n;
  // Each call asks for the same few addresses: their normal forms are kept
  // with the texts they were made from. Most identities are unused and have
  // no address: the normal form of an empty one is worked out once.
  const str normal = memo_normal(asked_address_normal, address);
  static const str empty_normal = gui_text::normalize_uri(str());
  const bool normal_is_empty_normal = normal == empty_normal;
  auto same_normal = [&](uri_normal_memo& memo, const str& candidate) {
    return candidate.empty() ? normal_is_empty_normal : normal == memo_normal(memo, candidate);
  };
  for (int n = 1; n <= kIdentities; ++n)
    if (same_normal(identities[n - 1].address_normal, identities[n - 1].address)) return n;
  if (!strict) {
    // The host is read only for an identity with a user name: without one
    // the composed address is empty.
    str composed[kIdentities];
    for (int n = 1; n <= kIdentities; ++n) {
      str user = settings_.setting(aid::user_name, n);
      if (user.empty()) continue;
      composed[n - 1] = composed_address(user, settings_.setting(aid::user_host, n));
      if (address == composed[n - 1]) return n;
    }
    for (int n = 1; n <= kIdentities; ++n)
      if (same_normal(identities[n - 1].composed_normal, composed[n - 1])) return n;
  }
  str number = address.trim(kBlank);
  if (number.is_number() || (number.starts_with(kPlus) && number.substr(1).is_number())) {
    int n = number.to_int(0);
    if (valid_number(n)) return strict && identities[n - 1].registration_state != reg_state::registered ? -1 : n;
  }
  return -1;
}

void gui_identities::select_identity_for_address(const str& address) {
  if (!settings_.has_store()) return;
  int n = identity_for_address(address, false);
  if (valid_number(n)) settings_.store_value(sid::outgoing_identity, str(n, 0));
  else if (settings_.setting(sid::outgoing_identity).empty())
    settings_.store_value(sid::outgoing_identity, settings_.setting(sid::active_line));
}

void gui_identities::set_identity_display_text(int index, const str& text) {
  if (index < 0 || index >= kIdentities) return;
  identities[index].display_text = text;
  identities[index].fetched_text.clear();
  // A new address is tried at once.
  identities[index].idle_screen_failures = 0;
  identities[index].idle_screen_retry_at = 0;
}

void gui_identities::on_registration_state(const str& type, const str& state_word, const str& index_text,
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
      events.raise(&identities_events::action_url, str("reg_failed"), str());
      record.registration_state = reg_state::failed;
    } else if (state_word == "INACTIVE" && registrar) {
      record.registration_state = reg_state::inactive;
    } else if (state_word == "CONFIRMED") {
      events.raise(&identities_events::action_url, str("log_on"), index_text);
      if (settings_.has_store()) {
        settings_.store_array_value(aid::auth_tmp_pass, index + 1, str());
        settings_.store_array_value(aid::auth_tmp_realm, index + 1, str());
      }
      events.raise(&identities_events::identity_confirmed, index + 1);
      record.registration_state = reg_state::registered;
    } else if (state_word == "CLOSED") {
      record.reset();
      if (machine_.state != gui_state::ringing) events.raise(&identities_events::redraw, false);
      registration_pending = 0;
      return;
    } else {
      record.registration_state = reg_state::failed;
    }
    if (registrar) record.status_text = status_text;
    if (machine_.state != gui_state::ringing) events.raise(&identities_events::redraw, false);
    if (record.registration_state == reg_state::registered) events.raise(&identities_events::identity_registered);
  }
  registration_pending = 0;
  if (!any_identity_usable()) phone_.identities_unregistered();
}

void gui_identities::reset_identity_states(bool keep_no_auto_logoff) {
  for (identity_state& s : identities)
    if (!(keep_no_auto_logoff && s.no_auto_logoff)) s.reset();
}
