#pragma once
// Helpers of the call lists.

struct CallListsUtils {
  // Empties the call lists when the setting for that asks for it.
  static void ClearLists();
};
