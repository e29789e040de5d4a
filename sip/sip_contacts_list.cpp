// The contacts-list subscription of "bria" identities: its event and the
// changed document that a NOTIFY names.

#include "sip/sip.h"

str sip::contacts_list_event() {
  static const str event = str("ua-profile;profile-type=application;") + "document=\"contacts-resource-list.xml\";" +
                           "auid=resource-lists";
  return event;
}

str sip::external_body_content_id(const str& body) {
  str value;
  for (int i = 0;; ++i) {
    const str line = body.line(i);
    if (line.empty() && i > 0 && body.line(i + 1).empty()) break;
    const int colon = line.find(':');
    if (colon > 0 && line.left(colon).trim() == "Content-ID") {
      value = line.substr(colon + 1).trim();
      break;
    }
    if (i > 64) break;
  }
  int start = 0, end = value.length();
  while (start < end && (value[start] == '<' || value[start] == '>')) ++start;
  while (end > start && (value[end - 1] == '<' || value[end - 1] == '>')) --end;
  value = value.substr(start, end - start);
  if (value.count_char('"') == 2)
    while (!value.empty() && value[value.length() - 1] != '"') value = value.left(value.length() - 1);
  return value;
}
