#include "phone/call_control_phone_host.h"

#include "core/pending.h"

list<call_channel> phone_call_control_host::calls() const {
  PENDING("phone_call_control_host::calls");
  return list<call_channel>();
}

bool phone_call_control_host::find_call(int, call_channel&) const {
  PENDING("phone_call_control_host::find_call");
  return false;
}

str phone_call_control_host::identity_address(int) const {
  PENDING("phone_call_control_host::identity_address");
  return str();
}

int phone_call_control_host::identity_for_address(const str&) const {
  PENDING("phone_call_control_host::identity_for_address");
  return -1;
}

bool phone_call_control_host::identity_is_active(int) const {
  PENDING("phone_call_control_host::identity_is_active");
  return false;
}

bool phone_call_control_host::identity_is_usable(int) const {
  PENDING("phone_call_control_host::identity_is_usable");
  return false;
}

str phone_call_control_host::normalize_uri(const str&) const {
  PENDING("phone_call_control_host::normalize_uri");
  return str();
}

str phone_call_control_host::csta_device_uri(const str&, int) const {
  PENDING("phone_call_control_host::csta_device_uri");
  return str();
}

int phone_call_control_host::start_call(const str&, const str&, int) {
  PENDING("phone_call_control_host::start_call");
  return -1;
}

int phone_call_control_host::call_number(const str&, const str&, const str&, const str&) {
  PENDING("phone_call_control_host::call_number");
  return -1;
}

bool phone_call_control_host::answer_ringing_call(int) {
  PENDING("phone_call_control_host::answer_ringing_call");
  return false;
}

bool phone_call_control_host::end_call(int) {
  PENDING("phone_call_control_host::end_call");
  return false;
}

int phone_call_control_host::hold_calls(const list<unsigned>&, int) {
  PENDING("phone_call_control_host::hold_calls");
  return 2;
}

int phone_call_control_host::retrieve_calls(const list<unsigned>&) {
  PENDING("phone_call_control_host::retrieve_calls");
  return 2;
}

int phone_call_control_host::conference_calls(const list<unsigned>&) {
  PENDING("phone_call_control_host::conference_calls");
  return 2;
}

int phone_call_control_host::transfer_calls(int, int) {
  PENDING("phone_call_control_host::transfer_calls");
  return 2;
}

void phone_call_control_host::send_dtmf_digits(const str&) { PENDING("phone_call_control_host::send_dtmf_digits"); }

void phone_call_control_host::update_remote_contact(int, const Contact&) {
  PENDING("phone_call_control_host::update_remote_contact");
}
