// The keys' questions to the components beside and above them, raised on
// the keys' events with their default answers.

#include "gui/keys/keys.h"

bool gui_keys::document_shown() {
  return events.ask(&keys_events::document_shown, false);
}

bool gui_keys::redirect_key_lit(const str& target, int index) {
  return events.ask(&keys_events::redirect_key_lit, false, target, index);
}

bool gui_keys::auto_answer_key_lit(const str& value) {
  return events.ask(&keys_events::auto_answer_key_lit, false, value);
}

bool gui_keys::screen_takes_key(const str& key) {
  return events.ask(&keys_events::screen_key, false, key);
}

bool gui_keys::function_key_takes(const str& key, bool pressed) {
  return events.ask(&keys_events::function_key, false, key, pressed);
}

str gui_keys::dial_uri(const str& text, int identity) {
  return events.ask(&keys_events::dial_uri, str(), text, identity);
}

int gui_keys::conference_mode() {
  return events.ask(&keys_events::conference_mode, 0);
}

int gui_keys::menu_origin() {
  return events.ask(&keys_events::menu_origin, 0);
}
