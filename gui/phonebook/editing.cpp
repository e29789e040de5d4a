// Changes of the local phone book: new entries, attribute writes with the
// rules of masters and members, removal, deletion of the whole book and
// the repair that restores those rules after a load or an import.

#include <fcntl.h>
#include <unistd.h>

#include "contacts/contact_manager_memory.h"
#include "contacts/contact_manager_registry.h"
#include "core/files.h"
#include "core/log.h"
#include "gui/phonebook/phonebook.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace {

// Masters are list entries too: a person with two numbers takes three places, one for the master
// and two for the members.
constexpr int kTbookMax = 200;
// This mark sits in the type field, where other entries keep their contact type. Overwriting or
// clearing a master's type therefore ends its role as master.
const str kMasterType("MASTER");
const char* const kPhotoDir = "/mnt/photo/";
const str kUnknownPhoto("qelt_photo_unknown.png");

using entry_it = list<tbook_entry>::iterator;

// Empties and removes one photo file, so that nothing of it is left on flash.
void drop_photo_file(const str& name) {
  const str path = str(kPhotoDir) + name;
  // Without O_CREAT a missing file is not created here. If the open fails, the removal below is
  // still tried.
  int fd = open(platform_path(path.view()).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
  file_remove(path);
}

// Removes every photo file other than the built-in picture and the names kept.
void clean_photo_dir(const list<str>& keep) {
  list<str> names;
  list_directory(str(kPhotoDir), str(), names);
  for (const str& name : names) {
    if (name.equals(kUnknownPhoto) || keep.contains(name)) continue;
    drop_photo_file(name);
  }
}

// Membership is kept in the two name fields: first_name holds the alias, last_name the master's
// number as reference. The names the entry had are overwritten, so a caller that still needs them
// must copy them first.
void make_member_of(tbook_entry& e, const str& master_number) {
  e.first_name = gui_phonebook::kMemberAlias;
  e.last_name = master_number;
}

// Number, context and contact type stay, because they belong to the single number and not to the
// person. The first and last name are left to make_member_of, which overwrites them.
void clear_person_data(tbook_entry& e) {
  e.name.clear();
  e.group.clear();
  e.birthday_day = 0;
  e.birthday_month = 0;
  e.birthday_year.clear();
  e.title.clear();
  e.organization.clear();
  e.email.clear();
  e.note.clear();
  e.photo_filename.clear();
  e.fav = 0;
}

// Takes the texts of `from` that are set.
void take_set_texts(tbook_entry& to, const tbook_entry& from) {
  // Used when a master takes in its last member. A text that is empty in the member must not wipe
  // the master's, since members leave a text empty where it equals the master's.
  if (!from.title.empty()) to.title = from.title;
  if (!from.organization.empty()) to.organization = from.organization;
  if (!from.email.empty()) to.email = from.email;
  if (!from.note.empty()) to.note = from.note;
  if (!from.photo_filename.empty()) to.photo_filename = from.photo_filename;
  if (!from.group.empty()) to.group = from.group;
}

}  // namespace

// Gives end() for an empty number, a full book or when no id is free, so callers must test the
// result with valid().
entry_it gui_phonebook::tbook_make_record(const str& number) {
  if (number.empty()) return tbook_entries.end();
  const int id = tbook_free_id();
  if (tbook_entries.count() >= kTbookMax || id < 0) {
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "tbook_make_record: Failed to create tbook entry cause tbook is full.\n");
    return tbook_entries.end();
  }
  tbook_entry e;
  // Numbers are stored normalized. The find-or-make methods normalize before they search, so a
  // number made here is looked up in the same form.
  e.number = normalize_uri(number);
  e.id = id;
  e.number_type = "sip";
  // The flag marks a local change. Entries made while a sync is running come from that sync and
  // must not count as modified.
  e.mod = tbook_syncing ? 0 : 1;
  return tbook_entries.push_back(e);
}

// True means found, but also that the number was empty; false means a record had to be made, which
// can fail. Only entry.valid() tells whether there is an entry to work with.
bool gui_phonebook::tbook_find_or_make_record(const str& number, entry_it& entry, const str& outgoing) {
  entry = tbook_entries.end();
  if (number.empty()) return true;
  entry = tbook_find_by_number(normalize_uri(number), true, &outgoing);
  if (entry.valid()) return true;
  entry = tbook_make_record(number);
  return false;
}

bool gui_phonebook::tbook_find_or_make_record(const str& number, entry_it& entry) {
  entry = tbook_entries.end();
  if (number.empty()) return true;
  entry = tbook_find_by_number(normalize_uri(number), true);
  if (entry.valid()) return true;
  entry = tbook_make_record(number);
  return false;
}

// Compares what the entry holds now, so callers write the new value first and put the old one back
// on false. The entry skips itself by id. Masters are skipped because a master normally shares its
// number with one of its members. The same number under two contexts is no duplicate.
bool gui_phonebook::tbook_number_is_unique(entry_it entry) {
  if (!entry.valid()) return true;
  for (const tbook_entry& e : tbook_entries) {
    if (e.id == entry->id || tbook_entry_kind(e) == 2) continue;
    if (e.number.equals(entry->number) && e.context.equals(entry->context)) return false;
  }
  return true;
}

// A master's number is the key its members refer to, so number and references have to change
// together. Writing master->number alone would leave the members without a master.
void gui_phonebook::tbook_change_master_number(const str& number, entry_it master) {
  if (!master.valid() || tbook_entry_kind(*master) != 2) {
    log_printf(LOG_DEBUG0, LOG_MOD_GUI, "(tbook) call of tbook_change_master_number with invalid master");
    return;
  }
  if (number.empty()) {
    log_printf(LOG_DEBUG0, LOG_MOD_GUI, "(tbook) call of tbook_change_master_number with invalid number");
    return;
  }
  // Members are still found by the old number after the master has the new one, so it is copied
  // first.
  const str old = master->number;
  master->number = number;
  for (tbook_entry& e : tbook_entries)
    if (tbook_entry_kind(e) == 3 && e.last_name.equals(old)) e.last_name = number;
}

int gui_phonebook::tbook_refuse(const tbook_entry& e, const char* why) {
  // The level is tested here so that the two texts are not put together for a message that would
  // be dropped. The result 0 lets a caller refuse and return in one statement.
  if (log_get_level(LOG_MOD_GUI) >= LOG_DEBUG2)
    log_printf(LOG_DEBUG2, LOG_MOD_GUI, "(tbook) %s [%s %s]\n", why, tbook_get_text(e, 7, true).c_str(),
               tbook_get_text(e, 5, true).c_str());
  return 0;
}

// The kind and the old number are read before the write, since the new value is stored tentatively
// for the uniqueness test and taken back if that fails.
int gui_phonebook::tbook_set_number(entry_it e, const str& value) {
  if (value.empty()) return tbook_refuse(*e, "cannot change number to invalid value (StrConst::kEmpty)");
  const int kind = tbook_entry_kind(*e);
  const str old = e->number;
  e->number = value;
  if (!tbook_number_is_unique(e)) {
    e->number = old;
    return tbook_refuse(*e, "cannot change number to invalid value (duplicate)");
  }
  if (!tbook_syncing && e->number_type.empty() && value.contains(str("@"), true)) e->number_type = "sip";
  if (kind == 3) {
    // This member carried the number the whole group refers to. With master 100 and members 100
    // and 200, changing 100 to 150 moves the master and both references to 150. Changing 200 to
    // 250 leaves them at 100.
    if (e->last_name.equals(old)) {
      // Another member may hold the old number under a different context. The reference then still
      // names a member's number and the master keeps it.
      bool other_has_old = false;
      for (const tbook_entry& m : tbook_entries)
        if (m.id != e->id && tbook_entry_kind(m) == 3 && m.last_name.equals(e->last_name) && m.number.equals(old))
          other_has_old = true;
      if (!other_has_old) tbook_change_master_number(value, get_master(old));
    }
    return 1;
  }
  // A master's number follows its members through tbook_change_master_number, so a direct write is
  // undone.
  if (kind == 2) {
    e->number = old;
    return tbook_refuse(*e, "masters cannot change their number");
  }
  return 1;
}

int gui_phonebook::tbook_set_type(entry_it e, const str& value) {
  const int kind = tbook_entry_kind(*e);
  if (kind == 2) return tbook_refuse(*e, "masters don't have contact-types");
  // tbook_normalize_group works on both strings in place: the value may carry a group, which is
  // then stored apart from the type.
  str type = value, group;
  tbook_normalize_group(type, group);
  if (!group.empty()) e->group = group;
  e->type = type;
  // Entries with the same number share one contact type whatever their context, so the answer for
  // a caller does not depend on which of them matches. Masters are left out because the write
  // would replace their "MASTER" mark.
  for (tbook_entry& other : tbook_entries)
    if (tbook_entry_kind(other) != 2 && other.number.equals(e->number)) other.type = type;
  if (tbook_is_bria() && kind == 3) {
    for (tbook_entry& m : tbook_entries)
      if (tbook_entry_kind(m) == 3 && m.last_name.equals(e->last_name)) m.type = type;
  }
  return 1;
}

// The value "none" and an empty value both empty the entry's own group. They differ further down,
// where "none" also empties the group of the master and an empty value leaves it.
int gui_phonebook::tbook_set_group(entry_it e, const str& value, entry_it owner) {
  const bool member = tbook_entry_kind(*e) == 3;
  const str group = value.equals(str("none")) ? str() : value;
  e->group = group;
  // A member's group is stored only where it differs from its master's, as with the other texts.
  if (member && !value.empty() && owner.valid() && owner->group.equals(group)) e->group.clear();
  // With this server type the group is held by the master. The members' groups are cleared,
  // including the one just written to a member, and the master takes the value instead.
  if (tbook_is_bria()) {
    const str key = member ? e->last_name : e->number;
    for (tbook_entry& m : tbook_entries)
      if (tbook_entry_kind(m) == 3 && m.last_name.equals(key)) m.group.clear();
    entry_it top = get_master_of_member(e);
    if (!value.empty() && top.valid()) top->group = group;
  }
  return 1;
}

// Day and month in either order: "d.m.y" or "m/d/y".
void gui_phonebook::tbook_set_birthday(tbook_entry& e, const str& value) {
  const bool dotted = value.field_count('.') >= 2;
  const char sep = dotted ? '.' : '/';
  const str first = value.field(0, sep), second = value.field(1, sep);
  // "24.12.1980" and "12/24/1980" both give day 24 and month 12. The value 0 stands for a day or
  // month that is not set and passes the check below.
  e.birthday_day = static_cast<unsigned char>((dotted ? first : second).to_int(0) & 0xff);
  e.birthday_month = static_cast<unsigned char>((dotted ? second : first).to_int(0) & 0xff);
  e.birthday_year = value.field(2, sep);
  // No day 32 or month 13: an impossible date keeps only its year.
  if (e.birthday_day > 31 || e.birthday_month > 12) {
    e.birthday_day = 0;
    e.birthday_month = 0;
  }
}

bool gui_phonebook::tbook_is_bria() {
  return setting(aid::user_server_type, setting(sid::active_line).to_int(1)).equals(str("bria"));
}

// Writes the attribute chosen by n, not just the number. Returns 1 if the write was taken, 0 if it
// was refused or n is unknown; a value of 0 therefore leaves the attribute as it was.
int gui_phonebook::tbook_change_number(entry_it e, const str& value, int n) {
  if (!e.valid() || n == 0) return 0;
  const int kind = tbook_entry_kind(*e);
  const bool member = kind == 3;
  const bool master = kind == 2;
  entry_it owner = member ? get_master(e->last_name) : tbook_entries.end();
  // Members don't keep a modified flag, so a change to one is marked on its master. Attribute 21
  // is the flag itself and must not be set ahead of its own write. Changes made by a sync are not
  // marked.
  if (!tbook_syncing && n != 21) {
    if (member && owner.valid()) owner->mod = 1;
    else e->mod = 1;
  }
  auto refuse = [&](const char* why) { return tbook_refuse(*e, why); };
  // A member keeps its own copy of a text only where it differs from its master's.
  auto set_text = [&](str& field, const str tbook_entry::*master_field) {
    field = value;
    // If the master's title is "Dr", writing "Dr" to a member leaves its title empty, while "Prof"
    // is kept.
    if (member && !value.empty() && owner.valid() && ((*owner).*master_field).equals(value)) field.clear();
    return 1;
  };
  static constexpr const char* kNoMemberBirthday = "members don't save birthday, thats done in the master";
  switch (n) {
    case 1: return set_text(e->name, &tbook_entry::name);
    case 2: return tbook_set_number(e, value);
    case 4: return tbook_set_type(e, value);
    case 5: {
      if (master) return refuse("masters don't have outgoing id's");
      const str old = e->context;
      e->context = value;
      // The context is half of what makes an entry unique, so it is written, tested and taken back
      // in the same way as the number.
      if (!tbook_number_is_unique(e)) {
        e->context = old;
        return refuse("cannot change outgoingId to invalid value (duplicate)");
      }
      return 1;
    }
    case 6:
    case 7:
      // In a member these fields are the alias and the reference to the master; writing a real
      // name there would cut it off from its group.
      if (member) return refuse("cannot change members name and thus destroying his reference to the master");
      (n == 6 ? e->first_name : e->last_name) = value;
      // Must follow the write, because the contact's new name is read from the entry.
      tbook_update_contact(e);
      return 1;
    case 8:
      if (master) return refuse("masters don't have number types");
      e->number_type = value;
      return 1;
    case 9: return tbook_set_group(e, value, owner);
    case 10:
      if (member) return refuse(kNoMemberBirthday);
      tbook_set_birthday(*e, value);
      return 1;
    case 11:
    case 12:
      if (member) return refuse(kNoMemberBirthday);
    {
      // 0 is allowed and clears the day or month. A value out of range leaves the stored one
      // alone, unlike a whole birthday, where it resets both.
      const int number = value.to_int(0);
      if (number < 0 || number > (n == 11 ? 31 : 12)) return 0;
      (n == 11 ? e->birthday_day : e->birthday_month) = static_cast<unsigned char>(number);
      return 1;
    }
    case 13:
      if (member) return refuse(kNoMemberBirthday);
      e->birthday_year = value;
      return 1;
    case 14: return set_text(e->title, &tbook_entry::title);
    case 15: return set_text(e->organization, &tbook_entry::organization);
    case 16: return set_text(e->email, &tbook_entry::email);
    case 17: return set_text(e->note, &tbook_entry::note);
    // Accepted without any change, so a caller that writes every attribute in turn does not see
    // this one as refused.
    case 18: return 1;
    case 19:
      e->action_url = WebUri(value);
      // Both sides are compared in the form WebUri gives back, not as the raw text that was passed
      // in.
      if (member && !value.empty() && owner.valid() && owner->action_url.ToString().equals(e->action_url.ToString()))
        e->action_url = WebUri();
      return 1;
    case 20:
      if (member) return refuse("members don't save favorite status, thats done in the master");
      e->fav = parse_bool(value, true) ? 1 : 0;
      return 1;
    case 21:
      if (member) return refuse("members don't save modified status, thats done in the master");
      e->mod = parse_bool(value, true) ? 1 : 0;
      return 1;
    case 22:
      if (member) return refuse("members don't save entry id, thats done in the master");
      e->entry_id = value;
      return 1;
    default: return 0;
  }
}

// The current identity's memory contact of the entry's number shows the
// new name.
void gui_phonebook::tbook_update_contact(entry_it e) {
  ContactManagerRegistry& registry = contact_registry();
  ContactManager& m = registry.GetManager(ManagerId(ContactManagers::Memory, current_identity_number()));
  // The manager comes as a reference, so its state has to be asked before it is cast and used.
  if (!m.IsValid()) return;
  ContactManagerMemory& memory = static_cast<ContactManagerMemory&>(m);
  ContactId id;
  // A contact that exists is updated; none is created for a number the memory does not know.
  if (memory.FindByNumber(e->number, id) != ContactAccessResult::AllGood) return;
  ContactDetail detail(ContactManagers::InternalTbook, DetailCategory::Name, NameSubCategory::DisplayName);
  detail.SetValue(tbook_get_text(*e, 9, true));
  // The name the phone book gave before is replaced, not joined by another.
  Contact stored;
  if (registry.GetContact(id, stored) == ContactAccessResult::AllGood)
    for (const ContactDetail& d : stored.GetDetails(DetailCategory::Name, NameSubCategory::DisplayName))
      if (d.GetOrigin() == ContactManagers::InternalTbook) detail.SetKey(d.GetKey());
  memory.UpdateDetail(id, detail);
}

// Joins member to the group of target. A target standing alone first gets a new master and becomes
// its member, a target that is a member is replaced by its master, and a master is used directly.
void gui_phonebook::make_member(entry_it member, entry_it target) {
  if (!member.valid() || !target.valid()) return;
  switch (tbook_entry_kind(*target)) {
    case 1: {
      // Two entries with equal number and context would be duplicates, which a group must not hold
      // either.
      if (target->context.equals(member->context) && target->number.equals(member->number)) {
        log_printf(LOG_DEBUG2, LOG_MOD_GUI, "(tbook) make_member failed cause new member has same phone number\n");
        return;
      }
      entry_it m = tbook_make_record(target->number);
      if (!m.valid()) {
        log_printf(LOG_DEBUG2, LOG_MOD_GUI, "(tbook) make_member failed creating master\n");
        return;
      }
      tbook_entry& t = *target;
      // The person's data moves to the master and must be copied before clear_person_data and
      // make_member_of overwrite it. The contact type is not copied, since it stays with the
      // number.
      m->name = t.name;
      m->first_name = t.first_name;
      m->last_name = t.last_name;
      m->group = t.group;
      m->birthday_day = t.birthday_day;
      m->birthday_month = t.birthday_month;
      m->birthday_year = t.birthday_year;
      m->title = t.title;
      m->organization = t.organization;
      m->email = t.email;
      m->note = t.note;
      m->photo_filename = t.photo_filename;
      m->action_url = t.action_url;
      m->fav = t.fav;
      m->entry_id = t.entry_id;
      if (!tbook_syncing) m->mod = 1;
      m->type = kMasterType;
      clear_person_data(t);
      // The master's number is used and not the target's, because tbook_make_record normalized it
      // and the reference has to equal it exactly.
      make_member_of(t, m->number);
      target = m;
      break;
    }
    case 3: {
      entry_it m = get_master(target->last_name);
      if (!m.valid() || tbook_entry_kind(*m) != 2) {
        log_printf(LOG_DEBUG2, LOG_MOD_GUI, "(tbook) make_member failed inquiring master\n");
        return;
      }
      target = m;
    }
      [[fallthrough]];
    default: {
      if (!tbook_syncing) target->mod = 1;
      // An entry that already refers to this master is left as it is.
      for (const tbook_entry& e : tbook_entries)
        if (e.id == member->id && tbook_entry_kind(e) == 3 && e.last_name.equals(target->number)) return;
      break;
    }
  }
  make_member_of(*member, target->number);
  // The same rule as for the other texts: a member keeps a name only where it differs from the
  // master's.
  if (member->name.equals(target->name)) member->name.clear();
}

// Removes the entry and keeps its group consistent, which can erase further entries. Iterators a
// caller holds to other entries may be gone afterwards; entry itself is moved to the one that
// followed, or to end() if it is no longer found.
void gui_phonebook::tbook_remove_entry(entry_it& entry) {
  if (!entry.valid()) return;
  log_printf(LOG_NOTICE, LOG_MOD_GUI, "Deleting tbook entry %s\n", tbook_get_text(*entry, 9, true).c_str());
  // Kept apart because the entries around this one are changed and erased first; the entry is then
  // found again by its id.
  const int id = entry->id;
  const int kind = tbook_entry_kind(*entry);
  if (kind == 2) {
    const str number = entry->number;
    // Members cannot stand without their master, so they go with it.
    for (auto it = tbook_entries.begin(); it.valid();) {
      if (it->id != id && tbook_entry_kind(*it) == 3 && it->last_name.equals(number)) it = tbook_entries.erase(it);
      else ++it;
    }
  } else if (kind == 3) {
    const str reference = entry->last_name;
    entry_it master = get_master(reference);
    entry_it sibling;
    int siblings = 0;
    bool sibling_has_reference = false;
    for (auto it = tbook_entries.begin(); it.valid(); ++it) {
      if (it->id == id || tbook_entry_kind(*it) != 3 || !it->last_name.equals(reference)) continue;
      if (!sibling.valid()) sibling = it;
      ++siblings;
      if (it->number.equals(reference)) sibling_has_reference = true;
    }
    if (!master.valid()) {
      log_printf(LOG_WARN, LOG_MOD_GUI,
                 "(tbook) tbook_remove_entry detected inconsistent internal adr.book (member without a master)\n");
    } else if (siblings == 0) {
      log_printf(LOG_WARN, LOG_MOD_GUI,
                 "(tbook) tbook_remove_entry detected inconsistent internal adr.book (single desguised as member)\n");
      if (!tbook_syncing) {
        log_printf(LOG_DEBUG2, LOG_MOD_PHN, "TBOOK: Deleting entry %d\n", master->id);
        // The event carries the entry id, which members don't save, so the master's is sent. It
        // has to be raised before the erase frees the master.
        events.raise(&phonebook_events::entry_deleted, master->entry_id);
      }
      tbook_entries.erase(master);
    } else if (siblings == 1) {
      // One member does not make a group, so the master becomes an ordinary entry with the
      // sibling's number. With master 100 and members 100 and 200, removing 100 leaves one entry
      // 200. The master is the one that stays, because it holds the names, birthday, favourite
      // flag and entry id.
      tbook_entry& m = *master;
      const tbook_entry& s = *sibling;
      if (m.name.empty()) m.name = s.name;
      m.number = s.number;
      m.context = s.context;
      m.number_type = s.number_type;
      // This replaces "MASTER", so from here on the entry is no master.
      m.type = s.type;
      take_set_texts(m, s);
      log_printf(LOG_DEBUG2, LOG_MOD_PHN, "TBOOK: Deleting member %d\n", s.id);
      tbook_entries.erase(sibling);
    } else if (!sibling_has_reference) {
      // At least two members remain but none has the group's number. With master 100 and members
      // 100, 200 and 300, removing 100 makes 200 the master's number and the reference of the
      // members.
      tbook_change_master_number(sibling->number, master);
    }
    if (master.valid() && !tbook_syncing) master->mod = 1;
  }
  entry = tbook_find_by_id(id);
  if (!entry.valid()) return;
  // No event for a member: to the outside the person still exists, and the master was marked as
  // modified above.
  if (!tbook_syncing && tbook_entry_kind(*entry) != 3) {
    log_printf(LOG_DEBUG2, LOG_MOD_PHN, "TBOOK: Deleting entry %d\n", id);
    events.raise(&phonebook_events::entry_deleted, entry->entry_id);
  }
  entry = tbook_entries.erase(entry);
}

bool gui_phonebook::tbook_delete_by_id(int id) {
  entry_it it = tbook_find_by_id(id);
  if (!it.valid()) return false;
  tbook_remove_entry(it);
  tbook_changed();
  return true;
}

void gui_phonebook::tbook_delete_all() {
  log_printf(LOG_ALERT, LOG_MOD_GUI, "Deleting entire tbook\n");
  if (!tbook_syncing) {
    // The events need the entry ids, so they are raised before the list is cleared.
    for (const tbook_entry& e : tbook_entries) {
      log_printf(LOG_DEBUG2, LOG_MOD_PHN, "TBOOK: Deleting entry %d\n", e.id);
      events.raise(&phonebook_events::entry_deleted, e.entry_id);
    }
  }
  tbook_entries.clear();
  // The cursor may still point at an entry that was just freed.
  tbook_cursor = tbook_entries.end();
  if (settings* set = store()) set->reset_to_defaults(str("phonebook"));
  clean_photo_dir(list<str>());
}

// Entries without number or reference go (a master marked as a member
// needs none: it loses the mark); contexts must name an identity.
void gui_phonebook::tbook_drop_unusable() {
  for (auto it = tbook_entries.begin(); it.valid();) {
    // An entry typed "MASTER" but marked as a member is let through without a reference, since it
    // is going to be a master again.
    const bool member = tbook_entry_kind(*it) == 3 && !it->type.equals(kMasterType);
    if (it->number.empty() || (member && it->last_name.empty())) {
      it = tbook_entries.erase(it);
      continue;
    }
    const str& c = it->context;
    // "line3" gives 3 and is kept, while "line0", "line13" and "line2x" are cleared. For a context
    // that does not begin with "line" the cut is meaningless, but the test below clears it anyway.
    const str rest = c.substr(4);
    const int n = rest.to_int(0);
    if (!c.starts_with(str("line"), true) || !rest.is_number() || n < 1 || n > 12) it->context.clear();
    ++it;
  }
}

// The first non-member with a member's reference is its master; others with that number go.
void gui_phonebook::tbook_pick_masters(list<str>& handled) {
  // Entries are erased inside this loop. That works because the current one is a member and the
  // inner loop erases non-members only.
  for (const tbook_entry& m : tbook_entries) {
    if (tbook_entry_kind(m) != 3 || handled.contains(m.last_name)) continue;
    const str reference = m.last_name;
    handled.push_back(reference);
    bool first = true;
    for (auto it = tbook_entries.begin(); it.valid();) {
      if (tbook_entry_kind(*it) == 3 || !it->number.equals(reference)) {
        ++it;
        continue;
      }
      if (first) {
        // Masters have no context of their own; the contexts belong to the members.
        it->context.clear();
        it->type = kMasterType;
        first = false;
        ++it;
      } else {
        it = tbook_entries.erase(it);
      }
    }
    if (first) pick_marked_master(reference);
  }
}

// No entry but marked ones holds the reference: the master was marked as
// a member too (a stored book keeps no type "MASTER"). It is the marked
// entry with that number that refers elsewhere, one typed "MASTER" first.
void gui_phonebook::pick_marked_master(const str& reference) {
  entry_it found;
  for (auto it = tbook_entries.begin(); it.valid(); ++it) {
    // An entry that refers to its own number is the member holding the group's number. For
    // reference 100, an entry 100 referring to 100 is passed over, while an entry 100 referring to
    // 555 can be the master.
    if (!it->number.equals(reference) || it->last_name.equals(reference)) continue;
    if (!found.valid() || (it->type.equals(kMasterType) && !found->type.equals(kMasterType))) found = it;
  }
  if (!found.valid()) return;
  found->context.clear();
  // The member mark is still in first_name and still decides the kind. tbook_settle_masters
  // removes it, so it has to run after this.
  found->type = kMasterType;
}

// Every master has two members or stops being one. A master marked as a
// member too is a master: the mark goes first, before any master counts
// its members.
void gui_phonebook::tbook_settle_masters() {
  for (tbook_entry& e : tbook_entries)
    if (e.type.equals(kMasterType) && tbook_entry_kind(e) == 3) e.first_name.clear();
  for (auto master = tbook_entries.begin(); master.valid(); ++master) {
    if (tbook_entry_kind(*master) != 2) continue;
    // A copy, because master->number may be changed below while the members are still looked up by
    // the old one.
    const str number = master->number;
    entry_it only;
    int count = 0;
    bool one_has_number = false;
    str first_number;
    for (auto it = tbook_entries.begin(); it.valid(); ++it) {
      if (it == master || tbook_entry_kind(*it) != 3 || !it->last_name.equals(number)) continue;
      if (count == 0) {
        only = it;
        first_number = it->number;
      }
      ++count;
      if (it->number.equals(number)) one_has_number = true;
    }
    if (count == 1) {
      // The master's number is missing among the members. With master 100 and one member 200, the
      // number 100 gets an entry of its own as second member, and the group stays. The search may
      // also return the master itself or, with a full book, nothing; then the group is dissolved.
      if (!one_has_number) {
        entry_it second;
        tbook_find_or_make_record(number, second);
        if (second.valid() && second != master && second != only) {
          make_member_of(*second, number);
          continue;
        }
      }
      // A member without a name of its own leaves the master's name.
      if (!only->name.empty()) master->name = only->name;
      master->context = only->context;
      // The member's type takes the place of "MASTER", which turns the master into an ordinary
      // entry before the member is erased.
      master->type = only->type;
      take_set_texts(*master, *only);
      tbook_entries.erase(only);
    } else if (count == 0) {
      master->type.clear();
    } else if (!one_has_number) {
      // With master 100 and members 200 and 300, the master and both references become 200, so the
      // group's number is again one of its members'.
      master->number = first_number;
      for (tbook_entry& e : tbook_entries)
        if (tbook_entry_kind(e) == 3 && e.last_name.equals(number)) e.last_name = first_number;
    }
  }
}

// Members whose reference names no entry.
void gui_phonebook::tbook_settle_orphans(list<str>& handled) {
  for (auto it = tbook_entries.begin(); it.valid(); ++it) {
    if (tbook_entry_kind(*it) != 3 || handled.contains(it->last_name)) continue;
    const str reference = it->last_name;
    handled.push_back(reference);
    bool has_master = false;
    int sharing = 0;
    for (const tbook_entry& e : tbook_entries) {
      if (tbook_entry_kind(e) != 3 && e.number.equals(reference)) has_master = true;
      if (tbook_entry_kind(e) == 3 && e.last_name.equals(reference)) ++sharing;
    }
    if (has_master) continue;
    if (sharing < 2 || !tbook_make_record(reference).valid()) {
      // These fields held the alias and the reference, not a real name. Clearing them makes this
      // an ordinary entry.
      it->first_name.clear();
      it->last_name.clear();
    }
  }
}

// Duplicates of number and context; the scan restarts when removal took more than one entry.
void gui_phonebook::tbook_drop_duplicates() {
  for (bool again = true; again;) {
    again = false;
    for (auto a = tbook_entries.begin(); a.valid() && !again; ++a) {
      // A master shares its number with a member on purpose and is no duplicate of it.
      if (tbook_entry_kind(*a) == 2) continue;
      for (auto b = tbook_entries.begin(); b.valid(); ++b) {
        if (b->id == a->id || tbook_entry_kind(*b) == 2) continue;
        if (!b->number.equals(a->number) || !b->context.equals(a->context)) continue;
        // The scan starts over after this, because a may be gone too: if a and b are the two
        // members of one master, removing b merges a into the master. The loop ends since each new
        // pass follows at least one removal.
        tbook_remove_entry(b);
        again = true;
        break;
      }
    }
  }
}

// Photos: names of missing files are dropped, files no entry names go.
void gui_phonebook::tbook_check_photos() {
  list<str> photos;
  for (tbook_entry& e : tbook_entries) {
    if (e.photo_filename.empty() || photos.contains(e.photo_filename)) continue;
    int fd = open(platform_path((str(kPhotoDir) + e.photo_filename).view()).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      e.photo_filename.clear();
      continue;
    }
    close(fd);
    photos.push_back(e.photo_filename);
  }
  // Deletes what is not in the list, so every entry must have been looked at before.
  clean_photo_dir(photos);
}

// The order matters. Masters are picked before their members are counted, and duplicates go after
// that because tbook_remove_entry relies on intact groups. Photos come last, so that pictures of
// entries removed on the way are deleted as well.
void gui_phonebook::tbook_straiten() {
  log_printf(LOG_NOTICE, LOG_MOD_GUI, "Starting straiten of tbook, size now is %d\n", tbook_entries.count());
  tbook_drop_unusable();
  list<str> handled;
  tbook_pick_masters(handled);
  tbook_settle_masters();
  tbook_settle_orphans(handled);
  // Members carry no birthday or favourite.
  for (tbook_entry& e : tbook_entries) {
    if (tbook_entry_kind(e) != 3) continue;
    e.birthday_day = 0;
    e.birthday_month = 0;
    e.birthday_year.clear();
    e.fav = 0;
  }
  tbook_drop_duplicates();
  tbook_check_photos();
  log_printf(LOG_NOTICE, LOG_MOD_GUI, "Done straiten of tbook, size now is %d\n", tbook_entries.count());
}
