// The GUI's side of its keys (gui/keys holds key entry itself): the
// listener of the keys component's requests and questions that reach the
// GUI's own steps and provisioning.

#include "gui/gui.h"
#include "provisioning/provisioning.h"

// ---- The keys' requests ------------------------------------------------------

void gui_keys_listener::message_requested(const str& title, const str& text, int ms, int flag) {
  gui_.show_message(title, text, ms, flag);
}

// ---- The keys' questions -----------------------------------------------------

void gui_keys_listener::screen_key(const str& key, bool& handled) { handled = gui_.on_key(key); }
void gui_keys_listener::provisioning_retries_cancelled(bool to_wizard, bool& taken) {
  taken = provisioning_cancel_retries(gui_, gui_state_machine::state_name(gui_.state_machine().state), to_wizard);
}
