// The Parked call list's entries of the calls this phone parked.

#include "contacts/call_lists.h"
#include "gui/call_features/call_features.h"

// The parked call ended: its Parked entry names who took it and how long
// it stayed parked.
bool gui_call_features::update_parked_call(const str& sip_call_id, const str& remote, const str& target) {
  CallLists* lists = calls_.call_lists();
  if (lists == nullptr) return false;
  CallLists::iterator it = lists->FindByCallId(kCallListParked, sip_call_id);
  if (!it.valid()) return false;
  it->SetRemote(remote);
  it->call_id = str();
  it->SetLocal(target);
  const call_list_time start = it->GetStartTime();
  const call_list_time now = CallLists::Now();
  const int64_t ms = (static_cast<int64_t>(now.sec) - start.sec) * 1000 + (now.usec - start.usec) / 1000;
  it->SetDuration(format_call_duration(static_cast<int>(ms / 1000)));
  return true;
}

void gui_call_features::add_parked_call(int identity, const str& sip_call_id, const str& orbit) {
  CallLists* lists = calls_.call_lists();
  if (lists == nullptr) return;
  channel_iterator parked = calls_.find_channel(line_status::connected, line_status::holding);
  const ContactId contact = parked.valid() ? parked->first_contact() : ContactId();
  const int id = lists->AddEntry(kCallListParked, contact, identities_.identity_address(identity + 1), str(), orbit);
  CallLists::iterator entry = lists->FindById(kCallListParked, id);
  if (entry.valid()) entry->call_id = sip_call_id;
}
