#pragma once
// BriaTbookXchanger: merges an XCAP resource-lists document (RFC 4826) of
// the server with the local phone book. The document's first list must be
// "Contact List" or "oma_allcontacts"; each `entry` is one contact with its
// details as cp:prop name/value pairs. Entries deleted locally leave the
// document, the server's contacts are created, changed or deleted locally,
// and local changes are written back; GetXml then gives the document to
// send, or nothing when it did not change.
//
// A contact and an entry are linked by the entry_id (32 hex digits). Local
// contacts without one are uploaded as new entries; server entries leave the
// document only when deleted locally. A document without the contact list
// changes nothing locally.

#include "contacts/tbook_records.h"
#include "core/list.h"
#include "core/str.h"
#include "xml/xml_tree.h"

class BriaTbookXchanger {
 public:
  // The domain of the URIs of entries the phone creates; it never resolves.
  static const char* const kPlaceholderDomain;

  // Parses the document; `book` is the local phone book (null: none).
  BriaTbookXchanger(const str& server_xml, tbook_records* book);
  virtual ~BriaTbookXchanger();
  BriaTbookXchanger(const BriaTbookXchanger&) = delete;
  BriaTbookXchanger& operator=(const BriaTbookXchanger&) = delete;

  // The phone-book entries the document's contacts need: one per number,
  // plus a master for a contact with several.
  int CountEntries();
  bool HasParseErrors();
  // The whole exchange; the ids are the entries deleted locally since the
  // last exchange.
  void DeleteLocallyDeleted(list<str> locally_deleted_ids);
  // The changed document without XML declaration; empty when unchanged.
  str GetXml();

 private:
  struct number_record {
    str number;
    str type;  // sip, business, home or mobile
  };
  struct match_record {
    str id;
    int index = -1;
  };
  struct contact_record {
    list<number_record> numbers;
    list<str> categories;
    str email, comment, profession, company, display_name, given_name, surname, entry_id;
    void clear() { *this = contact_record(); }
  };

  xml_tree* ContactList();
  void ReadContact(const xml_tree& entry);
  void ReadCategoryNames();
  void MatchEntries();
  void ApplyServerEntries();
  void TbookUpdateContact(int index);
  void TbookCreateContact();
  void SetContactTexts(int id, bool with_entry_id);
  void ApplyCategories(int id);
  void WriteLocalChanges();
  bool StripEntry(xml_tree& entry);
  str NewEntryId();
  void WriteContactDetails(int id, xml_tree& entry);
  void WriteNumbers(xml_tree& entry);
  void WriteCategories(xml_tree& entry);
  str NumberType(const str& property_name, const str& value) const;

  tbook_records* book;
  contact_record contact;
  list<str> category_definitions;
  str friend_name, family_name, work_name, colleague_name, deny_name, vip_name;
  list<str> known_entry_ids;
  list<str> skip_list;
  list<str> locally_deleted;
  list<match_record> matches;
  xml_tree document;
  bool changed = false;
};
