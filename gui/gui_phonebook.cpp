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

void gui_phonebook_reactions::audio_key(const str& key, int& taken) {
  KeyHandler& handler = gui_.links().key_handler;
  taken = handler.HandleAudioKey(handler.ActionByName(key), 0, gui_.key_actions);
}
void gui_phonebook_reactions::off_hook_key(const str& key) {
  KeyHandler& handler = gui_.links().key_handler;
  handler.HandleOnOffKey(handler.ActionByName(key), 1, gui_.key_actions);
}
void gui_phonebook_reactions::show_message(const str& title, const str& text, int ms) {
  gui_.show_message(title, text, ms, 0);
}

// ---- Records ----------------------------------------------------------------

WebUri gui_object::identity_photo_uri(int identity) { return phonebook_.identity_photo_uri(identity); }

// ---- Remote parties ------------------------------------------------------------

str gui_object::format_remote_identity(const str& party) { return phonebook_.format_remote_identity(party); }

