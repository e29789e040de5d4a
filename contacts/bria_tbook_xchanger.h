#pragma once
// BriaTbookXchanger: merges an XCAP resource-lists document of the server
// with the local phone book ("Contact List" or "oma_allcontacts" under
// "resource-lists"): entries deleted locally leave the document, the
// document's entries are created, changed or deleted locally, and the
// document is given back when the merge changed it.

#include "core/list.h"
#include "core/str.h"

class BriaTbookXchanger {
 public:
  explicit BriaTbookXchanger(const str& server_xml);
  ~BriaTbookXchanger();
  BriaTbookXchanger(const BriaTbookXchanger&) = delete;
  BriaTbookXchanger& operator=(const BriaTbookXchanger&) = delete;

  // Entry elements of the document's contact list.
  int CountEntries();
  bool HasParseErrors();
  void DeleteLocallyDeleted(const list<str>& locally_deleted_ids);
  // The document when the merge changed it; empty otherwise.
  str GetXml();
};
