#pragma once
// The GUI's side of its dialling: the answers to its events. gui_object
// owns them with the component (gui_object::dialing_component) and its
// dial-plan and completion members forward to it.

#include "gui/dialing/dialing.h"

class gui_object;

// The answers to the dialling's events: the phone book's guess and
// directory look-up, the function keys and their actions, the call
// features and the minibrowser's documents and messages, until those
// subscribe themselves.
class gui_dialing_reactions : public dialing_events {
 public:
  explicit gui_dialing_reactions(gui_object& gui) : gui_(gui) {}

  void number_lookup(const str& text, int kind) override;
  void book_guess(const str& typed, const str& shown, bool next, str& guess, int& offset) override;
  void key_named(const str& key, dialing_key& facts) override;
  void key_at(int index, dialing_key& facts) override;
  void function_key_pressed(const str& key, bool& handled) override;
  void audio_key(const str& key) override;
  void entry_given_up() override;
  void button_call_abandoned(int record, int identity_index) override;
  void completion_wanted(const str& uri) override;
  void document_shown(bool& shown) override;
  void show_message(const str& title, const str& text, int& id) override;
  void close_message(int id) override;

 private:
  gui_object& gui_;
};
