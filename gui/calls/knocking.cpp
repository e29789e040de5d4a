// The call states that a setting names, as the knocking of a ringing call
// reads them.

#include "gui/calls/calls.h"

list<int> gui_calls::call_states_from_names(const str& words) {
  list<int> states;
  for (const str& word : words.tokenize(str(" "), str(), true))
    states.push_back(line_status::call_state_from_name(word));
  return states;
}

void gui_calls::load_knocking_call_states() {
  knocking_call_states = call_states_from_names(settings_.setting(sid::call_states_when_knocking));
}
