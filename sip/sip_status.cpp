// Status texts of the stack for the web pages: the sizes of its tables and
// the rows of the subscription tables.

#include "sip/message/url.h"
#include "sip/sip.h"
#include "xml/xml_tree.h"

namespace {

// One table row of four cells; every cell text is escaped.
str table_row(const str& a, const str& b, const str& c, const str& d) {
  static const char* const cell = "</td><td class=\"normalText\">";
  return str("<tr><td class=\"normalText\">") + xml_escape(a) + cell + xml_escape(b) + cell + xml_escape(c) + cell +
         xml_escape(d) + "</td></tr>";
}

str line(const char* label, int n) { return str(label) + str(n, 0) + "\r\n"; }

}  // namespace

// user "@" host, the host in lower case.
str subscription_address(const from_to_spec& party) {
  url u(party.uri);
  u.update();
  return u.user + "@" + u.host.to_lower();
}

// Seconds until the timer fires; 2147483647 when it is not running.
str subscription_remaining(const timeout& t) {
  if (!t.armed()) return str(2147483647, 0);
  return str((t.expiry() - TickTime::now()).secs(), 0);
}

str subscription_table_row(const from_to_spec& from, const from_to_spec& to, const str& event, const str& state) {
  return table_row(subscription_address(from), subscription_address(to), event, state);
}

str sip::status_text() {
  int dialogs = 0;
  for (const monitored_entity& e : dialog_states) dialogs += e.dialogs.count();
  // The tables of presence do not exist yet; their sizes are 0.
  str out = line("connections: ", connections.count(false));
  out.append(line("notifications: ", 0));
  out.append(line("subscriptions: ", subscriptions.count()));
  out.append(line("dialog_subscriptions: ", dialog_subscriptions.count()));
  out.append(line("dialog_states: ", dialog_states.count()));
  out.append(line("dialog_substates: ", dialogs));
  out.append(line("presence_states: ", 0));
  out.append(line("www_subscriptions: ", 0));
  out.append(line("transfers: ", transfers.count()));
  out.append(line("pending_packets: ", pending_packets.count()));
  out.append(line("received_packets: ", received_packets.count()));
  out.append(line("dirty_hosts: ", dirty_hosts.count()));
  return out;
}

str sip::subscription_table_html() {
  str out;
  for (const subscription& s : subscriptions) {
    if (s.call_id.empty()) continue;
    str state;
    if (!s.established) state = str("Trying");
    else if (s.restart) state = str("Retry in ") + subscription_remaining(s.refresh_timer) + " sec";
    else state = subscription_remaining(s.refresh_timer);
    out.append(subscription_table_row(s.local, s.remote, s.event, state));
  }
  return out;
}
