// The GUI's side of its keys (gui/keys holds key entry itself): the timers
// that reach gui_object, the host of the keys component and the listener
// of its requests. Recording is the calls' (recording.cpp).

#include "core/log.h"
#include "core/lpcp_link.h"
#include "models/presence.h"
#include "emergency/emergency_calls.h"
#include "gui/gui_minibrowser.h"
#include "gui/gui_object.h"
#include "device/media_interface.h"
#include "sip/sip_interface.h"
#include "settings/language.h"

namespace {

gui_object* self(void* gui) { return static_cast<gui_object*>(gui); }

}  // namespace

void gui_object::keyboard_lock_timeout(void* gui, void* seconds) {
  self(gui)->keys_.keyboard_lock_timeout(reinterpret_cast<intptr_t>(seconds));
}

// ---- The host of the keys and LEDs -------------------------------------------

bool gui_keys_adapter::redirect_key_active(const str& target, int index) {
  return gui_.redirect_key_active(target, index);
}
bool gui_keys_adapter::auto_answer_key_active(const str& value) { return gui_.auto_answer_key_active(value); }
bool gui_keys_adapter::mute_state() { return gui_.mute_state(); }
int gui_keys_adapter::find_multicast_port(const str& name) { return gui_.find_multicast_port(name); }
void gui_keys_adapter::build_dialog_list(list<str>& items, list<str>& values) { gui_.build_dialog_list(items, values); }

bool gui_keys_adapter::minibrowser_owns_screen() { return gui_.minibrowser_owns_screen(); }
bool gui_keys_adapter::press_key(const str& key) { return gui_.on_key(key); }

bool gui_keys_adapter::cancel_provisioning_retries(bool aborted) { return gui_.cancel_provisioning_retries(aborted); }
bool gui_keys_adapter::handle_fkey(const str& key, bool pressed) { return gui_.handle_fkey(key, pressed); }
void gui_keys_adapter::set_minibrowser_last_key(const str& key) { gui_.mb_component().host.set_last_key(key); }
minibrowser::key_route gui_keys_adapter::minibrowser_dispatch_key(const str& key) {
  return gui_.mb_component().browser.MbDispatchKey(key);
}
int gui_keys_adapter::conference_mode() { return gui_.conference_mode; }
int gui_keys_adapter::menu_origin() { return gui_.menu_origin; }

str gui_keys_adapter::make_dial_uri(const str& text, int identity) { return gui_.make_dial_uri(text, identity); }

bool gui_keys_adapter::run_fkey_action_as_identity(FkeyDefinition& definition, int event) {
  return gui_.run_fkey_action_as_identity(definition, event);
}

// ---- The keys' requests ------------------------------------------------------

void gui_keys_listener::dnd_toggle_requested(int identity) { gui_.toggle_dnd(identity); }
void gui_keys_listener::code_entry_for_active_call(bool end) { gui_.cmc_for_active_call(end); }
void gui_keys_listener::missed_calls_seen(int reset) { gui_.update_missed_calls_counter(reset); }
void gui_keys_listener::dial_requested(int kind, const str& number, const str& tag) {
  gui_.dial(kind, number, gui_.usable_identity_address(), tag);
}
void gui_keys_listener::dial_text_set(const str& text) { gui_.dialing_.dial_text = text; }
void gui_keys_listener::action_url_posted(const str& url) { gui_.post_action_url(WebUri(url, true, true)); }
void gui_keys_listener::action_url_event(const str& event, const str& text1, const str& text2, int flag) {
  gui_.send_action_url(event, text1, text2, flag);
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
  gui_.send_button_event(led_index, identity_index, flag);
}
void gui_keys_listener::confirm_requested(int action) { gui_.confirm_action = action; }
void gui_keys_listener::volume_target_chosen(int target) { gui_.volume_target = target; }
void gui_keys_listener::menu_origin_set(int origin) { gui_.menu_origin = origin; }
void gui_keys_listener::conference_mode_set(int mode) { gui_.conference_mode = mode; }
void gui_keys_listener::idle_screen_coming() {
  if (gui_.minibrowser_owns_screen()) gui_.MbClose(true, true);
}

