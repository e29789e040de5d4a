#pragma once
// The party texts of the pushed call view: the phone book's, for the
// texts' lifetime.

#include "gui/web_push/web_push.h"

class gui_object;

class push_party_texts : public web_push_events {
 public:
  // Both outlive the texts.
  push_party_texts(gui_object& gui, event_list<web_push_events>& events) : gui_(gui), registration_(events, *this) {}

  void format_party(const str& party, str& text) override;

 private:
  gui_object& gui_;
  event_subscription<web_push_events> registration_;
};
