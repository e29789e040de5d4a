#pragma once
// What the function-key definitions and the message LED's phone-state
// conditions ask of the phone, answered from the GUI: dial URIs, calls and
// DTMF through the GUI's call-control services, action URLs, and the state
// of the calls and status messages.

#include "fkeys/fkey_host.h"
#include "fkeys/phone_state_conditions.h"

class gui_object;

class gui_fkey_host final : public fkey_host, public phone_state_host {
 public:
  explicit gui_fkey_host(gui_object& gui) : gui_(gui) {}

  // fkey_host
  str dial_uri(const str& number, int identity_index) override;
  void forget_notify_bodies() override;
  int make_call(const str& device, const str& number) override;
  int make_call_with_options(const str& device, const str& number, const str& request_uri,
                             const str& extra_header) override;
  bool connected_call(int& call_id) override;
  int send_digits(const str& digits, const list<int>& call_ids) override;
  void fetch_action_url(const WebUri& uri) override;

  // phone_state_host
  int call_state_of_name(const str& name) override;
  int status_message_of_name(const str& name) override;
  bool has_call_in_states(const list<int>& states) override;
  bool has_call() override;
  bool call_is_mute() override;
  bool status_message_shown(int id) override;

 private:
  gui_object& gui_;
};
