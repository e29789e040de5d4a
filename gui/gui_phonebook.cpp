// The GUI's phone book: the answers to its events, and the party texts
// and photos the lower libraries ask for.

#include "gui/gui_phonebook.h"

#include "gui/gui.h"

// ---- The answers to its events ------------------------------------------------

void gui_phonebook_reactions::show_message(const str& title, const str& text, int ms) {
  gui_.show_message(title, text, ms, 0);
}

// ---- Records ----------------------------------------------------------------

WebUri gui_object::identity_photo_uri(int identity) { return phonebook_.identity_photo_uri(identity); }

// ---- Remote parties ------------------------------------------------------------

str gui_object::format_remote_identity(const str& party) { return phonebook_.format_remote_identity(party); }

