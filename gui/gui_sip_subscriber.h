#pragma once
// The SIP stack's reports that reach the GUI object itself (the settings
// reload, a failed number completion, pop-ups, a pushed document) or
// several components (a text message kept for its identity and shown):
// subscribed to the stack's call events for the GUI's lifetime. The
// components subscribe for themselves to the reports they handle alone.

#include "sip/call_events.h"

class gui_object;

class gui_sip_subscriber final : public call_events {
 public:
  // Both outlive the subscriber.
  gui_sip_subscriber(gui_object& gui, call_event_list& events);

  void load_config() override;
  void if_mwi_account(const str& to, const str& from_uri, const str& body) override;
  void show_message(const str& title, const str& text, int ms, int flag) override;
  void if_xml_notify(const str& body) override;
  void if_number_guess(const str& guess) override;

 private:
  gui_object& gui_;
  call_events_registration registration_;
};
