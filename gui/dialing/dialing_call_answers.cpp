// What the calls tell and ask the dialling: the call to place, the typed
// number, the number entry's keys.

#include "gui/dialing/dialing.h"

void gui_dialing::calls_answers::call_to_place(list<line_status>::iterator channel, const str& dial_text,
                                               const str& local_address, const str& extra) {
  dialing_.call_attempt(channel, dial_text, local_address, extra);
}
void gui_dialing::calls_answers::dial_text_cleared() { dialing_.dial_text.clear(); }
void gui_dialing::calls_answers::dial_text(str& text) { text = dialing_.dial_text; }
void gui_dialing::calls_answers::number_entry_key(const str& key, bool& handled) {
  handled = dialing_.key_on_edit_number(key);
}
