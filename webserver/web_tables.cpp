// The tables of the call-list and phone-book import pages.

#include "core/pending.h"
#include "webserver/web_private.h"

void webserver::call_list_row(const call_list_entry&, int, const str&) { PENDING("webserver::call_list_row"); }

str webserver::tbook_import_table(const list<list<str>>&) {
  PENDING("webserver::tbook_import_table");
  return str();
}
