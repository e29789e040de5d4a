#include "utils/call_lists_utils.h"

#include "core/pending.h"

void CallListsUtils::ClearLists() { PENDING("CallListsUtils::ClearLists"); }
void CallLists::ForEach(int, formatter, const str&, void*, int) { PENDING("CallLists::ForEach"); }
