// The calls' entries in the call lists they were handed: missed and
// taken calls, a call's duration, a refused caller.

#include "contacts/call_lists.h"
#include "gui/calls/calls.h"
#include "gui/identities/identities.h"

call_list_channel gui_calls::list_channel_of(const line_status* channel) {
  call_list_channel out;
  if (channel == nullptr) return out;
  out.valid = true;
  out.has_contact = !channel->contacts.empty();
  if (out.has_contact) out.contact = channel->first_contact();
  out.identity = channel->get_identity();
  out.local = identities_.identity_address(out.identity);
  out.remote = channel->remote;
  out.line_uri = channel->remote_target_text;
  out.end_reason_text = channel->end_reason;
  out.end_reason_cause = channel->end_status;
  return out;
}

int gui_calls::add_missed_call(channel_iterator channel) {
  if (lists_ == nullptr) return 0;
  return lists_->AddMissedCall(list_channel_of(channel.valid() ? &*channel : nullptr));
}

int gui_calls::add_channel_entry(int type, channel_iterator channel) {
  if (lists_ == nullptr) return -1;
  return lists_->AddChannel(type, list_channel_of(channel.valid() ? &*channel : nullptr));
}

void gui_calls::add_incoming_call(int identity_index, const str& caller) {
  if (lists_ != nullptr) lists_->AddIncoming(identity_index, ContactId(), caller, str());
}

void gui_calls::record_call_duration(const ContactId& contact, const str& identity_address, bool incoming,
                                     int start_secs, int start_usecs) {
  if (lists_ == nullptr) return;
  call_list_time start;
  start.sec = start_secs;
  start.usec = start_usecs;
  lists_->SetDuration(contact, identity_address, incoming, start, str());
}
