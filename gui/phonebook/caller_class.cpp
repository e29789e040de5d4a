// The phone book's word on a caller: an entry of the contact type "deny"
// refuses the call, "vip" lets it ring through do-not-disturb. A deny
// entry whose number ends in "*" covers every number it begins.

#include "core/sip_text.h"
#include "gui/identities/identities.h"
#include "gui/phonebook/phonebook.h"
#include "sip/sip_interface.h"

void gui_phonebook::split_party(const str& text, str& user, str& host, str& port) {
  str display, uri, params, scheme, uri_params, headers;
  parse_contact(text, display, uri, params, false);
  parse_sip_url(uri, scheme, user, host, port, uri_params, headers);
}

bool gui_phonebook::caller_in_phone_book(const str& caller_uri, const str& local_uri, str& contact_type) {
  if (tbook_entries.empty()) return false;
  const int call_identity = services_.sip.identity_from_uri(local_uri);
  const str caller = uri_user_or_host(caller_uri);
  const str book_form = tbook_normalize_number(caller);
  list<tbook_entry>::iterator fallback = tbook_entries.end();
  list<tbook_entry>::iterator found = tbook_entries.end();
  for (auto it = tbook_entries.begin(); it != tbook_entries.end() && !found.valid(); ++it) {
    int line = 0;
    const bool on_line = !identities_.identity_address_of_line(it->context, line).empty();
    const int entry_identity = on_line ? line - 1 : current_identity();
    str user, host, port;
    split_party(it->number, user, host, port);
    if (user.empty() || host.empty()) {
      if ((!user.empty() && user == caller) || (!host.empty() && host == caller)) {
        fallback = it;
        continue;
      }
      split_party(dial_uri(it->number, static_cast<unsigned>(entry_identity), false, false, false), user, host, port);
    }
    const str key = !user.empty() ? user : host;
    // The caller comes as user@host: an entry kept with the port it
    // called from (F_ABORT stores the far end's URI) matches it too.
    bool match = gui_text::join_uri_parts(user, host, port) == caller_uri ||
                 (!port.empty() && gui_text::join_uri_parts(user, host, str()) == caller_uri) ||
                 (entry_identity == call_identity && key == caller);
    if (!match && it->type == "deny" && key.ends_with("*")) {
      const str prefix = key.left(key.length() - 1);
      match = caller.starts_with(prefix, true) || book_form.starts_with(prefix, true);
    }
    if (match) found = it;
  }
  if (!found.valid()) found = fallback;
  if (!found.valid()) return false;
  contact_type = found->type;
  tbook_cursor = found;
  return true;
}
