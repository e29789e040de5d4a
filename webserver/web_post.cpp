// The form handler: decodes a form once, checks its hidden tag and runs
// the first matching row of the field families in their fixed order.
// Every call writes exactly one answer.

#include "core/encode.h"
#include "settings/settings.h"
#include "webserver/web_forms.h"
#include "webserver/web_private.h"

str form_call::field(const char* name) const { return str::header_value(fields, str(name)); }

int form_decimal(const str& text) {
  int i = 0;
  const int n = text.length();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 0x7fffffffL) value = 0x7fffffffL;
  }
  return static_cast<int>(negative ? -value : value);
}

int form_call::number(const char* name) const { return form_decimal(field(name)); }

void form_call::store_changes() { ws.store().RequestStoreToFlash(true); }

void form_call::serve(const str& target) {
  ws.form_reentry = target.find('?') >= 0 ? 1 : 0;
  ws.handle_get(connection, request, target, str(), false, host);
  ws.form_reentry = 0;
}

void form_call::redirect(const str& target) { ws.handle_get(connection, request, target, str(), true, host); }

void form_call::raw_answer(const str& text) {
  connection.send(text);
  ws.finish_response(connection);
}

str webserver::hidden_tag_suffix() const { return token_required() ? "&hidden_tag=" + hidden_tag : str(); }

namespace {

// The form's tag against the session's: exact, and never an empty tag.
// Forms from every address need it, the local one too.
bool tag_accepted(webserver& ws, const form_call& f) { return ws.form_tag_accepted(f.field("hidden_tag")); }

// The tag of a "csta" request travels in the page's query.
str csta_query_tag(const str& page) {
  str name, query;
  if (!page.split_at(str("?"), name, query)) return str();
  str fields;
  url_decode(fields, query, true);
  return str::header_value(fields, str("hidden_tag"));
}

}  // namespace

void webserver::post_file(TplSocket& connection, const str& request, const str& page, const str& form,
                          const str& host) {
  const bool reentry = form_reentry != 0;
  form_reentry = 0;
  form_call f{*this, connection, request, page, form, str(), host};
  url_decode(f.fields, form, true);

  str bare_page, page_query;
  page.split_at(str("?"), bare_page, page_query);
  if (bare_page.equals("csta", 4, false) && (page_query.empty() || !csta_query_tag(page).empty())) {
    if (token_required() && !web_secret_equal(csta_query_tag(page), hidden_tag)) {
      WEB_LOG(LOG_INFO, "Invalid request due to nonmatching tag! (Re)Authentication started!\n");
      reauth_required = 1;
      send_response(connection, error_page("HTTP/1.1 403 Forbidden\r\n", "The form has expired. Please load the page again."));
      return finish_response(connection);
    }
    return f.raw_answer(csta_soap_request(*this, form));
  }

  const str line = f.field("l");
  if (!line.empty()) {
    const int n = form_decimal(line);
    if (n >= 1 && n <= kIdentityCount) line_index = n;
    return f.serve(page);
  }

  if (!reentry && !tag_accepted(*this, f)) {
    WEB_LOG(LOG_INFO, "Invalid request due to nonmatching tag! (Re)Authentication started!\n");
    reauth_required = 1;
    send_response(connection, error_page("HTTP/1.1 403 Forbidden\r\n", "The form has expired. Please load the page again."));
    return finish_response(connection);
  }

  if (page.equals("certificates.htm", 16, false) && certificate_forms(f)) return;

  for (int i = 0; i < kTbFieldCount; ++i)
    if (i != kTbIndex && i != kTbUploadedPhoto) tbook_edit[i] = str();
  tbook_favorite = 0;

  if (maintenance_trace_rows(f) || dialling_rows(f) || remote_page_rows(f)) return;
  page_selection_row(f);
  if (maintenance_rows(f) || tbook_apply_row(f) || maintenance_late_rows(f) || tbook_entry_rows(f) ||
      call_list_delete_rows(f) || tbook_edit_rows(f))
    return;
  f.serve(page);
}
