// The call-control commands of CTI clients and of the web page.

#include "gui/web_push/web_commands.h"

#include "core/log.h"
#include "core/text_util.h"
#include "settings/setting_ids.h"

str gui_web_commands::remote_command(int type, const str& call_id, const str& second_call_id, const str& target,
                                     const str& calling_device) {
  if (!host_.setting_bool(sid::csta_control, -1)) return str("CSTA control not allowed");
  channel_iterator channel = host_.find_channel_by_id_text(call_id);
  if (type != 7 && !channel.valid()) return str("Invalid CallID");
  const str done("Command successful"), wrong("Invalid CallID for this command");
  switch (type) {
    case 0:
      if (channel->call_state != line_status::ringing) return wrong;
      host_.set_intercom_audio_device();
      host_.hold_other_channels(channel);
      host_.add_channel_entry(3, channel);
      host_.answer_call(channel);
      host_.goto_best_state(true);
      return done;
    case 1:
      if (channel->call_state != line_status::connected && channel->call_state != line_status::calling &&
          channel->call_state != line_status::ringback)
        return wrong;
      channel->terminate(3);
      host_.goto_best_state(false);
      return done;
    case 2:
      if (channel->call_state != line_status::ringing) return wrong;
      host_.reject_ringing_call();
      return done;
    case 3:
      if (channel->call_state != line_status::connected) return wrong;
      host_.hold_channel(channel, 0);
      host_.goto_best_state(true);
      return done;
    case 4:
      if (channel->call_state != line_status::holding) return wrong;
      host_.retrieve_channel(channel, false);
      host_.goto_best_state(true);
      return done;
    case 5: {
      channel_iterator held = host_.find_channel_by_id_text(second_call_id);
      if (!held.valid()) return str("Invalid CallID");
      if (held->call_state != line_status::holding || channel->call_state != line_status::connected) return wrong;
      // The held call is handed to the active one's party (REFER with Replaces).
      host_.attended_transfer(held, channel);
      return done;
    }
    case 6:
      if (target.empty()) return wrong;
      if (channel->call_state == line_status::connected) host_.blind_transfer_channel(&channel, target);
      else if (channel->call_state == line_status::ringing) host_.deflect_call(channel, target);
      host_.goto_best_state(true);
      return done;
    case 7: {
      if (target.empty()) return str("Command 200OK");
      str number = target;
      if (number.contains(str("#")) && number.contains(str("@"))) {
        const int hash = number.find('#');
        number = number.left(hash) + "%23" + number.substr(hash + 1);
      }
      host_.dial(3, number, calling_device.empty() ? host_.usable_identity_address() : calling_device, str());
      return str("Command 200OK");
    }
    default:
      return str("Command not Supported");
  }
}

void gui_web_commands::web_remote_command(const str& command, const str& number, const str& line, const str&) {
  if (command == "DIAL" || command == "CONFERENCE") {
    if (number.empty() || !host_.web_dialing_allowed()) return;
    int index = host_.current_identity();
    const str trimmed = line.trim();
    if (trimmed.is_number() && trimmed.to_int(0) >= 1 && trimmed.to_int(0) <= kIdentities)
      index = trimmed.to_int(0) - 1;
    str cleaned = number.trim();
    cleaned = cleaned.replace_all(str(" "), str()).replace_all(str("|"), str());
    if (cleaned.empty()) return;
    if (host_.setting_bool(sid::block_url_dialing, -1) && !is_dial_number(cleaned)) {
      log_printf(LOG_WARN, LOG_MOD_PHN, "webserver::post_file: Can't dial number %s. URL dialing is blocked\n",
                 cleaned.c_str());
      return;
    }
    const str uri = host_.make_dial_uri(cleaned, static_cast<unsigned>(index), false, false, true);
    host_.dial(3, uri, host_.stored_identity_address(index), command == "CONFERENCE" ? str("CONFERENCE") : str());
  } else if (command == "HANGUP") {
    host_.cancel_outgoing_calls(3);
    host_.delete_channels(line_status::connected, line_status::on_hold, 3);
    host_.delete_channels(line_status::ringing, line_status::closed, 3);
    host_.end_unaccepted_call_completion();
    host_.goto_best_state(false);
  } else if (command == "FORCEIDLE") {
    host_.cancel_outgoing_calls(3);
    host_.terminate_all_channels();
    host_.end_unaccepted_call_completion();
    host_.goto_state(gui_state::idle);
  } else if (command == "ACCEPT") {
    host_.press_enter();
  }
}

