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

  ContactId contact_id_for_numbers(const list<str>& numbers, int identity) override;

  void delete_channel(channel_iterator channel, int reason) override;

  str format_remote_identity(const str& party) override;
  int document_key_tone_mode() override;
  str dial_text() override;
  bool monitor_screen_due() override;
  bool is_shared_line(int identity) override;
  int function_key_count() override;
  str fkey_type(int key) override;
  str fkey_identity_text(int key) override;
  int line_key_dialog_state(int key) override;
  int find_line_key(const str& remote_uri, const str& local_uri) override;
  bool caller_in_phone_book(const str& caller, const str& local_address, str& caller_class) override;
  ContactId incoming_caller_contact(const str& caller, const str& reply_to, int identity) override;
  void refresh_call_screen() override;
  bool multicast_active() override;
  bool is_function_key(const str& key) override;
  bool handle_agent_key(const str& name) override;
  int transfer_call(const str& a, const str& b, bool a_is_channel, bool b_is_channel) override;
  bool call_from_fkey() override;
  bool fixed_key_is_configured(const str& key) override;
  void fixed_key_definition(const str& key, str& type, str& value) override;
  bool key_on_edit_number(const str& key) override;
  bool transfer_key_action() override;
  bool cmc_key_action() override;
  bool conference_key_action() override;
  bool handle_fkey(const str& key, bool pressed) override;
  void draw_call_screen(const str& title, const str& main, const str& right, const str& left, int icon,
                        const int keys[4], int line_mode) override;
  ContactId new_contact_for_numbers(const list<str>& numbers, int identity) override;

 private:
  gui_object& gui_;
};

// The GUI's ear on its calls' events for the components above them that
// do not subscribe themselves yet.
class gui_calls_listener final : public calls_events {
 public:
  // Both outlive the listener.
  gui_calls_listener(gui_object& gui, calls_event_list& events) : gui_(gui), registration_(events, *this) {}

  void park_ended() override;
  void ring_time_over() override;
  void line_key_call_allocated() override;
  void call_to_place(list<line_status>::iterator channel, const str& dial_text, const str& local_address,
                     const str& extra) override;
  void call_ended_over_document() override;
  void message_to_show(const str& title, const str& text, int ms) override;
  void context_keys_due(const line_status& channel) override;
  void dial_text_cleared() override;
  void key_pressed(const str& key, bool down) override;
  void remote_party_named(const str& address, const str& name, const ContactId& id) override;
  void waiting_key_tone_due() override;
  void contact_texts(const ContactId& id, bool no_line_prefix, list<str>& texts) override;
  void call_for_text(const line_status& channel, str& text) override;

 private:
  gui_object& gui_;
  calls_events_registration registration_;
};
