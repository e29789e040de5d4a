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
  ContactId incoming_caller_contact(const str&, const str&, int) { return ContactId(); }
  void refresh_call_screen() {}
  bool multicast_active() { return false; }
  bool is_function_key(const str&) { return false; }
  bool handle_agent_key(const str&) { return false; }
  int transfer_call(const str&, const str&, bool, bool) { return 0; }
  bool call_from_fkey() { return false; }
  bool fixed_key_is_configured(const str&) { return false; }
  void fixed_key_definition(const str&, str&, str&) {}
  bool key_on_edit_number(const str&) { return false; }
  bool transfer_key_action() { return false; }
  bool cmc_key_action() { return false; }
  bool conference_key_action() { return false; }
  bool handle_fkey(const str&, bool) { return false; }
  void draw_call_screen(const str&, const str&, const str&, const str&, int, const int[4], int) {}
  ContactId new_contact_for_numbers(const list<str>&, int) { return ContactId(); }

  gui_calls* calls = nullptr;
  list<str>* log = nullptr;
};
