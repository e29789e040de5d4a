// The call-control commands of CTI clients and of the web page.

#include "gui/web_push/web_commands.h"

#include "core/log.h"
#include "core/text_util.h"
#include "gui/audio/audio.h"
#include "gui/base/services.h"
#include "gui/identities/identities.h"
#include "gui/state/state_machine.h"
#include "settings/setting_ids.h"

// The empty bodies let a subscriber override only the events it handles. With none subscribed a
// raise has no effect, and make_dial_uri leaves `uri` as the caller filled it.
void web_commands_events::channel_entry(int, channel_iterator) {}
void web_commands_events::attended_transfer(channel_iterator, channel_iterator) {}
void web_commands_events::blind_transfer(channel_iterator*, const str&) {}
void web_commands_events::deflect_call(channel_iterator, const str&) {}
void web_commands_events::end_unaccepted_call_completion() {}
void web_commands_events::make_dial_uri(const str&, unsigned, bool, bool, bool, str&) {}
void web_commands_events::press_enter() {}

// Each command passes up to three gates before it acts: the CSTA setting, the Call-ID lookup and
// the call state the command needs. A refusal returns its text before any call is touched.
str gui_web_commands::remote_command(int type, const str& call_id, const str& second_call_id, const str& target,
                                     const str& calling_device) {
  if (!settings_.setting_bool(sid::csta_control, -1)) return str("CSTA control not allowed");
  channel_iterator channel = calls_.find_channel_by_id_text(call_id);
  // Dialing starts a new call and so needs no Call-ID. For the other types this check is what
  // allows the cases below to dereference `channel`. It also comes before the switch, so an
  // unknown type with a bad Call-ID is answered with "Invalid CallID".
  if (type != 7 && !channel.valid()) return str("Invalid CallID");
  const str done("Command successful"), wrong("Invalid CallID for this command");
  switch (type) {
    case 0:
      if (channel->call_state != line_status::ringing) return wrong;
      audio_.set_intercom_audio_device(false);
      // The other calls are put on hold and the list entry is raised before the answer, so
      // subscribers to channel_entry run ahead of answer_call.
      calls_.hold_other_channels(channel);
      events.raise(&web_commands_events::channel_entry, 3, channel);
      calls_.answer_call(channel);
      machine_.goto_best_state(true);
      return done;
    case 1:
      // Covers a talking call and an outgoing one that is not answered yet; a ringing call is
      // refused here and belongs to type 2.
      if (channel->call_state != line_status::connected && channel->call_state != line_status::calling &&
          channel->call_state != line_status::ringback)
        return wrong;
      channel->terminate(3);
      machine_.goto_best_state(false);
      return done;
    case 2:
      if (channel->call_state != line_status::ringing) return wrong;
      calls_.reject_ringing_call();
      return done;
    case 3:
      if (channel->call_state != line_status::connected) return wrong;
      calls_.hold_channel(channel, 0);
      machine_.goto_best_state(true);
      return done;
    case 4:
      if (channel->call_state != line_status::holding) return wrong;
      calls_.retrieve_channel(channel, false);
      machine_.goto_best_state(true);
      return done;
    case 5: {
      channel_iterator held = calls_.find_channel_by_id_text(second_call_id);
      if (!held.valid()) return str("Invalid CallID");
      // `call_id` names the active call and `second_call_id` the held one. Swapped IDs fail this
      // state check and get `wrong`.
      if (held->call_state != line_status::holding || channel->call_state != line_status::connected) return wrong;
      // The held call is handed to the active one's party (REFER with Replaces).
      events.raise(&web_commands_events::attended_transfer, held, channel);
      return done;
    }
    case 6:
      if (target.empty()) return wrong;
      // The state picks the action: a connected call is transferred, while a ringing one, not yet
      // answered, is deflected. The transfer receives the address of the local iterator, valid
      // only during the raise.
      if (channel->call_state == line_status::connected) events.raise(&web_commands_events::blind_transfer, &channel, target);
      else if (channel->call_state == line_status::ringing) events.raise(&web_commands_events::deflect_call, channel, target);
      machine_.goto_best_state(true);
      return done;
    case 7: {
      if (target.empty()) return str("Command 200OK");
      str number = target;
      // A bare '#' would start the fragment part of a URI, so in a target with a host it is
      // escaped: "*21#55@host" has its hash at 3 and becomes "*21%2355@host". Without an '@' the
      // target is dialed as given.
      if (number.contains(str("#")) && number.contains(str("@"))) {
        const int hash = number.find('#');
        number = number.left(hash) + "%23" + number.substr(hash + 1);
      }
      // An empty calling device falls back to an identity address that the identities component
      // picks.
      calls_.dial(3, number, calling_device.empty() ? identities_.usable_identity_address() : calling_device, str(),
                  false);
      return str("Command 200OK");
    }
    default:
      return str("Command not Supported");
  }
}

// Commands are matched by exact text, case included; an unknown one does nothing, and no result
// goes back to the page.
void gui_web_commands::web_remote_command(const str& command, const str& number, const str& line, const str&) {
  if (command == "DIAL" || command == "CONFERENCE") {
    if (number.empty() || !host_.web_dialing_allowed()) return;
    int index = identities_.current_identity();
    const str trimmed = line.trim();
    // The page counts lines from 1, the identities from 0: "3" gives index 2, while "0", "13" or
    // "abc" keep the current identity.
    if (trimmed.is_number() && trimmed.to_int(0) >= 1 && trimmed.to_int(0) <= kIdentities)
      index = trimmed.to_int(0) - 1;
    str cleaned = number.trim();
    // Separators are dropped before the checks below: "030 12|34" becomes "0301234". A number made
    // only of spaces and bars ends up empty and is not dialed.
    cleaned = cleaned.replace_all(str(" "), str()).replace_all(str("|"), str());
    if (cleaned.empty()) return;
    // The check looks at the cleaned text, before make_dial_uri can turn it into a URI; done
    // later, it would test the URI instead of what the user typed.
    if (settings_.setting_bool(sid::block_url_dialing, -1) && !is_dial_number(cleaned)) {
      log_printf(LOG_WARN, LOG_MOD_PHN, "webserver::post_file: Can't dial number %s. URL dialing is blocked\n",
                 cleaned.c_str());
      return;
    }
    // Preset with the cleaned number, so there is something to dial even if no subscriber sets the
    // URI.
    str uri = cleaned;
    events.raise(&web_commands_events::make_dial_uri, cleaned, static_cast<unsigned>(index), false, false, true, uri);
    // DIAL and CONFERENCE differ only in this fourth argument, which is empty for a plain call.
    calls_.dial(3, uri, identities_.stored_identity_address(index), command == "CONFERENCE" ? str("CONFERENCE") : str(),
                false);
  } else if (command == "HANGUP") {
    calls_.cancel_outgoing_calls(3);
    calls_.delete_channels(line_status::connected, line_status::on_hold, 3);
    calls_.delete_channels(line_status::ringing, line_status::closed, 3);
    events.raise(&web_commands_events::end_unaccepted_call_completion);
    machine_.goto_best_state(false);
  } else if (command == "FORCEIDLE") {
    calls_.cancel_outgoing_calls(3);
    calls_.terminate_all_channels();
    events.raise(&web_commands_events::end_unaccepted_call_completion);
    // Goes straight to idle, where HANGUP lets the state machine choose the screen that fits the
    // calls left.
    machine_.goto_state(gui_state::idle);
  } else if (command == "ACCEPT") {
    events.raise(&web_commands_events::press_enter);
  }
}

