#include "contacts/call_lists.h"

#include "contacts/contact_manager.h"
#include "contacts/contact_manager_registry.h"
#include "core/log.h"
#include "emergency/emergency_calls.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"

namespace {

constexpr int kMaxEntries = 100;
constexpr int kStoredEntries = 5;

const char* const kTypeNames[] = {"None", "Missed", "Dialed", "Received", "Parked", "MaxCallLists"};
const char* const kTitles[] = {"lang_list_no_data", "lang_list_missed", "lang_list_dialed",
                               "lang_list_taken",   "lang_list_parked", "lang_list_no_data"};

// The stored copy of a list: local, remote, time, date, duration, costs.
struct stored_list {
  int type;
  int ids[6];
};

const stored_list kStored[] = {
    {kCallListDialed,
     {aid::callrecord_dialed_local, aid::callrecord_dialed_remote, aid::callrecord_dialed_time,
      aid::callrecord_dialed_date, aid::callrecord_dialed_duration, aid::callrecord_dialed_costs}},
    {kCallListReceived,
     {aid::callrecord_received_local, aid::callrecord_received_remote, aid::callrecord_received_time,
      aid::callrecord_received_date, aid::callrecord_received_duration, aid::callrecord_received_costs}},
    {kCallListMissed,
     {aid::callrecord_missed_local, aid::callrecord_missed_remote, aid::callrecord_missed_time,
      aid::callrecord_missed_date, aid::callrecord_missed_duration, aid::callrecord_missed_costs}},
};

str two_digits(int n) { return str(n, 2); }

}  // namespace

str call_list_type_name(int type) {
  if (type < kCallListMissed || type > kCallListParked) return str();
  return str(kTypeNames[type]);
}

int call_list_type_by_name(const str& name) {
  for (int t = kCallListNone; t <= kCallListParked; ++t)
    if (name == kTypeNames[t]) return t;
  return kCallListMax;
}

str call_list_title(int type) {
  if (type < kCallListNone || type > kCallListMax) return str(kTitles[0]);
  return str(kTitles[type]);
}

str format_call_duration(int seconds) {
  if (seconds < 3600) return " " + str(seconds / 60, 0) + ":" + two_digits(seconds % 60);
  return " " + str(seconds / 3600, 0) + ":" + two_digits((seconds / 60) % 60) + "h";
}

CallLists::~CallLists() { store_timer_.stop(); }

void CallLists::changed(int type) {
  if (type == kCallListParked || store_timer_.armed()) return;
  TIMEOUT_START(store_timer_, kStoreDelayMs, &CallLists::store_due, 0, this, nullptr);
}

void CallLists::store_due(void* self, void*) {
  CallLists* lists = static_cast<CallLists*>(self);
  lists->host_.call_lists_store();
}

call_list_time CallLists::Now() {
  const ContactTime t = contact_time_now();
  call_list_time out;
  out.sec = t.sec;
  out.usec = t.usec;
  return out;
}

call_list& CallLists::GetList(int type) {
  switch (type) {
    case kCallListMissed:
      return missed;
    case kCallListReceived:
      return received;
    case kCallListParked:
      return parked;
    default:
      return dialed;
  }
}

CallLists::iterator& CallLists::GetCursor(int type) {
  switch (type) {
    case kCallListMissed:
      return missed_cursor;
    case kCallListReceived:
      return received_cursor;
    case kCallListParked:
      return parked_cursor;
    default:
      return dialed_cursor;
  }
}

int CallLists::Size(int type) {
  if (type < kCallListMissed || type > kCallListParked) return 0;
  return GetList(type).size();
}

void CallLists::ResetCursors() {
  for (int t = kCallListMissed; t <= kCallListParked; ++t) GetCursor(t) = GetList(t).begin();
}

bool CallLists::setting_on(int array_id, int index, bool def) {
  settings* set = host_.call_list_settings();
  return set == nullptr ? def : set->get_bool(array_id, index);
}

str CallLists::scalar(int id) {
  settings* set = host_.call_list_settings();
  return set == nullptr ? str() : set->get_value(id);
}

bool CallLists::IsRecorded(int type, int identity) {
  switch (type) {
    case kCallListMissed:
      return setting_on(aid::record_missed_calls, identity, true);
    case kCallListDialed:
      return setting_on(aid::record_dialed_calls, identity, true);
    case kCallListReceived:
      return setting_on(aid::record_received_calls, identity, true);
    case kCallListParked:
      return true;
    default:
      return false;
  }
}

void CallLists::SetCurrentType(int& type) {
  if (scalar(sid::user_admin_mode) == "1" && parse_bool(scalar(sid::admin_mode), false)) return;
  current_type = type;
}

// Only the memory stores count references.
void CallLists::Reference(const ContactId& contact, bool add) {
  if (!contact.IsValid()) return;
  ContactManager& m = host_.call_list_contacts().GetManager(contact.GetManagerId());
  ContactManagerMemory* memory = dynamic_cast<ContactManagerMemory*>(&m);
  if (memory == nullptr) return;
  if (add) memory->AddReference(contact);
  else memory->ReleaseReference(contact);
}

CallLists::iterator CallLists::Remove(call_list& l, iterator it, bool memory_only) {
  const ContactId c = it->GetContactId();
  if (!memory_only || c.GetManagerId().GetType() == ContactManagers::Memory) Reference(c, false);
  return l.erase(it);
}

str CallLists::ContactNumber(const ContactId& contact) {
  Contact c;
  if (host_.call_list_contacts().GetContact(contact, c) != ContactAccessResult::AllGood) return str();
  list<ContactDetail> numbers = c.GetDialableNumbers();
  if (numbers.empty()) numbers = c.GetDetails(DetailCategory::PhoneNumber);
  if (numbers.empty()) return str();
  auto asserted = [](const list<ContactDetail>& l) {
    for (const ContactDetail& d : l)
      if (d.GetSource() == SourceIndicator::AssertedTel || d.GetSource() == SourceIndicator::AssertedSip)
        return d.GetValue();
    return str();
  };
  str found = asserted(numbers);
  if (found.empty()) found = asserted(c.GetDetails(DetailCategory::PhoneNumber));
  return found.empty() ? numbers.front().GetValue() : found;
}

bool CallLists::IsSameParty(const str& local, const str& remote, const call_list_entry& e,
                            const ContactId& contact) {
  if (e.GetLocal() != local || e.GetRemote() != remote) return false;
  return host_.call_list_party_name(e.GetContactId(), e.GetRemote()) ==
         host_.call_list_party_name(contact, remote);
}

int CallLists::AddEntry(int type, const ContactId& contact, const str& local, const str& remote,
                        const str& extra) {
  const int n = host_.call_list_identity(local);
  if (n < 1 || !IsRecorded(type, n)) return -1;
  Reference(contact, true);
  const str r = remote.empty() ? ContactNumber(contact) : remote;
  ++added_counter;
  int previous = 0;
  call_list& l = GetList(type);
  if (type == kCallListMissed) {
    for (iterator it = l.begin(); it.valid(); ++it) {
      if (!IsSameParty(local, r, *it, contact)) continue;
      previous = it->GetCount();
      Remove(l, it, false);
      break;
    }
  }
  if (!l.empty() && IsSameParty(local, r, l.front(), contact)) Remove(l, l.begin(), false);
  call_list_entry e;
  e.SetCount(previous + 1);
  e.SetLocal(local);
  e.SetIdentityIndex(n - 1);
  e.SetRemote(r);
  e.SetContactId(contact);
  e.SetStartTime(Now());
  e.on_behalf_of = extra;
  str time_text, date_text;
  host_.call_list_now(time_text, date_text);
  e.SetTime(time_text);
  e.SetDate(date_text);
  e.SetDuration(str(" 0:00"));
  e.SetId(l.empty() ? 0 : l.front().GetId() + 1);
  l.push_front(e);
  if (l.size() > kMaxEntries) Remove(l, l.rbegin(), false);
  dialed_cursor.reset();
  missed_cursor.reset();
  received_cursor.reset();
  changed(type);
  return l.front().GetId();
}

// The filter words, cut and read again only when the setting's text changed.
const list<CallLists::missed_call_filter>& CallLists::missed_call_filters(const str& text) {
  if (!text.equals(filter_text_, true)) {
    filter_text_ = text;
    filter_words_.clear();
    for (const str& f : text.tokenize(str(" "), str(), true, str("\"'"))) {
      missed_call_filter w;
      if (f.starts_with(str("text"), true)) {
        w.kind = 't';
        w.value = f.substr(5);
      } else if (f.starts_with(str("cause"), true)) {
        const char op = f.length() > 5 ? f[5] : 0;
        if (op == '=' || op == ':') w.kind = '=';
        if (op == '<') w.kind = '<';
        w.value = f.substr(6);
        w.number = w.value.to_int(0);
      }
      filter_words_.push_back(w);
    }
  }
  return filter_words_;
}

int CallLists::AddChannel(int type, const call_list_channel& channel) {
  if (!channel.valid || !channel.has_contact) return -1;
  return AddEntry(type, channel.contact, channel.local, channel.remote, channel.line_uri);
}

int CallLists::AddMissedCall(const call_list_channel& channel) {
  if (!setting_on(aid::record_missed_calls, channel.identity, true)) return 0;
  str filters = scalar(sid::sip_cancel_reasons_to_ignore_missed_call);
  if (host_.call_list_settings() == nullptr)
    filters = str("text='Call completed elsewhere' text='Call was replaced' cause<300");
  const list<missed_call_filter>& words = missed_call_filters(filters);
  const bool cause_is_number = channel.end_reason_cause.is_number();
  for (const missed_call_filter& f : words) {
    if (f.kind == 't' && channel.end_reason_text == f.value) return 0;
    if (f.kind == '=' && cause_is_number && channel.end_reason_cause.trim() == f.value) return 0;
    if (f.kind == '<' && cause_is_number && channel.end_reason_cause.to_int(0) < f.number) return 0;
  }
  if (AddChannel(kCallListMissed, channel) == -1) return 0;
  host_.call_list_missed_call(channel.identity - 1);
  ++missed_counter;
  return 1;
}

void CallLists::AddIncoming(int identity_index, const ContactId& contact, const str& remote, const str& extra) {
  if (!setting_on(aid::record_missed_calls, identity_index + 1, true) ||
      !setting_on(aid::record_missed_calls_cwi_off, identity_index + 1, true))
    return;
  const bool waiting = host_.call_list_settings() == nullptr ||
                       parse_bool(scalar(sid::call_waiting), true);
  if (waiting && !emergency_.is_call_active()) return;
  if (AddEntry(kCallListMissed, contact, host_.call_list_identity_address(identity_index), remote, extra) == -1)
    return;
  host_.call_list_missed_call(identity_index);
  ++missed_counter;
}

void CallLists::UpdateFromCall(int type, const ContactId& contact, const str& local, const str& remote) {
  const int n = host_.call_list_identity(local);
  if (n < 1 || !IsRecorded(type, n)) return;
  call_list& l = GetList(type);
  if (l.empty()) return;
  l.front().SetLocal(local);
  l.front().SetRemote(remote.empty() ? ContactNumber(contact) : remote);
  changed(type);
}

void CallLists::SetDuration(const ContactId& contact, const str& local, bool received_list, call_list_time start,
                            const str& duration_text) {
  str value = duration_text;
  if (value.empty()) {
    const call_list_time now = Now();
    const int64_t ms = (static_cast<int64_t>(now.sec) - start.sec) * 1000 + (now.usec - start.usec) / 1000;
    value = format_call_duration(static_cast<int>(ms / 1000));
  }
  iterator it = FindCall(contact, local, received_list);
  if (!it.valid()) return;
  it->SetDuration(value);
  changed(received_list ? kCallListReceived : kCallListDialed);
}

void CallLists::SetCosts(const ContactId& contact, const str& local, bool received_list, const str& costs) {
  iterator it = FindCall(contact, local, received_list);
  if (!it.valid()) return;
  it->SetCosts(costs);
  changed(received_list ? kCallListReceived : kCallListDialed);
}

CallLists::iterator CallLists::FindCall(const ContactId& contact, const str& local, bool received_list) {
  const str normal = host_.call_list_normalize(local);
  int looked = 0;
  call_list& l = GetList(received_list ? kCallListReceived : kCallListDialed);
  for (iterator it = l.begin(); it.valid() && looked < kMaxEntries; ++it, ++looked) {
    if (it->GetContactId() != contact) continue;
    const str entry_local = host_.call_list_normalize(it->GetLocal());
    if (entry_local == normal) return it;
  }
  return l.end();
}

void CallLists::DeleteEntry(int id, int type) {
  call_list& l = GetList(type);
  for (iterator it = l.begin(); it.valid(); ++it) {
    if (it->GetId() != id) continue;
    iterator& cursor = GetCursor(type);
    if (cursor == it) cursor.reset();
    Remove(l, it, true);
    changed(type);
    if (type == kCallListMissed) host_.call_list_missed_seen();
    return;
  }
}

int CallLists::DeleteAtCursor(int type) {
  iterator& cursor = GetCursor(type);
  if (!cursor.valid()) return 0;
  call_list& l = GetList(type);
  iterator next = Remove(l, cursor, true);
  changed(type);
  cursor = next.valid() ? next : l.begin();
  return cursor.valid() ? 1 : 0;
}

void CallLists::Clear(int type) {
  GetCursor(type) = GetList(type).begin();
  while (GetCursor(type).valid()) DeleteAtCursor(type);
}

void CallLists::ClearAll() {
  for (int t = kCallListMissed; t <= kCallListParked; ++t) Clear(t);
}

void CallLists::RemoveDialedDuplicate() {
  if (dialed.size() < 2) return;
  const call_list_entry head = dialed.front();
  iterator it = dialed.begin();
  for (++it; it.valid(); ++it) {
    if (!IsSameParty(head.GetLocal(), head.GetRemote(), *it, head.GetContactId())) continue;
    if (dialed_cursor == it) dialed_cursor.reset();
    Remove(dialed, it, false);
    changed(kCallListDialed);
    return;
  }
}

int CallLists::GetEntryById(int type, int id, call_list_entry& out) {
  iterator it = FindById(type, id);
  if (!it.valid()) return 0;
  out = *it;
  return 1;
}

CallLists::iterator CallLists::FindById(int type, int id) {
  call_list& l = GetList(type);
  for (iterator it = l.begin(); it.valid(); ++it)
    if (it->GetId() == id) return it;
  return l.end();
}

CallLists::iterator CallLists::FindByCallId(int type, const str& call_id) {
  call_list& l = GetList(type);
  for (iterator it = l.begin(); it.valid(); ++it)
    if (it->call_id == call_id) return it;
  return l.end();
}

void CallLists::ForEach(int type, formatter format, void* context, int max) {
  text = str();
  int i = 0;
  call_list& l = GetList(type);
  for (iterator it = l.begin(); it.valid(); ++it) {
    if (max != -1 && i >= max) break;
    const str piece = format(it, type, i, context);
    if (!piece.empty()) text += piece;
    ++i;
  }
}

str CallLists::GuessNumber(const str& current, const str& typed, bool next) {
  if (typed.empty()) return str();
  static const int kOrder[] = {kCallListDialed, kCallListMissed, kCallListReceived};
  for (int type : kOrder) {
    for (const call_list_entry& e : GetList(type)) {
      const str r = e.GetRemote();
      const str normal = host_.call_list_normalize(r);
      if (normal.find(typed, true) < 0 || r.find(typed, true) < 0) continue;
      if (!next) return r;
      if (!current.empty() && str::less_nocase(current, r)) return r;
    }
  }
  return str();
}

void CallLists::Load() {
  settings* set = host_.call_list_settings();
  if (set == nullptr) return;
  for (int i = 0; i < kStoredEntries; ++i) {
    for (const stored_list& s : kStored) {
      const str local = set->get_array_value(s.ids[0], i);
      const int n = local.empty() ? -1 : host_.call_list_identity(local);
      if (n < 1) continue;
      call_list_entry e;
      e.SetRemote(set->get_array_value(s.ids[1], i));
      e.SetTime(set->get_array_value(s.ids[2], i));
      e.SetDate(set->get_array_value(s.ids[3], i));
      e.SetDuration(set->get_array_value(s.ids[4], i));
      e.SetCosts(set->get_array_value(s.ids[5], i));
      e.SetCount(s.type == kCallListMissed ? 1 : 0);
      e.SetId(kStoredEntries - 1 - i);
      e.SetLocal(local);
      e.SetIdentityIndex(n - 1);
      ContactManager& m = host_.call_list_contacts().GetManager(ManagerId(ContactManagers::Memory, n));
      ContactManagerMemory* memory = dynamic_cast<ContactManagerMemory*>(&m);
      ContactId found;
      bool ok = false;
      if (memory != nullptr) {
        ok = memory->FindByNumber(e.GetRemote(), found) == ContactAccessResult::AllGood && found.IsValid();
        if (!ok) {
          Contact fresh;
          ok = memory->AddContact(fresh) == ContactAccessResult::AllGood;
          if (ok) found = fresh.id();
        }
      }
      if (ok) {
        e.SetContactId(found);
        memory->AddReference(found);
        str display, uri;
        if (!e.GetRemote().empty()) host_.call_list_split_party(e.GetRemote(), display, uri);
        if (!uri.empty()) {
          ContactDetail number(ContactManagers::Memory, DetailCategory::PhoneNumber, NumberSubCategory::Unqualified);
          number.SetSource(SourceIndicator::Unknown);
          number.SetValue(uri);
          host_.call_list_contacts().AddDetail(found, number);
          if (!display.empty()) {
            ContactDetail name(ContactManagers::Memory, DetailCategory::Name, NameSubCategory::DisplayName);
            name.SetSource(SourceIndicator::Unknown);
            name.SetValue(display);
            host_.call_list_contacts().AddDetail(found, name);
          }
        }
      } else if (!m.IsValid()) {
        log_printf(LOG_DEBUG1, LOG_MOD_GUI, "Cannot create contact for %s, since its identity ('%s', %d) cannot be resolved\n",
                   e.GetRemote().c_str(), local.c_str(), n);
      }
      GetList(s.type).push_back(e);
    }
  }
  ResetCursors();
}
