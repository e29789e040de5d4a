/*
 * Merges the phone book with a contact list received from the server as XML, in both directions.
 * The constructor parses the document and empties it unless its list has an expected name.
 * DeleteLocallyDeleted then runs the whole merge: read the category names, pair entries with
 * contacts by entry id, apply the server's entries to the book, and write local changes into the
 * same document. The steps share `contact`, a scratch record refilled for each entry, and
 * `skip_list`, the ids whose server version must not be applied. GetXml comes last and returns
 * text only if `changed` was set.
 */
#include "contacts/bria_tbook_xchanger.h"

#include <algorithm>
#include <vector>

#include "core/log.h"
#include "core/random.h"

// Host part of the uri given to entries created here. A number property whose value ends in it
// gets no type in NumberType and is kept by StripEntry.
const char* const BriaTbookXchanger::kPlaceholderDomain = "contacts.phone.invalid";

namespace {

// The element and property names of the exchange.
struct names {
  const str resource_lists{"resource-lists"}, list{"list"}, entry{"entry"}, display_name{"display-name"};
  const str contact_list{"Contact List"}, oma_allcontacts{"oma_allcontacts"};
  const str name{"name"}, value{"value"}, entry_id{"entry_id"};
  // A repeatable property has two texts: the bare name for its first value, and the name with "#"
  // as the prefix of the further, numbered ones.
  const str sip_address{"sip_address"}, sip_address_n{"sip_address#"}, sip_scheme{"sip:"};
  const str business_number{"business_number"}, business_number_n{"business_number#"};
  const str mobile_number{"mobile_number"}, mobile_number_n{"mobile_number#"};
  const str home_number{"home_number"}, home_number_n{"home_number#"};
  const str category{"category"}, category_n{"category#"};
  const str given_name{"given_name"}, surname{"surname"}, email_address{"email_address"}, comment{"comment"};
  const str profession{"profession"}, company{"company"}, stamp{"stamp"}, data_hash{"data_hash"};
  const str uri{"uri"}, prop{"cp:prop"}, number{"number"}, type{"type"};
  const str at_placeholder = str("@") + BriaTbookXchanger::kPlaceholderDomain;
};

// Built at first use and alive until the program ends, so callers may keep pointers and references
// to its members, as WriteNumbers does.
const names& n() {
  static const names texts;
  return texts;
}

bool contains_exact(const list<str>& ids, const str& id) {
  for (const str& s : ids)
    if (s.equals(id, true)) return true;
  return false;
}

bool is_prop(const xml_tree& child) { return child.GetTagName() == n().prop; }

// "base" or "base#..." (the prefix in exact case).
bool is_named(const str& name, const str& base, const str& base_n) {
  // For the base home_number this accepts "home_number" and "home_number#1", but not
  // "home_number2".
  return name == base || name.starts_with(base_n, true);
}

bool is_category_prop(const str& name) { return is_named(name, n().category, n().category_n); }

// Has to cover the same names as NumberType. A kind known there but missing here would survive
// StripEntry and stand in the entry beside the copy that WriteNumbers adds.
bool is_number_prop(const str& name) {
  return is_named(name, n().sip_address, n().sip_address_n) ||
         is_named(name, n().business_number, n().business_number_n) ||
         is_named(name, n().home_number, n().home_number_n) || is_named(name, n().mobile_number, n().mobile_number_n);
}

// A number the phone never wrote: left alone.
bool is_foreign_number(const str& value) { return value.ends_with(n().at_placeholder); }

// The first entry_id property counts. An empty result means that the entry has no id yet, and the
// merge then treats it as a new contact.
str entry_id_of(const xml_tree& entry) {
  for (const xml_tree& child : entry.GetChildList())
    if (is_prop(child) && child.GetAttribute(n().name) == n().entry_id) return child.GetAttribute(n().value);
  return str();
}

xml_tree make_prop(const str& name, const str& value) {
  xml_tree element(n().prop, str());
  element.SetAttribute(n().name, name);
  element.SetAttribute(n().value, value);
  return element;
}

}  // namespace

// The book may be null: ReadContact then takes numbers as they stand and DeleteLocallyDeleted does
// nothing, so such an object can still count entries. A book that is given must stay valid through
// the merge.
BriaTbookXchanger::BriaTbookXchanger(const str& server_xml, tbook_records* records) : book(records) {
  document.SetInnerXml(server_xml);
  // The document is left as parsed, so that HasParseErrors can report the failure.
  if (document.HasParseErrors()) return;
  xml_tree* list_element = ContactList();
  const str list_name = list_element != nullptr ? list_element->GetAttribute(n().name) : str();
  // A document without a list element yields an empty name and ends in the error below as well.
  if (list_name == n().contact_list || list_name == n().oma_allcontacts) return;
  log_printf(LOG_ERROR, LOG_MOD_TOOLS,
             "BriaTbookXchanger(str server_xml)::TbookSyncOnReceiveDirectory: cannot find Contact List in directory "
             "xml from server\n");
  // With the document emptied, ContactList finds no list and the merge leaves the phone book
  // alone.
  document.Clear();
}

BriaTbookXchanger::~BriaTbookXchanger() = default;

bool BriaTbookXchanger::HasParseErrors() { return document.HasParseErrors(); }

// Looks the list up anew on each call and returns a pointer into `document`, which keeps
// ownership. Null when resource-lists or the list inside it is missing.
xml_tree* BriaTbookXchanger::ContactList() {
  auto lists = document.FindChildMutable(n().resource_lists);
  if (!lists.valid()) return nullptr;
  auto list_element = lists->FindChildMutable(n().list);
  return list_element.valid() ? &*list_element : nullptr;
}

// Counts the phone book records the server's entries would need. Overwrites `contact`, so it must
// not be called between a ReadContact and the use of its result.
int BriaTbookXchanger::CountEntries() {
  xml_tree* list_element = ContactList();
  if (list_element == nullptr) return 0;
  int count = 0;
  for (const xml_tree& entry : list_element->GetChildList()) {
    if (entry.GetTagName() != n().entry || entry.ChildCount() == 0) continue;
    ReadContact(entry);
    const int numbers = contact.numbers.count();
    // Several numbers need a master record besides one record each: three numbers count as 4, one
    // number as 1, none as 0.
    count += numbers + (numbers > 1 ? 1 : 0);
  }
  return count;
}

str BriaTbookXchanger::NumberType(const str& name, const str& value) const {
  // Tested before the names, so a placeholder address has no type even in a sip_address property.
  // An empty type makes ReadContact ignore the value.
  if (is_foreign_number(value)) return str();
  if (is_named(name, n().sip_address, n().sip_address_n)) return str("sip");
  if (is_named(name, n().business_number, n().business_number_n)) return str("business");
  if (is_named(name, n().home_number, n().home_number_n)) return str("home");
  if (is_named(name, n().mobile_number, n().mobile_number_n)) return str("mobile");
  return str();
}

// Replaces whatever `contact` held with the fields of one entry. Properties it does not know are
// passed over; they stay in the document.
void BriaTbookXchanger::ReadContact(const xml_tree& entry) {
  contact.clear();
  for (const xml_tree& child : entry.GetChildList()) {
    if (child.GetTagName() == n().display_name) {
      // Decoded: the name is stored and shown as text, not as markup.
      contact.display_name = child.GetText();
      continue;
    }
    if (!is_prop(child)) continue;
    const str name = child.GetAttribute(n().name);
    const str value = child.GetAttribute(n().value);
    // A single-valued property given twice keeps its last value, while categories and numbers are
    // collected in document order.
    if (name == n().given_name) contact.given_name = value;
    else if (name == n().surname) contact.surname = value;
    else if (name == n().email_address) contact.email = value;
    else if (name == n().entry_id) contact.entry_id = value;
    else if (name == n().comment) contact.comment = value;
    else if (name == n().profession) contact.profession = value;
    else if (name == n().company) contact.company = value;
    else if (is_category_prop(name)) contact.categories.push_back(value);
    else if (const str type = NumberType(name, value); !type.empty()) {
      // TbookUpdateContact compares these numbers with those stored in the book, so they have to
      // be in the book's normalised form. A value that normalises to nothing is dropped.
      const str number = book != nullptr ? book->NormalizeUri(value) : value;
      if (!number.empty()) contact.numbers.push_back(number_record{number, type});
    }
  }
  // A number given twice is one number.
  for (auto it = contact.numbers.begin(); it.valid(); ++it) {
    auto later = it;
    for (++later; later.valid(); ++later)
      if (later->number == it->number) {
        contact.numbers.erase(later);
        break;
      }
  }
}

// Reads the category definitions, which are properties of the list itself and not of an entry, and
// decides which of them stands for each group and contact type the phone knows. ApplyCategories
// and WriteContactDetails translate through these names, so this has to run before both.
void BriaTbookXchanger::ReadCategoryNames() {
  xml_tree* list_element = ContactList();
  std::vector<std::pair<int, str>> found;
  if (list_element != nullptr) {
    for (const xml_tree& child : list_element->GetChildList()) {
      if (!is_prop(child)) continue;
      const str name = child.GetAttribute(n().name);
      if (!name.starts_with(n().category, true)) continue;
      const str rest = name.substr(n().category_n.length());
      // "category#3" leaves "3" and gives position 3. A name without a number counts as position
      // 1, the place WriteLocalChanges writes without a number.
      const int position = rest.is_number() ? rest.to_int(1) : 1;
      const str value = child.GetAttribute(n().value);
      bool known = false;
      // A value defined twice keeps the position of its first occurrence.
      for (const auto& f : found) known = known || f.second == value;
      if (!known) found.emplace_back(position, value);
    }
  }
  // Orders by position and, for equal positions, by name without regard to case. WriteLocalChanges
  // numbers the result afresh, so positions 1, 4 and 7 become 1, 2 and 3.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : str::less_nocase(a.second, b.second);
  });
  category_definitions.clear();
  for (const auto& f : found) category_definitions.push_back(f.second);
  friend_name = family_name = work_name = colleague_name = deny_name = vip_name = str();
  // One category fills at most one role in this pass, by the first test it meets: "work friends"
  // becomes the work name. When two categories fit the same role, the later one wins.
  for (const str& d : category_definitions) {
    if (d.contains(str("work"))) work_name = d;
    else if (d.contains(str("colle")) || d.contains(str("kolle"))) colleague_name = d;
    else if (d.contains(str("famil"))) family_name = d;
    else if (d.contains(str("dnd"))) deny_name = d;
    else if (d.contains(str("vip"))) vip_name = d;
    else if (d.contains(str("friend")) || d.contains(str("freund"))) friend_name = d;
  }
  // Weaker hints, used just for roles the first pass left open; here the first fitting category
  // wins. "home" thus stands for the family only if no category contained "famil".
  for (const str& d : category_definitions) {
    if (work_name.empty() && d.contains(str("arbeit"))) work_name = d;
    else if (colleague_name.empty() && (d.contains(str("cole")) || d.contains(str("kole")))) colleague_name = d;
    else if (family_name.empty() && d.contains(str("home"))) family_name = d;
    else if (deny_name.empty() && d.contains(str("black"))) deny_name = d;
    else if (vip_name.empty() && d.contains(str("white"))) vip_name = d;
    else if (friend_name.empty() && d.contains(str("privat"))) friend_name = d;
  }
  // No role name may stay empty: ApplyCategories would match it against a category with an empty
  // value, and WriteContactDetails would have no name to write for the group.
  if (friend_name.empty()) friend_name = "friend";
  if (family_name.empty()) family_name = "family";
  if (work_name.empty()) work_name = "work";
  if (colleague_name.empty()) colleague_name = "colleague";
  if (deny_name.empty()) deny_name = "dnd";
  if (vip_name.empty()) vip_name = "vip";
}

void BriaTbookXchanger::DeleteLocallyDeleted(list<str> locally_deleted_ids) {
  xml_tree* list_element = ContactList();
  // Without the server's contact list there is nothing to merge with: the
  // local phone book is left as it is.
  if (book == nullptr || list_element == nullptr) return;
  // Two copies with different fates: skip_list grows during the merge by the ids of locally
  // changed contacts, while locally_deleted stays as given and tells WriteLocalChanges which
  // entries to remove. Using skip_list there would delete changed contacts from the server.
  skip_list = locally_deleted_ids;
  locally_deleted = locally_deleted_ids;
  if (!skip_list.empty()) {
    // Finds out only whether one of the deleted ids is still on the server, hence the break at the
    // first hit. The entries themselves are removed in WriteLocalChanges.
    for (const xml_tree& entry : list_element->GetChildList()) {
      if (entry.GetTagName() != n().entry || !contains_exact(skip_list, entry_id_of(entry))) continue;
      log_printf(LOG_DEBUG0, LOG_MOD_TOOLS, "XCAPclient: Deleting tbook entries that were locally deleted\n");
      changed = true;
      break;
    }
  }
  // Brackets every write the merge makes to the book. None of the steps in between returns from
  // this method, so the mark is taken back in each case.
  book->SetSyncing(true);
  ReadCategoryNames();
  // The order matters: matching fills the `matches` and skip_list that ApplyServerEntries reads,
  // and the upload comes last because applying an entry can mark a merged contact for it.
  MatchEntries();
  ApplyServerEntries();
  WriteLocalChanges();
  book->SetSyncing(false);
  // A longer list means that a contact was changed locally or merged: with two deleted ids and one
  // changed contact it holds 3, and the document has to go back.
  if (skip_list.count() > locally_deleted_ids.count()) changed = true;
}

// Pairs local contacts with server entries by entry id and removes the contacts the server no
// longer has. With local ids A and B and server ids A and C, A gets its contact's index, C keeps
// -1 and B's contact is removed. ContactList must not be null here; DeleteLocallyDeleted has
// checked it.
void BriaTbookXchanger::MatchEntries() {
  struct pair {
    str entry_id;
    int index;
  };
  list<pair> locals;
  for (int id : book->Contacts()) {
    const str entry_id = book->Get(id, 22);
    // Contacts without an id are new to the server: uploaded, never deleted.
    if (entry_id.empty()) continue;
    // A contact marked "true" in attribute 21 has local changes to upload. Its id is skipped so
    // that the server's version does not overwrite them, and it stays out of `locals`, so it is
    // not removed below.
    if (book->Get(id, 21) == "true") skip_list.push_back(entry_id);
    else locals.push_back(pair{entry_id, id});
  }
  matches.clear();
  for (const xml_tree& entry : ContactList()->GetChildList()) {
    if (entry.GetTagName() != n().entry) continue;
    const str entry_id = entry_id_of(entry);
    // Recorded for skipped entries too, since NewEntryId must not hand out an id that is already
    // in the document.
    known_entry_ids.push_back(entry_id);
    // -1 stands for an entry without a local contact; ApplyServerEntries creates one for it.
    if (!contains_exact(skip_list, entry_id)) matches.push_back(match_record{entry_id, -1});
  }
  for (const pair& local : locals) {
    bool found = false;
    for (match_record& m : matches)
      if (m.id.equals(local.entry_id, true)) {
        m.index = local.index;
        found = true;
        break;
      }
    if (found) continue;
    log_printf(LOG_DEBUG2, LOG_MOD_TOOLS,
               "BriaTbookXchanger: will delete a tbook record that is not in the latested xml from server: %s\n",
               book->Text(local.index, 9).c_str());
    log_printf(LOG_DEBUG0, LOG_MOD_TOOLS, "XCAPclient: Deleting tbook entries that were deleted on server");
    book->Remove(local.index);
  }
}

void BriaTbookXchanger::ApplyServerEntries() {
  // Gives access by position for the search below. The pointers stay valid because `matches` is
  // not altered while entries are applied.
  std::vector<match_record*> records;
  for (match_record& m : matches) records.push_back(&m);
  size_t last = 0;
  for (const xml_tree& entry : ContactList()->GetChildList()) {
    if (entry.GetTagName() != n().entry || entry.ChildCount() == 0) continue;
    const str entry_id = entry_id_of(entry);
    if (contains_exact(skip_list, entry_id)) continue;
    // The records are in document order: the search starts where the last
    // one was found and wraps around once.
    int index = -1;
    // With 4 records and the last hit at 2, the search visits 2, 3, 0, 1, so the next entry in
    // order is found at the second step. With no records the loop is not entered and the modulo
    // never sees zero.
    for (size_t step = 0; step < records.size(); ++step) {
      const size_t at = (last + step) % records.size();
      if (!records[at]->id.equals(entry_id, true)) continue;
      // Entries without an id all look alike, so none of them is taken for an existing contact.
      index = entry_id.empty() ? -1 : records[at]->index;
      last = at;
      break;
    }
    ReadContact(entry);
    // Both calls below take the front of the number list, which therefore must not be empty.
    if (contact.numbers.empty()) continue;
    if (index >= 0) TbookUpdateContact(index);
    else TbookCreateContact();
  }
}

// Copies the text fields of `contact` into a record. Empty texts are written as well, so a field
// cleared on the server is cleared in the book. The entry id is needed for a new contact only; an
// updated one was found by it.
void BriaTbookXchanger::SetContactTexts(int id, bool with_entry_id) {
  book->Set(id, 16, contact.email);
  book->Set(id, 17, contact.comment);
  book->Set(id, 14, contact.profession);
  book->Set(id, 15, contact.company);
  if (with_entry_id) {
    book->Set(id, 6, contact.given_name);
    book->Set(id, 7, contact.surname);
    book->Set(id, 1, contact.display_name);
    book->Set(id, 22, contact.entry_id);
  } else {
    book->Set(id, 1, contact.display_name);
    book->Set(id, 6, contact.given_name);
    book->Set(id, 7, contact.surname);
  }
}

// Brings an existing contact in line with the server: numbers are added first and surplus ones
// removed afterwards, so when all of them were replaced the new members come in before the old
// ones go.
void BriaTbookXchanger::TbookUpdateContact(int index) {
  for (const number_record& r : contact.numbers) {
    const int e = book->FindOrMake(r.number);
    if (e < 0) continue;
    book->MakeMember(e, index);
    book->Set(e, 8, r.type);
  }
  for (int member : book->Members(index)) {
    const str number = book->Get(member, 2);
    bool kept = false;
    for (const number_record& r : contact.numbers) kept = kept || r.number == number;
    if (kept) continue;
    log_printf(LOG_DEBUG0, LOG_MOD_TOOLS, "XCAPclient: Deleting tbook member entry cause number was deleted on server");
    book->Remove(member);
  }
  // The texts go to the master of the first number, looked up after the member changes. If there
  // is none, texts and categories stay as they were.
  const int first = book->FindOrMake(contact.numbers.front().number);
  const int master = first >= 0 ? book->MasterOf(first) : -1;
  if (master < 0) return;
  SetContactTexts(master, false);
  ApplyCategories(master);
}

// Makes a contact from `contact` and uses up its number list on the way. A single number becomes a
// plain record that carries the texts itself; from two numbers on, a master holds the texts and
// the numbers are its members.
void BriaTbookXchanger::TbookCreateContact() {
  // A copy, because the next line removes the element from the list.
  const number_record first = contact.numbers.front();
  contact.numbers.pop_front();
  const int a = book->FindOrMake(first.number);
  if (a < 0) return;
  if (contact.numbers.empty()) {
    SetContactTexts(a, true);
    book->Set(a, 8, first.type);
    ApplyCategories(a);
    return;
  }
  const number_record second = contact.numbers.front();
  contact.numbers.pop_front();
  const int b = book->FindOrMake(second.number);
  if (b < 0) return;
  // If the first number already belongs to a contact, the second joins it; otherwise the two are
  // joined with each other. Either way the master is then read from the second.
  if (book->IsMember(a)) book->MakeMember(b, book->MasterOf(a));
  else book->MakeMember(a, b);
  const int m = book->IsMember(b) ? book->MasterOf(b) : -1;
  if (m < 0) {
    log_printf(LOG_NOTICE, LOG_MOD_TOOLS, "BriaTbookXchanger::TbookCreateContact was not able to create a master\n");
    return;
  }
  SetContactTexts(m, true);
  const str m_entry_id = book->Get(m, 22);
  // Only the first two numbers have been joined so far, so a third member shows that an existing
  // contact was involved. The test has to stay ahead of the loop below: after it, a plain server
  // contact with three numbers would look merged.
  if (book->Members(m).count() >= 3 && !m_entry_id.empty() && book->Get(m, 21) != "true") {
    // Merged with an existing contact: the combined one goes back.
    book->Set(m, 21, "true");
    skip_list.push_back(m_entry_id);
  }
  book->Set(a, 8, first.type);
  book->Set(b, 8, second.type);
  for (const number_record& r : contact.numbers) {
    const int e = book->FindOrMake(r.number);
    if (e < 0) continue;
    book->MakeMember(e, m);
    book->Set(e, 8, r.type);
  }
  ApplyCategories(m);
}

// Translates the categories of `contact` into a group and a contact type. When several fit, the
// last one counts.
void BriaTbookXchanger::ApplyCategories(int id) {
  if (book->IsMember(id)) id = book->MasterOf(id);
  if (id < 0) return;
  str group, type;
  for (const str& c : contact.categories) {
    if (c == work_name) group = "work";
    else if (c == colleague_name) group = "colleague";
    else if (c == friend_name) group = "friend";
    else if (c == family_name) group = "family";
    if (c == deny_name) type = "deny";
    else if (c == vip_name) type = "vip";
  }
  // An unrecognised category leaves the group as it was, but the type is written even when empty,
  // so that a VIP or deny mark removed on the server goes away. The group belongs to the contact,
  // the type to its first member, or to the contact itself if it has none.
  if (!group.empty()) book->Set(id, 9, group);
  const list<int> members = book->Members(id);
  book->Set(members.empty() ? id : members.front(), 4, type);
}

// Draws again until the id differs from those of the server's entries and from those
// WriteLocalChanges has assigned earlier in the same run.
str BriaTbookXchanger::NewEntryId() {
  str id;
  do id = random_hex32().to_upper();
  while (contains_exact(known_entry_ids, id));
  return id;
}

// Removes from a server entry what the upload writes afresh, and leaves the entry id, foreign
// numbers and unknown properties in place, so data the phone does not understand survives the
// round trip.
bool BriaTbookXchanger::StripEntry(xml_tree& entry) {
  list<str> kept_categories;
  auto& children = entry.GetChildList();
  for (auto it = children.begin(); it.valid();) {
    bool remove = it->GetTagName() == n().display_name;
    if (is_prop(*it)) {
      const str name = it->GetAttribute(n().name);
      const str value = it->GetAttribute(n().value);
      if (name == n().given_name || name == n().surname || name == n().email_address || name == n().comment ||
          name == n().profession || name == n().company || name == n().stamp || name == n().data_hash) {
        // stamp and data_hash go as well, though WriteLocalChanges does not write them again.
        remove = true;
      } else if (is_number_prop(name)) {
        remove = !is_foreign_number(value);
      } else if (is_category_prop(name)) {
        remove = true;
        // VIP and deny come from the contact type, written below.
        if (value != vip_name && value != deny_name) kept_categories.push_back(value);
      }
    }
    if (remove) {
      changed = true;
      // RemoveChild moves the iterator on, so only the other branch increments it.
      entry.RemoveChild(it);
    } else {
      ++it;
    }
  }
  // ReadContact clears `contact`, so the categories collected above can be put in only after it.
  ReadContact(entry);
  contact.categories = kept_categories;
  return true;
}

// Carries the local state into the document: first entries are dropped, then changed and new
// contacts written, and at the end the category definitions.
void BriaTbookXchanger::WriteLocalChanges() {
  xml_tree* list_element = ContactList();
  if (list_element == nullptr) return;
  // Entries leave the document when they were deleted locally, or when
  // they had no id and their contact goes up as a new entry. Contacts the
  // phone does not keep (no numbers, a full phone book) stay on the server.
  auto& entries = list_element->GetChildList();
  for (auto it = entries.begin(); it.valid();) {
    bool remove = false;
    if (it->GetTagName() == n().entry && it->ChildCount() > 0) {
      const str entry_id = entry_id_of(*it);
      if (!entry_id.empty()) {
        remove = locally_deleted.contains(entry_id);
      } else {
        ReadContact(*it);
        remove = !contact.numbers.empty();
      }
    }
    if (remove) {
      changed = true;
      list_element->RemoveChild(it);
    } else {
      ++it;
    }
  }
  for (int id : book->Contacts()) {
    const str entry_id = book->Get(id, 22);
    // A contact that has an id and no change mark is already on the server as it is.
    if (book->Get(id, 21) != "true" && !entry_id.empty()) continue;
    contact.clear();
    xml_tree* target = nullptr;
    if (!entry_id.empty()) {
      for (xml_tree& entry : entries)
        if (entry.GetTagName() == n().entry && entry_id_of(entry) == entry_id) target = &entry;
      if (target == nullptr) continue;  // gone from the server meanwhile
      StripEntry(*target);
    } else {
      const str fresh = NewEntryId();
      log_printf(LOG_DEBUG2, LOG_MOD_TOOLS, "XCAPclient: Assigning entry_id %s to new entry with index [%d]\n",
                 fresh.c_str(), id);
      known_entry_ids.push_back(fresh);
      xml_tree entry(n().entry, str());
      entry.SetAttribute(n().uri, n().sip_scheme + fresh + n().at_placeholder);
      entry.AddChild(make_prop(n().entry_id, fresh));
      // `target` has to point at the element inside the document; the local `entry` ends with this
      // block, and details added to it would be lost.
      target = &*list_element->AddChild(entry);
      // Without the stored id the contact would count as new at the next merge and go up a second
      // time.
      book->StoreEntryId(id, fresh);
    }
    changed = true;
    str name = book->Text(id, 1);
    if (name.empty()) name = book->Text(id, 9);
    target->AddChild(xml_tree(n().display_name, name), true);
    const struct {
      const str& name;
      int attribute;
    } texts[] = {{n().given_name, 6}, {n().surname, 7}, {n().profession, 14},
                 {n().company, 15},   {n().email_address, 16}, {n().comment, 17}};
    // StripEntry has taken the old values out, so nothing is doubled here, and an empty text
    // leaves no property behind.
    for (const auto& t : texts)
      if (const str value = book->Get(id, t.attribute); !value.empty()) target->AddChild(make_prop(t.name, value));
    WriteContactDetails(id, *target);
  }
  // The definitions are rewritten after the contacts, because WriteCategories may have appended
  // names that the server's list did not have.
  for (auto it = entries.begin(); it.valid();) {
    if (is_prop(*it) && it->GetAttribute(n().name).starts_with(n().category, true)) list_element->RemoveChild(it);
    else ++it;
  }
  int position = 0;
  for (const str& d : category_definitions) {
    ++position;
    list_element->AddChild(make_prop(position == 1 ? n().category : n().category_n + str(position, 0), d));
  }
}

// Adds the numbers and categories of one contact to its entry. It builds on the categories already
// in `contact`: those StripEntry kept, or none for a new entry.
void BriaTbookXchanger::WriteContactDetails(int id, xml_tree& entry) {
  contact.numbers.clear();
  list<int> members = book->Members(id);
  const bool single = members.empty();
  // A contact without members holds its only number itself and is handled like its own member.
  if (single) members.push_back(id);
  bool deny = false, vip = false;
  for (int m : members) {
    str type = book->Get(m, 8);
    // The exchange has no property for these types, so the number goes up as business. The book is
    // changed too, so both sides agree afterwards.
    if (type.empty() || type == "fixed") {
      type = "business";
      book->Set(m, 8, type);
    }
    contact.numbers.push_back(number_record{book->Get(m, 2), type});
    const str contact_type = book->Get(m, 4);
    // The last member with a type decides, and setting one flag clears the other: deny followed by
    // vip gives vip.
    if (contact_type == "deny") {
      deny = true;
      vip = false;
    } else if (contact_type == "vip") {
      vip = true;
      deny = false;
    }
  }
  WriteNumbers(entry);
  const str group = book->Get(id, 9);
  const struct {
    const char* group;
    const str& name;
  } groups[] = {{"colleague", colleague_name}, {"family", family_name}, {"friend", friend_name}, {"work", work_name}};
  for (const auto& g : groups)
    if (group == g.group && !contact.categories.contains(g.name)) contact.categories.push_back(g.name);
  // StripEntry left these two names out of the kept categories, so at most one of them is written,
  // according to the type in the book.
  if (vip) contact.categories.push_back(vip_name);
  else if (deny) contact.categories.push_back(deny_name);
  WriteCategories(entry);
}

// Each kind is counted on its own, and the second number of a kind gets "#1": three home numbers
// become home_number, home_number#1 and home_number#2. A type other than sip, home or mobile is
// written as business.
void BriaTbookXchanger::WriteNumbers(xml_tree& entry) {
  int sip = 0, home = 0, mobile = 0, business = 0;
  for (const number_record& r : contact.numbers) {
    const str* base = &n().business_number;
    int* count = &business;
    str value = r.number;
    if (r.type == "sip") {
      base = &n().sip_address;
      count = &sip;
      value = n().sip_scheme + r.number;
    } else if (r.type == "home") {
      base = &n().home_number;
      count = &home;
    } else if (r.type == "mobile") {
      base = &n().mobile_number;
      count = &mobile;
    }
    const str name = *count > 0 ? *base + "#" + str(*count, 0) : *base;
    ++*count;
    entry.AddChild(make_prop(name, value));
  }
}

void BriaTbookXchanger::WriteCategories(xml_tree& entry) {
  int position = 0;
  for (const str& c : contact.categories) {
    ++position;
    // Unlike the numbers, the second category is "category#2".
    entry.AddChild(make_prop(position == 1 ? n().category : n().category_n + str(position, 0), c));
    // A name used by a contact has to be defined in the list too; WriteLocalChanges writes the
    // definitions afterwards.
    if (!category_definitions.contains(c)) category_definitions.push_back(c);
  }
}

// An empty string tells the caller that there is nothing to send back. Otherwise the result is the
// resource-lists element with its content.
str BriaTbookXchanger::GetXml() {
  if (!changed) return str();
  auto lists = document.FindChild(n().resource_lists);
  return lists.valid() ? lists->ToString(false) : str();
}
