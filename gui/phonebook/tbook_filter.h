#pragma once
// A filter of the phone-book list.

#include "core/str.h"

// One phone-book filter: field number (0 marks a free slot), the value
// and a flag word.
struct tbook_filter {
  int field = 0;
  str value;
  int flag = 0;
};

extern const tbook_filter kTbookFilterDeny;         // 4 "deny" 0
extern const tbook_filter kTbookFilterTrue;         // 20 "true" 1
extern const tbook_filter kTbookFilterMemberAlias;  // 6 "Member_Alias" 0
