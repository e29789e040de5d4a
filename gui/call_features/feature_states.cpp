// The states whose screens are the call features': the call-completion
// offer, the transfer, the redial, the conference, the dialog list and
// the multicast page, and the Cancel page they share.

#include "gui/call_features/call_features.h"
#include "gui/display/display.h"
#include "gui/display/fkey_enum.h"
#include "gui/state/screen_stack.h"

// Connects six screen states to the methods of one feature object, by lambdas that the screen
// stack is given at registration. The lambdas hold the object by reference, so it must live as
// long as the stack may call them. Each state forwards its keys and its drawing; five also have an
// enter and a leave step, while call completion has neither. Transfer alone takes user input, and
// the dialog list alone passes on the flag its display handler receives. The text page at the end
// is shared by screens that need no more than a title, a body and Cancel.
void register_feature_states(gui_screen_stack& stack, gui_call_features& c) {
  stack.register_state(gui_state::call_completion,
                       {.key = [&c](const str& key) { return c.key_on_call_completion(key); },
                        .display = [&c](bool) { c.display_on_call_completion(); }});
  stack.register_state(gui_state::transfer,
                       {.key = [&c](const str& key) { return c.key_on_transfer(key); },
                        .user_input = [&c] { c.user_input_on_transfer(); },
                        .leave = [&c] { c.leave_transfer(); },
                        .enter = [&c] { c.enter_on_transfer(); },
                        .display = [&c](bool) { c.display_on_transfer(); }});
  stack.register_state(gui_state::auto_redial,
                       {.key = [&c](const str& key) { return c.key_on_auto_redial(key); },
                        .leave = [&c] { c.leave_auto_redial(); },
                        .enter = [&c] { c.enter_on_auto_redial(); },
                        .display = [&c](bool) { c.display_on_auto_redial(); }});
  stack.register_state(gui_state::conference,
                       {.key = [&c](const str& key) { return c.key_on_conference(key); },
                        .leave = [&c] { c.leave_conference(); },
                        .enter = [&c] { c.enter_on_conference(); },
                        .display = [&c](bool) { c.display_on_conference(); }});
  stack.register_state(gui_state::dialog,
                       {.key = [&c](const str& key) { return c.key_on_dialog(key); },
                        .leave = [&c] { c.leave_dialog(); },
                        .enter = [&c] { c.enter_on_dialog(); },
                        .display = [&c](bool full) { c.display_on_dialog(full); }});
  stack.register_state(gui_state::multicast,
                       {.key = [&c](const str& key) { return c.key_on_multicast(key); },
                        .leave = [&c] { c.leave_multicast(); },
                        .enter = [&c] { c.enter_on_multicast(); },
                        .display = [&c](bool) { c.display_on_multicast(); }});
}

void gui_call_features::show_cancel_page(const str& title, const str& body, bool with_ok) {
  // Cancel sits in the last of the four places when it is alone and moves one place forward when
  // OK is wanted: {0, 0, 0, cancel} without OK, {0, 0, cancel, ok} with it.
  const int keys[4] = {0, 0, with_ok ? fkey_enum::cancel : 0, with_ok ? fkey_enum::ok : fkey_enum::cancel};
  display_.draw_text_page(false, title, body, keys);
  display_.flush(true);
}
