/*
 * Each member here but the destructor reports its own name through PENDING; those with a result
 * return an empty one: zero entries, no parse errors, an empty string.
 */
#include "contacts/bria_tbook_xchanger.h"
#include "core/pending.h"

BriaTbookXchanger::BriaTbookXchanger(const str&) { PENDING("BriaTbookXchanger::BriaTbookXchanger"); }
BriaTbookXchanger::~BriaTbookXchanger() = default;
int BriaTbookXchanger::CountEntries() {
  PENDING("BriaTbookXchanger::CountEntries");
  return 0;
}
bool BriaTbookXchanger::HasParseErrors() {
  PENDING("BriaTbookXchanger::HasParseErrors");
  return false;
}
void BriaTbookXchanger::DeleteLocallyDeleted(const list<str>&) { PENDING("BriaTbookXchanger::DeleteLocallyDeleted"); }
str BriaTbookXchanger::GetXml() {
  PENDING("BriaTbookXchanger::GetXml");
  return str();
}
