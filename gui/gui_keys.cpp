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

void gui_keys_listener::dnd_toggle_requested(int identity) { gui_.call_features_component().toggle_dnd(identity); }
void gui_keys_listener::code_entry_for_active_call(bool end) {
  gui_.call_features_component().cmc_for_active_call(end);
}
void gui_keys_listener::missed_calls_seen(int reset) { gui_.screens_component().update_missed_calls_counter(reset); }
void gui_keys_listener::dial_requested(int kind, const str& number, const str& tag) {
  gui_.calls_component().dial(kind, number, gui_.identities_component().usable_identity_address(), tag, false);
}
void gui_keys_listener::dial_text_set(const str& text) { gui_.dialing_.dial_text = text; }
void gui_keys_listener::action_url_posted(const str& url) {
  gui_.fkey_actions_component().post_action_url(WebUri(url, true, true));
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
void gui_keys_listener::button_event_requested(int led_index, int identity_index, int flag) {
  gui_.fkey_actions_component().send_button_event(led_index, identity_index, flag);
}
void gui_keys_listener::confirm_requested(int action) { gui_.screens_component().confirm_action = action; }
void gui_keys_listener::volume_target_chosen(int target) { gui_.screens_component().volume_target = target; }
void gui_keys_listener::menu_origin_set(int origin) { gui_.screens_component().menu_origin = origin; }
void gui_keys_listener::idle_screen_coming() {
  if (gui_.minibrowser_owns_screen()) gui_.MbClose(true, true);
}
void gui_keys_listener::fkey_action_requested(FkeyDefinition& definition, int event) {
  (void)gui_.fkey_actions_component().run_fkey_action_as_identity(definition, event);
}

// ---- The keys' questions -----------------------------------------------------

void gui_keys_listener::redirect_key_lit(const str& target, int index, bool& lit) {
  lit = gui_.fkey_actions_component().redirect_key_active(target, index);
}
void gui_keys_listener::auto_answer_key_lit(const str& value, bool& lit) {
  lit = gui_.fkey_actions_component().auto_answer_key_active(value);
}
void gui_keys_listener::call_muted(bool& muted) { muted = gui_.call_features_component().mute_state(); }
void gui_keys_listener::dialog_list(list<str>& items, list<str>& values) {
  gui_.call_features_component().build_dialog_list(items, values);
}
void gui_keys_listener::document_shown(bool& shown) { shown = gui_.minibrowser_owns_screen(); }
void gui_keys_listener::document_key(const str& key, minibrowser::key_route& route) {
  gui_.mb_component().browser.set_last_key(key);
  if (gui_.minibrowser_owns_screen()) route = gui_.mb_component().browser.MbDispatchKey(key);
}
void gui_keys_listener::function_key(const str& key, bool pressed, bool& handled) {
  handled = gui_.fkey_actions_component().handle_fkey(key, pressed);
}
void gui_keys_listener::screen_key(const str& key, bool& handled) { handled = gui_.on_key(key); }
void gui_keys_listener::provisioning_retries_cancelled(bool to_wizard, bool& taken) {
  taken = provisioning_cancel_retries(gui_, gui_state_machine::state_name(gui_.state_machine().state), to_wizard);
}
void gui_keys_listener::dial_uri(const str& text, int identity, str& uri) { uri = gui_.make_dial_uri(text, identity); }
void gui_keys_listener::menu_origin(int& origin) { origin = gui_.screens_component().menu_origin; }
