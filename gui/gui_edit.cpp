// The GUI's text entry and value editor: its events and questions answered
// by the GUI, and the Edit state's and the credential prompts' members of gui_object,
// which forward to the component.

#include "gui/gui_edit.h"

#include "gui/gui_object.h"

// ---- The events ----------------------------------------------------------------

void gui_edit_reactions::multitap_back() { gui_.keys_component().OnKeyWithoutKeyTracking("F_BACK", true, false); }
void gui_edit_reactions::left_unused() { gui_.delete_channels(line_status::closed, 3); }
// A PIN entry left any other way than by its own end (cancelled, timed
// out) ends the code entry the call was told of.
void gui_edit_reactions::pin_editor_left() {
  gui_.keys_component().pin_return_state = gui_state::unset;
  if (gui_.keys_component().pin_editor_open != 0) gui_.cmc_for_active_call(true);
  gui_.keys_component().pin_editor_open = 0;
}
void gui_edit_reactions::cmc_code_entered(const str& code) { gui_.send_cmc_code(code); }
void gui_edit_reactions::cmc_entry_ended() {
  gui_.send_cmc_event(false);
  gui_.calls_component().pin_entry_active = false;
}
void gui_edit_reactions::number_entry_interrupted() { gui_.dialing_.number_entry_timer.stop(); }
void gui_edit_reactions::dial_text_changed(const str& text) { gui_.dialing_.dial_text = text; }
void gui_edit_reactions::cursor_style_changed(int style) { gui_.dialing_.cursor_style = style; }
void gui_edit_reactions::cursor_style_timer_started() {
  TIMEOUT_START(gui_.dialing_.cursor_style_timer, 1000, gui_object::cursor_style_timeout, 0, &gui_, nullptr);
}
void gui_edit_reactions::cursor_style_timer_stopped() { gui_.dialing_.cursor_style_timer.stop(); }

// ---- The questions -------------------------------------------------------------

void gui_edit_reactions::last_keys(edit_key_pair& keys) {
  keys = {gui_.keys_component().last_key.key,         gui_.keys_component().last_key.pressed,
          gui_.keys_component().last_key.event,       gui_.keys_component().previous_key.key,
          gui_.keys_component().previous_key.pressed, gui_.keys_component().previous_key.event};
}
void gui_edit_reactions::dial_plan(const str& number, str& planned, bool& send_now, str& identity) {
  planned = gui_.dialing_component().evaluate_dialplan(number, send_now, identity);
}
void gui_edit_reactions::guessed_number(const str& typed, str& shown) {
  shown = gui_.dialing_component().determine_guess_number(typed, gui_.dialing_.guess_active != 0);
}
void gui_edit_reactions::dial_text(str& text) { text = gui_.dialing_.dial_text; }
void gui_edit_reactions::inactivity_timer(timeout*& timer) { timer = &gui_.inactivity_timer; }
void gui_edit_reactions::cursor_style(int& style) { style = gui_.dialing_.cursor_style; }
void gui_edit_reactions::pin_check(const str& typed, bool& right) { right = gui_.pin_entered(typed); }
void gui_edit_reactions::is_function_key(const str& key, bool& is_one) { is_one = gui_.is_function_key(key); }
void gui_edit_reactions::function_key_pressed(const str& key, bool& used) { used = gui_.handle_fkey(key, true); }
void gui_edit_reactions::fkey_type(int key, str& type) { type = gui_.fkey_actions_component().fkey_type(key); }
void gui_edit_reactions::fkey_identity_text(int key, str& text) { text = gui_.fkey_identity_text(key); }
void gui_edit_reactions::dial_uri(const str& number, unsigned identity, str& uri) {
  uri = gui_.make_dial_uri(number, identity, false, true, false);
}

// ---- The Edit state and the credential prompts on gui_object ------------------

bool gui_object::key_on_edit(const str& key) { return edit_.key_on_edit(key); }

void gui_object::cycle_input_mode() { edit_.cycle_input_mode(); }
