// The keys' answers to the text entry: the multi-tap back step, the last
// two key events, the PIN check and a key's identity text.

#include "gui/edit/edit.h"
#include "gui/keys/keys.h"

keys_edit_answers::keys_edit_answers(gui_keys& keys, gui_edit& edit) : keys_(keys), registration_(edit.events, *this) {}

void keys_edit_answers::multitap_back() { keys_.OnKeyWithoutKeyTracking("F_BACK", true, false); }

void keys_edit_answers::last_keys(edit_key_pair& keys) {
  keys = {keys_.last_key.key,     keys_.last_key.pressed,     keys_.last_key.event,
          keys_.previous_key.key, keys_.previous_key.pressed, keys_.previous_key.event};
}

void keys_edit_answers::pin_check(const str& typed, bool& right) { right = keys_.pin_entered(typed); }

void keys_edit_answers::fkey_identity_text(int key, str& text) { text = keys_.fkey_identity_text(key); }
