// What the GUI tells and does for the web server: the call-control
// commands of CTI clients and of the web page, the plain-text status pages
// and the registration status line (the pushed call view is
// gui_web_push.cpp).
// Texts that come from outside (parties, URIs, registrar texts) are
// HTML-escaped wherever they land in a page.

#include "contacts/mwi.h"
#include "core/encode.h"
#include "core/log.h"
#include "core/text_util.h"
#include "gui/gui_object.h"
#include "models/presence.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"
#include "sip/sip_tools.h"

namespace {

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

const char* registration_word(int state) {
  switch (state) {
    case 0: return "registered";
    case 1: return "failed";
    case 2: return "registering";
    case 3: return "closed";
    case 5: return "empty";
    default: return "inactive";
  }
}

}  // namespace

// The GUI's lines of the phone's statistics. The call lists and the
// contact statistics count nothing until they keep entries of their own.
str gui_object::memory_statistics() {
  const str crlf("\r\n");
  str out = str::format("gui.mwi: %u", static_cast<unsigned>(links_.mwi.GetMessageCount())) + crlf;
  out += str("gui.dialed_records: 0") + crlf;
  out += str("gui.missed_records: 0") + crlf;
  out += str("gui.received_records: 0") + crlf;
  out += str::format("gui.tbook_records: %u", static_cast<unsigned>(tbook_entries.count())) + crlf;
  out += str::format("gui.lines: %u", static_cast<unsigned>(channels.count()));
  if (!channels.empty()) {
    out += "  ( ";
    for (const line_status& channel : channels) out += channel.call_state_name() + " ";
    out += ")";
  }
  out += crlf;
  out += str("gui.setting_urls: 0") + crlf;
  out += str("settings.finished: 0") + crlf;
  out += crlf + crlf;
  out += links_.presence.ToString() + crlf;
  return out;
}

str gui_object::remote_command(int type, const str& call_id, const str& second_call_id, const str& target,
                               const str& calling_device) {
  if (!setting_bool(sid::csta_control)) return str("CSTA control not allowed");
  channel_iterator channel = find_channel_by_id_text(call_id);
  if (type != 7 && !channel.valid()) return str("Invalid CallID");
  const str done("Command successful"), wrong("Invalid CallID for this command");
  switch (type) {
    case 0:
      if (channel->call_state != line_status::ringing) return wrong;
      set_intercom_audio_device();
      hold_other_channels(channel);
      add_channel_entry(3, channel);
      answer_call(channel);
      goto_best_state(true);
      return done;
    case 1:
      if (channel->call_state != line_status::connected && channel->call_state != line_status::calling &&
          channel->call_state != line_status::ringback)
        return wrong;
      channel->terminate(3);
      goto_best_state(false);
      return done;
    case 2:
      if (channel->call_state != line_status::ringing) return wrong;
      reject_ringing_call();
      return done;
    case 3:
      if (channel->call_state != line_status::connected) return wrong;
      hold_channel(channel, 0);
      goto_best_state(true);
      return done;
    case 4:
      if (channel->call_state != line_status::holding) return wrong;
      retrieve_channel(channel, false);
      goto_best_state(true);
      return done;
    case 5: {
      channel_iterator held = find_channel_by_id_text(second_call_id);
      if (!held.valid()) return str("Invalid CallID");
      if (held->call_state != line_status::holding || channel->call_state != line_status::connected) return wrong;
      // The held call is handed to the active one's party (REFER with Replaces).
      attended_transfer(held, channel);
      return done;
    }
    case 6:
      if (target.empty()) return wrong;
      if (channel->call_state == line_status::connected) blind_transfer_channel(&channel, target);
      else if (channel->call_state == line_status::ringing) deflect_call(channel, target);
      goto_best_state(true);
      return done;
    case 7: {
      if (target.empty()) return str("Command 200OK");
      str number = target;
      if (number.contains(str("#")) && number.contains(str("@"))) {
        const int hash = number.find('#');
        number = number.left(hash) + "%23" + number.substr(hash + 1);
      }
      dial(3, number, calling_device.empty() ? usable_identity_address() : calling_device, str());
      return str("Command 200OK");
    }
    default:
      return str("Command not Supported");
  }
}

void gui_object::web_remote_command(const str& command, const str& number, const str& line, const str&) {
  if (command == "DIAL" || command == "CONFERENCE") {
    if (number.empty() || !links_.host.web_dialing_allowed()) return;
    int index = current_identity();
    const str trimmed = line.trim();
    if (trimmed.is_number() && trimmed.to_int(0) >= 1 && trimmed.to_int(0) <= kIdentities)
      index = trimmed.to_int(0) - 1;
    str cleaned = number.trim();
    cleaned = cleaned.replace_all(str(" "), str()).replace_all(str("|"), str());
    if (cleaned.empty()) return;
    if (setting_bool(sid::block_url_dialing) && !is_dial_number(cleaned)) {
      log_printf(LOG_WARN, LOG_MOD_PHN, "webserver::post_file: Can't dial number %s. URL dialing is blocked\n",
                 cleaned.c_str());
      return;
    }
    const str uri = make_dial_uri(cleaned, static_cast<unsigned>(index), false, false, true);
    dial(3, uri, stored_identity_address(index), command == "CONFERENCE" ? str("CONFERENCE") : str());
  } else if (command == "HANGUP") {
    cancel_outgoing_calls(3);
    delete_channels(line_status::connected, line_status::on_hold, 3);
    delete_channels(line_status::ringing, line_status::closed, 3);
    end_unaccepted_call_completion();
    goto_best_state(false);
  } else if (command == "FORCEIDLE") {
    cancel_outgoing_calls(3);
    terminate_all_channels();
    end_unaccepted_call_completion();
    goto_state(gui_state::idle);
  } else if (command == "ACCEPT") {
    OnKey("ENTER", true, false);
  }
}

str gui_object::html_state_dump() {
  str out = kRule + box_title("STATE") + value_line(state_name(state));
  out += kRule + box_title("TEXTS");
  if (!message_title.empty()) out += value_line(message_title);
  out += kRule + box_title("BACKLIGHT") + value_line(display_light_mode_name());
  out += kRule + box_title("BRIGHTNESS") + value_line(str(backlight_level, 0));
  out += kRule + box_title("CONTRAST") + value_line(str(contrast, 0));
  out += kRule + box_title("SELECTION LIST");
  for (const str& line : selection_list.dump_lines()) out += value_line(line);
  out += kRule + hash_title("LEDS") + "# led_id frequency color type(physical/virtual)\n";
  for (int i = 0; i < kLeds; ++i)
    out += str(i, 0) + "\t" + led_mode_text(led_states[i]) + "\t" + led_color_text(led_params[i]) + "\tp\n";
  out += kRule;
  return page(out);
}

str gui_object::html_identities_dump() {
  str out = kRule + hash_title("IDENTITIES") + "# line_id sip_uri is_active registration_state\n";
  for (int n = 1; n <= kIdentities; ++n) {
    const identity_state& id = identities[n - 1];
    out += str(n, 0) + "\t" + (id.address.empty() ? str("n/a") : html(id.address)) + "\t" +
           (current_identity() == n - 1 ? "yes" : "no") + "\t" + registration_word(id.registration_state) + "\n";
  }
  out += kRule + hash_title("LINES") + "# call_direction call_id identity call_state remote\n";
  for (const line_status& c : channels) {
    const connection* leg = links_.sip.connections.find_by_call_id(str(c.id, 0));
    if (leg == nullptr) continue;
    str display, uri, params;
    parse_contact(c.remote, display, uri, params, true);
    out += str(leg->outgoing != 0 ? "out" : "in") + "\t" + html(leg->call_id) + "\t" + str(leg->identity + 1, 0) +
           "\t" + c.call_state_name(c.call_state) + "\t" + (uri.empty() ? str("n/a") : html(uri)) + "\n";
  }
  out += kRule;
  return page(out);
}

str gui_object::registrations_html(int index, int) {
  if (index < 0 || index >= kIdentities) return str();
  const str user = setting(aid::user_name, index + 1), host = setting(aid::user_host, index + 1);
  if (user.empty() || host.empty()) return str();
  const identity_state& id = identities[index];
  str status = html(id.status_text);
  if (status.empty()) {
    switch (id.registration_state) {
      case 0: status = html(get_text(172)); break;
      case 1: status = "<FONT COLOR=\"#D20000\">" + html(get_text(169)) + "</FONT>"; break;
      case 2: status = html(get_text(171)); break;
      case 3: status = html(get_text(170)); break;
      default: break;
    }
  }
  return html(user) + "@" + html(host) + ": " + status;
}
