// The party texts of the pushed call view.

#include "gui/push_party_texts.h"

#include "gui/gui.h"

void push_party_texts::format_party(const str& party, str& text) {
  text = gui_.phonebook_component().format_remote_identity(party);
}
