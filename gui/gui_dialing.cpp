// The GUI's dialling: the answers to its events and the dial URIs.

#include "gui/gui_dialing.h"

#include "gui/display/fkey_enum.h"
#include "gui/gui.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

// ---- The answers to its events ------------------------------------------------

void gui_dialing_reactions::number_lookup(const str& text, int kind) {
  gui_phonebook::request_info request;
  request.kind = kind;
  gui_.phonebook_component().request_number_lookup(text, request);
}

void gui_dialing_reactions::book_guess(const str& typed, const str& shown, bool next, str& guess, int& offset) {
  gui_.phonebook_component().tbook_guess(typed, shown, next, guess, offset);
}

void gui_dialing_reactions::key_named(const str& key, dialing_key& facts) {
  facts.function_key = gui_.fkey_actions_component().is_function_key(key);
  key_at(gui_fkey_actions::parse_fkey_index(key), facts);
}

void gui_dialing_reactions::key_at(int index, dialing_key& facts) {
  facts.index = index;
  facts.configured = index >= 0 && index < gui_keys::kFkeys;
  if (!facts.configured) return;
  facts.type = gui_.fkey_actions_component().fkey_type(index);
  facts.value = gui_.fkey_value(index);
  facts.identity_number = gui_.keys_component().fkey_identity_number(index);
  facts.line_seized = gui_.links().sip.has_line_seize_subscription(facts.identity_number - 1);
  facts.appearance = gui_.keys_component().key_dialog_states[index].state;
}

void gui_dialing_reactions::function_key_pressed(const str& key, bool& handled) {
  handled = gui_.fkey_actions_component().handle_fkey(key, true);
}
void gui_dialing_reactions::audio_key(const str& key) { gui_.keys_component().update_audio_after_key(key); }
void gui_dialing_reactions::entry_given_up() { gui_.call_features_component().finish_pending_conference(); }
void gui_dialing_reactions::button_call_abandoned(int record, int identity_index) {
  gui_.fkey_actions_component().send_button_event(record, identity_index, 0);
}
void gui_dialing_reactions::completion_wanted(const str& uri) {
  gui_.call_features_component().call_completion_subscribe(uri);
}

void gui_dialing_reactions::document_shown(bool& shown) { shown = gui_.minibrowser_owns_screen(); }

void gui_dialing_reactions::show_message(const str& title, const str& text, int& id) {
  gui_.show_message(title, text, 0, 0);
  id = gui_.fetch_.message_id;
}
void gui_dialing_reactions::close_message(int id) { gui_.close_message(id); }
