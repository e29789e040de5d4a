// What the features ask the components beside and above them, and the
// typed number they set: the text entry's part directly, the dialling's
// part told as events.

#include "gui/call_features/call_features.h"
#include "gui/edit/edit.h"

// Passes questions and notices to whoever listens to the feature events, so that these features
// need not know the dialling or the browser. Questions hand back the listener's answer, with false
// or an empty text given along as the initial value. The number entry is split: buffer and cursor
// are set here directly, and an event afterwards tells the rest.
bool gui_call_features::handle_fkey(const str& key) {
  return events.ask(&call_features_events::function_key_pressed, false, key);
}

str gui_call_features::format_remote_identity(const str& party) {
  return events.ask(&call_features_events::remote_identity_text, str(), party);
}

bool gui_call_features::document_shown() {
  return events.ask(&call_features_events::document_shown, false);
}

str gui_call_features::make_dial_uri(const str& text, unsigned identity, bool plus, bool strip_tel, bool rewrite) {
  return events.ask(&call_features_events::dial_uri, str(), text, identity, plus, strip_tel, rewrite);
}

void gui_call_features::apply_speed_dial(str& number) { events.raise(&call_features_events::speed_dial, number); }

str gui_call_features::dial_text() {
  return events.ask(&call_features_events::dial_text, str());
}

void gui_call_features::begin_number_entry(const str& text) {
  edit_.edit_buffer = text;
  calls_.apply_preselection();
  // The length is read after apply_preselection has run, so the cursor stands behind whatever the
  // buffer holds by then.
  edit_.edit_cursor = edit_.edit_buffer.length();
  events.raise(&call_features_events::number_entry_begun);
}

void gui_call_features::clear_number_entry() {
  edit_.edit_buffer.clear();
  edit_.edit_cursor = 0;
  events.raise(&call_features_events::number_entry_cleared);
}

void gui_call_features::preset_transfer_entry() {
  edit_.edit_buffer = services_.settings.setting(sid::preselection_nr);
  edit_.edit_cursor = edit_.edit_buffer.length();
  // The event comes last and carries the preset text, so listeners see buffer and cursor already
  // in place.
  events.raise(&call_features_events::transfer_entry_preset, edit_.edit_buffer);
}

void gui_call_features::clear_transfer_entry() {
  edit_.edit_buffer.clear();
  edit_.edit_cursor = 0;
  events.raise(&call_features_events::transfer_entry_cleared);
}
