#pragma once
// One call of the form handler and the families of its fields. Each
// family function tests its rows in order and gives true when it has
// answered (the call ends there).

#include "Common/eventloop/tplsocket.h"
#include "core/str.h"
#include "webserver/webserver.h"

struct form_call {
  webserver& ws;
  TplSocket& connection;
  const str& request;
  str page;
  // The form as received and decoded ("name:value" lines).
  const str& raw;
  str fields;
  const str& host;

  // A field's value: first line of that name (no case), trimmed; empty
  // when absent.
  str field(const char* name) const;
  bool set(const char* name) const { return !field(name).empty(); }
  // The field read as a decimal number (blanks and a sign accepted,
  // reading stops at the first non-digit; 0 without digits).
  int number(const char* name) const;
  // Writes what the form changed to flash now, before its page is made:
  // a store that fails shows on that page (the page condition
  // NO_FAILED_STORE), and its changes are stored by the store's retry.
  void store_changes();
  // The page server shows the page, or redirects the browser to it.
  void serve(const str& target);
  void redirect(const str& target);
  // The text goes out as it is; the response is ended.
  void raw_answer(const str& text);
};

// The decimal reader of form values.
int form_decimal(const str& text);

// The confirmation page asks `question`; its No button sends `no_field`,
// its Yes button `yes_field`.
void ask_confirm(webserver& ws, const str& question, const char* no_field, const str& yes_field);

bool maintenance_trace_rows(form_call& f);   // swload ... stop_pcap
bool dialling_rows(form_call& f);            // HANGUP ... speeddial
bool remote_page_rows(form_call& f);         // minibrowser, command, system
void page_selection_row(form_call& f);       // contacts and xml_entities
bool maintenance_rows(form_call& f);         // RESET ... CONFIRM_IGNORE_AND_SAVE
bool tbook_apply_row(form_call& f);          // SaveAP
bool maintenance_late_rows(form_call& f);    // clearlog ... key actions
bool tbook_entry_rows(form_call& f);         // GET_PHOTO_URI ... namedel
bool call_list_delete_rows(form_call& f);    // dialeddel, misseddel, receiveddel
bool tbook_edit_rows(form_call& f);          // nameedit, nameadd, DEL_TBOOK
bool certificate_forms(form_call& f);        // certificates.htm

// The request to the "csta" page: the complete HTTP answer.
str csta_soap_request(webserver& ws, const str& body);
// The inner XML of a SOAP Body, the text itself when it is no envelope,
// empty for an envelope without a Body first.
str csta_soap_body(const str& envelope);
// The decoded inner XML of the first direct child whose name ends in
// `name` (no case); empty when none.
str csta_soap_parameter(const str& name, const str& text);
// The SOAP 1.1 response or fault envelope of a command.
str csta_soap_reply(const str& command, const str& status, const str& content);
// Status line, headers and body.
str csta_http_reply(const str& body, bool error);
