#pragma once
// The GUI's side of its resting and setup screens: the host through which
// gui_screens reaches the calls, the call features, the function keys, the
// typed text, the dialling, the phone book and the documents. gui_object
// owns one with the component on it (gui_object::screens_component) and
// its idle, menu, settings and wizard members forward to it.

#include "gui/screens/screens.h"

class gui_object;

class gui_screens_adapter : public gui_screens_host {
 public:
  explicit gui_screens_adapter(gui_object& gui) : gui_(gui) {}
  gui_screens_adapter(const gui_screens_adapter&) = delete;
  gui_screens_adapter& operator=(const gui_screens_adapter&) = delete;

  bool minibrowser_owns_screen() override;

  void end_matter_code() override;

  void refresh_forwarding_states() override;

  bool handle_fkey(const str& key) override;
  bool location_must_show() override;
  void dismiss_location() override;
  void open_document(const str& url) override;

  void clear_documents() override;
  void show_web_address() override;

  bool monitor_state_due() override;
  void clear_monitored_key_dialogs() override;
  void call_completion_unsubscribe() override;
  bool document_takes_key() override;
  bool new_call_with_key(const str& key) override;

  void drop_call_completion_offer() override;
  void call_completion_subscribe(const str& target) override;
  void set_call_completion_subscribed() override;
  void end_conference(int reason) override;
  bool call_completion_subscribed() override;
  bool call_completion_remote_idle() override;
  bool redirect_busy_active(int n) override;
  str redirect_busy_target(int n) override;
  bool redirect_timeout_active(int n) override;
  str redirect_timeout_target(int n) override;
  bool redirect_always_active(int n) override;
  str redirect_always_target(int n) override;
  minibrowser::browser& browser() override;
  void refresh_document() override;
  void clear_document_contexts() override;
  void toggle_dnd() override;
  void handle_redirect_key() override;

 private:
  gui_object& gui_;
};
