// The keys behind the screens: a key the current screen leaves goes to
// the key actions.

#include "gui/keys/keys.h"
#include "gui/state/screen_stack.h"

void register_key_states(gui_screen_stack& stack, gui_keys& keys) {
  stack.set_keys({.unhandled = [&keys](const str& key) { return keys.unhandled_key(key); },
                  .handling = [&keys] { return keys.handling_key; }});
}
