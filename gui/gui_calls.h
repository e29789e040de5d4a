#pragma once
// The GUI's side of its calls: the listener that answers the calls' events
// and questions for the components above them. gui_object owns it with the
// component (gui_object::calls_component) and its call members forward to
// the component.

#include "gui/calls/calls.h"

class gui_object;

// The GUI's ear on its calls' events and questions for the components
// above them that do not subscribe themselves yet.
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
  void call_screen_due() override;
  void party_text(const str& party, str& text) override;
  void contact_for_numbers(const list<str>& numbers, int identity, bool always_new, ContactId& id) override;
  void caller_in_phone_book(const str& caller, const str& local_address, str& caller_class, bool& found) override;
  void incoming_caller_contact(const str& caller, const str& reply_to, int identity, ContactId& id) override;
  void document_key_tone_mode(int& mode) override;
  void dial_text(str& text) override;
  void monitor_screen_due(bool& due) override;
  void shared_line(int identity, bool& shared) override;
  void function_key_count(int& count) override;
  void fkey_type(int key, str& type) override;
  void fkey_identity_text(int key, str& text) override;
  void line_key_dialog_state(int key, int& state) override;
  void find_line_key(const str& remote_uri, const str& local_uri, int& key) override;
  void call_from_fkey(bool& from_fkey) override;
  void is_function_key(const str& key, bool& is_fkey) override;
  void fixed_key_is_configured(const str& key, bool& configured) override;
  void fixed_key_definition(const str& key, str& type, str& value) override;
  void function_key_pressed(const str& key, bool& handled) override;
  void agent_key(const str& name, bool& handled) override;
  void number_entry_key(const str& key, bool& handled) override;
  void transfer_key(bool& handled) override;
  void cmc_key(bool& handled) override;
  void conference_key(bool& handled) override;
  void transfer_call(const str& a, const str& b, bool a_is_channel, bool b_is_channel, int& result) override;

 private:
  gui_object& gui_;
  calls_events_registration registration_;
};
