// The GUI's side of its keys (gui/keys holds key entry itself): the timers
// that reach gui_object and the listener of the keys component's requests
// and questions. Recording is the calls' (recording.cpp).

#include "core/log.h"
#include "core/lpcp_link.h"
#include "device/media_interface.h"
#include "emergency/emergency_calls.h"
#include "gui/gui_minibrowser.h"
#include "gui/gui.h"
#include "models/presence.h"
#include "provisioning/provisioning.h"
#include "settings/language.h"
#include "sip/sip_interface.h"

// ---- The keys' requests ------------------------------------------------------

void gui_keys_listener::dial_requested(int kind, const str& number, const str& tag) {
  gui_.calls_component().dial(kind, number, gui_.identities_component().usable_identity_address(), tag, false);
}
void gui_keys_listener::action_url_event(const str& event, const str& text1, const str& text2, int) {
  gui_.action_urls_component().send_action_url(event, text1, text2);
}
void gui_keys_listener::message_requested(const str& title, const str& text, int ms, int flag) {
  gui_.show_message(title, text, ms, flag);
}
void gui_keys_listener::web_address_requested() { gui_.show_web_address(); }
void gui_keys_listener::settings_screen_reset() {
  gui_.mb_clear_contexts();
  gui_.screens_component().settings_screen_open = false;
}
void gui_keys_listener::idle_screen_coming() {
  if (gui_.minibrowser_owns_screen()) gui_.MbClose(true, true);
}

// ---- The keys' questions -----------------------------------------------------

void gui_keys_listener::document_shown(bool& shown) { shown = gui_.minibrowser_owns_screen(); }
void gui_keys_listener::document_key(const str& key, minibrowser::key_route& route) {
  gui_.mb_component().browser.set_last_key(key);
  if (gui_.minibrowser_owns_screen()) route = gui_.mb_component().browser.MbDispatchKey(key);
}
void gui_keys_listener::screen_key(const str& key, bool& handled) { handled = gui_.on_key(key); }
void gui_keys_listener::provisioning_retries_cancelled(bool to_wizard, bool& taken) {
  taken = provisioning_cancel_retries(gui_, gui_state_machine::state_name(gui_.state_machine().state), to_wizard);
}
