// Dialling, conferencing, accepting and ending calls from the web page,
// dialling call-list, address-book and speed-dial entries, and deleting
// call-list entries. The GUI's remote command decides whether a call may
// be placed.

#include "settings/settings.h"
#include "contacts/call_lists.h"
#include "webserver/web_forms.h"
#include "webserver/web_private.h"

namespace {

void remote(const form_call& f, const char* command, const str& number, const str& identity) {
  f.ws.calls().web_remote_command(str(command), number, identity, str());
}

// The identity of a call: active_line as given, else the identity with
// that address (identity 1 when none has it).
str active_line(const form_call& f, const str& identity_address) {
  const str line = f.field("active_line");
  if (!line.empty() || identity_address.empty()) return line;
  const int n = f.ws.identities().identity_for_address(identity_address, false);
  return n < 0 ? str("1") : str(n, 0);
}

// "ID;type:T" of a call-list link; false when the type is unknown or the
// id negative.
bool dial_list_entry(form_call& f) {
  const str value = f.field("indexdial");
  str id_text, rest;
  value.split_at(str(";"), id_text, rest);
  const int id = form_decimal(id_text.trim());
  const str type = str::header_value(rest.trim().replace_char(';', '\n'), str("type"));
  int list_type = 0;
  if (type == "d") list_type = 2;
  else if (type == "m") list_type = 1;
  else if (type == "r") list_type = 3;
  if (list_type == 0 || id < 0) return false;
  call_list_entry entry;
  if (!f.ws.calls().call_lists().GetEntryById(list_type, id, entry)) entry = call_list_entry();
  remote(f, "DIAL", entry.GetRemote(), active_line(f, entry.GetLocal()));
  f.redirect(str("index.htm"));
  return true;
}

bool speed_dial(form_call& f) {
  const str value = f.field("speeddial");
  if (value.length() < 1 || value.length() > 3) return false;
  const int start = value[0] == '-' ? 1 : 0;
  if (start == value.length()) return false;
  for (int i = start; i < value.length(); ++i)
    if (value[i] < '0' || value[i] > '9') return false;
  const int index = form_decimal(value);
  const str number = index >= 0 && index <= 32 ? f.ws.array_setting(aid::speed, index) : str();
  remote(f, "DIAL", number, str());
  f.serve(str("speed.htm"));
  return true;
}

}  // namespace

bool dialling_rows(form_call& f) {
  if (f.set("HANGUP")) {
    remote(f, "HANGUP", f.field("HANGUP"), str());
    f.serve(str("index.htm"));
    return true;
  }
  if (f.set("FORCEIDLE")) {
    remote(f, "FORCEIDLE", str(), str());
    f.serve(str("index.htm"));
    return true;
  }
  if (f.set("NUMBER")) {
    remote(f, "DIAL", f.field("NUMBER"), active_line(f, f.field("outgoing_uri")));
    f.redirect(str("index.htm"));
    return true;
  }
  if (f.set("CONF")) {
    remote(f, "CONFERENCE", f.field("CONF"), active_line(f, f.field("outgoing_uri")));
    f.serve(str("index.htm"));
    return true;
  }
  if (f.set("indexdial") && dial_list_entry(f)) return true;
  if (f.set("ACCEPT")) {
    remote(f, "ACCEPT", f.field("ACCEPT"), str());
    f.serve(str("index.htm"));
    return true;
  }
  if (f.set("ADRNUMBER")) {
    const str outgoing = f.field("outgoing");
    const str identity = outgoing.length() >= 5 && outgoing.starts_with(str("line")) ? outgoing.substr(4) : str();
    remote(f, "DIAL", f.field("ADRNUMBER"), identity);
    f.redirect(str("adr.htm"));
    return true;
  }
  return f.set("speeddial") && speed_dial(f);
}

bool call_list_delete_rows(form_call& f) {
  static const struct {
    const char* field;
    int list_type;
  } kLists[] = {{"dialeddel", 2}, {"misseddel", 1}, {"receiveddel", 3}};
  for (const auto& l : kLists) {
    if (!f.set(l.field)) continue;
    const int id = f.number(l.field);
    if (id < 0) {
      f.ws.calls().call_lists().Clear(l.list_type);
      f.ws.calls().clear_call_list_screens();
    } else {
      f.ws.calls().call_lists().DeleteEntry(id, l.list_type);
    }
    f.redirect(str("index.htm"));
    return true;
  }
  return false;
}
