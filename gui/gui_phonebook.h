#pragma once
// The GUI's side of its phone book: the answer to its events that reaches
// the messages (the screens answer the rest). gui_object owns it with the
// component (gui_object::phonebook_component).

#include "gui/phonebook/phonebook.h"

class gui_object;

// The phone book's pop-ups, shown by the GUI.
class gui_phonebook_reactions : public phonebook_events {
 public:
  explicit gui_phonebook_reactions(gui_object& gui) : gui_(gui) {}

  void show_message(const str& title, const str& text, int ms) override;

 private:
  gui_object& gui_;
};
