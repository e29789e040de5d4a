#pragma once
// The GUI's side of its phone book: the answers to its events (the XCAP
// client, the number entry, the function keys, the key actions, the call
// features, the Confirm screen, the messages). gui_object owns them with
// the component (gui_object::phonebook_component) and its phone-book
// members forward to it.

#include "gui/phonebook/phonebook.h"

class gui_object;

// The answers to the phone book's events, until the XCAP client, the
// number entry, the function keys, the key actions, the call features, the
// screens and the minibrowser subscribe themselves.
class gui_phonebook_reactions : public phonebook_events {
 public:
  explicit gui_phonebook_reactions(gui_object& gui) : gui_(gui) {}

  void book_changed() override;
  void entry_deleted(const str& entry_id) override;

  void search_typed(const str& text, bool suggest, bool& suggested) override;
  void dial_text_set(const str& text) override;
  void completion_reset() override;
  void completion_stopped() override;
  void guesses_dropped() override;
  void guess_numbers_dropped() override;
  void dial_uri(const str& number, unsigned identity, bool plus, bool strip_tel, bool rewrite, str& uri) override;
  void last_key(str& key) override;
  void function_key(const str& key, bool& is_function_key) override;
  void function_key_pressed(const str& key, bool& handled) override;
  void key_left(const str& key, bool& handled) override;
  void transfer_pending(bool& pending) override;
  void audio_key(const str& key, int& taken) override;
  void off_hook_key(const str& key) override;
  void confirm_requested(int action) override;
  void show_message(const str& title, const str& text, int ms) override;

 private:
  gui_object& gui_;
};
