#pragma once
// The names of the keys and what their settings define: function-key
// indexes ("P1".."P12", "EK1".."EK126"), the settings behind the fixed keys
// and, on the idle screens, the navigation keys, a key setting's type and
// value, and the LED records remote keys name. The keys and the key
// actions both read them here.

#include "core/str.h"

class gui_settings_view;

namespace key_names {

// A key name's function-key index, -1 for a name that is none.
int parse_fkey_index(const str& key);
// A remote key's number ("1".."150", "dnd", "hook") as its LED record, -1
// when it names none.
int parse_led_key(const str& text);
// The first field of function key `index`'s setting.
str fkey_type(gui_settings_view& settings, int index);
// The type and value a fixed key's setting gives (navigation keys only
// when `idle`); both untouched for a key without one.
void fixed_key_definition(gui_settings_view& settings, bool idle, const str& key, str& type, str& value);
bool fixed_key_is_configured(gui_settings_view& settings, bool idle, const str& key);
// P1..P12, EK1..EK126 and the configured fixed keys.
bool is_function_key(gui_settings_view& settings, bool idle, const str& key);

}  // namespace key_names
