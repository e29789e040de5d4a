// The display text of a remote party: a SIP name-address turned into a
// name, a number or both, by the display method, with the phone book's
// names in place of the ones the network sends.

#include "core/sip_text.h"
#include "gui/phonebook/phonebook.h"
#include "settings/language.h"

namespace {

// How parties are shown: 1 name, 2 number, 3 name and number, 4 number
// and name, 0 the whole identity text.
int display_mode(const str& method) {
  if (method == "display_name") return 1;
  if (method == "display_number") return 2;
  if (method == "display_name_number") return 3;
  if (method == "display_number_name") return 4;
  return 0;
}

struct uri_parts {
  str user;
  str host;
  str port;
};

uri_parts split_uri(const str& uri) {
  uri_parts parts;
  str scheme, params, headers;
  parse_sip_url(uri, scheme, parts.user, parts.host, parts.port, params, headers);
  return parts;
}

str uri_of(const str& identity) {
  str display, uri, params;
  parse_contact(identity, display, uri, params, false);
  return uri;
}

}  // namespace

str gui_phonebook::format_remote_identity(const str& party) {
  return format_remote_identity(party, false, str(" "), str(), str());
}

str gui_phonebook::format_remote_identity(const str& identity, bool exact, const str& separator, const str& number,
                                       const str& name) {
  str text = identity;
  if (text.empty()) {
    // Without an identity one is built in name-address form, so the parsing below works on it too:
    // name Bob and number 123 give "Bob" in quotes followed by <tel:123>.
    if (!name.empty() && !number.empty()) text = "\"" + name + "\" <tel:" + number + ">";
    else if (!number.empty()) text = "<tel:" + number + ">";
    else text = name;
    if (text.empty()) return text;
  }
  // Tested before the display method and the names handed in, so an anonymous caller gets the same
  // text in each mode.
  if (text.contains(str("<sip:anonymous@anonymous.invalid>"), true)) return get_text(1092);
  const int mode = display_mode(setting(sid::display_method));
  if (mode == 0) return text;
  // A name handed in wins over any lookup, and the number-only mode skips the lookup altogether.
  const str shown_name = mode == 2 ? str() : !name.empty() ? name : party_display_name(text, number, exact);
  const str shown_number = mode == 1 ? str() : !number.empty() ? number : party_number_text(text);
  if (mode == 1) return !shown_name.empty() ? shown_name : text;
  if (mode == 2) return !shown_number.empty() ? shown_number : text;
  if (!shown_name.empty() && !shown_number.empty()) {
    // When no name is known the number often stands in for it; it is then shown once instead of
    // twice. Otherwise, with a space as separator, mode 3 gives "Bob 123" and mode 4 "123 Bob".
    if (shown_name.equals(shown_number)) return shown_number;
    return mode == 3 ? shown_name + separator + shown_number : shown_number + separator + shown_name;
  }
  if (!shown_name.empty()) return shown_name;
  if (!shown_number.empty()) return shown_number;
  return text;
}

str gui_phonebook::party_display_name(const str& identity, const str& number, bool exact) {
  str display, uri, params;
  parse_contact(identity, display, uri, params, false);
  // A pair of quotes with nothing between them counts as no name. The number handed in is then the
  // answer, and only without one does the address decide.
  if (display.empty() || display == "\"\"")
    return !number.empty() ? number : party_name_from_uri(uri, identity, number, exact);
  const uri_parts parts = split_uri(uri);
  str found;
  // Digits as display name are no real name, so the book is asked first and the digits remain only
  // when it knows none.
  if (display.is_number()) {
    // On the current identity's own host the user part alone identifies the party. For another
    // host the full address is tried first, so that an entry for exactly that address wins over
    // one with the same user part.
    if (!parts.host.empty() && parts.host.equals(setting(aid::user_host, current_identity_number()))) {
      found = tbook_name_for_number(parts.user.empty() ? uri : parts.user, exact);
    } else {
      found = tbook_name_for_number(gui_text::join_uri_parts(parts.user, parts.host, parts.port), exact);
      if (found.empty()) found = tbook_name_for_number(parts.user, exact);
    }
    return !found.empty() ? found : display;
  }
  // This comes after the digits case, so the setting keeps a real name sent by the network but
  // does not stop the lookup for a numeric one.
  if (setting_bool(sid::prioritise_pbx_number_lookup)) return display;
  found = tbook_name_for_number(parts.user, exact);
  return !found.empty() ? found : display;
}

str gui_phonebook::party_name_from_uri(const str& uri, const str&, const str& number, bool exact) {
  const uri_parts parts = split_uri(uri);
  // Without a user the host alone is the key.
  const str key = parts.user.empty() || parts.host.empty() ? parts.host : parts.user + "@" + parts.host;
  str found = tbook_name_for_number(key, exact);
  if (found.empty() && !number.empty()) found = tbook_name_for_number(number, exact);
  if (!found.empty()) return found;
  // With no entry found, the most telling part of the address stands in: the user, then the host,
  // then the whole URI.
  if (!parts.user.empty()) return parts.user;
  if (!parts.host.empty()) return parts.host;
  return uri;
}

str gui_phonebook::party_number_text(const str& identity) {
  const str uri = uri_of(identity);
  const uri_parts parts = split_uri(uri);
  // The same order of fallbacks as in party_name_from_uri, so a party without a name in the book
  // yields equal name and number, which format_remote_identity then joins into one.
  if (!parts.user.empty()) return parts.user;
  if (!parts.host.empty()) return parts.host;
  return uri;
}
