#pragma once
// The call lists.

struct CallListsUtils {
  // With save_latest_callrecords_to_flash on, refills the call-record
  // settings with the newest entries of the call lists.
  static void ClearLists();
};
