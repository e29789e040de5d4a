#pragma once
// What the browser's documents ask of the components beside it, answered
// from above both: dial URIs on the dialling, the call-completion request
// on the call features, the phone book's entries, the barge-in answer on
// the key actions and the "$" query values on the action URLs. The GUI
// builds it after the browser, for the browser's lifetime.

#include "gui/minibrowser/browser_events.h"

class gui_action_urls;
class gui_call_features;
class gui_dialing;
class gui_fkey_actions;
class gui_identities;
class gui_phonebook;

class screens_browser_answers final : public minibrowser::browser_events {
 public:
  // The components beside the browser; each outlives the subscriber.
  struct peers {
    gui_identities& identities;
    gui_dialing& dialing;
    gui_call_features& features;
    gui_phonebook& phonebook;
    gui_fkey_actions& fkey_actions;
    gui_action_urls& action_urls;
  };
  screens_browser_answers(const peers& parts, event_list<minibrowser::browser_events>& events);

  void cmc_for_active_call(bool end) override;
  void make_dial_uri(const str& number, str& uri) override;
  void addressbook_list(list<str>& items, list<str>& values) override;
  void replace_query_variables(WebUri& uri) override;
  void run(minibrowser::effect what, const str& value) override;

 private:
  peers parts_;
  minibrowser::browser_events_registration registration_;
};
