// The phone book's word on a caller: an entry of the contact type "deny"
// refuses the call, "vip" lets it ring through do-not-disturb. A deny
// entry whose number ends in "*" covers every number it begins.

#include "gui/gui_object.h"
#include "sip/sip_interface.h"
#include "sip/sip_tools.h"

namespace {

// Works in two steps: parse_contact isolates the URI, then parse_sip_url takes it apart. Display
// name, scheme and parameters are discarded.
void split_number(const str& text, str& user, str& host, str& port) {
  str display, uri, params, scheme, uri_params, headers;
  parse_contact(text, display, uri, params, false);
  parse_sip_url(uri, scheme, user, host, port, uri_params, headers);
}

}  // namespace

// The port is left out on purpose of the join, and an empty party skips the parsing and joins
// empty parts.
str gui_object::user_at_host(const str& party) {
  str user, host, port;
  if (!party.empty()) split_number(party, user, host, port);
  return join_uri_parts(user, host, str());
}

bool gui_object::caller_in_phone_book(const str& caller_uri, const str& local_uri, str& contact_type) {
  if (tbook_entries.empty()) return false;
  const int call_identity = links_.sip.identity_from_uri(local_uri);
  const str caller = uri_user_or_host(caller_uri);
  const str book_form = tbook_normalize_number(caller);
  // A fallback is an entry matched by its bare number alone. It is used only if no entry matches
  // fully; later fallbacks replace earlier ones, whereas the first full match ends the loop.
  list<tbook_entry>::iterator fallback = tbook_entries.end();
  list<tbook_entry>::iterator found = tbook_entries.end();
  for (auto it = tbook_entries.begin(); it != tbook_entries.end() && !found.valid(); ++it) {
    int line = 0;
    const int entry_identity = !identity_address_of_line(it->context, line).empty() ? line - 1 : current_identity();
    str user, host, port;
    split_number(it->number, user, host, port);
    if (user.empty() || host.empty()) {
      if ((!user.empty() && user == caller) || (!host.empty() && host == caller)) {
        fallback = it;
        continue;
      }
      // An incomplete number is expanded as if dialled from the entry's identity, so that it can
      // be compared with a complete caller URI.
      split_number(make_dial_uri(it->number, entry_identity), user, host, port);
    }
    const str key = !user.empty() ? user : host;
    // Either the whole URI agrees, or the user part agrees and the call came in on the entry's own
    // identity.
    bool match = join_uri_parts(user, host, port) == caller_uri || (entry_identity == call_identity && key == caller);
    // For a deny entry with key "0900*" the prefix is "0900", tried on the caller as received and
    // in the phone book's normalized form, so either spelling is caught.
    if (!match && it->type == "deny" && key.ends_with("*")) {
      const str prefix = key.left(key.length() - 1);
      match = caller.starts_with(prefix, true) || book_form.starts_with(prefix, true);
    }
    if (match) found = it;
  }
  if (!found.valid()) found = fallback;
  if (!found.valid()) return false;
  contact_type = found->type;
  // The cursor and contact_type change only on a hit; without one both keep their old values.
  tbook_cursor = found;
  return true;
}
