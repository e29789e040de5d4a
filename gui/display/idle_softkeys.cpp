// The idle screen's soft keys, key actions as soft keys and the reset of
// the remotely controlled key records.

#include "fkeys/fkey_definition.h"
#include "gui/base/status_messages.h"
#include "gui/display/display.h"
#include "gui/display/fkey_enum.h"
#include "gui/state/state_machine.h"

namespace {

// Builds the idle screen's four-position soft-key row and turns key actions into soft-key ids.
// set_idle_keys hands over the definitions; idle_softkeys then fills each position with the status
// key, an XML label or the result of softkey_for_key_action, and passes the row to set_softkeys.
// The action lookup first checks the machine's current state, then asks the event subscribers
// about calls, redirection and audio, so one action can give different ids at different times.
bool in_list(const str& items, const str& name) {
  for (const str& item : items.tokenize(",")) {
    if (item == name) return true;
  }
  return false;
}

}  // namespace

void gui_display::set_idle_keys(FkeyDefinition* const (&keys)[4]) {
  for (int k = 0; k < 4; ++k) idle_keys_[k] = keys[k];
}

list<int> gui_display::idle_softkeys() {
  int status_index = settings_.setting(sid::idle_status_btn_index).to_int(0);
  list<int> active = status_msgs_active();
  // A single essential message with a non-empty current text keeps the status key off. front() is
  // reached only when the count is 1, never on an empty list.
  bool lone_essential =
      active.count() == 1 && status_msgs_is_essential(active.front()) && !status_msgs_current_text().empty();
  bool status_allowed = status_index >= 1 && status_index <= 4 && !active.empty() && !lone_essential;
  bool fourth_free = settings_.setting(sid::dkey_fkey4).empty();
  list<int> ids;
  for (int i = 1; i <= 4; ++i) {
    if (status_allowed && i == status_index && fourth_free) {
      ids.push_back(fkey_enum::status);
      continue;
    }
    const FkeyDefinition* definition = idle_keys_[i - 1];
    if (definition == nullptr) {
      // The 0 holds the position, so the keys after it stay on their own F keys.
      ids.push_back(0);
    } else if (definition->IsXmlDefinition()) {
      // For F3, i is 3 and the id is 93 + 3 - 1 = 95.
      int id = fkey_enum::idle_f1 + i - 1;
      softkey_labels[id].label = definition->GetLabel();
      ids.push_back(id);
    } else {
      ids.push_back(softkey_for_key_action(definition->GetValue()));
    }
  }
  set_softkeys(ids, false);
  return ids;
}

int gui_display::softkey_for_key_action(const str& action) {
  if (action.empty()) return 0;
  // "NAME(not:a,b)" gives the name NAME and the condition "not:a,b"; substr(4) leaves "a,b", so
  // the action yields 0 in states a and b.
  str name = action.field_by_set(0, "(\r\n");
  str condition = action.field_by_set(1, "(\r\n").trim(")");
  if (!condition.empty()) {
    str current = gui_state_machine::state_name(machine_.state);
    if (condition.starts_with("not:", true)) {
      if (in_list(condition.substr(4), current)) return 0;
    } else if (!in_list(condition, current)) {
      return 0;
    }
  }
  int id = softkey_by_name(name);
  switch (id) {
    case fkey_enum::dialog:
      return ask(&display_events::has_dialogs) ? id : 0;
    case fkey_enum::call_completion:
      return ask(&display_events::call_completion_offered) ? id : 0;
    case fkey_enum::redial:
    case fkey_enum::contactpool: {
      // With a limit of 2, one call leaves room and two do not; "off" still leaves the bound of
      // kIdentities.
      int n = ask(&display_events::call_count);
      str limit = settings_.setting(sid::number_simultaneous_calls);
      bool room = n < kIdentities && (limit == "off" || static_cast<unsigned>(n) < limit.to_unsigned());
      return room ? id : 0;
    }
    case fkey_enum::redirect:
      return ask(&display_events::redirect_always_active) ? fkey_enum::redirect_off : fkey_enum::redirect_on;
    case 0:
      // These names stand for a pair of soft keys, so they are resolved here once the name lookup
      // has given 0.
      if (name == "F_REC") {
        if (settings_.setting(sid::recording_mechanism) == "NONE") return 0;
        bool found = false;
        int recording = 0;
        events.raise(&display_events::connected_call_recording, found, recording);
        if (!found) return 0;
        return recording != 0 ? fkey_enum::rec_stop : fkey_enum::rec_start;
      }
      if (name == "F_DUAL_AUDIO") {
        // Device 0 is also the answer when no subscriber responds, so no key shows then.
        int device = 0;
        bool speaker_forced = false;
        events.raise(&display_events::audio_device, device, speaker_forced);
        if (device == 0) return 0;
        return speaker_forced ? fkey_enum::dual_audio_off : fkey_enum::dual_audio_on;
      }
      return 0;
    default:
      return id;
  }
}

void gui_display::reset_fkey_remote_states() { events.raise(&display_events::remote_keys_reset); }
