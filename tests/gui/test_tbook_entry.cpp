// The phone-book entry screen: its rows by entry kind, and editing a row
// as a sequence of prompts that come back with their answers.

#include "tbook_phone_fixture.h"

namespace {

// Most tests follow one path: open() shows a record, select_row() finds a row by its value, F_OK
// starts the prompts and answer() fills in the Edit state for each. The last answer leads back to
// the entry screen, and the stored record is then looked up again by id or number.
class tbook_entry_screen : public tbook_phone_test {
 protected:
  // Keys and their texts alternate. The choice prompts are answered with these texts, so the tests
  // need them to be present and distinct.
  tbook_entry_screen()
      : tbook_phone_test({
            "tb_name_label", "Name", "tb_number_label", "Number", "tb_number_type_label", "Type",
            "tb_group_label", "Group", "tb_birthdate_label", "Birthday", "tbook_new_item", "New number",
            "enum_disp_func_key_none", "none", "list_details", "Details", "grouptype_none", "no group",
            "nrtype_sip", "SIP", "nrtype_cell", "Mobile", "nrtype_fixed", "Fixed", "nrtype_privat", "Home",
            "nrtype_business", "Business", "month_unknown", "-", "month_11", "November", "month_12", "December",
        }) {}
  list<tbook_entry>::iterator by_id(int id) { return gui->phonebook_component().tbook_find_by_id(id); }
  // A key as the state machine sees it, then the redraw that follows.
  bool press(const char* key) {
    // The key goes straight to gui_object::on_key() and not through the keys component, so
    // last_key is filled in here.
    gui->keys_component().last_key.key = key;
    bool handled = gui->gui_object::on_key(key);
    gui->state_machine().DisplayState(true, true);
    advance(20);
    return handled;
  }
  // The prompt's answer typed into the Edit state, then confirmed.
  void answer(const char* text) {
    // A failed assertion in a helper leaves only the helper; the calling test goes on.
    ASSERT_EQ(gui->state_machine().state, gui_state::edit);
    gui->edit_component().edit_buffer = text;
    // The cursor is put behind the last character, where typing would have left it.
    gui->edit_component().edit_cursor = gui->edit_component().edit_buffer.length();
    press("ENTER");
  }
  void open(list<tbook_entry>::iterator e) {
    // The record and the return state have to be in place before the state is entered, because the
    // rows are built from the record on entry.
    gui->phonebook_component().tbook_cursor = e;
    gui->phonebook_component().tbook_return_state = gui_state::idle;
    // Passing through idle makes this a fresh entry even when the entry screen is already showing.
    gui->state_machine().goto_state(gui_state::idle);
    gui->state_machine().goto_state(gui_state::tbook_entry);
    advance(20);
  }
  // Moves the selection to the row whose value is `value`.
  void select_row(const char* value) {
    // If no row has the value, index ends up equal to the list's size and the assertion stops
    // before select() is called.
    int index = 0;
    for (const str& v : gui->selection_list.values) {
      if (v == value) break;
      ++index;
    }
    ASSERT_LT(index, gui->selection_list.size()) << value;
    gui->selection_list.select(index);
  }
  str values() { return str::join(gui->selection_list.values, " "); }
  void set_us_dates() { the_phone->set.set_value(sid::date_us_format, "on", true); }
};

TEST_F(tbook_entry_screen, RowsByKindWithEmptyRowsLast) {
  auto anna = gui->phonebook_component().tbook_make_record("100");
  anna->name = "Anna";
  open(anna);
  ASSERT_EQ(gui->state_machine().state, gui_state::tbook_entry);
  // Rows without content go behind the filled ones. Once the contact below has a title, its row 18
  // moves ahead of the empty birthday, row 14.
  EXPECT_EQ(values(), str("7 5 12 27 14 18 19 20 21 newItem"));
  // Index 4 is row 14, the birthday, which has no value yet and shows a text in brackets instead.
  EXPECT_EQ(*gui->selection_list.items.at(4), "(" + get_text(763) + ")");
  EXPECT_EQ(*gui->selection_list.labels.at(0), get_text(1011) + ":");
  EXPECT_EQ(gui->selection_list.get_title(), get_text(156));
  EXPECT_TRUE(frame_matches_pbm(gui->display_component().canvas.frame,
                                PHONE_TEST_SOURCE_ROOT "/tests/gui/pictures/tbook_entry_plain.pbm"));

  // A second number makes Anna a contact with two numbers.
  gui->phonebook_component().make_member(gui->phonebook_component().tbook_make_record("200"), anna);
  // Joining two numbers creates a third record, the contact, and get_master() finds it from either
  // member's number.
  auto contact = gui->phonebook_component().get_master("100");
  contact->title = "Dr";
  open(contact);
  EXPECT_EQ(values(), str("7 25 18 14 19 20 21"));
  open(anna);
  // As a member of a contact Anna has row 1 in place of 7 and 26 in place of 27. The birthday row
  // is gone from here, since the contact has it, and so is the row for a new number.
  EXPECT_EQ(values(), str("1 5 12 26 18 19 20 21"));
}

TEST_F(tbook_entry_screen, NameRowAsksThreeTimesAndCancelKeepsWhatWasAnswered) {
  const int id = gui->phonebook_component().tbook_make_record("100")->id;
  open(by_id(id));
  select_row("7");
  EXPECT_TRUE(press("F_OK"));
  ASSERT_EQ(gui->state_machine().state, gui_state::edit);
  EXPECT_EQ(gui->edit_component().edit_title, get_text(927));
  answer("Ann");
  ASSERT_EQ(gui->state_machine().state, gui_state::edit);
  EXPECT_EQ(gui->edit_component().edit_title, get_text(931));
  advance(1000);  // the first answer reaches the file meanwhile
  press("CANCEL");
  EXPECT_EQ(gui->state_machine().state, gui_state::tbook_entry);
  // Cancelling the second prompt must not remove the record; only the unanswered parts stay empty.
  ASSERT_TRUE(by_id(id).valid());
  EXPECT_EQ(by_id(id)->name, str("Ann"));
  EXPECT_EQ(by_id(id)->first_name, str());
  EXPECT_FALSE(gui->phonebook_component().tbook_edit_active);
  EXPECT_TRUE(file_read("/qeltconfig/tbook.xml").contains(str("<name>Ann</name>"), true));
}

TEST_F(tbook_entry_screen, ChoicePromptsShowTheStoredValueAndStoreTheChosenOne) {
  const int id = gui->phonebook_component().tbook_make_record("100")->id;
  open(by_id(id));
  select_row("12");
  press("F_OK");
  ASSERT_EQ(gui->state_machine().state, gui_state::edit);
  // One choice for each of the five number types: SIP, mobile, fixed, home and business.
  EXPECT_EQ(gui->edit_component().edit_choice_count, 5);
  EXPECT_EQ(gui->edit_component().edit_buffer, get_text(1094));  // "sip", the new entry's type
  // The prompt works with the displayed text, while the record stores its own word for the type,
  // "mobile".
  answer(get_text(1095).c_str());
  EXPECT_EQ(by_id(id)->number_type, str("mobile"));

  // The birthday row: day, a month from the month list, and the year.
  select_row("14");
  press("F_OK");
  answer("24");
  ASSERT_EQ(gui->state_machine().state, gui_state::edit);
  // Twelve months and the entry for an unknown one.
  EXPECT_EQ(gui->edit_component().edit_choice_count, 13);
  answer(get_text(1009).c_str());
  answer("1970");
  EXPECT_EQ(gui->state_machine().state, gui_state::tbook_entry);
  set_us_dates();
  // The answers 24, December and 1970 come out month first because of the date setting made just
  // before.
  EXPECT_EQ(gui->phonebook_component().tbook_get_text(*by_id(id), 14, false), str("12/24/1970"));
}

TEST_F(tbook_entry_screen, NewNumberIsAttachedOrFoundAndCancelCreatesNothing) {
  auto anna = gui->phonebook_component().tbook_make_record("100");
  anna->name = "Anna";
  const int anna_id = anna->id;
  open(anna);
  select_row("newItem");
  press("F_OK");
  ASSERT_EQ(gui->state_machine().state, gui_state::edit);
  EXPECT_EQ(gui->edit_component().edit_title, get_text(928));
  EXPECT_EQ(gui->edit_component().input_mode, text_mode::digits);
  // Cancelling the number creates nothing and leaves for the return state.
  press("CANCEL");
  EXPECT_EQ(gui->phonebook_component().tbook_entries.count(), 1);
  // Unlike a cancelled name prompt, this one does not return to the entry screen but goes on to
  // the return state that open() set.
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);

  open(by_id(anna_id));
  select_row("newItem");
  press("F_OK");
  answer("200");
  answer("Mobile");
  // The records for 100 and 200 and the contact that now joins them, which takes over Anna's name.
  EXPECT_EQ(gui->phonebook_component().tbook_entries.count(), 3);
  auto contact = gui->phonebook_component().get_master("100");
  ASSERT_TRUE(contact.valid());
  EXPECT_EQ(gui->phonebook_component().tbook_entry_kind(*contact), 2);
  EXPECT_EQ(contact->name, str("Anna"));
  auto mobile = gui->phonebook_component().tbook_find_by_number("200", true);
  ASSERT_TRUE(mobile.valid());
  // Kind 2 is the contact, kind 3 a number belonging to one.
  EXPECT_EQ(gui->phonebook_component().tbook_entry_kind(*mobile), 3);
  EXPECT_EQ(mobile->name, str("Mobile"));

  // A number the book has already is found, not made twice.
  open(gui->phonebook_component().tbook_make_record("300"));
  select_row("newItem");
  press("F_OK");
  answer("200");
  press("CANCEL");
  // Three records were there and 300 made four, so answering 200 added just one more. Cancelling
  // the prompt after the number does not take that back.
  EXPECT_EQ(gui->phonebook_component().tbook_entries.count(), 5);
}

TEST_F(tbook_entry_screen, DeleteAsksForConfirmationAndCancelGoesBack) {
  const int id = gui->phonebook_component().tbook_make_record("100")->id;
  open(by_id(id));
  press("F_DELETE");
  EXPECT_EQ(gui->state_machine().state, gui_state::confirm);
  EXPECT_EQ(gui->screens_component().confirm_action, 3);
  // F_DELETE has only asked so far, so the record can still be found and opened again. CANCEL on
  // the entry screen itself then leaves for the return state.
  open(by_id(id));
  press("CANCEL");
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
}

}  // namespace
