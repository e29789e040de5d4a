#pragma once
// The GUI's side of its calls: the listener that answers what the calls
// tell and ask of the browser built on first use and of gui_object's own
// key entry and pop-ups; the components above answer the rest themselves.
// gui_object owns it with the component (gui_object::calls_component) and
// its call members forward to the component.

#include "gui/calls/calls.h"

class gui_object;

// The ring time out (CANCEL through gui_object::on_key, which tests
// watch), the document closed by a call's end and its key-tone mode, the
// pop-up messages, and the call screen's tick, which redraws unless a
// document owns the screen.
class gui_calls_listener final : public calls_events {
 public:
  // Both outlive the listener.
  gui_calls_listener(gui_object& gui, calls_event_list& events) : gui_(gui), registration_(events, *this) {}

  void ring_time_over() override;
  void call_ended_over_document() override;
  void message_to_show(const str& title, const str& text, int ms) override;
  void call_screen_due() override;
  void document_key_tone_mode(int& mode) override;

 private:
  gui_object& gui_;
  calls_events_registration registration_;
};
