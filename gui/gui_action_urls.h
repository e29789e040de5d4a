#pragma once
// The GUI's side of the action URLs: the host through which
// gui_action_urls reads the settings, the calls and the identities and
// requests a URL. gui_object owns it with its component
// (gui_object::action_urls_component) and its action URL members forward
// to it.

#include "gui/action_urls/action_urls.h"

class gui_object;

class gui_action_urls_adapter : public gui_action_urls_host {
 public:
  explicit gui_action_urls_adapter(gui_object& gui) : gui_(gui) {}
  gui_action_urls_adapter(const gui_action_urls_adapter&) = delete;
  gui_action_urls_adapter& operator=(const gui_action_urls_adapter&) = delete;

  const line_status* find_channel_by_id(const str& call_id) override;
  const line_status* find_channel(const list<int>& states, bool reverse, bool negate) override;
  int channel_count() override;
  str sip_call_id(const str& id) override;
  str normalize_uri(const str& uri) override;
  str identity_address(int identity) override;
  int current_identity_number() override;
  bool registration_pending() override;
  int expansion_module_count() override;
  void request_action_url(const WebUri& uri) override;

 private:
  gui_object& gui_;
};
