#pragma once
// tbook_records: what the XCAP exchange needs of the local phone book. An
// entry is named by its id (0 to 199); attributes are the phone book's
// numbers (1 name, 2 number, 4 contact type, 6 first name, 7 last name,
// 8 number type, 9 group, 14 title, 15 organization, 16 email, 17 note,
// 21 modified mark, 22 entry_id). A contact is a single entry, or a master
// with one member per number.

#include "core/list.h"
#include "core/str.h"

class tbook_records {
 public:
  virtual ~tbook_records() = default;

  // Singles and masters, in phone-book order.
  virtual list<int> Contacts() = 0;
  // The members of the contact that the entry belongs to, in order; empty
  // for a single.
  virtual list<int> Members(int id) = 0;
  virtual bool IsMember(int id) = 0;
  // The master of a member, the entry itself otherwise; -1 when none.
  virtual int MasterOf(int id) = 0;
  // The entry's own attribute; empty for an unknown id.
  virtual str Get(int id, int attribute) = 0;
  // Through the phone book's attribute setter, with its rules.
  virtual void Set(int id, int attribute, const str& value) = 0;
  // Stores an entry_id without setting the modified mark.
  virtual void StoreEntryId(int id, const str& entry_id) = 0;
  // The entry holding the number, or a new one; -1 when the book is full.
  virtual int FindOrMake(const str& number) = 0;
  // Makes the entry a member of the contact (turning a single into a master).
  virtual void MakeMember(int member, int contact) = 0;
  // Removes the entry, keeping masters and members consistent.
  virtual void Remove(int id) = 0;
  // The entry's display text of that kind (1 name, 9 name or number).
  virtual str Text(int id, int kind) = 0;
  // A SIP URI as user@host (with the port when there is one).
  virtual str NormalizeUri(const str& uri) = 0;
  // While set, the phone book's changes set no modified marks.
  virtual void SetSyncing(bool syncing) = 0;
};
