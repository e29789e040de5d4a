// What the keys ask of the screens and of the dialling they are handed.

#include "gui/screens/screens.h"

gui_screens::keys_answers::keys_answers(gui_screens& screens, gui_keys& keys)
    : screens_(screens), registration_(keys.events, *this) {}

void gui_screens::keys_answers::missed_calls_seen(int reset) { screens_.update_missed_calls_counter(reset); }
void gui_screens::keys_answers::confirm_requested(int action) { screens_.confirm_action = action; }
void gui_screens::keys_answers::volume_target_chosen(int target) { screens_.volume_target = target; }
void gui_screens::keys_answers::menu_origin_set(int origin) { screens_.menu_origin = origin; }
void gui_screens::keys_answers::menu_origin(int& origin) { origin = screens_.menu_origin; }

void gui_screens::keys_answers::dial_text_set(const str& text) { screens_.dialing_.dial_text = text; }
void gui_screens::keys_answers::dial_uri(const str& text, int identity, str& uri) {
  uri = screens_.dialing_.make_dial_uri(text, static_cast<unsigned>(identity), false, false, false);
}
