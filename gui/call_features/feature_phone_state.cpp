// What the message LED's phone-state conditions read of the calls, the
// mute and the status messages.

#include "gui/base/status_message_id.h"
#include "gui/base/status_messages.h"
#include "gui/call_features/call_features.h"

// Answers yes-or-no and lookup questions from live data: a name is first turned into a numeric
// code, and such codes are then tested against the channels or the status message table. Nothing
// is remembered here between two questions.
int gui_call_features::phone_state_answers::call_state_of_name(const str& name) {
  return line_status::call_state_from_name(name);
}

// Gives -1 for a name that yields no valid id, so one value stands for each failed lookup.
int gui_call_features::phone_state_answers::status_message_of_name(const str& name) {
  const int id = StatusMessageId::FromString(name);
  return StatusMessageId::IsValid(id) ? id : -1;
}

bool gui_call_features::phone_state_answers::has_call_in_states(const list<int>& states) {
  return features_.calls_.find_channel(states, false, false).valid();
}

bool gui_call_features::phone_state_answers::has_call() { return !features_.calls_.channels.empty(); }

bool gui_call_features::phone_state_answers::call_is_mute() { return features_.mute_state(); }

// The null test has to come first, because the last condition reads the entry.
bool gui_call_features::phone_state_answers::status_message_shown(int id) {
  const StatusMessageEntry* entry = status_msgs_entry(id);
  return entry != nullptr && status_msg_is_active(id) && !entry->blocked;
}
