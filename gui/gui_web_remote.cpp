// Remote control from the web interface: placing a call or a conference
// call, hanging up, forcing the phone idle and accepting a ringing call.

#include "core/log.h"
#include "core/text_util.h"
#include "gui/gui_object.h"
#include "settings/settings.h"

namespace {

constexpr int kReasonUser = 3;

// Trimmed, without the blanks and bars inside.
str cleaned_number(const str& number) {
  str out;
  str t = number.trim();
  for (int i = 0; i < t.length(); ++i)
    if (t[i] != ' ' && t[i] != '|') out += t[i];
  return out;
}

}  // namespace

void gui_object::web_remote_command(const str& command, const str& number, const str& line, const str&) {
  if (command == "DIAL" || command == "CONFERENCE") {
    str allowed = setting(sid::dial_from_wui);
    bool may = allowed == "admin_only" ? admin_mode : parse_bool(allowed, true);
    if (!may || number.empty()) return;
    int identity = current_identity();
    str n = line.trim();
    if (n.is_number() && n.to_int(0) >= 1 && n.to_int(0) <= kIdentities) identity = n.to_int(0) - 1;
    str cleaned = cleaned_number(number);
    if (setting_bool(sid::block_url_dialing) && !is_dial_number(cleaned)) {
      log_printf(LOG_WARN, LOG_MOD_GUI, "webserver::post_file: Can't dial number %s. URL dialing is blocked\n",
                 cleaned.c_str());
      return;
    }
    str uri = make_dial_uri(cleaned, static_cast<unsigned>(identity), false, false, true);
    dial(3, uri, stored_identity_address(identity), str(command == "CONFERENCE" ? "CONFERENCE" : ""));
    return;
  }
  if (command == "HANGUP") {
    cancel_outgoing_calls(kReasonUser);
    delete_channels(line_status::connected, line_status::on_hold, kReasonUser);
    delete_channels(line_status::ringing, line_status::closed, kReasonUser);
    goto_best_state(false);
    return;
  }
  if (command == "FORCEIDLE") {
    cancel_outgoing_calls(kReasonUser);
    terminate_all_channels();
    goto_state(kStateIdle);
    return;
  }
  if (command == "ACCEPT") OnKey(str("ENTER"), true, false);
}
