// The phone book's states: the list and an entry.

#include "gui/phonebook/phonebook.h"
#include "gui/state/screen_stack.h"

void register_phonebook_states(gui_screen_stack& stack, gui_phonebook& c) {
  stack.register_state(gui_state::addressbook,
                       {.key = [&c](const str& key) { return c.key_on_addressbook(key); },
                        .user_input = [&c] { c.user_input_on_addressbook(); },
                        .leave = [&c] { c.leave_on_addressbook(); },
                        .enter = [&c] { c.enter_on_addressbook(); },
                        .display = [&c](bool full) { c.display_on_addressbook(full); }});
  stack.register_state(gui_state::tbook_entry,
                       {.key = [&c](const str& key) { return c.key_on_tbook_entry(key); },
                        .user_input = [&c] { c.user_input_on_tbook_entry(); },
                        .leave = [&c] { c.leave_tbook_entry(); },
                        .enter = [&c] { c.enter_on_tbook_entry(); },
                        .display = [&c](bool full) { c.display_on_tbook_entry(full); }});
}
