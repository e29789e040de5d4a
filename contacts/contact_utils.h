#pragma once
// Helpers of the contact managers.

#include "contacts/contact.h"
#include "core/str.h"

struct ContactUtils {
  // A debug text of the contacts of a manager for an identity (1 to 12).
  static str DumpContacts(const str& manager, int identity);
  // Opens the contact-list screen on the results of a directory search.
  static void OpenContactList(int manager_type, const str& typed, const str& sort, bool predict,
                              bool awaiting_transfer_target, int flag, const ListContact& results,
                              unsigned request_id);
};
