#include "phone/call_control_phone_host.h"

#include "contacts/contact.h"
#include "contacts/contact_manager_registry.h"
#include "gui/base/text_forms.h"
#include "gui/gui.h"

namespace {

constexpr int kIdentities = 12;

call_channel channel_of(const line_status& line) {
  call_channel call;
  call.id = line.id;
  call.identity = line.identity;
  call.incoming = line.direction == call_direction::incoming;
  call.call_state = static_cast<int>(line.call_state);
  call.on_hold = line.is_on_hold();
  call.end_reason = line.end_code;
  call.remote_party = line.remote;
  return call;
}

}  // namespace

list<call_channel> phone_call_control_host::calls() const {
  list<call_channel> out;
  for (const line_status& line : gui_.calls_component().channels) out.push_back(channel_of(line));
  return out;
}

bool phone_call_control_host::find_call(int id, call_channel& out) const {
  auto line = gui_.calls_component().find_channel_by_id(id);
  if (!line.valid()) return false;
  out = channel_of(*line);
  return true;
}

str phone_call_control_host::identity_address(int identity) const {
  return gui_.identities_component().identity_address(identity);
}

int phone_call_control_host::identity_for_address(const str& address) const {
  return gui_.identity_for_address(address, false);
}

bool phone_call_control_host::identity_is_active(int identity) const {
  return gui_.identities_component().identity_is_active(identity);
}

bool phone_call_control_host::identity_is_usable(int identity) const {
  return gui_.identities_component().identity_is_usable(identity);
}

str phone_call_control_host::normalize_uri(const str& uri) const { return gui_text::normalize_uri(uri); }

str phone_call_control_host::csta_device_uri(const str& text, int identity) const {
  if (identity < 1 || identity > kIdentities) return str();
  return gui_.dialing_component().dial_uri_for_csta(text, identity, true, false, true);
}

int phone_call_control_host::start_call(const str& number, const str& device, int audio_mode) {
  auto line = gui_.calls_component().start_call_from_device(number, device, &audio_mode, str());
  return line.valid() ? line->id : -1;
}

int phone_call_control_host::call_number(const str& number, const str& device, const str& request_uri,
                                         const str& extra_header) {
  auto line = gui_.calls_component().call_number(number, device, request_uri, extra_header);
  return line.valid() ? line->id : -1;
}

bool phone_call_control_host::answer_ringing_call(int id) { return gui_.calls_component().answer_call_by_id(id); }

bool phone_call_control_host::end_call(int id) {
  if (!gui_.calls_component().find_channel_by_id(id).valid()) return false;
  gui_.calls_component().end_call_by_id(id);
  return true;
}

int phone_call_control_host::hold_calls(const list<unsigned>& ids, int option) {
  return gui_.calls_component().hold_calls(ids, option);
}

int phone_call_control_host::retrieve_calls(const list<unsigned>& ids) {
  return gui_.calls_component().retrieve_calls(ids);
}

int phone_call_control_host::conference_calls(const list<unsigned>& ids) {
  return gui_.calls_component().conference_calls(ids);
}

int phone_call_control_host::transfer_calls(int a, int b) {
  return gui_.call_features_component().InterfaceTransfer(str(a, 0), str(b, 0), true, true);
}

void phone_call_control_host::send_dtmf_digits(const str& digits) {
  (void)gui_.calls_component().send_dtmf_digits(digits);
}

// The channel's first contact takes the details; a channel without one is
// given this contact.
void phone_call_control_host::update_remote_contact(int id, const Contact& contact) {
  auto line = gui_.calls_component().find_channel_by_id(id);
  if (!line.valid()) return;
  const ContactId first = line->first_contact();
  ContactManagerRegistry& contacts = gui_.links().contacts;
  Contact stored;
  if (first.IsValid() && contacts.GetContact(first, stored) == ContactAccessResult::AllGood) {
    stored.MergeDetails(contact);
    (void)contacts.UpdateContact(stored);
    return;
  }
  line->contacts.push_front(static_cast<const ContactId&>(contact));
}
