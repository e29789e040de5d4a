#pragma once
// What the screens tell the GUI object, for their lifetime: the
// provisioning's steps after the wizard and on the idle screen, the
// pop-ups and the emergency location page.

#include "gui/screens/screens.h"

class gui_object;

class screens_answers : public screens_events {
 public:
  // Both outlive the answers.
  screens_answers(gui_object& gui, event_list<screens_events>& events) : gui_(gui), registration_(events, *this) {}

  void setup_finished() override;
  void software_update_postponed() override;
  void message_requested(const str& title, const str& text, int ms, int flag) override;
  void location_must_show(bool& must) override;
  void location_seen() override;

 private:
  gui_object& gui_;
  event_subscription<screens_events> registration_;
};
