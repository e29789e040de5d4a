// The phone book's construction.

#include "gui/phonebook/phonebook.h"

gui_phonebook::gui_phonebook(gui_phonebook_host& host) : host_(host), selection_list(host.selection_list()) {
  tbook_reset_filters();
}

gui_phonebook::~gui_phonebook() = default;
