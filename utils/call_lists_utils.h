#pragma once
// Helpers of the call lists.

#include "core/str.h"

class ContactId;

// One entry of a call list.
struct call_list_entry {
  int id = 0;
  int count = 0;
  str costs;
  str date;
  str duration;
  str identity_address;
  str remote_party;
  str time;
};

// The call lists: 1 missed, 2 dialled, 3 received.
struct CallLists {
  // Running count of entries added (AddEntry adds 1 for each).
  static int EntryCounter;
  using formatter = void (*)(const call_list_entry& entry, int list_type, const str& context, void* data);
  // Calls the formatter for each entry of the list, at most `limit`
  // entries (-1: all).
  static void ForEach(int list_type, formatter format, const str& context, void* data, int limit);

  // Copies the entry with the id into `entry`; false (entry untouched)
  // when the list has none.
  static bool GetEntryById(int list_type, int id, call_list_entry& entry);
  // Deletes the entries with the id (the missed-calls counter follows).
  static void DeleteEntry(int id, int list_type);
  // Deletes every entry of a list type.
  static void Clear(int list_type);
  // Loads the lists from their settings.
  void Load();
  int GetMissedCounter() const;
  void SetMissedCounter(int count);
  void ResetMissedCounter();
  // The list of that type (1 missed, 2 dialled, 3 received) has no entry.
  bool IsEmpty(int list_type) const;
  // A number from the lists that completes the typed prefix (the one after
  // `current` when `next`); empty when none does.
  str GuessNumber(const str& current, const str& prefix, bool next);
  // Records a call in the list of the given type.
  void AddEntry(int list_type, unsigned contact_id, const str& local_address, const str& text1, const str& text2);
  void AddEntry(int list_type, const ContactId& contact, const str& local_address, const str& text1, const str& text2);
  // Stores the charge text in the entry of the call of that contact.
  void SetCharge(const ContactId& contact, const str& identity_address, int list_type, const str& charge);
};

struct CallListsUtils {
  // Empties the call lists when the setting for that asks for it.
  static void ClearLists();
  // Opens the call-list screen of a list type (2 the dialed calls).
  static void OpenCallLists(int list_type);
  // True while the call-list screen is shown; `list_type` then the type
  // of the list it shows (1 missed, 2 dialed, 3 received, 4 parked).
  static bool IsCallListScreenOpen(int& list_type);
  // The dialled, missed and received lists as the HTML the pushed web
  // call view ends with.
  static str WebCallListsHtml();
};
