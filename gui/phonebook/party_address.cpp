// A party's address as the phone book compares it with a caller.

#include "gui/base/text_forms.h"
#include "gui/phonebook/phonebook.h"

str gui_phonebook::user_at_host(const str& party) {
  str user, host, port;
  if (!party.empty()) split_party(party, user, host, port);
  return gui_text::join_uri_parts(user, host, str());
}
