// What the GUI does for the web server: the call-control commands of CTI
// clients and of the web page (the status texts are gui/web_push).

#include "core/log.h"
#include "core/text_util.h"
#include "gui/gui_object.h"
#include "settings/settings.h"
#include "sip/sip_tools.h"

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

