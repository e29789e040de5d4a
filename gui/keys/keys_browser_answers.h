#pragma once
// The keys' answers to the browser's documents: a key a pop-up leaves to
// the phone's own handling, a document's LEDs, a key definition without
// its type word and an agent key's state change. The GUI builds it after
// the browser, for the browser's lifetime.

#include "gui/minibrowser/browser_events.h"

class gui_keys;

class keys_browser_answers final : public minibrowser::browser_events {
 public:
  // Both outlive the subscriber.
  keys_browser_answers(gui_keys& keys, event_list<minibrowser::browser_events>& events);

  void execute_key(const str& key) override;
  void set_led_by_name(int number, const str& mode, const str& colour) override;
  void remove_cmd(str& definition) override;
  void run(minibrowser::effect what, const str& value) override;

 private:
  gui_keys& keys_;
  minibrowser::browser_events_registration registration_;
};
