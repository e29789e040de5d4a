// The phone-book list's filters and rows: the filter slots of the list,
// the entries a filter keeps, the row text of each list format, the
// sorted rows with the start of each initial's group, the list of the
// book's screen with its member rows, and the steps of the current entry.

#include "core/log.h"
#include "core/text_util.h"
#include "device/canvas.h"
#include "gui/base/selection_list.h"
#include "gui/phonebook/phonebook.h"
#include "settings/language.h"

namespace {
constexpr int kListFont = 9;
constexpr int kNewEntryValue = 200;
}  // namespace

void gui_phonebook::tbook_reset_filters() {
  for (tbook_filter& f : tbook_filters) {
    f.field = 0;
    f.value.clear();
    f.flag = 0;
  }
}

void gui_phonebook::tbook_apply_filter(const tbook_filter& filter) {
  for (tbook_filter& f : tbook_filters) {
    if (f.field != filter.field) continue;
    f.value = filter.value;
    return;
  }
  for (tbook_filter& f : tbook_filters) {
    if (f.field != 0) continue;
    f = filter;
    return;
  }
  log_printf(LOG_WARN, LOG_MOD_GUI, "(tbook) unable to apply tbook filter, cause to many filters already set.\n");
}

void gui_phonebook::tbook_remove_filter(const tbook_filter& filter) {
  for (tbook_filter& f : tbook_filters) {
    if (f.field != filter.field) continue;
    f.field = 0;
    f.value.clear();
    f.flag = 0;
    return;
  }
}

void gui_phonebook::tbook_filter_list(list<tbook_entry>& entries, const tbook_filter& filter) {
  if (filter.field == 0) return;
  for (auto it = entries.begin(); it.valid();) {
    const bool equal = tbook_get_attribute(*it, filter.field, false) == filter.value;
    if (equal != (filter.flag != 0)) it = entries.erase(it);
    else ++it;
  }
}

void gui_phonebook::tbook_filter_list(list<tbook_entry>& entries, int attribute, const str& text, bool keep_matching) {
  tbook_filter_list(entries, tbook_filter{attribute, text, keep_matching ? 1 : 0});
}

namespace {

str first_set(std::initializer_list<str> texts) {
  for (const str& t : texts)
    if (!t.empty()) return t;
  return str();
}

// Long texts of the labelled formats are cut to fit beside the name.
str shortened(const str& text, const char* tail) {
  if (Canvas::TextWidth(kListFont, text) <= 50) return text;
  return Canvas::TruncateText(text, 35, kListFont) + tail;
}

}  // namespace

str gui_phonebook::tbook_row_text(const tbook_entry& e, int mode, str& key) {
  auto a = [&](int n) { return tbook_get_attribute(e, n, true); };
  auto t = [&](int kind) { return tbook_get_text(e, kind, true); };
  const str full = t(8), name = a(1), with_identity = t(5);
  switch (mode) {
    case 1: return first_set({full, name, with_identity, str("?")});
    case 2: return first_set({name, full, with_identity, str("?")});
    case 3: {
      const str number = a(2);
      if (name.empty()) return number;
      if (number.empty() || number == name) return name;
      return name + ", " + number;
    }
    case 4: {
      const str number = tbook_get_attribute(e, 2, false);
      str text = first_set({tbook_get_attribute(e, 1, false), tbook_get_text(e, 12, false)});
      if (text == number) text.clear();
      if (text.empty()) return number;
      if (Canvas::TextWidth(kListFont, text) > 50) {
        text = Canvas::TruncateText(text, 35, kListFont);
        text += text.ends_with(str(" ")) ? ".." : "...";
      }
      return number.empty() ? text : text + ", " + number;
    }
    case 5:
      if (full.empty()) return name;
      return name.empty() ? full : full + ", " + name;
    case 6: return first_set({name, full, str("? ") + with_identity});
    case 7: {
      str label = t(4);
      if (tbook_entry_kind(e) == 2) {
        list<tbook_entry> members;
        tbook_collect_members(e, members);
        for (auto m = members.begin(); m.valid(); ++m) {
          const str own = tbook_get_text(*m, 4, true);
          if (m == members.begin()) label = own;
          else if (!own.equals(label, true)) label = "?";
        }
      }
      return label;
    }
    case 8:
    case 9: {
      const str first = a(6), last = a(7);
      str text = first_set({mode == 8 ? first : last, name, str("?")});
      const str other = mode == 8 ? last : first;
      if (!other.empty()) text = str::format(mode == 8 ? "%S %S" : "%S, %S", text.c_str(), other.c_str());
      if (text == "?" && !with_identity.empty()) text = str::format("%S %S", "?", with_identity.c_str());
      return text;
    }
    case 10: {
      const int month = a(12).to_int(0), day = a(11).to_int(0);
      auto two_digits = [](int n) { return (n < 10 ? str("0") : str()) + str(n, 0); };
      if (month > 0) key = two_digits(month) + two_digits(day);
      else key = a(13).empty() ? str("\x7f") : str("~");
      return t(14);
    }
    case 11: return a(14);
    case 12: return t(13);
    case 13: return a(15);
    default: return t(9);
  }
}

void gui_phonebook::tbook_list_texts(const list<tbook_entry>& entries, int mode, list<str>& items, list<str>& values,
                                  list<str>& starts) {
  items.clear();
  values.clear();
  starts.clear();
  list<str> keys;
  const bool labelled = mode == 7 || mode == 10 || mode == 11 || mode == 12 || mode == 13;
  for (const tbook_entry& e : entries) {
    str key;
    str text = tbook_row_text(e, mode, key);
    if (labelled) {
      if (text.empty()) text = "?";
      text = shortened(text, "..") + "; " + tbook_get_text(e, 9, true);
    }
    if (key.empty()) {
      key = text.starts_with(str("?"), true) ? str("\x7f\x7f\x7f\x7f\x7f\x7f\x7f")
                                              : text.utf8_to_ucs2().ucs2_to_upper().ucs2_to_utf8();
    }
    keys.push_back(key);
    items.push_back(text);
    values.push_back(str(e.id, 0));
  }
  sort_str_lists_nocase(keys, &items, &values);
  str previous;
  int row = 0;
  for (const str& key : keys) {
    const str group = mode == 10 ? key.left(2) : key.utf8_substr(0, 1);
    if (row == 0 || !group.equals(previous, true)) starts.push_back(str(row, 0));
    previous = group;
    ++row;
  }
}

// ---- The list of the book's screen ----

void gui_phonebook::fill_addressbook_list() {
  selection_list.clear();
  list<tbook_entry> shown = tbook_entries;
  for (const tbook_filter& f : tbook_filters) tbook_filter_list(shown, f);
  list<str> items, values, starts;
  tbook_list_texts(shown, tbook_list_format(), items, values, starts);
  if (addressbook_view == 0 && tbook_free_id() >= 0) {
    items.push_back(settings_.text_by_key(str("tbook_new_item")));
    values.push_back(str(kNewEntryValue, 0));
    starts.push_back(str("0"));
  }
  selection_list.setup(0, 0, 128, 54, kListFont, items, values, 0, true, true, 0, true);
  selection_list.extras = starts;
}

void gui_phonebook::setup_addressbook_list() {
  fill_addressbook_list();
  selection_list.select(0);
  selection_list.set_title(
      settings_.text_by_key(str(addressbook_view == 1 ? "title_favorites" : "menu100_phone_book")));
}

void gui_phonebook::tbook_follow_selection() {
  str item, value;
  const int row = selection_list.get_selected(item, value);
  tbook_cursor = row >= 0 && value.is_number() ? tbook_find_by_id(value.to_int(-1)) : tbook_entries.end();
}

// The member rows of the entry's master in the list, under the selected row's text.
void gui_phonebook::addressbook_member_rows(const tbook_entry& entry) {
  str item, value;
  selection_list.get_selected(item, value);
  selection_list.clear();
  list<tbook_entry> members;
  tbook_collect_members(entry, members);
  list<str> items, values, starts;
  tbook_list_texts(members, 4, items, values, starts);
  selection_list.setup(0, 10, 128, 44, kListFont, items, values, 0, true, true, 0, true);
  selection_list.set_title(item);
}

bool gui_phonebook::tbook_cursor_next() {
  if (tbook_cursor.valid()) ++tbook_cursor;
  else tbook_cursor = tbook_entries.begin();
  addressbook_purpose = 0;
  return true;
}

bool gui_phonebook::tbook_cursor_prev() {
  if (!tbook_cursor.valid()) {
    tbook_cursor = tbook_entries.rbegin();
  } else if (tbook_cursor == tbook_entries.begin()) {
    tbook_cursor = tbook_entries.end();
  } else {
    --tbook_cursor;
  }
  return true;
}
