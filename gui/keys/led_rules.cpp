// The key LEDs: every 500 ms the state and colour of the message LED and
// of each function key's LED are computed from the key definitions and the
// call, dialog, presence and agent states; each change goes to lid
// (leds.cpp). What the rules read of the calls and screens they ask of the
// host.

#include "core/log.h"
#include "fkeys/fkey_definition.h"
#include "fkeys/phone_state_conditions.h"
#include "gui/audio/audio.h"
#include "gui/calls/calls.h"
#include "gui/display/display.h"
#include "gui/keys/key_names.h"
#include "gui/keys/keys.h"
#include "gui/state/state_machine.h"
#include "gui/lists/call_list_screens.h"
#include "models/presence.h"

namespace {

// The state of the first call bound to function key `index` (`open_only`:
// the first not ended), -1 when there is none.
int key_call_state(channel_list& channels, int index, bool open_only) {
  for (const line_status& c : channels)
    if (c.line_key == index && !(open_only && c.call_state == line_status::closed)) return c.call_state;
  return -1;
}

constexpr int kOff = gui_keys::kLedOff;
constexpr int kOn = gui_keys::kLedOn;
constexpr int kBlink = gui_keys::kLedBlink;
constexpr int kFastBlink = gui_keys::kLedFastBlink;
constexpr int kSlowBlink = gui_keys::kLedSlowBlink;
constexpr int kRed = gui_keys::kLedRed;
constexpr int kGreen = gui_keys::kLedGreen;
constexpr int kOrange = gui_keys::kLedOrange;
constexpr int kGreenOrange = gui_keys::kLedGreenOrange;

constexpr int kMessageLed = 0;
// The call-list screen's list of dialled calls.
constexpr int kDialedList = 2;

bool in_talk(int s) {
  return s == line_status::connected || s == line_status::on_hold || s == line_status::offhook ||
         s == line_status::calling || s == line_status::ringback;
}

// The LED rule of a key type. Type names compare without case, as `str ==`
// does; the first letter picks the few names worth comparing, so the many
// unused keys cost no string compares on each refresh.
enum class led_rule {
  none,
  state_text,
  button,
  mult,
  orbit,
  dest,
  redirect,
  auto_answer,
  keyevent,
  call_agent,
  line,
  multicast
};

led_rule led_rule_of(const FkeyDefinition& record, const str& type) {
  if (record.IsXmlDefinition()) return led_rule::state_text;
  if (type.empty()) return led_rule::none;
  static const struct {
    const char* name;
    led_rule rule;
  } kRules[] = {
      {"presence", led_rule::state_text}, {"bossadmin", led_rule::state_text}, {"button", led_rule::button},
      {"mult", led_rule::mult},           {"orbit", led_rule::orbit},          {"dest", led_rule::dest},
      {"blf", led_rule::dest},            {"redirect", led_rule::redirect},    {"auto_answer", led_rule::auto_answer},
      {"keyevent", led_rule::keyevent},   {"call_agent", led_rule::call_agent}, {"line", led_rule::line},
      {"multicast", led_rule::multicast}};
  char first = type[0];
  if (first >= 'A' && first <= 'Z') first = static_cast<char>(first - 'A' + 'a');
  for (const auto& r : kRules)
    if (r.name[0] == first && type == r.name) return r.rule;
  return led_rule::none;
}

}  // namespace

void gui_keys::set_led_by_name(int index, const str& mode, const str& colour) {
  int state_value = led_mode_from_name(mode);
  if (state_value < 0 || state_value > kSlowBlink) return;
  int c = led_color_from_name(colour);
  // The name table ends with GreenOrange, the request's last colour.
  if (c == led_green_orange) c = kGreenOrange;
  else if (c < 0 || c > led_red_green) c = kOrange;
  set_led(index, state_value, c, false);
}

monitor_state gui_keys::fkey_monitor_state(int index) const {
  return index >= 0 && index < kFkeys ? key_dialog_states[index].state : monitor_state::idle;
}

void gui_keys::clear_key_dialog_state(int index) {
  if (index >= 0 && index < kFkeys) key_dialog_states[index].state = monitor_state::idle;
}

// The phone-state conditions of the message LED, first holding one wins.
void gui_keys::message_led_state(bool ringing, int& state_value, int& colour) {
  // Mode codes 0 on, 1 off, 2 slow, 3 medium, 4 fast blinking; colour
  // codes 1 and 3 orange, 2 green, 4 red, 0 the default orange.
  static const int kModes[5] = {kOn, kOff, kSlowBlink, kBlink, kFastBlink};
  static const int kColours[5] = {kOrange, kOrange, kGreen, kOrange, kRed};
  int mode = 1;
  int code = 0;
  PhoneStateConditions* conditions = message_led_conditions;
  if (conditions != nullptr) conditions->Evaluate(1, ringing ? 1 : 0, mode, code);
  state_value = mode >= 0 && mode < 5 ? kModes[mode] : kOff;
  colour = code >= 0 && code < 5 ? kColours[code] : kGreenOrange;
}

int gui_keys::led_state_of_key(int index, FkeyDefinition& record, int& colour, bool& ringing) {
  switch (led_rule_of(record, record.GetType())) {
    case led_rule::state_text: {
      int s = kOff;
      state_text_led(record.GetState(), s, colour);
      return s;
    }
    case led_rule::button: return button_key_led(index, colour, ringing);
    case led_rule::mult: return mult_key_led(index, colour, ringing);
    case led_rule::orbit:
      if (fkey_monitor_state(index) == monitor_state::idle) return kOff;
      colour = kRed;
      return kSlowBlink;
    case led_rule::dest: return dest_key_led(index, colour, ringing);
    case led_rule::redirect: return redirect_key_lit(fkey_value(index), index) ? kOn : kOff;
    case led_rule::auto_answer: return auto_answer_key_lit(fkey_value(index)) ? kOn : kOff;
    case led_rule::keyevent:
      colour = kGreen;
      return keyevent_key_lit(index, colour) ? kOn : kOff;
    case led_rule::call_agent: return call_agent_key_led(fkey_value(index));
    case led_rule::line: return line_key_led(index, colour, ringing);
    case led_rule::multicast: {
      int port = -1;
      events.raise(&keys_events::multicast_port, str(index, 0), port);
      return port >= 0 ? kOn : kOff;
    }
    case led_rule::none: break;
  }
  return kOff;
}

// A remote key record's LED text and colour.
int gui_keys::button_key_led(int index, int& colour, bool& ringing) {
  const str value = fkey_value(index);
  const int r = key_names::parse_led_key(value);
  if (r < 0) {
    log_printf(LOG_DEBUG1, LOG_MOD_GUI, "set_leds: invalid key assignment k=%s\n", value.c_str());
    colour = kRed;
    return kOff;
  }
  if (r >= kRemoteKeys) return kOff;
  const fkey_remote_state& remote = fkey_remote_states[r];
  colour = remote.colour;
  const str& l = remote.c;
  if (l == "on" || l == "seized") return kOn;
  if (l == "pickup") {
    ringing = true;
    return kFastBlink;
  }
  if (l == "hold" || l == "park") return kSlowBlink;
  if (l == "record" || l == "message") return kBlink;
  return kOff;
}

// A shared appearance: its own call first, else the appearance's state.
int gui_keys::mult_key_led(int index, int& colour, bool& ringing) {
  colour = kGreen;
  const int s = key_call_state(calls_.channels, index, false);
  if (s >= 0) {
    if (in_talk(s)) return kOn;
    if (s == line_status::holding) return kSlowBlink;
    if (s == line_status::ringing) {
      ringing = true;
      return kFastBlink;
    }
  }
  switch (fkey_monitor_state(index)) {
    case monitor_state::held: return kSlowBlink;
    case monitor_state::talking:
    case monitor_state::proceeding: return kOn;
    case monitor_state::ringing:
      ringing = true;
      return kFastBlink;
    case monitor_state::idle: break;
  }
  return kOff;
}

// A destination or BLF key: its own call first, else the monitored dialog.
int gui_keys::dest_key_led(int index, int& colour, bool& ringing) {
  colour = kRed;
  int s = kOff;
  const int cs = key_call_state(calls_.channels, index, false);
  if (cs >= 0) {
    if (cs == line_status::connected || cs == line_status::holding || cs == line_status::calling ||
        cs == line_status::ringback)
      colour = kGreen;
    if (in_talk(cs)) {
      s = kOn;
    } else if (cs == line_status::holding) {
      s = kSlowBlink;
      colour = kRed;
    } else if (cs == line_status::ringing) {
      s = kFastBlink;
      ringing = true;
    }
  }
  const monitor_state monitored = fkey_monitor_state(index);
  if (s == kOff && monitored == monitor_state::ringing) {
    ringing = true;
    s = kSlowBlink;
  } else if (s == kOff && monitored == monitor_state::talking) {
    s = kOn;
  }
  return s;
}

// Whether the key event the key stands for is in force; F_DND lights red.
bool gui_keys::keyevent_key_lit(int index, int& colour) {
  const str value = fkey_value(index);
  const str name = value.field(0, ':', false, true, true);
  const str argument = value.field(1, ':', false, true, true);
  if (name == "F_REDIRECT") return redirect_key_lit(argument, index);
  if (value == "F_CONFERENCE") return machine_.is_conference();
  if (name == "F_AUTO_ANSWER") return auto_answer_key_lit(argument);
  if (value == "F_MUTE") {
    if (calls_.channels.empty()) return calls_.dnd_allowed(current_identity_number());
    bool muted = false;
    events.raise(&keys_events::call_muted, muted);
    return muted;
  }
  if (value == "F_TRANSFER") return machine_.state == gui_state::transfer;
  if (value == "F_ADR_BOOK") return machine_.state == gui_state::addressbook;
  if (value == "F_REDIAL") {
    int shown = 0;
    return call_lists_.IsCallListScreenOpen(shown) && shown == kDialedList;
  }
  if (value == "F_DND") {
    colour = kRed;
    return calls_.dnd_allowed(current_identity_number());
  }
  if (value == "F_RETRIEVE") return audio_.has_new_messages() || machine_.state == gui_state::mwi;
  if (value == "F_REC") {
    gui_calls::channel_iterator talking = calls_.find_channel(line_status::connected);
    return talking.valid() && talking->recording != 0;
  }
  if (value == "F_HOLD") return calls_.find_channel(line_status::holding).valid();
  return false;
}

// The presence model's agent state: logged in, ready (also while working
// after a call), working after a call.
int gui_keys::call_agent_key_led(const str& value) {
  const int agent = services_.presence.GetAgentState();
  const bool after_call = agent == AgentState::workingAfterCall;
  if (value == "F_CALL_AGENT_LOGGEDIN") return agent != AgentState::loggedOff ? kOn : kOff;
  if (value == "F_CALL_AGENT_READY") return agent == AgentState::ready || after_call ? kOn : kOff;
  if (value == "F_CALL_AGENT_WORKINGAFTERCALL") return after_call ? kOn : kOff;
  return kOff;
}

// A line key: the monitored dialog first, else its first open call.
int gui_keys::line_key_led(int index, int& colour, bool& ringing) {
  colour = kGreen;
  const monitor_state monitored = fkey_monitor_state(index);
  if (monitored == monitor_state::ringing) {
    ringing = true;
    return kSlowBlink;
  }
  if (monitored == monitor_state::talking) return kOn;
  // Its first call not ended.
  const int cs = key_call_state(calls_.channels, index, true);
  if (in_talk(cs)) return kOn;
  if (cs == line_status::holding) return kSlowBlink;
  if (cs == line_status::ringing) return kFastBlink;
  return kOff;
}

void gui_keys::set_leds(bool all_off) {
  if (all_off) {
    for (int i = 0; i < kLeds; ++i) set_led(i, kOff, kOrange, true);
  } else {
    bool ringing = false;
    for (int i = 0; i < kFkeys; ++i) {
      FkeyDefinition* record = get_fkey(i, 0);
      if (record == invalid_fkey()) continue;
      int colour = kRed;
      int s = led_state_of_key(i, *record, colour, ringing);
      // An unlit LED that stays unlit needs no request.
      if (s == kOff && led_states[i + 1] == kLedOff) continue;
      set_led(i + 1, s, colour, true);
    }
    int s = kOff, colour = kRed;
    message_led_state(ringing, s, colour);
    set_led(kMessageLed, s, colour, true);
  }
  bool active = false;
  for (int i = 0; i < kFkeys && !active; ++i) active = key_dialog_states[i].state != monitor_state::idle;
  gui_state asked =
      active && setting_bool(sid::goto_monitor_state_on_line_activity) ? gui_state::dialog : gui_state::idle;
  bool changed = asked != line_activity_state;
  line_activity_state = asked;
  const gui_state state = machine_.state;
  if (asked != gui_state::idle && changed && asked != state) {
    const str allowed = setting(sid::pui_states_allowing_state_switch_on_activity);
    if (in_word_list(allowed, gui_state_machine::state_name(state))) {
      monitor_state_switched = true;
      machine_.goto_state(asked);
    }
  } else if (asked == gui_state::idle && monitor_state_switched) {
    monitor_state_switched = false;
    if (state == gui_state::dialog) machine_.goto_best_state(true);
  } else if (changed && state == gui_state::dialog) {
    display_.set_display_light(gui_display::temporarily_on);
  }
}
