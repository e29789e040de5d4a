#pragma once
// The GUI's side of its identities: what the GUI does on the identities'
// events and its answers to their questions (do-not-disturb, the calls,
// the settings loaded). gui_object owns it with the component, and its
// identity members forward to the component.

#include "gui/identities/identities.h"

class gui_object;

// The screens', action URLs', call features' and editor's part in the
// identities' events and questions, until they subscribe themselves.
class gui_identities_reactions : public identities_events {
 public:
  explicit gui_identities_reactions(gui_object& gui) : gui_(gui) {}
  void action_url(const str& event, const str& argument) override;
  void identity_confirmed(int n) override;
  void identity_registered() override;
  void redraw(bool now) override;
  void best_state_wanted() override;
  void logon_wizard_wanted() override;
  void credentials_wanted(int index, const str& realm) override;
  void message(int title_id, int text_id, int ms) override;
  void call_lists_cleared(bool stored) override;
  void settings_sync_held(bool held) override;
  void settings_reload_wanted() override;
  void ntp_wait_started(int ms) override;
  void time_event_wanted() override;
  void ntp_wait_ended() override;
  void ntp_server_unreachable(bool unreachable) override;
  void completion_server_configured(const str& text) override;
  void completion_answered() override;
  void dial_text_replaced(const str& text) override;
  void dnd_allowed(int n, bool& allowed) override;
  void ongoing_calls(list<std::pair<int, str>>& calls) override;
  void config_load_wanted(int& result) override;

 private:
  gui_object& gui_;
};
