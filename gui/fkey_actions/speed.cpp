// Speed-dial keys ("speed", "blf", and "ivr" without a connected call):
// redirect a ringing call to the key's target, open the number entry with
// an incomplete number, or dial it, with a pickup access code in front
// while the monitored party rings.

#include "core/log.h"
#include "core/text_util.h"
#include "fkeys/fkey_definition.h"
#include "gui/base/dial_key.h"
#include "gui/edit/edit.h"
#include "gui/fkey_actions/fkey_actions.h"
#include "settings/settings.h"

namespace {

// The parts of a speed-dial value.
struct speed_value {
  str target;
  str access_code;
  str dtmf;
  bool incomplete = false;
};

speed_value parse_speed_value(const str& value) {
  speed_value v;
  str params;
  str target = value.field(0, '>', false, true, true);
  bool angle = !(target.equals(value, true));
  if (!angle) {
    v.target = value.field(0, ';');
    int semi = value.find(';');
    if (semi >= 0) params = value.substr(semi + 1);
  } else {
    v.target = target + ">";
    params = value.field(1, '>', false, true, true);
  }
  str lines = (params + ";").replace_all(str(";"), str(" \t\r\n"));
  str pipe = lines.field_by_set(0, str(";\r\n"));
  v.dtmf = str::header_value(lines, str("dtmf"), str(), '=').trim();
  v.incomplete = str::header_value(lines, str("number"), str(), '=').to_lower().trim() == "incomplete";
  // Only the text between '>' and the first ';' carries an access code.
  if (angle && pipe.trim().starts_with("|")) v.access_code = pipe.trim().substr(1).trim();
  return v;
}

}  // namespace

bool gui_fkey_actions::handle_fkey_speed(const str& key) {
  str action, value, context;
  int index = 0;
  if (fixed_key_is_configured(key)) {
    fixed_key_definition(key, action, value);
  } else {
    index = parse_fkey_index(key);
    value = keys_.fkey_value(index);
    action = fkey_type(index);
    context = keys_.fkey_identity_text(index);
  }
  if (machine_.state == gui_state::edit_number && calls_.marks.awaiting_transfer_target &&
      !edit_.edit_buffer.empty()) {
    for (int i = 0; i < value.length(); ++i)
      if (value[i] >= '0' && value[i] <= '9') {
        value = value.left(i) + edit_.edit_buffer + value.substr(i);
        break;
      }
  }
  speed_value v = parse_speed_value(value);
  if (!context.empty() && settings_.store() != nullptr) settings_.store()->set_value(sid::outgoing_identity, context);
  if (v.target.empty()) return false;

  channel_iterator ringing = calls_.ringing_channel();
  if (ringing.valid() && (action == "speed" || action == "blf") && settings_.setting_bool(sid::redirect_ringing, -1)) {
    events.raise(&fkey_actions_events::deflect_requested, ringing, v.target);
    machine_.goto_best_state(false);
    return false;
  }
  str number = v.target;
  if (!v.access_code.empty() && keys_.fkey_monitor_state(index) == monitor_state::ringing &&
      (action == "blf" || action == "dest")) {
    if (v.access_code.starts_with("!")) {
      number = v.access_code.substr(1);
    } else {
      str scheme, rest;
      if (v.target.split_at(str(":"), scheme, rest)) number = scheme + ":" + v.access_code + rest;
    }
  }
  str dtmf;
  if (!v.dtmf.empty() && !v.incomplete) {
    log_printf(LOG_DEBUG1, LOG_MOD_GUI, "Speed Dial with DTMF: %s\n", v.dtmf.c_str());
    dtmf = filterDtmfOnly(v.dtmf);
  } else if (!v.dtmf.empty()) {
    log_printf(LOG_NOTICE, LOG_MOD_GUI,
               "Ignoring DTMF parameter of speed dial number %s, which is a incomplete Number\n", number.c_str());
  }
  if (v.incomplete) {
    channel_iterator channel = calls_.find_channel_by_line_key(index);
    if (!channel.valid()) channel = calls_.allocate_channel(++calls_.last_channel_id, false, index, str(), str(), -1);
    if (channel.valid()) start_dialing_on_channel(channel, number);
    return false;
  }
  calls_.failover_identity(current_identity_number());
  bool was_dialing = calls_.find_channel(line_status::calling, line_status::ringback).valid();
  keys_.call_from_fkey = 1;
  calls_.dial(audio_device_of_dial_key(key), number, identities_.usable_identity_address(), str(), false);
  keys_.call_from_fkey = 0;
  // The DTMF text goes with the call just placed, to be sent once it connects.
  if (!dtmf.empty() && !was_dialing) {
    channel_iterator placed = calls_.find_channel(line_status::calling, line_status::ringback);
    if (placed.valid()) placed->post_connect_keys = dtmf;
  }
  return false;
}
