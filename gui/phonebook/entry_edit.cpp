// The entry screen's edit sequence: the rows' labels and the attributes
// each row's edit asks for, the prompts' titles, and the start of an edit.

#include "gui/phonebook/phonebook.h"
#include "settings/language.h"

namespace {

// A row kind: its label item (0 none) and the attributes its edit asks for.
struct row_kind {
  int label;
  // The unused places at the end are 0, and a 0 is what ends the sequence when tbook_edit_next
  // reaches it.
  int steps[3];
};

// The index is the row kind, so the order is fixed. Kind 14, for example, has label 1018 and asks
// for attributes 11, 12 and 13 in turn, while kind 6 has no label and asks for 2, 8 and 5.
const row_kind kRowKinds[28] = {
    {0, {0, 0, 0}},          {1010, {1, 0, 0}},      {1012, {2, 0, 0}},      {1013, {4, 0, 0}},
    {1014, {5, 0, 0}},       {1012, {2, 5, 0}},      {0, {2, 8, 5}},         {1011, {1, 6, 7}},
    {1011, {6, 7, 0}},       {0, {0, 0, 0}},         {1015, {6, 0, 0}},      {1016, {7, 0, 0}},
    {1100, {8, 0, 0}},       {1017, {9, 0, 0}},      {1018, {11, 12, 13}},   {1019, {11, 0, 0}},
    {1020, {12, 0, 0}},      {1021, {13, 0, 0}},     {1022, {14, 0, 0}},     {1023, {15, 0, 0}},
    {1024, {16, 0, 0}},      {1025, {17, 0, 0}},     {1026, {18, 0, 0}},     {0, {19, 0, 0}},
    {1027, {20, 0, 0}},      {1017, {20, 9, 0}},     {1017, {9, 4, 0}},      {1017, {20, 9, 4}},
};

int field_title(int attribute) {
  // The index is the attribute number; a 0, as for attribute 3, gives an empty title.
  static const int titles[21] = {0,   927, 928, 0,   929, 930, 931, 932, 1099, 933, 934,
                                 935, 936, 937, 938, 939, 940, 941, 942, 1269, 943};
  return attribute >= 0 && attribute <= 20 ? titles[attribute] : 0;
}

}  // namespace

str gui_phonebook::tbook_field_label(int kind) {
  if (kind < 1 || kind > 27 || kRowKinds[kind].label == 0) return str();
  return get_text(kRowKinds[kind].label) + ":";
}

str gui_phonebook::tbook_field_title(int attribute) {
  const int item = field_title(attribute);
  return item != 0 ? get_text(item) : str();
}

bool gui_phonebook::tbook_start_edit(const str& value) {
  tbook_edit_active = true;
  tbook_field = 0;
  // With every place 0 and tbook_field at 0, the first tbook_edit_next stores nothing and goes
  // straight to tbook_fields[1].
  for (int& s : tbook_fields) s = 0;
  if (value.equals(str("newItem"))) {
    // A new number joins the contact, so when a member is shown its master is remembered in its
    // place.
    tbook_attach_to = tbook_cursor.valid() && tbook_entry_kind(*tbook_cursor) == 3 ? get_master_of_member(tbook_cursor)
                                                                                    : tbook_cursor;
    tbook_fields[1] = 2;
    tbook_fields[2] = 1;
    // Without a current entry the number prompt starts empty, which is how tbook_edit_next later
    // knows to find or make an entry.
    tbook_cursor = tbook_entries.end();
    return true;
  }
  tbook_attach_to = tbook_entries.end();
  const int kind = value.to_int(0);
  // A value outside 1 to 27 leaves all steps 0, so the sequence ends without a prompt.
  if (value.is_number() && kind >= 1 && kind <= 27)
    for (int i = 0; i < 3; ++i) tbook_fields[i + 1] = kRowKinds[kind].steps[i];
  return true;
}
