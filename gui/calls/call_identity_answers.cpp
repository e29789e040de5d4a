// What the identities ask of the calls: whether an identity may be set to
// do-not-disturb, and the calls a settings reload waits for, by id and
// state name.

#include "gui/calls/calls.h"

void gui_calls::identities_answers::dnd_allowed(int n, bool& allowed) { allowed = calls_.dnd_allowed(n); }
void gui_calls::identities_answers::ongoing_calls(list<std::pair<int, str>>& calls) {
  for (const line_status& channel : calls_.channels) calls.push_back({channel.id, channel.call_state_name()});
}
