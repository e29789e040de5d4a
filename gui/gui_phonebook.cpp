// The GUI's phone book: the answers to its events, and the party texts
// and photos the lower libraries ask for.

#include "gui/gui_phonebook.h"

#include "fkeys/key_handler.h"
#include "gui/gui.h"
#include "models/presence.h"
#include "sip/sip_interface.h"
#include "gui/lists/contact_list_screens.h"
#include "webclient/xcapclient.h"

// ---- The answers to its events ------------------------------------------------

void gui_phonebook_reactions::book_changed() { gui_.links().xcap.TbookChanged(); }
void gui_phonebook_reactions::entry_deleted(const str& entry_id) { gui_.links().xcap.DeleteEntry(entry_id); }

void gui_phonebook_reactions::search_typed(const str& text, bool suggest, bool& suggested) {
  suggested = gui_.dialing_component().complete_search(text, suggest);
}
void gui_phonebook_reactions::dial_text_set(const str& text) { gui_.dialing_.dial_text = text; }
void gui_phonebook_reactions::completion_reset() { gui_.dialing_component().reset_completion(); }
void gui_phonebook_reactions::completion_stopped() { gui_.dialing_.url_guess_timer.stop(); }
void gui_phonebook_reactions::guesses_dropped() { gui_.dialing_component().drop_guesses(); }
void gui_phonebook_reactions::guess_numbers_dropped() { gui_.dialing_.guess_numbers.clear(); }
void gui_phonebook_reactions::dial_uri(const str& number, unsigned identity, bool plus, bool strip_tel, bool rewrite,
                                       str& uri) {
  uri = gui_.dialing_component().make_dial_uri(number, identity, plus, strip_tel, rewrite);
}
void gui_phonebook_reactions::last_key(str& key) { key = gui_.keys_component().last_key.key; }
void gui_phonebook_reactions::function_key(const str& key, bool& is_function_key) {
  is_function_key = gui_.fkey_actions_component().is_function_key(key);
}
void gui_phonebook_reactions::function_key_pressed(const str& key, bool& handled) {
  handled = gui_.fkey_actions_component().handle_fkey(key, true);
}
void gui_phonebook_reactions::key_left(const str& key, bool& handled) {
  handled = gui_.keys_component().unhandled_key(key);
}
void gui_phonebook_reactions::transfer_pending(bool& pending) {
  pending = gui_.call_features_component().transfer_pending();
}
void gui_phonebook_reactions::audio_key(const str& key, int& taken) {
  KeyHandler& handler = gui_.links().key_handler;
  taken = handler.HandleAudioKey(handler.ActionByName(key), 0, gui_.key_actions);
}
void gui_phonebook_reactions::off_hook_key(const str& key) {
  KeyHandler& handler = gui_.links().key_handler;
  handler.HandleOnOffKey(handler.ActionByName(key), 1, gui_.key_actions);
}
void gui_phonebook_reactions::confirm_requested(int action) { gui_.screens_component().confirm_action = action; }
void gui_phonebook_reactions::show_message(const str& title, const str& text, int ms) {
  gui_.show_message(title, text, ms, 0);
}

// ---- Records ----------------------------------------------------------------

WebUri gui_object::identity_photo_uri(int identity) { return phonebook_.identity_photo_uri(identity); }

// ---- Remote parties ------------------------------------------------------------

str gui_object::format_remote_identity(const str& party) { return phonebook_.format_remote_identity(party); }

