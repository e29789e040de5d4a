#pragma once
// Helpers of the call lists.

#include "core/str.h"

// One entry of a call list.
struct call_list_entry;

// The call lists: 1 missed, 2 dialled, 3 received.
struct CallLists {
  using formatter = void (*)(const call_list_entry& entry, int list_type, const str& context, void* data);
  // Calls the formatter for each entry of the list, at most `limit`
  // entries (-1: all).
  static void ForEach(int list_type, formatter format, const str& context, void* data, int limit);

  // Loads the lists from their settings.
  void Load();
  int GetMissedCounter() const;
  // Records a call in the list of the given type.
  void AddEntry(int list_type, unsigned contact_id, const str& local_address, const str& text1, const str& text2);
};

struct CallListsUtils {
  // Empties the call lists when the setting for that asks for it.
  static void ClearLists();
  // Opens the call-list screen of a list type (2 the dialed calls).
  static void OpenCallLists(int list_type);
};
