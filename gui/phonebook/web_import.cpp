// The phone book's part of the web pages: the import of an uploaded table
// with the column meanings of the preview form, and the lines a call
// party shows in the web's call lists.

#include "core/encode.h"
#include "core/sip_text.h"
#include "gui/phonebook/phonebook.h"

#include <vector>

namespace {

using entry_it = list<tbook_entry>::iterator;

// The slots of one row's values, by attribute number (0 unused).
constexpr int kSlots = 23;
const str kMemberAlias2("Member_Alias");

struct column_meaning {
  const char* name;
  int attribute;  // 0: recognised, not stored
  const char* joiner;  // null: the last cell wins
};

const column_meaning kColumns[] = {
    {"name", 1, " "},          {"number", 2, nullptr},        {"reading", 0, nullptr},
    {"contact_type", 4, nullptr}, {"outgoing_id", 5, nullptr}, {"first_name", 6, " "},
    {"last_name", 7, " "},     {"title", 14, " "},            {"organization", 15, " "},
    {"email", 16, " "},        {"note", 17, "\n"},            {"birthday", 10, nullptr},
    {"group", 9, nullptr},     {"favorite", 20, nullptr},     {"photo", 18, nullptr},
    {"action_url", 19, nullptr}, {"number_type", 8, nullptr}, {"entry_id", 22, nullptr},
};

const column_meaning* meaning_of(const str& field) {
  if (field.empty()) return nullptr;
  for (const column_meaning& c : kColumns)
    if (field == c.name) return &c;
  return nullptr;
}

struct import_row {
  str values[kSlots];
  str reference;
  int kind = 1;  // 1 single, 2 master, 3 member
  const str& operator[](int n) const { return values[n]; }
};

import_row row_values(const list<str>& cells, const list<const column_meaning*>& columns) {
  import_row row;
  auto meaning = columns.begin();
  for (const str& cell : cells) {
    if (!meaning.valid()) break;
    const column_meaning* c = *meaning;
    ++meaning;
    if (c == nullptr || c->attribute == 0) continue;
    str& v = row.values[c->attribute];
    str text = cell;
    if (c->attribute == 18) text = base64_decode(text);
    if (c->joiner == nullptr) {
      v = text;
    } else if (!text.empty()) {
      if (!v.empty()) v += c->joiner;
      v += text;
    }
  }
  return row;
}

}  // namespace

// Writes a row's values into an entry, in the order the rules of masters
// and members need; the member's own first and last name are left to the caller.
void gui_phonebook::tbook_import_row_fields(entry_it e, const str* values, bool member) {
  auto v = [values](int n) { return values[n]; };
  if (!member) {
    tbook_change_number(e, v(1), 1);
    if (!e->type.equals(str("MASTER"))) tbook_change_number(e, v(4), 4);
    tbook_change_number(e, v(5), 5);
    tbook_change_number(e, v(6), 6);
    tbook_change_number(e, v(7), 7);
  } else {
    tbook_change_number(e, v(1), 1);
    tbook_change_number(e, v(4), 4);
    tbook_change_number(e, v(5), 5);
  }
  for (int n : {14, 15, 16, 17, 9, 10, 20, 18, 19}) tbook_change_number(e, v(n), n);
  if (!v(8).empty()) tbook_change_number(e, v(8), 8);
  if (!member) tbook_change_number(e, v(22), 22);
}

void gui_phonebook::tbook_apply_web_form(list<list<str>>& table, const str& form) {
  if (table.empty()) return;
  // The import runs to its end at once, while the web request waits.
  services_.host.pause_watchdog(table.count() / 2);
  if (str::header_value(form, str("delete")) == "on") tbook_delete_all();
  list<const column_meaning*> columns;
  for (int i = 0; i < table.front().count(); ++i)
    columns.push_back(meaning_of(str::header_value(form, "field" + str(i, 0))));

  std::vector<import_row> rows;
  list<str> references;
  for (auto cells = table.begin(); cells.valid();) {
    import_row row = row_values(*cells, columns);
    bool member = false;
    for (auto cell = cells->begin(); cell.valid(); ++cell) {
      if (!cell->equals(kMemberAlias2)) continue;
      member = true;
      auto next = cell;
      ++next;
      row.reference = next.valid() && !next->empty() ? *next : row[7];
      break;
    }
    if (member && !row.reference.empty() && !references.contains(row.reference)) references.push_back(row.reference);
    if (row[2].empty()) {
      cells = table.erase(cells);
      continue;
    }
    row.kind = member ? 3 : 1;
    rows.push_back(row);
    ++cells;
  }
  for (import_row& row : rows)
    if (row.kind != 3 && references.contains(row[2])) row.kind = 2;

  // Masters and single rows.
  for (const import_row& row : rows) {
    entry_it e;
    if (row.kind == 2) {
      e = get_master(row[2]);
      if (!e.valid()) {
        e = tbook_make_record(row[2]);
        if (!e.valid()) continue;
        e->type = "MASTER";
      } else if (tbook_entry_kind(*e) == 1) {
        tbook_master_from_single(e, row.values);
        continue;
      }
    } else {
      const bool found = tbook_find_or_make_record(row[2], e, row[5]);
      if (row.kind == 3) continue;
      if (!found && row[6].equals(kMemberAlias2)) continue;
    }
    if (!e.valid() || tbook_entry_kind(*e) == 3) continue;
    tbook_import_row_fields(e, row.values, false);
  }
  // Members.
  auto member_writes = [&](entry_it e, const import_row& row) { tbook_import_row_fields(e, row.values, true); };
  for (const import_row& row : rows) {
    if (!row[6].equals(kMemberAlias2)) continue;
    entry_it e;
    tbook_find_or_make_record(row[2], e, row[5]);
    if (!e.valid()) continue;
    e->first_name = kMemberAlias2;
    e->last_name = row[7];
    member_writes(e, row);
  }
  tbook_straiten();
  for (const import_row& row : rows) {
    if (!row[6].equals(kMemberAlias2)) continue;
    entry_it e = tbook_find_by_number(row[2], true, &row.values[5]);
    if (!e.valid()) e = tbook_find_by_number(row[2], true);
    if (e.valid() && tbook_entry_kind(*e) == 3) member_writes(e, row);
  }
  tbook_straiten();
  tbook_changed();
}

// A master row for the number of a single entry S: S becomes the first
// member of a new master that takes the person data.
void gui_phonebook::tbook_master_from_single(entry_it single, const str* values) {
  entry_it e = tbook_make_record(values[2]);
  if (!e.valid()) return;
  const tbook_entry s = *single;
  auto pick = [&](int n) {
    const str own = values[n];
    return own.empty() ? tbook_get_attribute(s, n, false) : own;
  };
  for (int n : {6, 7, 1, 9, 10, 14, 15, 16, 17}) tbook_change_number(e, pick(n), n);
  tbook_change_number(e, tbook_get_attribute(s, 20, false), 20);
  if (e->first_name.empty() && e->last_name.empty()) {
    str first, rest;
    if (!s.name.split_at(" ", first, rest)) first = s.name;
    tbook_change_number(e, first, 6);
    tbook_change_number(e, rest, 7);
  }
  tbook_change_number(e, pick(22), 22);
  e->type = "MASTER";
  single = tbook_find_by_id(s.id);
  if (!single.valid()) return;
  single->first_name = kMemberAlias2;
  single->last_name = e->number;
  single->birthday_day = 0;
  single->birthday_month = 0;
  single->birthday_year.clear();
  single->fav = 0;
  tbook_change_number(single, s.group, 9);
  tbook_change_number(single, s.title, 14);
  tbook_change_number(single, s.organization, 15);
  tbook_change_number(single, s.email, 16);
  tbook_change_number(single, s.note, 17);
  tbook_change_number(single, s.photo_filename, 18);
  tbook_change_number(single, s.action_url.IsSet() ? s.action_url.ToString() : str(), 19);
}

list<str> gui_phonebook::contact_display_texts(const str& party) {
  list<str> lines;
  if (party.empty()) return lines;
  str display, uri, params;
  parse_contact(party, display, uri, params, true);
  const str number = uri_user_or_host(normalize_uri(uri.empty() ? party : uri));
  str name = tbook_name_for_number(uri.empty() ? party : uri, false);
  if (name.empty()) name = display;
  if (!name.empty()) lines.push_back(name);
  if (!number.empty() && !number.equals(name)) lines.push_back(number);
  return lines;
}
