#pragma once
// The GUI's side of its call features: the host through which
// gui_call_features reads the settings, asks the SIP stack for the
// call-completion subscription, redraws and changes screens, dials a
// waiting number again and keeps the park key's state. gui_object owns
// one with the component on it (gui_object::call_features_component) and
// its call-completion, auto-redial, conference and park members forward
// to it.

#include "gui/call_features/call_features.h"

class gui_object;

class gui_call_features_adapter : public gui_call_features_host {
 public:
  explicit gui_call_features_adapter(gui_object& gui) : gui_(gui) {}
  gui_call_features_adapter(const gui_call_features_adapter&) = delete;
  gui_call_features_adapter& operator=(const gui_call_features_adapter&) = delete;

  str setting(sid::setting_name id) override;
  bool setting_bool(int id, int index) override;

  void select_default_identity() override;
  int current_identity() override;
  void subscribe_call_completion(const str& id, const str& uri, int identity) override;
  void stop_call_completion(const str& id) override;
  void set_offer_uri(const str& uri) override;
  void set_offer_available(int available) override;
  void set_offer_subscribed(int subscribed) override;
  bool on_call_completion_screen() override;
  bool on_calling_or_ended_screen() override;
  void redraw() override;
  void open_call_completion_screen() override;

  void redial_now() override;
  void set_conference_id(int id) override;
  void clear_key_dialog_state(int index) override;
  void start_ignoring_park_key() override;
  void stop_ignoring_park_key() override;
  void refresh_dialog_screen() override;

  void multicast_tone() override;
  void multicast_streams_changed() override;
  void multicast_ended() override;

 private:
  gui_object& gui_;
};
