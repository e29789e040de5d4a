#pragma once
// The phone's call lists: dialled, missed, received and parked calls, newest
// first, at most 100 entries each. Every entry holds a reference on the
// contact that stands for its party. The newest five entries of the first
// three lists are kept in the call-record settings and rebuilt at start;
// a change of those lists asks the host to store them, at most once per
// kStoreDelayMs, so that a burst of calls writes the flash once.

#include <cstdint>

#include "Common/eventloop/timer.h"
#include "contacts/contact_id.h"
#include "core/list.h"
#include "core/str.h"

class ContactManagerRegistry;
class EmergencyCalls;
class settings;

// List types.
constexpr int kCallListNone = 0;
constexpr int kCallListMissed = 1;
constexpr int kCallListDialed = 2;
constexpr int kCallListReceived = 3;
constexpr int kCallListParked = 4;
constexpr int kCallListMax = 5;

// "Missed", "Dialed", "Received", "Parked"; empty for other types.
str call_list_type_name(int type);
// The type of a name (case ignored); 5 for any other name.
int call_list_type_by_name(const str& name);
// The language key of the list's title.
str call_list_title(int type);
// " m:ss" below an hour, " h:mmh" from one hour on.
str format_call_duration(int seconds);

struct call_list_time {
  int32_t sec = 0;
  int32_t usec = 0;
};

class call_list_entry {
 public:
  int GetId() const { return id; }
  void SetId(int v) { id = v; }
  int GetCount() const { return count; }
  void SetCount(int v) { count = v; }
  str GetCosts() const { return costs; }
  void SetCosts(const str& v) { costs = v; }
  str GetDate() const { return date; }
  void SetDate(const str& v) { date = v; }
  str GetDuration() const { return duration; }
  void SetDuration(const str& v) { duration = v; }
  int GetIdentityIndex() const { return identity_index; }
  void SetIdentityIndex(int v) { identity_index = v; }
  str GetLocal() const { return local; }
  void SetLocal(const str& v) { local = v; }
  str GetRemote() const { return remote; }
  void SetRemote(const str& v) { remote = v; }
  str GetTime() const { return time; }
  void SetTime(const str& v) { time = v; }
  call_list_time GetStartTime() const { return start_time; }
  void SetStartTime(const call_list_time& v) { start_time = v; }
  ContactId GetContactId() const { return contact_id; }
  void SetContactId(const ContactId& v) { contact_id = v; }

  str call_id;       // Parked: the parked call's Call-ID while it is parked
  str on_behalf_of;  // the line URI of the call; the park orbit of a parked call

 private:
  int id = 0;
  int count = 0;
  str costs;
  str date;
  str duration;
  int identity_index = 0;
  str local;
  str remote;
  str time;
  call_list_time start_time;
  ContactId contact_id;
};

using call_list = list<call_list_entry>;

// What the lists need of the phone around them.
class call_lists_host {
 public:
  virtual ~call_lists_host() = default;
  // The identity number (1 to 12) whose address this is; below 1 for none.
  virtual int call_list_identity(const str& local_address) = 0;
  // The stored address of identity index 0 to 11.
  virtual str call_list_identity_address(int index) = 0;
  // An address as user@host[:port].
  virtual str call_list_normalize(const str& address) = 0;
  // The time and date texts of now.
  virtual void call_list_now(str& time_text, str& date_text) = 0;
  // The name a screen shows for an entry's party (empty without a contact).
  virtual str call_list_party_name(const ContactId& contact, const str& remote) = 0;
  // Display name and URI of a name-address.
  virtual void call_list_split_party(const str& party, str& display, str& uri) = 0;
  // A Missed entry was deleted: the missed-call counts are reset.
  virtual void call_list_missed_seen() = 0;
  // One more missed call for identity index 0 to 11.
  virtual void call_list_missed_call(int identity_index) = 0;
  virtual ContactManagerRegistry& call_list_contacts() = 0;
  // The settings store; null while there is none.
  virtual settings* call_list_settings() = 0;
  // The stored lists are due: their newest entries go to flash.
  virtual void call_lists_store() = 0;
};

// What a call channel gives the lists.
struct call_list_channel {
  bool valid = false;
  ContactId contact;  // the last contact of the channel
  bool has_contact = false;
  int identity = 0;  // identity number 1 to 12
  str local;         // the identity's address
  str remote;
  str line_uri;
  str end_reason_text;
  str end_reason_cause;
};

class CallLists {
 public:
  using iterator = call_list::iterator;
  // Called with the entry, the list type, its position (0 for the head)
  // and the context; returns the entry's text.
  using formatter = str (*)(iterator entry, int type, int position, void* context);
  // A change is stored this long after the first change since the last
  // store.
  static constexpr int kStoreDelayMs = 3000;

  // The host and the emergency calls (whether one is in progress) outlive
  // the lists.
  CallLists(call_lists_host& host, const EmergencyCalls& emergency) : host_(host), emergency_(emergency) {}
  CallLists(const CallLists&) = delete;
  CallLists& operator=(const CallLists&) = delete;
  ~CallLists();

  void Load();
  // The new entry's id, -1 when nothing was added.
  int AddEntry(int type, const ContactId& contact, const str& local, const str& remote, const str& extra);
  int AddChannel(int type, const call_list_channel& channel);
  // 1 when a Missed entry was added.
  int AddMissedCall(const call_list_channel& channel);
  void AddIncoming(int identity_index, const ContactId& contact, const str& remote, const str& extra);
  void UpdateFromCall(int type, const ContactId& contact, const str& local, const str& remote);
  void SetDuration(const ContactId& contact, const str& local, bool received, call_list_time start,
                   const str& text);
  void SetCosts(const ContactId& contact, const str& local, bool received, const str& text);

  void DeleteEntry(int id, int type);
  int DeleteAtCursor(int type);
  void Clear(int type);
  void ClearAll();
  void RemoveDialedDuplicate();

  int GetEntryById(int type, int id, call_list_entry& out);
  iterator FindById(int type, int id);
  iterator FindByCallId(int type, const str& call_id);
  call_list& GetList(int type);
  iterator& GetCursor(int type);
  bool HasCursor(int type) { return GetCursor(type).valid(); }
  void ResetCursors();
  int Size(int type);
  bool IsEmpty(int type) { return Size(type) == 0; }

  int GetMissedCounter() const { return missed_counter; }
  void SetMissedCounter(int count) { missed_counter = count; }
  void ResetMissedCounter() { missed_counter = 0; }
  int GetAddedCounter() const { return added_counter; }
  void SetCurrentType(int& type);
  int GetCurrentType() const { return current_type; }
  bool IsCurrentType(int type) const { return current_type == type; }

  void ForEach(int type, formatter format, void* context, int max);
  str GetText() const { return text; }
  str GuessNumber(const str& current, const str& typed, bool next);

  bool IsRecorded(int type, int identity);
  bool IsSameParty(const str& local, const str& remote, const call_list_entry& e, const ContactId& contact);
  str ContactNumber(const ContactId& contact);
  static call_list_time Now();

 private:
  void Reference(const ContactId& contact, bool add);
  // A list of the stored ones changed: its store is due soon.
  void changed(int type);
  static void store_due(void* self, void*);
  // Removes the entry after releasing its reference; memory_only keeps
  // references held in other stores.
  iterator Remove(call_list& l, iterator it, bool memory_only);
  // The newest of the first 100 entries of the call with the contact and
  // local address in the Received or Dialed list.
  iterator FindCall(const ContactId& contact, const str& local, bool received_list);
  bool setting_on(int array_id, int index, bool def);
  str scalar(int id);
  // One word of the missed-call filter setting: the end reason text it
  // matches, or the cause it matches ('=') or lies under ('<').
  struct missed_call_filter {
    char kind = 0;  // 't' text, '=' or '<' cause, 0 matches nothing
    str value;
    int number = 0;
  };
  const list<missed_call_filter>& missed_call_filters(const str& text);

  call_lists_host& host_;
  const EmergencyCalls& emergency_;
  int added_counter = 0;
  int missed_counter = 0;
  call_list dialed;
  iterator dialed_cursor;
  call_list missed;
  iterator missed_cursor;
  call_list received;
  iterator received_cursor;
  call_list parked;
  iterator parked_cursor;
  str text;
  int current_type = 0;
  // The last filter setting and its words (an empty text has none).
  str filter_text_;
  list<missed_call_filter> filter_words_;
  timeout store_timer_;
};
