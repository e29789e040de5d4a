// The keys' part in the display's events: the remote key records go back
// to their reset values under the key names "1", "2", ...

#include "gui/display/display.h"
#include "gui/keys/keys.h"

keys_display_answers::keys_display_answers(gui_keys& keys, gui_display& display)
    : keys_(keys), registration_(display.events, *this) {}

void keys_display_answers::remote_keys_reset() {
  for (int k = 0; k < gui_keys::kRemoteKeys; ++k) {
    fkey_remote_state& remote = keys_.fkey_remote_states[k];
    remote.key = str(k + 1, 0);
    remote.reset();
  }
}
