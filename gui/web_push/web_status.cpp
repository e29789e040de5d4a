// The web server's status texts of the GUI. Texts that come from outside
// (parties, URIs, registrar texts) are HTML-escaped wherever they land in
// a page.

#include "gui/web_push/web_status.h"

#include "contacts/call_lists.h"
#include "contacts/mwi.h"
#include "core/encode.h"
#include "core/sip_text.h"
#include "gui/base/selection_list.h"
#include "gui/base/services.h"
#include "gui/calls/calls.h"
#include "gui/display/display.h"
#include "gui/identities/identities.h"
#include "gui/state/state_machine.h"
#include "models/presence.h"
#include "provisioning/provisioning.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

namespace {

// The call lists by their type numbers.
constexpr int kMissedList = 1;
// These numbers are handed to CallLists::Size, so they must match the types used there.
constexpr int kDialedList = 2;
constexpr int kReceivedList = 3;

const char kRule[] =
    "##############################################################################\n";

str html(const str& text) { return html_escape(text, false); }

// Fills up to 75 columns so that the right border of the titles lines up: "STATE" gets 70 spaces.
// A longer name is not cut and pushes the border out.
str padded(const str& name) {
  str out = name;
  while (out.length() < 75) out += ' ';
  return out;
}

str box_title(const str& name) { return "| " + padded(name) + "|\n"; }
str hash_title(const str& name) { return "# " + padded(name) + "#\n"; }
// Escapes the value itself, so callers pass raw text; escaping it beforehand would show the
// entities on the page.
str value_line(const str& value) { return "   " + html(value) + "\n"; }

// Inserts the sections as they are, so whatever comes from outside must be escaped before. The pre
// element keeps the tabs and line breaks that form the tables.
str page(const str& sections) {
  return "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"/></head><body><pre>\n" +
         sections + "\n</pre></body>";
}

const char* registration_word(reg_state state) {
  switch (state) {
    case reg_state::registered: return "registered";
    case reg_state::failed: return "failed";
    case reg_state::registering: return "registering";
    case reg_state::closed: return "closed";
    case reg_state::empty: return "empty";
    // Both states share the word after the switch, which also serves a value outside the
    // enumeration.
    case reg_state::inactive:
    case reg_state::configured: break;
  }
  return "inactive";
}

}  // namespace

// The GUI's lines of the phone's statistics.
str gui_web_status::memory_statistics(const web_status_extras& extras) {
  const str crlf("\r\n");
  const auto list_size = [this](int type) { return static_cast<unsigned>(call_lists_.Size(type)); };
  str out = str::format("gui.mwi: %u", static_cast<unsigned>(services_.mwi.GetMessageCount())) + crlf;
  out += str::format("gui.dialed_records: %u", list_size(kDialedList)) + crlf;
  out += str::format("gui.missed_records: %u", list_size(kMissedList)) + crlf;
  out += str::format("gui.received_records: %u", list_size(kReceivedList)) + crlf;
  out += str::format("gui.tbook_records: %u", extras.tbook_records) + crlf;
  // The line end is added only after the optional list of state names, which keeps the count and
  // the names on one line.
  out += str::format("gui.lines: %u", static_cast<unsigned>(calls_.channels.count()));
  if (!calls_.channels.empty()) {
    out += "  ( ";
    for (const line_status& channel : calls_.channels) out += channel.call_state_name() + " ";
    out += ")";
  }
  out += crlf;
  out += str::format("gui.setting_urls: %u", static_cast<unsigned>(services_.provisioning.queue.count())) + crlf;
  const settings* store = services_.settings.store();
  // Without a settings store the line is still written, with 0.
  out += str::format("settings.finished: %d", store != nullptr ? store->finished : 0) + crlf;
  out += crlf + extras.contact_statistics + crlf;
  out += services_.presence.ToString() + crlf;
  return out;
}

// Each section opens with the rule and a title even when it has no values, so the layout stays the
// same in every state.
str gui_web_status::html_state_dump(const web_state_extras& extras) {
  str out = kRule + box_title("STATE") + value_line(gui_state_machine::state_name(machine_.state));
  out += kRule + box_title("TEXTS");
  if (!message_title.empty()) out += value_line(message_title);
  const str light = gui_identities::display_light_mode_name(static_cast<int>(display_.display_light));
  out += kRule + box_title("BACKLIGHT") + value_line(light);
  out += kRule + box_title("BRIGHTNESS") + value_line(str(display_.backlight_level, 0));
  out += kRule + box_title("CONTRAST") + value_line(str(extras.contrast, 0));
  out += kRule + box_title("SELECTION LIST");
  for (const str& line : selection_.dump_lines()) out += value_line(line);
  out += kRule + hash_title("LEDS") + "# led_id frequency color type(physical/virtual)\n";
  int led = 0;
  // The colours are walked beside the modes, and the modes decide the number of rows. With three
  // modes and two colours, LED 2 gets an empty colour; surplus colours are not shown.
  list<str>::const_iterator color = extras.led_colors.begin();
  for (const str& mode : extras.led_modes) {
    out += str(led++, 0) + "\t" + mode + "\t" + (color.valid() ? *color : str()) + "\tp\n";
    if (color.valid()) ++color;
  }
  out += kRule;
  return page(out);
}

str gui_web_status::html_identities_dump() {
  str out = kRule + hash_title("IDENTITIES") + "# line_id sip_uri is_active registration_state\n";
  // `n` is the line number shown, from 1, while the array and current_identity() count from 0: row
  // 1 shows identities[0].
  for (int n = 1; n <= kIdentities; ++n) {
    const identity_state& id = identities_.identities[n - 1];
    out += str(n, 0) + "\t" + (id.address.empty() ? str("n/a") : html(id.address)) + "\t" +
           (identities_.current_identity() == n - 1 ? "yes" : "no") + "\t" + registration_word(id.registration_state) +
           "\n";
  }
  out += kRule + hash_title("LINES") + "# call_direction call_id identity call_state remote\n";
  for (const line_status& c : calls_.channels) {
    const connection* leg = services_.sip.connections.find_by_call_id(str(c.id, 0));
    // Direction, Call-ID and identity come from the SIP connection, so a channel without one gets
    // no row.
    if (leg == nullptr) continue;
    str display, uri, params;
    // Splits the remote party into its parts; the table shows the URI alone, or "n/a" if there is
    // none.
    parse_contact(c.remote, display, uri, params, true);
    // The identity gets 1 added so that it matches the line_id column of the table above.
    out += str(leg->outgoing != 0 ? "out" : "in") + "\t" + html(leg->call_id) + "\t" + str(leg->identity + 1, 0) +
           "\t" + c.call_state_name(c.call_state) + "\t" + (uri.empty() ? str("n/a") : html(uri)) + "\n";
  }
  out += kRule;
  return page(out);
}

// Yields an empty text for an index outside 0 to 11 or an identity without user or host. The
// settings count from 1 and the identities from 0, so index 0 reads setting 1 and identities[0].
str gui_web_status::registrations_html(int index) {
  if (index < 0 || index >= kIdentities) return str();
  const str user = services_.settings.setting(aid::user_name, index + 1);
  const str host = services_.settings.setting(aid::user_host, index + 1);
  if (user.empty() || host.empty()) return str();
  const identity_state& id = identities_.identities[index];
  // A status text stored for the identity takes precedence; the words by registration state only
  // fill in when it is empty.
  str status = html(id.status_text);
  if (status.empty()) {
    switch (id.registration_state) {
      case reg_state::registered: status = html(get_text(172)); break;
      // Only the text inside is escaped; escaping the finished string would show the FONT tags as
      // text.
      case reg_state::failed: status = "<FONT COLOR=\"#D20000\">" + html(get_text(169)) + "</FONT>"; break;
      case reg_state::registering: status = html(get_text(171)); break;
      case reg_state::closed: status = html(get_text(170)); break;
      // The remaining states have no word, so the line ends after the colon.
      default: break;
    }
  }
  return html(user) + "@" + html(host) + ": " + status;
}
