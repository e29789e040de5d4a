// The web server's status texts of the GUI. Texts that come from outside
// (parties, URIs, registrar texts) are HTML-escaped wherever they land in
// a page.

#include "gui/web_push/web_status.h"

#include "core/encode.h"
#include "core/sip_text.h"

namespace {

// The call lists by their type numbers.
constexpr int kMissedList = 1;
constexpr int kDialedList = 2;
constexpr int kReceivedList = 3;

const char kRule[] =
    "##############################################################################\n";

str html(const str& text) { return html_escape(text, false); }

str padded(const str& name) {
  str out = name;
  while (out.length() < 75) out += ' ';
  return out;
}

str box_title(const str& name) { return "| " + padded(name) + "|\n"; }
str hash_title(const str& name) { return "# " + padded(name) + "#\n"; }
str value_line(const str& value) { return "   " + html(value) + "\n"; }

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
    case reg_state::inactive:
    case reg_state::configured: break;
  }
  return "inactive";
}

}  // namespace

// The GUI's lines of the phone's statistics.
str gui_web_status::memory_statistics() {
  const str crlf("\r\n");
  str out = str::format("gui.mwi: %u", host_.mwi_count()) + crlf;
  out += str::format("gui.dialed_records: %u", host_.call_list_size(kDialedList)) + crlf;
  out += str::format("gui.missed_records: %u", host_.call_list_size(kMissedList)) + crlf;
  out += str::format("gui.received_records: %u", host_.call_list_size(kReceivedList)) + crlf;
  out += str::format("gui.tbook_records: %u", host_.tbook_count()) + crlf;
  const list<str> calls = host_.call_state_names();
  out += str::format("gui.lines: %u", static_cast<unsigned>(calls.count()));
  if (!calls.empty()) {
    out += "  ( ";
    for (const str& name : calls) out += name + " ";
    out += ")";
  }
  out += crlf;
  out += str::format("gui.setting_urls: %u", host_.settings_url_count()) + crlf;
  out += str::format("settings.finished: %d", host_.settings_finished()) + crlf;
  out += crlf + host_.contact_statistics() + crlf;
  out += host_.presence_text() + crlf;
  return out;
}

str gui_web_status::html_state_dump() {
  str out = kRule + box_title("STATE") + value_line(host_.state_name());
  out += kRule + box_title("TEXTS");
  if (!message_title.empty()) out += value_line(message_title);
  out += kRule + box_title("BACKLIGHT") + value_line(host_.backlight_mode_name());
  out += kRule + box_title("BRIGHTNESS") + value_line(str(host_.backlight_level(), 0));
  out += kRule + box_title("CONTRAST") + value_line(str(host_.contrast(), 0));
  out += kRule + box_title("SELECTION LIST");
  for (const str& line : host_.selection_lines()) out += value_line(line);
  out += kRule + hash_title("LEDS") + "# led_id frequency color type(physical/virtual)\n";
  for (int i = 0; i < host_.led_count(); ++i)
    out += str(i, 0) + "\t" + host_.led_mode_text(i) + "\t" + host_.led_color_text(i) + "\tp\n";
  out += kRule;
  return page(out);
}

str gui_web_status::html_identities_dump() {
  str out = kRule + hash_title("IDENTITIES") + "# line_id sip_uri is_active registration_state\n";
  for (int n = 1; n <= kIdentities; ++n) {
    const web_status_identity id = host_.identity(n - 1);
    out += str(n, 0) + "\t" + (id.address.empty() ? str("n/a") : html(id.address)) + "\t" +
           (host_.current_identity() == n - 1 ? "yes" : "no") + "\t" + registration_word(id.registration_state) + "\n";
  }
  out += kRule + hash_title("LINES") + "# call_direction call_id identity call_state remote\n";
  for (const web_status_leg& leg : host_.call_legs()) {
    str display, uri, params;
    parse_contact(leg.remote, display, uri, params, true);
    out += str(leg.outgoing ? "out" : "in") + "\t" + html(leg.call_id) + "\t" + str(leg.identity + 1, 0) + "\t" +
           leg.state_name + "\t" + (uri.empty() ? str("n/a") : html(uri)) + "\n";
  }
  out += kRule;
  return page(out);
}

str gui_web_status::registrations_html(int index) {
  if (index < 0 || index >= kIdentities) return str();
  const str user = host_.user_name(index), host = host_.user_host(index);
  if (user.empty() || host.empty()) return str();
  const web_status_identity id = host_.identity(index);
  str status = html(id.status_text);
  if (status.empty()) {
    switch (id.registration_state) {
      case reg_state::registered: status = html(host_.text(172)); break;
      case reg_state::failed: status = "<FONT COLOR=\"#D20000\">" + html(host_.text(169)) + "</FONT>"; break;
      case reg_state::registering: status = html(host_.text(171)); break;
      case reg_state::closed: status = html(host_.text(170)); break;
      default: break;
    }
  }
  return html(user) + "@" + html(host) + ": " + status;
}
