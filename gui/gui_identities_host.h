#pragma once
// The GUI's side of its identities: the host through which gui_identities
// reads the settings, the SIP stack's presence state and the screen.
// gui_object owns one with the component on it and its identity members
// forward to it.

#include "gui/identities/identities.h"

class gui_object;

class gui_identities_adapter : public gui_identities_host {
 public:
  explicit gui_identities_adapter(gui_object& gui) : gui_(gui) {}
  gui_identities_adapter(const gui_identities_adapter&) = delete;
  gui_identities_adapter& operator=(const gui_identities_adapter&) = delete;

  str setting(sid::setting_name id) override;
  str setting(aid::array_setting_name id, int index) override;
  bool setting_bool(aid::array_setting_name id, int index) override;
  bool has_store() override;
  void store_value(sid::setting_name id, const str& value) override;
  int current_identity() override;
  str normalize_uri(const str& uri) override;
  int ocs_available(int n) override;
  str ocs_status_text(int n) override;
  str text_by_key(const char* key) override;
  void send_action_url(const str& event, const str& argument) override;
  void clear_temporary_credentials(int n) override;
  int edit_identity() override;
  void goto_best_state() override;
  bool ringing_shown() override;
  void redraw() override;
  void update_redirection_state() override;
  void identities_unregistered() override;
  bool dnd_allowed(int n) override;
  str identity_display_text(int n) override;

 private:
  gui_object& gui_;
};
