/*
 * Empty default bodies, so a subscriber overrides just the events it handles. A question carries
 * its answer in a non-const reference that these bodies leave untouched, so the raiser must set
 * the default before raising.
 */
#include "gui/keys/keys_events.h"

void keys_events::dnd_toggle_requested(int) {}
void keys_events::code_entry_for_active_call(bool) {}
void keys_events::missed_calls_seen(int) {}
void keys_events::dial_requested(int, const str&, const str&) {}
void keys_events::dial_text_set(const str&) {}
void keys_events::action_url_posted(const str&) {}
void keys_events::action_url_event(const str&, const str&, const str&, int) {}
void keys_events::message_requested(const str&, const str&, int, int) {}
void keys_events::web_address_requested() {}
void keys_events::settings_screen_reset() {}
void keys_events::button_event_requested(int, int, int) {}
void keys_events::confirm_requested(int) {}
void keys_events::volume_target_chosen(int) {}
void keys_events::menu_origin_set(int) {}
void keys_events::conference_mode_set(int) {}
void keys_events::idle_screen_coming() {}
void keys_events::fkey_action_requested(FkeyDefinition&, int) {}
void keys_events::redirect_key_lit(const str&, int, bool&) {}
void keys_events::auto_answer_key_lit(const str&, bool&) {}
void keys_events::call_muted(bool&) {}
// led_state_of_key passes port as -1 and tests port >= 0: left at -1 the LED is off, while port 0
// would light it.
void keys_events::multicast_port(const str&, int&) {}
void keys_events::dialog_list(list<str>&, list<str>&) {}
void keys_events::document_shown(bool&) {}
// The header only forward-declares key_route; a body that reads or changes the route needs its
// full definition.
void keys_events::document_key(const str&, minibrowser::key_route&) {}
void keys_events::function_key(const str&, bool, bool&) {}
void keys_events::screen_key(const str&, bool&) {}
void keys_events::provisioning_retries_cancelled(bool, bool&) {}
void keys_events::dial_uri(const str&, int, str&) {}
void keys_events::conference_mode(int&) {}
void keys_events::menu_origin(int&) {}
