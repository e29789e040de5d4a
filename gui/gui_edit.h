#pragma once
// The GUI's side of its text entry and value editor: the editor's event
// and question that no single component above it answers. gui_object owns
// the component (gui_object::edit_component) subscribed to by one of
// these, and its text-entry and editor members forward to it.

#include "gui/edit/edit.h"

class gui_object;

// A PIN editor left ends the keys' PIN entry and the call features' code
// entry (two components of one layer); the screens' inactivity timer is
// this GUI's, shared by the screens and the phone book.
class gui_edit_reactions : public edit_events {
 public:
  explicit gui_edit_reactions(gui_object& gui) : gui_(gui) {}
  void pin_editor_left() override;
  void inactivity_timer(timeout*& timer) override;

 private:
  gui_object& gui_;
};
