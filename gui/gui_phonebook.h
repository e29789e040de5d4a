#pragma once
// The GUI's side of its phone book: the answers to its events that reach
// the XCAP client, the key handler and the messages (the screens answer the
// rest). gui_object owns them with the component
// (gui_object::phonebook_component).

#include "gui/phonebook/phonebook.h"

class gui_object;

// The answers to the phone book's events that need the XCAP client, the
// key handler or the pop-ups.
class gui_phonebook_reactions : public phonebook_events {
 public:
  explicit gui_phonebook_reactions(gui_object& gui) : gui_(gui) {}

  void book_changed() override;
  void entry_deleted(const str& entry_id) override;

  void audio_key(const str& key, int& taken) override;
  void off_hook_key(const str& key) override;
  void show_message(const str& title, const str& text, int ms) override;

 private:
  gui_object& gui_;
};
