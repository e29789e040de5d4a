#pragma once
// The GUI's side of its identities: the host through which gui_identities
// reads the selection screen's texts, the calls and the settings loaded, and
// what the GUI does on the identities' events. gui_object owns
// both with the component and its identity members forward to it.

#include "gui/identities/identities.h"

class gui_object;

class gui_identities_adapter : public gui_identities_host {
 public:
  explicit gui_identities_adapter(gui_object& gui) : gui_(gui) {}
  gui_identities_adapter(const gui_identities_adapter&) = delete;
  gui_identities_adapter& operator=(const gui_identities_adapter&) = delete;

  str normalize_uri(const str& uri) override;
  bool dnd_allowed(int n) override;
  str identity_display_text(int n) override;
  list<std::pair<int, str>> ongoing_calls() override;
  int load_config() override;

 private:
  gui_object& gui_;
};

// The screens', action URLs', call features' and editor's part in the
// identities' events, until they subscribe themselves.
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

 private:
  gui_object& gui_;
};
