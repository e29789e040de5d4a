// The address book's choice of how its list shows the entries: the eight
// labelled list formats, opened in the value editor from the list's sort
// soft key and stored in tbook_sort, and what the list remembers of it.

#include "gui/gui_object.h"
#include "settings/language.h"

namespace {
constexpr int kSortChoices = 8;
constexpr int kSortTitleText = 967;
}  // namespace

// Stored value (the list format code) and its label's language text, in
// the order the editor steps through them.
const edit_choice_item tbook_sort_choices[kSortChoices] = {
    {str("6"), 927}, {str("8"), 931},  {str("9"), 932}, {str("10"), 934},
    {str("11"), 938}, {str("13"), 939}, {str("7"), 930}, {str("12"), 933},
};

void gui_object::open_tbook_sort_choice() {
  edit_title = get_text(kSortTitleText);
  edit_buffer = setting(sid::tbook_sort);
  edit_cursor = edit_buffer.length();
  edit_return_state = state;
  edit_name = "tbook_sort";
  dial_text.clear();
  edit_choice_list = tbook_sort_choices;
  edit_choice_count = kSortChoices;
  edit_choice = 5;
  input_mode = 0;
  int shown = 0;
  for (int i = 0; i < edit_choice_count; ++i) {
    if (!edit_buffer.equals(tbook_sort_choices[i].value, false)) continue;
    shown = i;
    break;
  }
  edit_buffer = get_text(tbook_sort_choices[shown].text);
  goto_state(gui_state::edit);
}

bool gui_object::tbook_sort_changed() {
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

int gui_object::tbook_list_format() {
  const int code = setting(sid::tbook_sort).trim().to_int(0);
  return code >= 1 && code <= 13 ? code : 1;
}
