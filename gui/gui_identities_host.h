#pragma once
// The GUI's side of its identities: what gui_object does on their events
// and answers of their questions from its own state (the pop-ups, the
// call lists and their screens, the time event, the settings load); the
// components above answer the rest themselves. gui_object owns it with
// the component, and its identity members forward to the component.

#include "gui/identities/identities.h"

class gui_object;

class gui_identities_reactions : public identities_events {
 public:
  explicit gui_identities_reactions(gui_object& gui) : gui_(gui) {}
  void message(int title_id, int text_id, int ms) override;
  void call_lists_cleared(bool stored) override;
  void time_event_wanted() override;
  void config_load_wanted(int& result) override;

 private:
  gui_object& gui_;
};
