#pragma once
// The calls' own host: a deletion of a channel is done as the GUI does
// and recorded ("DROP" and the reason) when `log` is set; a party is shown
// as its address; the other questions find nothing. The methods carry no
// `override`, so that the host may lose methods under it.

#include "gui/calls/calls.h"

class quiet_calls_host : public gui_calls_host {
 public:
  void delete_channel(channel_iterator channel, int reason) {
    if (log != nullptr) log->push_back("DROP " + str(reason, 0));
    calls->delete_channel(channel, reason);
  }
  str format_remote_identity(const str& party) { return party; }
  ContactId contact_id_for_numbers(const list<str>&, int) { return ContactId(); }
  void record_call_duration(const ContactId&, const str&, bool, int, int) {}
  str remote_contact_text(const line_status&) { return {}; }
  int document_key_tone_mode() { return -1; }
  str dial_text() { return {}; }
  bool monitor_screen_due() { return false; }
  bool is_shared_line(int) { return false; }
  int function_key_count() { return 0; }
  str fkey_type(int) { return {}; }
  str fkey_identity_text(int) { return {}; }
  int line_key_dialog_state(int) { return 0; }
  int find_line_key(const str&, const str&) { return -1; }
  bool caller_in_phone_book(const str&, const str&, str&) { return false; }
  void add_incoming_call(int, const str&) {}
  ContactId incoming_caller_contact(const str&, const str&, int) { return ContactId(); }
  void add_missed_call(channel_iterator) {}
  void refresh_call_screen() {}
  bool multicast_active() { return false; }
  bool is_function_key(const str&) { return false; }
  bool handle_agent_key(const str&) { return false; }
  int transfer_call(const str&, const str&, bool, bool) { return 0; }
  bool call_from_fkey() { return false; }
  void add_channel_entry(int, channel_iterator) {}
  bool fixed_key_is_configured(const str&) { return false; }
  void fixed_key_definition(const str&, str&, str&) {}
  bool key_on_edit_number(const str&) { return false; }
  bool transfer_key_action() { return false; }
  bool cmc_key_action() { return false; }
  bool conference_key_action() { return false; }
  bool handle_fkey(const str&, bool) { return false; }
  int softkey_for_key_action(const str&) { return 0; }
  void draw_call_screen(const str&, const str&, const str&, const str&, int, const int[4], int) {}
  void draw_text_page(bool, const str&, const str&, const int[4]) {}
  list<str> contact_display_texts(const ContactId&, bool) { return {}; }
  str call_for_text(const line_status&) { return {}; }
  str media_security_suffix(int) { return {}; }
  void send_record_event(const str&, bool) {}
  void send_call_digits(const str&, const list<unsigned>&) {}
  ContactId new_contact_for_numbers(const list<str>&, int) { return ContactId(); }

  gui_calls* calls = nullptr;
  list<str>* log = nullptr;
};
