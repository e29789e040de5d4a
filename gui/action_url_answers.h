#pragma once
// The answers to action URLs, handed to the minibrowser for the answers'
// lifetime.

#include "gui/action_urls/action_urls.h"

class gui_object;

class action_url_answers : public action_urls_events {
 public:
  // Both outlive the answers.
  action_url_answers(gui_object& gui, event_list<action_urls_events>& events)
      : gui_(gui), registration_(events, *this) {}

  void action_url_answered(const WebUri& uri, const str& tag, int status, const str& body) override;

 private:
  gui_object& gui_;
  event_subscription<action_urls_events> registration_;
};
