// The entry screen's rows and its edit sequence: the rows of the shown
// entry, a contact's numbers as a pick list, and the Edit prompts one per
// attribute, each answer stored as it comes.

#include "gui/phonebook/phonebook.h"
#include "webclient/xcapclient.h"
#include "settings/language.h"

namespace {

constexpr int kEditorText = 4;
constexpr int kEditorChoice = 5;
constexpr int kEditorSelection = 6;
constexpr int kEditorOnOff = 9;
constexpr int kDeleteSoftkey = 87;

const setting_choice kLineChoices[] = {
    {"active", 981}, {"line1", 982}, {"line2", 983}, {"line3", 984},   {"line4", 985},   {"line5", 986},  {"line6", 987},
    {"line7", 988},  {"line8", 989}, {"line9", 990}, {"line10", 991}, {"line11", 992}, {"line12", 993},
};
const setting_choice kContactTypeChoices[] = {{"none", 994}, {"vip", 995}, {"deny", 996}};
const setting_choice kNumberTypeChoices[] = {
    {"sip", 1094}, {"mobile", 1095}, {"fixed", 1098}, {"home", 1096}, {"business", 1097}};
// This list lacks "fixed" and is offered while the XCAP client is active.
const setting_choice kNumberTypeChoicesXcap[] = {{"sip", 1094}, {"mobile", 1095}, {"home", 1096}, {"business", 1097}};
const setting_choice kGroupChoices[] = {
    {"none", 962}, {"family", 963}, {"friend", 964}, {"colleague", 965}, {"work", 966}};
const setting_choice kMonthChoices[] = {
    {"0", 997},  {"1", 998},   {"2", 999},   {"3", 1000}, {"4", 1001},  {"5", 1002},  {"6", 1003},
    {"7", 1004}, {"8", 1005}, {"9", 1006}, {"10", 1007}, {"11", 1008}, {"12", 1009},
};

template <int N>
constexpr int count_of(const setting_choice (&)[N]) {
  return N;
}

// Row kinds in display order for a single entry, a master and a member. The numbers index
// kRowKinds, so each row brings its own label and edit steps.
const int kPlainRows[] = {7, 5, 12, 27, 14, 18, 19, 20, 21};
const int kContactRows[] = {7, 25, 14, 18, 19, 20, 21};
const int kMemberRows[] = {1, 5, 12, 26, 18, 19, 20, 21};

}  // namespace

void gui_phonebook::tbook_entry_build_list(bool) {
  selection_list.clear();
  if (!tbook_cursor.valid()) return;
  const tbook_entry& e = *tbook_cursor;
  const int kind = tbook_entry_kind(e);
  const int* rows = kPlainRows;
  int count = static_cast<int>(sizeof(kPlainRows) / sizeof(int));
  if (kind == 2) {
    rows = kContactRows;
    count = static_cast<int>(sizeof(kContactRows) / sizeof(int));
  } else if (kind == 3) {
    rows = kMemberRows;
    count = static_cast<int>(sizeof(kMemberRows) / sizeof(int));
  }
  list<str> items, values, labels;
  // Filled rows first, then the empty ones.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < count; ++i) {
      const str text = tbook_get_text(e, rows[i], true);
      // The first pass skips the empty rows and the second the filled ones, so each row is listed
      // exactly once and keeps its order within its group.
      if (text.empty() != (pass == 1)) continue;
      labels.push_back(tbook_field_label(rows[i]));
      items.push_back(pass == 0 ? text : "(" + get_text(763) + ")");
      // The row kind travels as the list value; tbook_start_edit turns it back into a number to
      // find the steps.
      values.push_back(str(rows[i], 0));
    }
  }
  if (kind == 1) {
    // The empty label keeps labels in step with items and values, which are matched by position.
    labels.push_back(str());
    items.push_back(get_text(269));
    values.push_back(str("newItem"));
  }
  selection_list.setup(0, 10, 128, 44, 9, items, values, 0, true, true, 0, true);
  selection_list.labels = labels;
  const str full = tbook_get_text(e, 8, true);
  str title = get_text(156);
  if (!full.empty() && kind == 2) title = get_text(970) + " " + full;
  else if (!full.empty() && kind == 3) title = tbook_get_text(e, 1, true) + " - " + full;
  selection_list.set_title(title);
  if (kind == 2) display_.set_softkeys(1, false);
  else display_.set_softkeys(list<int>{1, 2, 0, kDeleteSoftkey}, false);
  tbook_list_built = true;
}

// The numbers of a contact as a pick list of the Edit state.
void gui_phonebook::tbook_open_number_list(list<tbook_entry>::iterator contact) {
  selection_list.clear();
  list<tbook_entry> members;
  tbook_collect_members(*contact, members);
  list<str> items, values, extras;
  tbook_list_texts(members, 4, items, values, extras);
  // The contact goes in front of its members under its own id, so its own number can be picked
  // like theirs.
  items.push_front(tbook_get_text(*contact, 7, true));
  values.push_front(str(contact->id, 0));
  items.push_back(get_text(269));
  values.push_back(str("201"));
  selection_list.setup(0, 10, 128, 44, 9, items, values, 0, true, true, 0, true);
  selection_list.set_title(tbook_get_text(*contact, 7, true));
  // leave_tbook_entry keeps the selection list only for purpose 2 or a group prompt, so this has
  // to be set before the state changes or the rows just filled would be cleared.
  addressbook_purpose = 2;
  tbook_prompt prompt;
  prompt.title = get_text(968);
  prompt.hint = str();
  prompt.cursor = 0;
  prompt.return_state = gui_state::addressbook;
  prompt.input_mode = text_mode::digits;
  prompt.editor = kEditorSelection;
  prompt.sets_choices = false;
  set_edit_prompt(prompt);
  display_.set_softkeys(1, false);
  machine_.goto_state(gui_state::edit);
}

// Stores the answer of the step that ran and opens the next prompt; true
// when the Edit state was opened.
bool gui_phonebook::tbook_edit_next() {
  // Runs each time the entry screen is displayed. tbook_field names the prompt that has just
  // returned, 0 meaning that none has run yet; its answer is stored first, then the attribute
  // after it in tbook_fields is opened.
  if (!tbook_edit_active) return false;
  const int step = tbook_field;
  str last_key;
  events.raise(&phonebook_events::last_key, last_key);
  if (edit_.edit_cancelled || last_key.equals(str("CANCEL")) || last_key.equals(str("F_CANCEL"))) {
    // The flag is taken back here so that the same cancel does not end the next sequence too.
    edit_.edit_cancelled = false;
    tbook_edit_active = false;
    tbook_new_number = false;
    return false;
  }
  bool stored = true;
  const str edit_buffer = edit_.edit_buffer;
  if (step == 2) {
    // An empty number ends the sequence with nothing written, for a new entry and an existing one
    // alike.
    if (edit_buffer.empty()) {
      tbook_edit_active = false;
      tbook_new_number = false;
      return false;
    }
    if (tbook_new_number) {
      list<tbook_entry>::iterator found;
      // True means the number was already in the book, false that an entry was made for it or the
      // book is full. tbook_open_prompt uses this to decide whether the name prompt may start with
      // the entry's present name.
      stored = tbook_find_or_make_record(edit_buffer, found);
      tbook_cursor = found;
      if (tbook_attach_to.valid() && found.valid()) {
        make_member(found, tbook_attach_to);
        // Cleared once used, so the entry is attached to the contact only one time.
        tbook_attach_to = tbook_entries.end();
      }
    } else {
      tbook_change_number(tbook_cursor, edit_buffer, 2);
    }
  } else if (step == 9) {
    str answer = edit_buffer;
    // An answer with this prefix stands for a pick from the selection list, so the value of the
    // selected row is stored in its place. This needs the group rows to be still in the list.
    if (answer.starts_with(str("edit_choice:"), true)) {
      str item;
      selection_list.get_selected(item, answer);
    }
    tbook_change_number(tbook_cursor, answer, 9);
  } else if (step != 0) {
    tbook_change_number(tbook_cursor, edit_buffer, step);
  }
  // Each answer counts as a change at once, so that a prompt cancelled
  // later (and the reload that follows) keeps the answers given before it.
  if (step != 0 && tbook_cursor.valid()) tbook_changed();
  // The mark belongs to the number prompt that just ended; tbook_open_prompt sets it again if
  // another number prompt starts empty.
  tbook_new_number = false;
  int next = 0;
  if (tbook_fields[0] == step) {
    next = tbook_fields[1];
  } else {
    // The search stops at 8 because the next place is read too and the array ends at 9. With
    // fields 0, 2, 8, 5, step 8 is found at place 2 and gives 5; step 5 then gives the 0 after it
    // and the sequence ends. The first match counts, so an attribute may stand only once in a
    // sequence.
    for (int i = 1; i <= 8; ++i)
      if (tbook_fields[i] == step) {
        next = tbook_fields[i + 1];
        break;
      }
  }
  // Without a current entry only the number prompt makes sense, since it alone can produce one.
  // That covers a new number that could not be added because the book is full.
  if (next == 0 || (!tbook_cursor.valid() && next != 2)) {
    tbook_edit_ended = true;
    tbook_edit_active = false;
    return false;
  }
  return tbook_open_prompt(next, stored);
}

bool gui_phonebook::tbook_open_prompt(int t, bool stored) {
  const bool have = tbook_cursor.valid();
  const bool member = have && tbook_entry_kind(*tbook_cursor) == 3;
  // The prompt's fields under the Edit screen's names.
  tbook_prompt prompt;
  prompt.title = tbook_field_title(t);
  // The names below are references into prompt, so each assignment to them changes what
  // set_edit_prompt receives at the end.
  str& edit_buffer = prompt.buffer;
  edit_buffer = have ? tbook_get_attribute(*tbook_cursor, t, true) : str();
  int& edit_choice = prompt.editor;
  edit_choice = kEditorText;
  text_mode& input_mode = prompt.input_mode;
  input_mode = text_mode::lower;
  prompt.return_state = gui_state::tbook_entry;
  // The hint must hold a string before the next line binds a reference to its content.
  prompt.hint = str();
  str& edit_hint = *prompt.hint;
  events.raise(&phonebook_events::guess_numbers_dropped);
  const setting_choice*& edit_choice_list = prompt.choices;
  int& edit_choice_count = prompt.choice_count;
  if (member && t >= 14 && t <= 17) {
    // The bracketed hint shows a member what its contact holds for the same attribute, for example
    // "*[text]"; it stays "*[]" when there is no master or its value is empty.
    auto master = get_master(tbook_cursor->last_name);
    edit_hint = "*[" + (master.valid() ? tbook_get_attribute(*master, t, false) : str()) + "]";
  }
  auto choices = [&](const setting_choice* list_of, int count) {
    edit_choice = kEditorChoice;
    edit_choice_list = list_of;
    edit_choice_count = count;
    input_mode = text_mode::digits;
  };
  switch (t) {
    case 1:
      // The name starts empty for an entry just made, and also where it merely repeats the number,
      // so the user need not delete digits before typing a name.
      if (!stored || (have && edit_buffer.equals(tbook_cursor->number))) edit_buffer.clear();
      break;
    case 2:
      input_mode = text_mode::digits;
      // An empty start means there is no number to change, so tbook_edit_next will look up or make
      // an entry from the answer.
      tbook_new_number = edit_buffer.empty();
      break;
    case 4: choices(kContactTypeChoices, count_of(kContactTypeChoices)); break;
    case 5:
      // An unset line is shown as "active"; the loop after the switch turns that value into its
      // display text.
      if (edit_buffer.empty()) edit_buffer = "active";
      choices(kLineChoices, count_of(kLineChoices));
      break;
    case 6:
    case 7:
    case 10:
    case 14:
    case 15:
    case 16:
    case 17: break;
    case 8: {
      if (edit_buffer.empty()) edit_buffer = "business";
      if (services_.xcap.IsActive()) choices(kNumberTypeChoicesXcap, count_of(kNumberTypeChoicesXcap));
      else choices(kNumberTypeChoices, count_of(kNumberTypeChoices));
      break;
    }
    case 9:
      // A member gets a marked list instead of the plain choices, so that the group read for it
      // and its contact's group can both be seen.
      if (member) {
        auto master = get_master(tbook_cursor->last_name);
        const str contact_group = master.valid() ? tbook_get_attribute(*master, 9, false) : str();
        list<str> items, values;
        for (int i = 0; i < count_of(kGroupChoices); ++i) {
          const str value = kGroupChoices[i].value;
          const bool none = i == 0;
          const bool own = none ? edit_buffer.empty() : edit_buffer.equals(value);
          const bool contacts = none ? contact_group.empty() : contact_group.equals(value);
          // "*" marks the group read for the member and "^" the contact's. With "work" on the
          // member and "family" on the master, work gets "*" and family "^"; if both are the same,
          // only "*" appears. An empty group counts as "none".
          items.push_back(str(own ? "*" : contacts ? "^" : " ") + get_text(kGroupChoices[i].text));
          values.push_back(value);
        }
        selection_list.clear();
        selection_list.setup(0, 10, 128, 44, 9, items, values, 0, true, true, 0, true);
        edit_choice = kEditorSelection;
        input_mode = text_mode::digits;
      } else {
        choices(kGroupChoices, count_of(kGroupChoices));
      }
      break;
    case 11:
    case 13: input_mode = text_mode::digits; break;
    case 12: choices(kMonthChoices, count_of(kMonthChoices)); break;
    case 20:
      edit_choice = kEditorOnOff;
      input_mode = text_mode::digits;
      break;
    // Attributes without a prompt, such as 18 and 19, which row kinds 22 and 23 ask for, end the
    // sequence here. The state does not change, so the entry screen stays.
    default:
      tbook_edit_active = false;
      tbook_edit_ended = false;
      set_edit_prompt(prompt);
      return false;
  }
  // Set before the state change, because leave_tbook_entry reads it to keep the group list and
  // tbook_edit_next reads it to know which answer came back.
  tbook_field = t;
  if (edit_choice == kEditorChoice) {
    // The editor shows texts, not stored values, so "vip" is replaced by text 995. A value that is
    // not among the choices stays as it is.
    for (int i = 0; i < edit_choice_count; ++i)
      if (edit_choice_list[i].value.equals(edit_buffer)) {
        edit_buffer = get_text(edit_choice_list[i].text);
        break;
      }
  }
  // Measured only now, since the loop above may have replaced the value with a text of another
  // length.
  prompt.cursor = edit_buffer.length();
  set_edit_prompt(prompt);
  edit_.edit_cancelled = false;
  machine_.goto_state(gui_state::edit);
  return true;
}
