#include "utils/call_lists_utils.h"

#include "core/pending.h"

void CallListsUtils::ClearLists() { PENDING("CallListsUtils::ClearLists"); }
void CallLists::ForEach(int, formatter, const str&, void*, int) { PENDING("CallLists::ForEach"); }
void CallListsUtils::OpenCallLists(int) { PENDING("CallListsUtils::OpenCallLists"); }

bool CallListsUtils::IsCallListScreenOpen(int&) {
  PENDING("CallListsUtils::IsCallListScreenOpen");
  return false;
}
str CallListsUtils::WebCallListsHtml() {
  PENDING("CallListsUtils::WebCallListsHtml");
  return str();
}
void CallLists::Load() { PENDING("CallLists::Load"); }
int CallLists::GetMissedCounter() const {
  PENDING("CallLists::GetMissedCounter");
  return 0;
}
void CallLists::SetMissedCounter(int) { PENDING("CallLists::SetMissedCounter"); }
void CallLists::ResetMissedCounter() { PENDING("CallLists::ResetMissedCounter"); }
bool CallLists::IsEmpty(int) const {
  PENDING("CallLists::IsEmpty");
  return true;
}
str CallLists::GuessNumber(const str&, const str&, bool) {
  PENDING("CallLists::GuessNumber");
  return str();
}
int CallLists::EntryCounter = 0;

void CallLists::AddEntry(int, unsigned, const str&, const str&, const str&) { PENDING("CallLists::AddEntry"); }
void CallLists::AddEntry(int, const ContactId&, const str&, const str&, const str&) { PENDING("CallLists::AddEntry"); }
void CallLists::SetCharge(const ContactId&, const str&, int, const str&) { PENDING("CallLists::SetCharge"); }
bool CallLists::GetEntryById(int, int, call_list_entry&) {
  PENDING("CallLists::GetEntryById");
  return false;
}
void CallLists::DeleteEntry(int, int) { PENDING("CallLists::DeleteEntry"); }
void CallLists::Clear(int) { PENDING("CallLists::Clear"); }
