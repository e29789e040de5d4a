// What the phone book asks of the screens and of the components below
// them that the screens are handed.

#include "gui/screens/screens.h"
#include "webclient/xcapclient.h"

gui_screens::phonebook_answers::phonebook_answers(gui_screens& screens, gui_phonebook& phonebook)
    : screens_(screens), registration_(phonebook.events, *this) {}

void gui_screens::phonebook_answers::book_changed() { screens_.services_.xcap.TbookChanged(); }
void gui_screens::phonebook_answers::entry_deleted(const str& entry_id) {
  screens_.services_.xcap.DeleteEntry(entry_id);
}

void gui_screens::phonebook_answers::search_typed(const str& text, bool suggest, bool& suggested) {
  suggested = screens_.dialing_.complete_search(text, suggest);
}
void gui_screens::phonebook_answers::dial_text_set(const str& text) { screens_.dialing_.dial_text = text; }
void gui_screens::phonebook_answers::completion_reset() { screens_.dialing_.reset_completion(); }
void gui_screens::phonebook_answers::completion_stopped() { screens_.dialing_.url_guess_timer.stop(); }
void gui_screens::phonebook_answers::guesses_dropped() { screens_.dialing_.drop_guesses(); }
void gui_screens::phonebook_answers::guess_numbers_dropped() { screens_.dialing_.guess_numbers.clear(); }
void gui_screens::phonebook_answers::dial_uri(const str& number, unsigned identity, bool plus, bool strip_tel,
                                              bool rewrite, str& uri) {
  uri = screens_.dialing_.make_dial_uri(number, identity, plus, strip_tel, rewrite);
}

void gui_screens::phonebook_answers::last_key(str& key) { key = screens_.keys_.last_key.key; }
void gui_screens::phonebook_answers::key_left(const str& key, bool& handled) {
  handled = screens_.keys_.unhandled_key(key);
}
void gui_screens::phonebook_answers::audio_key(const str& key, int& taken) { taken = screens_.keys_.audio_key(key); }
void gui_screens::phonebook_answers::off_hook_key(const str& key) { screens_.keys_.off_hook_key(key); }
void gui_screens::phonebook_answers::function_key(const str& key, bool& is_function_key) {
  is_function_key = screens_.fkey_actions_.is_function_key(key);
}
void gui_screens::phonebook_answers::function_key_pressed(const str& key, bool& handled) {
  handled = screens_.fkey_actions_.handle_fkey(key, true);
}
void gui_screens::phonebook_answers::transfer_pending(bool& pending) {
  pending = screens_.features_.transfer_pending();
}
void gui_screens::phonebook_answers::confirm_requested(int action) { screens_.confirm_action = action; }
