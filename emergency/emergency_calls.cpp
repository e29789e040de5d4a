// The emergency numbers and the keys an emergency call accepts.

#include "emergency/emergency_calls.h"

#include "core/text_util.h"
#include "core/sip_text.h"

// Holds the emergency numbers in two forms, a plain list and a map from number to the target
// dialled instead, and answers whether a dialled text or a pressed key is allowed or matches.
// Setting the list replaces it, while targets are added to the map one by one. The list is
// compared with the number drawn from a URI, the map with the text as given.
void EmergencyCalls::set_numbers(const str& space_separated) {
  number_list_.clear();
  for (int i = 0;; ++i) {
    str word = space_separated.field(i, ' ', false, true, true);
    if (word.empty()) break;
    number_list_.push_back(word);
  }
}

list<str> EmergencyCalls::numbers() const {
  list<str> out = number_list_;
  for (const auto& entry : target_map_) out.push_back(entry.key);
  return out;
}

void EmergencyCalls::set_target(const str& number, const str& target) {
  if (number.empty() || target.empty()) return;
  target_map_.insert(number, target);
}

bool EmergencyCalls::is_key_refused(const str& key, const str& accepted_keys) {
  // An empty setting refuses no key.
  if (accepted_keys.trim().empty()) return false;
  for (const str& name : accepted_keys.tokenize(str(","), str(" \t")))
    if (name == key) return false;
  return true;
}

bool EmergencyCalls::is_emergency_number(const str& number, bool use_map) const {
  if (use_map ? target_map_.empty() : number_list_.empty()) return false;
  if (use_map) return target_map_.contains(number);
  str display, uri, params;
  parse_contact(number, display, uri, params, false);
  // Text that is no name-address or URI is compared whole, as dialled.
  const bool plain = number.find('<') < 0 && number.find(':') < 0;
  // "<sip:911@host>" goes on with its URI and later yields 911, while a plain "911" is kept as it
  // is.
  str candidate = plain || uri.empty() ? number : uri;
  if (!plain && !uri.empty()) {
    str scheme, user, host, port, url_params, headers;
    parse_sip_url(uri, scheme, user, host, port, url_params, headers);
    if (scheme.equals(str("tel"))) {
      // A tel URI carries the number itself, with or without a user part.
      candidate = user.empty() ? host : user;
      if (!is_dial_number(candidate)) return false;
    } else if (!user.empty()) {
      // Otherwise a user name could match a list entry.
      if (!is_dial_number(user)) return false;
      candidate = user;
    }
  }
  for (const str& entry : number_list_)
    if (entry.equals(candidate, true)) return true;
  return false;
}

str EmergencyCalls::target_of(const str& number) const {
  const str* target = target_map_.find(number);
  return target != nullptr ? *target : str();
}
