#pragma once
// The GUI's side of its calls: the listener that answers what the calls
// tell and ask of gui_object's own key entry and pop-ups; the components
// above (the browser among them) answer the rest themselves.
// gui_object owns it with the component (gui_object::calls_component) and
// its call members forward to the component.

#include "gui/calls/calls.h"

class gui_object;

// The ring time out (CANCEL through gui_object::on_key, which tests
// watch) and the pop-up messages.
class gui_calls_listener final : public calls_events {
 public:
  // Both outlive the listener.
  gui_calls_listener(gui_object& gui, calls_event_list& events) : gui_(gui), registration_(events, *this) {}

  void ring_time_over() override;
  void message_to_show(const str& title, const str& text, int ms) override;

 private:
  gui_object& gui_;
  calls_events_registration registration_;
};
