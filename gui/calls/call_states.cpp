// The states whose screens are the calls': a call being made, ringing,
// talking, held and ended; and the calls' audio, which follows every new
// state.

#include "gui/calls/calls.h"
#include "gui/state/screen_stack.h"

// Connects five call states to the gui_calls methods that handle their keys, entering, leaving and
// drawing, then ties the call audio to state changes and registers the calls' answers. The lambdas
// hold `c` by reference, so it must outlive every use the stack makes of them. The drawing
// callbacks ignore their bool argument.
void register_call_states(gui_screen_stack& stack, gui_calls& c) {
  stack.register_state(gui_state::calling,
                       {.key = [&c](const str& key) { return c.key_on_calling(key); },
                        .leave = [&c] { c.leave_calling(); },
                        .enter = [&c] { c.enter_on_calling(); },
                        .display = [&c](bool) { c.display_on_calling(); }});
  stack.register_state(gui_state::ringing,
                       {.key = [&c](const str& key) { return c.key_on_ringing(key); },
                        .leave = [&c] { c.leave_ringing(); },
                        .enter = [&c] { c.enter_on_ringing(); },
                        .display = [&c](bool) { c.display_on_ringing(); }});
  stack.register_state(gui_state::connected,
                       {.key = [&c](const str& key) { return c.key_on_connected(key); },
                        .leave = [&c] { c.leave_connected(); },
                        .enter = [&c] { c.enter_on_connected(); },
                        .display = [&c](bool) { c.display_on_connected(); }});
  // The one state here without a leave step: the member is left out of the initializer and keeps
  // its default.
  stack.register_state(gui_state::holding,
                       {.key = [&c](const str& key) { return c.key_on_holding(key); },
                        .enter = [&c] { c.enter_on_holding(); },
                        .display = [&c](bool) { c.display_on_holding(); }});
  stack.register_state(gui_state::terminated,
                       {.key = [&c](const str& key) { return c.key_on_terminated(key); },
                        .leave = [&c] { c.leave_terminated(); },
                        .enter = [&c] { c.enter_on_terminated(); },
                        .display = [&c](bool) { c.display_on_terminated(); }});
  // Not limited to the five states above: whichever state is reported as entered, the tone is
  // worked out again. The state passed in is ignored because update_audio_state judges by the
  // calls and the screen themselves.
  stack.watch_states({.entered = [&c](gui_state) { c.update_audio_state(); }});
  register_call_answers(stack, c);
}
