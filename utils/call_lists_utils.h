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
};

struct CallListsUtils {
  // Empties the call lists when the setting for that asks for it.
  static void ClearLists();
};
