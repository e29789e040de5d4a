#pragma once
// The GUI's side of the call-control services: its channel list, its
// identities and its call operations.

#include "csta/call_control_host.h"

class gui_object;

class phone_call_control_host : public call_control_host {
 public:
  explicit phone_call_control_host(gui_object& gui) : gui_(gui) {}

  list<call_channel> calls() const override;
  bool find_call(int id, call_channel& out) const override;
  str identity_address(int identity) const override;
  int identity_for_address(const str& address) const override;
  bool identity_is_active(int identity) const override;
  bool identity_is_usable(int identity) const override;
  str normalize_uri(const str& uri) const override;
  str csta_device_uri(const str& text, int identity) const override;
  int start_call(const str& number, const str& device, int audio_mode) override;
  int call_number(const str& number, const str& device, const str& request_uri, const str& extra_header) override;
  bool answer_ringing_call(int id) override;
  bool end_call(int id) override;
  int hold_calls(const list<unsigned>& ids, int option) override;
  int retrieve_calls(const list<unsigned>& ids) override;
  int conference_calls(const list<unsigned>& ids) override;
  int transfer_calls(int a, int b) override;
  void send_dtmf_digits(const str& digits) override;
  void update_remote_contact(int id, const Contact& contact) override;

 private:
  gui_object& gui_;
};
