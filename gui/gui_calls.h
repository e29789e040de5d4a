#pragma once
// The GUI's side of its calls: the host through which gui_calls and its
// channels read the settings and identities, report call events, end
// calls on the SIP side and hand a channel back to the state machine.
// gui_object owns one with the component on it (gui_object::calls_component)
// and its call members forward to it.

#include "gui/calls/calls.h"

class gui_object;

class gui_calls_adapter : public gui_calls_host {
 public:
  explicit gui_calls_adapter(gui_object& gui) : gui_(gui) {}
  gui_calls_adapter(const gui_calls_adapter&) = delete;
  gui_calls_adapter& operator=(const gui_calls_adapter&) = delete;

  str setting(aid::array_setting_name id, int index) override;
  bool setting_bool(int id, int index) override;
  int current_identity_number() override;
  str identity_address(int identity) override;
  ContactId contact_id_for_numbers(const list<str>& numbers, int identity) override;
  void store_remote_party(const str& address, const str& name, const ContactId& id) override;

  void notify_call_event(int event_class, int value, const str& call_id) override;
  void recall_connection() override;
  void record_call_duration(const ContactId& contact, const str& identity_address, bool incoming, int start_secs,
                            int start_usecs) override;
  void send_action_url(const str& event, const str& call_id) override;
  void hangup_call(const str& call_id) override;
  void deny_call(const str& call_id, const str& local_address, int identity, bool decline) override;
  void cancel_call(const str& call_id) override;
  void end_dialog_of_call(const str& call_id) override;
  void drop_context_key_images() override;
  void delete_channel(channel_iterator channel, int reason) override;
  void goto_best_state() override;

 private:
  gui_object& gui_;
};
