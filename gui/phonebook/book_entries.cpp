// The local phone book: entry kinds, ids, lookups, attribute and display
// texts, loading from flash, the change notification and the list format
// the sort setting picks.

#include <cstring>

#include "core/files.h"
#include "core/log.h"
#include "gui/phonebook/phonebook.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "settings/stored_files.h"

namespace {

// Keeps the local phone book as one flat list of entries and answers questions about it. Whether
// an entry is a master, a member or an ordinary one is worked out from its texts on each call; a
// member carries its master's number as its last name. Lookups return iterators into the shared
// list, attributes are read by number with a member falling back on its master, and display texts
// are composed from those attributes. Code that edits entries calls tbook_changed() afterwards,
// which marks the book as unsaved and so keeps tbook_reload() from replacing it.
constexpr int kTbookMax = 200;
// Kept in an entry's type field, so marking an entry as master replaces whatever type it had.
// Attribute 4 hides the marker from readers.
const str kMasterType("MASTER");
const char* const kTbookFile = "/qeltconfig/tbook.xml";

// Numbers are those of the switch in tbook_get_attribute(). A member's own first and last name
// hold the alias marker and the master's number, so 6 and 7 must come from the master; birthday,
// favourite flag, mark and entry id are read from there too.
bool is_follow_from_master(int n) {
  return n == 6 || n == 7 || n == 10 || n == 11 || n == 12 || n == 13 || n == 20 || n == 21 || n == 22;
}

// Id, type, context and number type belong to the member itself: an empty one stays empty and is
// not filled from the master.
bool is_own_only(int n) { return n == 3 || n == 4 || n == 5 || n == 8; }

// 1..12 for "line1".."line12" (exact prefix), else 0.
int line_number(const str& context) {
  if (!context.starts_with(str("line"), true)) return 0;
  str rest = context.substr(4);
  if (!rest.is_number()) return 0;
  int n = rest.to_int(0);
  return n >= 1 && n <= 12 ? n : 0;
}

// The language items 981 (any identity), 982 ... 993 (identities 1 to 12).
str identity_label_text(int n) { return get_text(981 + n); }

// An empty or unknown type ends at the last text, so a label is looked up for every input.
str number_type_text(const str& type) {
  if (type.equals(str("sip"))) return get_text(1094);
  if (type.equals(str("mobile"))) return get_text(1095);
  if (type.equals(str("fixed"))) return get_text(1098);
  if (type.equals(str("home"))) return get_text(1096);
  return get_text(1097);
}

// The last text also serves an empty group, which is what attribute 9 gives for "none".
str group_text(const str& group) {
  if (group.equals(str("family"))) return get_text(963);
  if (group.equals(str("friend"))) return get_text(964);
  if (group.equals(str("colleague"))) return get_text(965);
  if (group.equals(str("work"))) return get_text(966);
  return get_text(962);
}

// True when the text begins with the literal's bytes, case counting.
bool begins_with(const str& text, const char* literal) {
  // The length is compared first, so memcmp does not read past the end of a shorter text.
  const int n = static_cast<int>(std::strlen(literal));
  return text.length() >= n && std::memcmp(text.data(), literal, static_cast<size_t>(n)) == 0;
}

}  // namespace

// An entry with exactly this first name is a member. Its last name is then the key that leads to
// its master.
const str gui_phonebook::kMemberAlias("Member_Alias");

// 3 is a member, 2 a master, 1 an ordinary entry. The alias is tested first, so an entry with both
// the alias and the MASTER type counts as a member.
int gui_phonebook::tbook_entry_kind(const tbook_entry& entry) {
  if (entry.first_name.equals(kMemberAlias)) return 3;
  if (entry.type.equals(kMasterType)) return 2;
  return 1;
}

// Ids are independent of the position in the list, hence the linear walk. An unknown id gives
// end(), which callers detect with valid().
list<tbook_entry>::iterator gui_phonebook::tbook_find_by_id(int id) {
  for (auto it = tbook_entries.begin(); it.valid(); ++it)
    if (it->id == id) return it;
  return tbook_entries.end();
}

// Gives the smallest id from 0 to 199 that is not in use, or -1 for a full book: with ids 0, 1 and
// 3 taken the result is 2. Ids outside that range are passed over, as they would index beyond the
// array.
int gui_phonebook::tbook_free_id() {
  if (tbook_entries.count() >= kTbookMax) return -1;
  bool used[kTbookMax] = {};
  for (const tbook_entry& e : tbook_entries)
    if (e.id >= 0 && e.id < kTbookMax) used[e.id] = true;
  for (int id = 0; id < kTbookMax; ++id)
    if (!used[id]) return id;
  // Fewer than 200 entries can mark at most 199 ids, so the loop above finds a free one before
  // this point.
  return -1;
}

// Strips one dialling prefix so that different spellings of a number can be compared by their
// tails. The longest prefix is tested first, otherwise "00" would lose one zero only. "0049301"
// and "+49301" both become "49301", "0301" becomes "301", and a bare "0" becomes empty.
str gui_phonebook::tbook_normalize_number(const str& number) {
  if (begins_with(number, "000")) return number.substr(3);
  if (begins_with(number, "00")) return number.substr(2);
  if (begins_with(number, "+") || begins_with(number, "0")) return number.substr(1);
  return number;
}

// Only "vip" and "deny" survive as types. Any other type is cleared, and the two plural words are
// first turned into their group: type "friends" gives group "friend" and an empty type.
void gui_phonebook::tbook_normalize_group(str& type, str& group) {
  if (type.equals(str("vip")) || type.equals(str("deny"))) return;
  if (type.equals(str("colleagues"))) group = "colleague";
  else if (type.equals(str("friends"))) group = "friend";
  type.clear();
}

// Ranks the hits: the whole address first, then the user part, then a common tail with related
// hosts, then a tail alone. A whole match returns at once, while the weaker ones are remembered
// until the walk ends, so a later entry replaces an earlier one of the same rank. A null context
// searches the entries of all lines.
gui_phonebook::entry_it gui_phonebook::tbook_find_by_number(const str& number, bool no_partial, const str* context) {
  if (number.empty() || tbook_entries.empty()) return tbook_entries.end();
  // Only a lookup in a context compares with the own line.
  const str own_line = context != nullptr ? str("line") + str(current_identity_number(), 0) : str();
  const str uri = normalize_uri(number);
  const str user = uri_user_or_host(uri);
  const int at = uri.find('@');
  const str host = at >= 0 ? uri.substr(at + 1) : str();
  const str normal = tbook_normalize_number(user);
  // Tail matching needs both the setting and the caller's consent; an unset setting means no.
  const bool partial = parse_bool(setting(sid::partial_lookup), false) && !no_partial;
  list<tbook_entry>::iterator by_user, by_host, by_tail;
  for (auto it = tbook_entries.begin(); it.valid(); ++it) {
    const tbook_entry& e = *it;
    // Masters are not hits, even when their number is the one searched for.
    if (tbook_entry_kind(e) == 2) continue;
    if (context != nullptr) {
      // An entry with an empty or "active" context belongs to no particular line. With identity 2
      // current, a lookup in "active" or "line2" accepts such entries and those of "line2", while
      // a lookup in "line3" accepts "line3" entries alone.
      const bool any = e.context.empty() || e.context.equals(str("active"));
      if (context->empty() || context->equals(str("active"))) {
        if (!any && !e.context.equals(own_line)) continue;
      } else if (!e.context.equals(*context) && !(any && context->equals(own_line))) {
        continue;
      }
    }
    if (uri.equals(e.number)) return it;
    if (e.number.equals(user)) {
      by_user = it;
      continue;
    }
    // A number such as "0" normalizes to nothing, and an empty tail would fit every entry.
    if (!partial || normal.empty()) continue;
    const int e_at = e.number.find('@');
    const str e_normal = tbook_normalize_number(e_at >= 0 ? e.number.left(e_at) : e.number);
    // An empty tail would match every number.
    if (e_normal.empty()) continue;
    // Either side may be the longer one. User "03012345" normalizes to "3012345" and entry
    // "+493012345" to "493012345"; the first is the tail of the second, so they match.
    const bool own_shorter = e_normal.length() < normal.length();
    const str& shorter = own_shorter ? e_normal : normal;
    const str& longer = own_shorter ? normal : e_normal;
    if (!longer.right(shorter.length()).equals(shorter)) continue;
    const str e_host = e_at >= 0 ? e.number.substr(e_at + 1) : str();
    // Hosts meet when the shorter one is contained in the longer, as "example.org" is in
    // "sip.example.org". If either side has no host, the hit counts as a tail match only.
    bool hosts_meet = false;
    if (!host.empty() && !e_host.empty()) {
      const bool host_shorter = e_host.length() < host.length();
      hosts_meet = (host_shorter ? host : e_host).contains(host_shorter ? e_host : host, true);
    }
    if (hosts_meet) by_host = it;
    else by_tail = it;
  }
  // Without any hit the result is a default iterator and not end(), so callers have to test
  // valid() rather than compare with end().
  if (by_user.valid()) return by_user;
  if (by_host.valid()) return by_host;
  return by_tail;
}

// Looks in the entries of all lines and gives text kind 7, with a member's names taken from its
// master. No match gives an empty text.
str gui_phonebook::tbook_name_for_number(const str& number, bool no_partial) {
  if (number.empty()) return str();
  auto it = tbook_find_by_number(number, no_partial);
  return it.valid() ? tbook_get_text(*it, 7, true) : str();
}

// Compares the stored text as it is, without normalizing, and counts masters and members as well.
bool gui_phonebook::tbook_has_number(const str& number) {
  for (const tbook_entry& e : tbook_entries)
    if (e.number.equals(number)) return true;
  return false;
}

// Any entry that is not a member qualifies, also one not yet marked MASTER, because members refer
// to it by number alone. The first one in the list wins.
list<tbook_entry>::iterator gui_phonebook::get_master(const str& number) {
  if (number.empty()) {
    log_printf(LOG_DEBUG2, LOG_MOD_GUI, "(tbook) get_master must fail due to unset search-number\n");
    return tbook_entries.end();
  }
  for (auto it = tbook_entries.begin(); it.valid(); ++it)
    if (tbook_entry_kind(*it) != 3 && it->number.equals(number)) return it;
  log_printf(LOG_DEBUG2, LOG_MOD_GUI, "(tbook) get_master failed to find master for number %s\n", number.c_str());
  return tbook_entries.end();
}

// Finding a master also changes it: its type becomes MASTER, so its kind turns to 2 and
// tbook_find_by_number() skips it from then on. An invalid iterator or an entry that is no member
// comes back unchanged.
list<tbook_entry>::iterator gui_phonebook::get_master_of_member(list<tbook_entry>::iterator entry) {
  if (!entry.valid() || tbook_entry_kind(*entry) != 3) return entry;
  for (auto it = tbook_entries.begin(); it.valid(); ++it) {
    if (tbook_entry_kind(*it) == 3 || !it->number.equals(entry->last_name)) continue;
    it->type = kMasterType;
    return it;
  }
  log_printf(LOG_DEBUG2, LOG_MOD_GUI, "(tbook) get_master failed to find master for member-number %s\n",
             entry->last_name.c_str());
  return tbook_entries.end();
}

// Accepts a master or one of its members, since both lead to the same number. The result holds
// copies: to change a member in the book, find it again by its id.
void gui_phonebook::tbook_collect_members(const tbook_entry& entry, list<tbook_entry>& members) {
  // Taken before the clear, so the key stays good even if `entry` is an element of `members`.
  const str key = tbook_entry_kind(entry) == 3 ? entry.last_name : entry.number;
  members.clear();
  for (const tbook_entry& e : tbook_entries)
    if (tbook_entry_kind(e) == 3 && e.last_name.equals(key)) members.push_back(e);
}

// Suggests the first entry in list order whose number, or else whose name, contains the typed
// text. With `next`, candidates not sorting after `shown` are skipped, and an empty `shown` skips
// them all. Without a candidate `guess` and `offset` keep their values.
void gui_phonebook::tbook_guess(const str& typed, const str& shown, bool next, str& guess, int& offset) {
  for (const tbook_entry& entry : tbook_entries) {
    if (tbook_entry_kind(entry) == 2) continue;
    int at = entry.number.find(typed, true);
    if (at >= 0) {
      // The offset counts within the candidate text, where the number follows the name and " <".
      // For "Anna <030>" and typed "30" it is 1 + 4 + 2 = 7.
      at += entry.name.length() + 2;
    } else {
      at = entry.name.find(typed, false);
      if (at < 0) continue;
    }
    const str candidate = entry.name + " <" + entry.number + ">";
    if (next && !(!shown.empty() && str::less_nocase(shown, candidate))) continue;
    guess = candidate;
    offset = at;
    return;
  }
}

// For a member with `follow_master`, the number decides the source: the member alone, the master
// first, or the member first with the master filling an empty value. The master is read with
// `follow_master` off, so the recursion ends after one step.
str gui_phonebook::tbook_get_attribute(const tbook_entry& e, int n, bool follow_master) {
  if (follow_master && tbook_entry_kind(e) == 3 && !is_own_only(n)) {
    if (is_follow_from_master(n)) {
      auto master = get_master(e.last_name);
      // If no master is found, control falls to the switch below and the member's own field is
      // returned.
      if (master.valid()) return tbook_get_attribute(*master, n, false);
    } else {
      // The emptiness test is made on the returned text, so a member's group "none" counts as
      // empty and gives way to the master's group.
      str own = tbook_get_attribute(e, n, false);
      if (!own.empty()) return own;
      auto master = get_master(e.last_name);
      return master.valid() ? tbook_get_attribute(*master, n, false) : own;
    }
  }
  switch (n) {
    case 1: return e.name;
    case 2:
      if (e.number.empty())
        log_printf(LOG_CRITIC, LOG_MOD_GUI,
                   "(tbook) tbook_get_attribute: tbook is corrupted! Inquired entry has no phone number.\n");
      return e.number;
    case 3: return str(e.id, 0);
    case 4: return tbook_entry_kind(e) == 2 ? str() : e.type;
    case 5: return e.context;
    case 6: return e.first_name;
    case 7: return e.last_name;
    case 8: return e.number_type;
    case 9: return e.group.equals(str("none")) ? str() : e.group;
    // Day and month appear only as a pair: 24, 12 and "1980" give "24.12.1980", a missing year
    // gives "24.12.", and a missing day or month leaves the year alone.
    case 10: {
      str year = e.birthday_year;
      if (e.birthday_day == 0 || e.birthday_month == 0) return year;
      return str::format("%d.%d.", static_cast<int>(e.birthday_day), static_cast<int>(e.birthday_month)) + year;
    }
    // A day outside 1 to 31 reads as empty, which text kind 14 takes as no day. The month below
    // works the same way.
    case 11: return e.birthday_day >= 1 && e.birthday_day <= 31 ? str(static_cast<int>(e.birthday_day), 0) : str();
    case 12:
      return e.birthday_month >= 1 && e.birthday_month <= 12 ? str(static_cast<int>(e.birthday_month), 0) : str();
    case 13: return e.birthday_year;
    case 14: return e.title;
    case 15: return e.organization;
    case 16: return e.email;
    case 17: return e.note;
    case 18: return e.photo_filename;
    case 19: return e.action_url.IsSet() ? e.action_url.ToString() : str();
    case 20: return e.fav ? str("true") : str("false");
    case 21: return e.mod ? str("true") : str("false");
    case 22: return e.entry_id;
    default: return str();
  }
}

// Text kinds have a numbering of their own, apart from the attribute numbers. The composed kinds
// call this method again for their parts and pass `follow` on, so all parts come from the same
// source.
str gui_phonebook::tbook_get_text(const tbook_entry& e, int kind, bool follow) {
  // These kinds look through to the master whatever the caller asked. This must precede the
  // lambda's first use, as it reads `follow` by reference.
  if (kind == 5 || kind == 9 || kind == 14) follow = true;
  auto attr = [&](int n) { return tbook_get_attribute(e, n, follow); };
  const bool favourite = attr(20).equals(str("true"));
  switch (kind) {
    case 1: return attr(1);
    case 2: return attr(2);
    case 3: {
      str type = attr(4);
      if (type.equals(str("vip"))) return get_text(995);
      if (type.equals(str("deny"))) return get_text(996);
      return get_text(994);
    }
    // A context that names no line from 1 to 12, "active" included, gets the label for any
    // identity. A line without a user name gets its numbered label instead of its display text.
    case 4: {
      const int n = line_number(attr(5));
      if (n == 0) return identity_label_text(0);
      return setting(aid::user_name, n).empty() ? identity_label_text(n) : identity_display_text(n);
    }
    case 5: {
      if (attr(5).empty()) return attr(2);
      return attr(2) + " <- " + tbook_get_text(e, 4, follow);
    }
    // Joins the entry's name and the full name, but shows them once when they are equal or one is
    // empty: "Office" with Anna Berg gives "Office; Anna Berg".
    case 7: {
      const str name = attr(1);
      const str full = tbook_get_text(e, 8, follow);
      if (name.empty() || name.equals(full)) return full;
      if (full.empty()) return name;
      return name + "; " + full;
    }
    // The trim removes the blank left over when one of the two names is missing.
    case 8: return (attr(6) + " " + attr(7)).trim();
    // Falls from full name to entry name to number, so the result is never empty.
    case 9: {
      str text = tbook_get_text(e, 8, follow);
      if (text.empty()) text = attr(1);
      if (text.empty()) text = attr(2);
      return text.empty() ? str("unknown") : text;
    }
    case 10: return attr(6);
    case 11: return attr(7);
    case 12: return number_type_text(attr(8));
    case 13: return group_text(attr(9));
    // 24 December 1980 reads "12/24/1980" in the US format and "24.12.1980" otherwise. Without a
    // year the results are "12/24" and "24.12."; without day or month only the year is shown.
    case 14: {
      const str day = attr(11), month = attr(12), year = attr(13);
      const bool both = !day.empty() && !month.empty();
      if (parse_bool(setting(sid::date_us_format), false)) {
        if (!both) return year;
        str text = month + "/" + day;
        return year.empty() ? text : text + "/" + year;
      }
      return both ? day + "." + month + "." + year : year;
    }
    case 24: return get_text(favourite ? 90 : 91);
    // A favourite is shown by a leading "* " before its group; one without a group gets a fixed
    // text instead of the default group label.
    case 25: {
      if (attr(9).empty()) return favourite ? str("* (is a favorite)") : tbook_get_text(e, 13, follow);
      return favourite ? str("* ") + tbook_get_text(e, 13, follow) : tbook_get_text(e, 13, follow);
    }
    // Shows group and contact type as "group / type" and drops the side that is not set; with
    // neither set, the default group label remains.
    case 26: {
      const str type = attr(4);
      if (type.empty() || type.equals(str("none"))) return tbook_get_text(e, 13, follow);
      if (attr(9).empty()) return tbook_get_text(e, 3, follow);
      return tbook_get_text(e, 13, follow) + " / " + tbook_get_text(e, 3, follow);
    }
    // Joins kinds 25 and 26: the star of a favourite, then the group if there is one, then the
    // contact type.
    case 27: {
      const str type = attr(4);
      if (type.empty() || type.equals(str("none"))) return tbook_get_text(e, 25, follow);
      const bool grouped = !attr(9).empty();
      const str contact = tbook_get_text(e, 3, follow);
      if (favourite) return grouped ? tbook_get_text(e, 25, follow) + " / " + contact : str("* ") + contact;
      return grouped ? tbook_get_text(e, 13, follow) + " / " + contact : contact;
    }
    default:
      // Kinds 15 to 23 are plain attributes shifted by four: kind 15 is attribute 11, kind 23 is
      // attribute 19.
      if (kind >= 15 && kind <= 23) return attr(kind - 4);
      return str();
  }
}

void gui_phonebook::tbook_reload() {
  settings* set = store();
  // A change not stored yet is never lost to a reload.
  if (set == nullptr || set->tbook_changed) return;
  tbook_entries.clear();
  // A damaged file gives way to its good copy, or gives what it still holds.
  read_stored_settings_file(*set, kTbookFile, 1);
  // The clear above removed the entry the cursor stood on, so it is set anew on the list as it is
  // now.
  tbook_cursor = tbook_entries.begin();
}

// Call it after the entries have been edited. The flag holds off tbook_reload(), and the event is
// raised even when there is no store to save to.
void gui_phonebook::tbook_changed() {
  if (settings* set = store()) {
    set->tbook_changed = 1;
    set->RequestStoreToFlash(false);
  }
  events.raise(&phonebook_events::book_changed);
}

void gui_phonebook::tbook_clear_marks() {
  for (tbook_entry& e : tbook_entries) e.mod = 0;
}

// Builds the address under which the phone's own web server offers the photo. An identity outside
// 1 to 12, no matching entry or no photo gives an empty WebUri.
WebUri gui_phonebook::identity_photo_uri(int identity) {
  if (identity < 1 || identity > 12) return WebUri();
  const str address = setting(aid::user_name, identity) + "@" + setting(aid::user_host, identity);
  // Partial matches are refused, so an entry that merely shares a number's tail does not lend its
  // photo to the identity.
  auto it = tbook_find_by_number(address, true);
  if (!it.valid()) return WebUri();
  const str photo = tbook_get_attribute(*it, 18, true);
  if (photo.empty()) return WebUri();
  str port = setting(sid::http_port);
  if (port.empty()) port = "80";
  return WebUri(str("http://") + setting(sid::ip_adr) + ":" + port + "/mnt/photo/" + photo);
}

// The first call just records the setting and reports no change. Later calls compare without
// regard to case, and a change drops the cursor, so the display does not scroll to the formerly
// current entry.
bool gui_phonebook::tbook_sort_changed() {
  const str now = setting(sid::tbook_sort);
  if (!tbook_sort_seen_once) {
    tbook_sort_seen_once = true;
    tbook_sort_seen = now;
    return false;
  }
  if (now.equals(tbook_sort_seen, false)) return false;
  tbook_sort_seen = now;
  tbook_cursor = tbook_entries.end();
  return true;
}

// Codes 1 to 13 are valid; an empty, unreadable or out-of-range setting such as "14" gives format
// 1.
int gui_phonebook::tbook_list_format() {
  const int code = setting(sid::tbook_sort).trim().to_int(0);
  return code >= 1 && code <= 13 ? code : 1;
}
