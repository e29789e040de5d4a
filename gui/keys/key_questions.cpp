// The keys' questions to the components beside and above them, raised on
// the keys' events with their default answers.

#include "gui/keys/keys.h"

bool gui_keys::document_shown() {
  bool shown = false;
  events.raise(&keys_events::document_shown, shown);
  return shown;
}

bool gui_keys::redirect_key_lit(const str& target, int index) {
  bool lit = false;
  events.raise(&keys_events::redirect_key_lit, target, index, lit);
  return lit;
}

bool gui_keys::auto_answer_key_lit(const str& value) {
  bool lit = false;
  events.raise(&keys_events::auto_answer_key_lit, value, lit);
  return lit;
}

bool gui_keys::screen_takes_key(const str& key) {
  bool handled = false;
  events.raise(&keys_events::screen_key, key, handled);
  return handled;
}

bool gui_keys::function_key_takes(const str& key, bool pressed) {
  bool handled = false;
  events.raise(&keys_events::function_key, key, pressed, handled);
  return handled;
}

str gui_keys::dial_uri(const str& text, int identity) {
  str uri;
  events.raise(&keys_events::dial_uri, text, identity, uri);
  return uri;
}

int gui_keys::conference_mode() {
  int mode = 0;
  events.raise(&keys_events::conference_mode, mode);
  return mode;
}

int gui_keys::menu_origin() {
  int origin = 0;
  events.raise(&keys_events::menu_origin, origin);
  return origin;
}
