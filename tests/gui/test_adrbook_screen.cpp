// The phone-book screen: its rows in each list format, jumping by the
// letters the keys type, favourites, deleting, adding an entry with the
// editor, and the import of an uploaded table.

#include <string>

#include "core/files.h"
#include "tbook_phone_fixture.h"

namespace {

using entry_it = list<tbook_entry>::iterator;

// Drives the phone book through key presses and reads the result from the selection list, or calls
// the phone book directly where a screen adds nothing.
class adrbook : public tbook_phone_test {
 protected:
  // Key and text alternate. The expected rows and titles in the tests are made of these texts, so
  // a change here changes them too.
  adrbook()
      : tbook_phone_test({
            "tbook_new_item", "New entry", "menu100_phone_book", "Phone book", "title_favorites", "Favorites",
            "title_no_permission", "No permission", "grouptype_none", "none", "grouptype_family", "Family",
            "grouptype_friend", "Friend", "nrtype_sip", "SIP", "nrtype_cell", "Mobile", "active_id", "Any",
            "title_select_entry", "Select", "title_add_to_favorites", "Add favourite", "tb_nickname", "Nick",
            "tb_firstname", "First", "tb_lastname", "Last",
        }) {}
  void set(sid::setting_name id, const str& value) { the_phone->set.set_value(id, value, true); }
  // Returns the new record's iterator, so a test can set further fields such as group, fav or a
  // birthday on the entry in the book.
  entry_it add(const char* number, const char* name, const char* first = "", const char* last = "") {
    entry_it e = gui->phonebook_component().tbook_make_record(number);
    e->name = name;
    e->first_name = first;
    e->last_name = last;
    return e;
  }
  // A key pressed and released as the keypad gives it, then the redraw;
  // the next key comes after the keypad's threshold for a change of
  // navigation keys, within the multi-tap time.
  void press(const char* key) {
    // The two waits put 400 ms between one press and the next. The tests that type letters depend
    // on this: a longer wait could end the multi-tap, a shorter one could fall under the
    // navigation threshold.
    gui->keys_component().on_key(key, true, true);
    advance(50);
    gui->keys_component().on_key(key, false, true);
    gui->state_machine().DisplayState(true, true);
    advance(350);
  }
  str rows() { return str::join(gui->selection_list.items, "|"); }
  str selected() {
    str item, value;
    gui->selection_list.get_selected(item, value);
    return item;
  }
  // Builds the rows of one list format without opening the screen. `starts` receives the row
  // indexes at which a new group begins.
  str texts(int mode, str* starts = nullptr) {
    list<str> items, values, groups;
    gui->phonebook_component().tbook_list_texts(gui->phonebook_component().tbook_entries, mode, items, values, groups);
    if (starts != nullptr) *starts = str::join(groups, " ");
    return str::join(items, "|");
  }
};

}  // namespace

TEST_F(adrbook, RowsInEachListFormat) {
  add("100", "Bob", "Robert", "Smith");
  add("200", "", "Anna", "");
  add("300", "");
  add("400", "zed")->group = "family";
  // The two birthdays tell number order from text order: as text "12" would come before "3", but
  // 3/2 has to be listed before 12/24.
  entry_it born = add("500", "Eve");
  born->birthday_day = 24;
  born->birthday_month = 12;
  add("600", "Yan")->birthday_year = "1980";
  born = add("700", "Al");
  born->birthday_day = 2;
  born->birthday_month = 3;
  // A row index missing from `starts` belongs to the group before it. In mode 1, Al is row 1 and
  // Anna row 2 under the same letter, so the starts go from 1 to 3. In mode 9, "?, Anna" and "?
  // 300" share the last group, which starts at 5.
  struct {
    int mode;
    const char* rows;
    const char* starts;
  } cases[] = {
      {1, "300|Al|Anna|Eve|Robert Smith|Yan|zed", "0 1 3 4 5 6"},
      {2, "300|Al|Anna|Bob|Eve|Yan|zed", "0 1 3 4 5 6"},
      {3, "200|300|Al, 700|Bob, 100|Eve, 500|Yan, 600|zed, 400", "0 1 2 3 4 5 6"},
      // Entries without any name sort after all others.
      {6, "Al|Anna|Bob|Eve|Yan|zed|? 300", "0 2 3 4 5 6"},
      {8, "Al|Anna|Eve|Robert Smith|Yan|zed|? 300", "0 2 3 4 5 6"},
      {9, "Al|Eve|Smith, Robert|Yan|zed|?, Anna|? 300", "0 1 2 3 4 5"},
      // By birthday: month and day, then a year alone, then none.
      {10, "3/2; Al|12/24; Eve|1980; Yan|?; Robert Smith|?; Anna|?; 300|?; zed", "0 1 2 3"},
      {12, "Family; zed|none; 300|none; Al|none; Anna|none; Eve|none; Robert Smith|none; Yan", "0 1"},
  };
  for (const auto& c : cases) {
    str starts;
    EXPECT_EQ(texts(c.mode, &starts), c.rows) << c.mode;
    EXPECT_EQ(starts, c.starts) << c.mode;
  }
}

TEST_F(adrbook, MemberRowsShowTheirOwnNameOrTypeAndTheNumberOnce) {
  entry_it anna = add("100", "Anna");
  // Joining 200 to Anna's entry creates a master for both numbers, which get_master then finds by
  // Anna's number.
  gui->phonebook_component().make_member(add("200", "200"), anna);
  entry_it master = gui->phonebook_component().get_master("100");
  list<tbook_entry> members;
  gui->phonebook_component().tbook_collect_members(*master, members);
  list<str> items, values, starts;
  gui->phonebook_component().tbook_list_texts(members, 4, items, values, starts);
  // The name that only repeats the number shows the number once.
  EXPECT_EQ(str::join(items, "|"), "200|SIP, 100");
  // Else its own name, or its own number type.
  members.back().name = "Work";
  members.front().number_type = "mobile";
  gui->phonebook_component().tbook_list_texts(members, 4, items, values, starts);
  // The type "mobile" is shown through the text of nrtype_cell, hence "Mobile". The entry for 200
  // still has the type it had, but its own name "Work" goes first.
  EXPECT_EQ(str::join(items, "|"), "Mobile, 100|Work, 200");
}

TEST_F(adrbook, TheScreenListsTheBookAndJumpsByTypedLetters) {
  add("100", "Anna");
  add("200", "Bob");
  add("300", "Cecil");
  add("400", "Dora");
  add("500", "Mallory")->type = "deny";
  gui->phonebook_component().open_addressbook(0);
  ASSERT_EQ(gui->state_machine().state, gui_state::addressbook);
  EXPECT_EQ(gui->selection_list.get_title(), "Phone book");
  // The deny list is not shown; the new-entry row closes the list.
  EXPECT_EQ(rows(), "Anna|Bob|Cecil|Dora|New entry");
  EXPECT_EQ(gui->edit_component().input_mode, text_mode::lower);
  // In "abc" the 2 key types a, b, c press by press within the stutter time.
  press("2");
  EXPECT_EQ(selected(), "Anna");
  press("2");
  EXPECT_EQ(selected(), "Bob");
  press("2");
  EXPECT_EQ(selected(), "Cecil");
  ASSERT_TRUE(gui->phonebook_component().tbook_cursor.valid());
  EXPECT_EQ(gui->phonebook_component().tbook_cursor->name, str("Cecil"));
  // The letters only move the selection; nothing typed may stay behind as text.
  EXPECT_EQ(gui->edit_component().edit_buffer, str());
  // Three seconds end the multi-tap, so the 3 key starts afresh with d and finds Dora.
  advance(3000);
  press("3");
  EXPECT_EQ(selected(), "Dora");
  press("F_DOWN");
  EXPECT_EQ(selected(), "New entry");
  // The new-entry row stands for no record, so the cursor must not go on pointing at Dora, or a
  // delete here would hit her.
  EXPECT_FALSE(gui->phonebook_component().tbook_cursor.valid());
  // Nothing to delete on the new-entry row; the entry asks first.
  press("F_DELETE");
  EXPECT_EQ(gui->state_machine().state, gui_state::addressbook);
  press("F_UP");
  press("F_DELETE");
  EXPECT_EQ(gui->state_machine().state, gui_state::confirm);
  // ENTER confirms the deletion of Dora, to whom F_UP had returned, and leads back to the list and
  // not to the idle screen.
  press("ENTER");
  EXPECT_EQ(gui->state_machine().state, gui_state::addressbook);
  EXPECT_EQ(rows(), "Anna|Bob|Cecil|New entry");
  press("CANCEL");
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
}

TEST_F(adrbook, FavouritesAreAddedPickedAndDroppedAtOnce) {
  add("100", "Anna");
  add("200", "Bob")->fav = 1;
  // The argument 1 opens the favourites, where 0 in the other tests opens the whole book. This
  // list has no new-entry row.
  gui->phonebook_component().open_addressbook(1);
  EXPECT_EQ(gui->selection_list.get_title(), "Favorites");
  EXPECT_EQ(rows(), "Bob");
  // The favourites pick offers only the others.
  press("F_FAVORITES");
  ASSERT_EQ(gui->state_machine().state, gui_state::edit);
  EXPECT_EQ(rows(), "Anna");
  // Picking Anna makes her a favourite at once and returns to the favourites list.
  press("ENTER");
  EXPECT_EQ(gui->state_machine().state, gui_state::addressbook);
  EXPECT_EQ(rows(), "Anna|Bob");
  // CLEAR drops the selected favourite, here Anna, without the question that F_DELETE asks in the
  // full list. She loses the mark but is not deleted.
  press("CLEAR");
  EXPECT_EQ(gui->state_machine().state, gui_state::addressbook);
  EXPECT_EQ(rows(), "Bob");
  // Both changes reach the file.
  const std::string stored(file_read("/qeltconfig/tbook.xml").c_str());
  EXPECT_NE(stored.find("fav=\"true\""), std::string::npos);
  // The first and the last match are the same place, so the file holds exactly one favourite:
  // Anna's mark was written and taken back, Bob's remains.
  EXPECT_EQ(stored.find("fav=\"true\""), stored.rfind("fav=\"true\""));
}

TEST_F(adrbook, AddEntryAsksNumberThenNameAndComesBackToTheList) {
  add("100", "Bob");
  gui->phonebook_component().open_addressbook(0);
  press("F_DOWN");
  EXPECT_EQ(selected(), "New entry");
  press("ENTER");
  ASSERT_EQ(gui->state_machine().state, gui_state::edit);
  // The text is put straight into the buffer instead of being typed by multi-tap, and the cursor
  // is moved to its end, where typing would have left it.
  gui->edit_component().edit_buffer = "sip:carol@127.0.0.1";
  gui->edit_component().edit_cursor = gui->edit_component().edit_buffer.length();
  press("ENTER");
  ASSERT_EQ(gui->state_machine().state, gui_state::edit);
  gui->edit_component().edit_buffer = "Carol";
  gui->edit_component().edit_cursor = gui->edit_component().edit_buffer.length();
  press("ENTER");
  EXPECT_EQ(gui->state_machine().state, gui_state::tbook_entry);
  // The entry is already stored when its own screen opens, so CANCEL there goes back to the list
  // without losing Carol.
  press("CANCEL");
  ASSERT_EQ(gui->state_machine().state, gui_state::addressbook);
  EXPECT_EQ(rows(), "Bob|Carol|New entry");
  // The lookup leaves out the "sip:" that was entered, and still has to find the record.
  entry_it carol = gui->phonebook_component().tbook_find_by_number("carol@127.0.0.1", true);
  ASSERT_TRUE(carol.valid());
  EXPECT_EQ(carol->name, str("Carol"));
}

TEST_F(adrbook, AMasterListsItsNumbersToDialOrEdit) {
  entry_it anna = add("100", "Anna");
  gui->phonebook_component().make_member(add("200", ""), anna);
  gui->phonebook_component().open_addressbook(0);
  // A master and its members take up one row in the book; the single numbers show up a level
  // below.
  EXPECT_EQ(rows(), "Anna|New entry");
  press("F_EDIT");
  ASSERT_EQ(gui->state_machine().state, gui_state::edit);
  // The contact's own row, its numbers and a new number.
  EXPECT_EQ(str::join(gui->selection_list.values, " "),
            str(gui->phonebook_component().get_master("100")->id, 0) + " 0 1 201");
  press("CANCEL");
  EXPECT_EQ(gui->state_machine().state, gui_state::addressbook);
  // ENTER offers just the numbers to dial, without the contact's row and the new-number row that
  // F_EDIT adds. The member 200 was added without a name, so it shows its type.
  press("ENTER");
  ASSERT_EQ(gui->state_machine().state, gui_state::edit);
  EXPECT_EQ(rows(), "SIP, 100|SIP, 200");
}

TEST_F(adrbook, PagesMoveByTheVisibleRowsAndStopAtTheEnds) {
  // The letter serves as both number and name, as the rows need only be distinct and in a known
  // order.
  for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}) add(name, name);
  gui->phonebook_component().open_addressbook(0);
  const int page = static_cast<int>(gui->selection_list.visible_lines());
  const int last = gui->selection_list.size() - 1;
  // Ten entries and the new-entry row make the last index 10, so the test needs a page of at most
  // 4 rows. With a larger page the moves below could meet the wrong end of the list.
  ASSERT_GT(last, 2 * page);
  press("RIGHT");
  EXPECT_EQ(gui->selection_list.selected_index(), page);
  press("LEFT");
  EXPECT_EQ(gui->selection_list.selected_index(), 0);
  press("F_DOWN");
  press("F_DOWN");
  press("LEFT");  // a page up from near the top stops at the first row
  EXPECT_EQ(gui->selection_list.selected_index(), 0);
  // Starts one row above the end, so that a full page down would overshoot and has to be cut to
  // the last row.
  gui->selection_list.select(last - 1);
  press("RIGHT");  // and a page down near the end at the last
  EXPECT_EQ(gui->selection_list.selected_index(), last);
  EXPECT_EQ(selected(), "New entry");
}

TEST_F(adrbook, ANewSortOrderForgetsTheCurrentEntry) {
  add("100", "Bob", "Robert", "Smith");
  add("200", "Al", "Zed", "Adams");
  gui->phonebook_component().open_addressbook(0);
  EXPECT_EQ(rows(), "Robert Smith|Zed Adams|New entry");
  // Moves to Zed Adams, so that there is a current entry for the new order to forget.
  press("F_DOWN");
  ASSERT_TRUE(gui->phonebook_component().tbook_cursor.valid());
  press("TKEY_TB_SORT");
  ASSERT_EQ(gui->state_machine().state, gui_state::edit);
  // The choice is moved by calling the edit component directly, one step for each RIGHT.
  gui->edit_component().key_on_edit("RIGHT");  // from the nickname to the first name
  gui->edit_component().key_on_edit("RIGHT");  // and the last name
  press("ENTER");
  ASSERT_EQ(gui->state_machine().state, gui_state::addressbook);
  // 9 is the "last, first" format of the table in RowsInEachListFormat. Adams now precedes Smith,
  // so the two rows change places.
  EXPECT_EQ(the_phone->set.get_value(sid::tbook_sort), "9");
  EXPECT_FALSE(gui->phonebook_component().tbook_cursor.valid());
  EXPECT_EQ(rows(), "Adams, Zed|Smith, Robert|New entry");
}

TEST_F(adrbook, WithoutPermissionOnlyTheTitleShowsAndAnyKeyLeaves) {
  set(sid::user_admin_mode, "1");
  set(sid::admin_mode, "on");
  add("100", "Anna");
  gui->phonebook_component().open_addressbook(0);
  // The state is the usual one even when access is refused; the view number 4 is what tells this
  // screen from the open list.
  EXPECT_EQ(gui->state_machine().state, gui_state::addressbook);
  EXPECT_EQ(gui->phonebook_component().addressbook_view, 4);
  // In an open list this key would jump to Anna; here it must leave for the idle screen.
  press("2");
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
}

TEST_F(adrbook, ACallPartyShowsItsPhoneBookNameOrItsOwn) {
  add("300@pbx.example.com", "Bob");
  // A party whose number and host match an entry takes the book's name, so "Robert" gives way to
  // "Bob". An unknown party keeps its own name, one without a name shows the user part alone, and
  // an empty party gives no lines at all.
  struct {
    const char* party;
    const char* lines;
  } cases[] = {
      {"\"Robert\" <sip:300@pbx.example.com>", "Bob|300"},
      {"\"Carol\" <sip:400@pbx.example.com>", "Carol|400"},
      {"sip:500@pbx.example.com", "500"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(str::join(gui->phonebook_component().contact_display_texts(str(c.party)), "|"), c.lines) << c.party;
}

// ---- The import of an uploaded table ----

namespace {

// Builds the uploaded table as the import takes it: a list of rows, each a list of cells, whose
// positions the form's "fieldN" lines refer to.
list<list<str>> table(std::initializer_list<std::initializer_list<const char*>> rows) {
  list<list<str>> out;
  for (const auto& r : rows) {
    list<str> cells;
    for (const char* c : r) cells.push_back(str(c));
    out.push_back(cells);
  }
  return out;
}

}  // namespace

TEST_F(adrbook, ImportMapsColumnsJoinsAndMerges) {
  add("999", "Old");
  entry_it known = add("555", "Known");
  known->context = "line1";
  gui->phonebook_component().tbook_upload_rows = table({
      {"Anna", "1234", "family", "Maria", "ignored", "r", "first", "second"},
      {"", "", "", "", "", "", "no number", ""},
      {"Newer", "555", "", "", "", "", "", ""},
  });
  // Each "fieldN" line assigns column N. Columns 0 and 3 both go to first_name and are joined by a
  // space, 6 and 7 both to note and are joined by a line break. "bogus" is no known field and is
  // passed over, and field8 names a column that these eight-column rows do not have.
  gui->phonebook_component().tbook_apply_web_form(
      gui->phonebook_component().tbook_upload_rows,
      "field0: first_name\nfield1: number\nfield2: group\nfield3: first_name\nfield4: bogus\n"
      "field5: reading\nfield6: note\nfield7: note\nfield8: name\nSaveAP: save\n");
  EXPECT_EQ(gui->phonebook_component().tbook_upload_rows.count(), 2);  // the row without number went
  entry_it anna = gui->phonebook_component().tbook_find_by_number("1234", true);
  ASSERT_TRUE(anna.valid());
  EXPECT_EQ(anna->first_name, str("Anna Maria"));
  EXPECT_EQ(anna->group, str("family"));
  EXPECT_EQ(anna->note, str("first\nsecond"));
  EXPECT_EQ(anna->search, str());
  // The book had two entries. 1234 is new and 555 is merged into the entry already there, which
  // makes 3; 999 is untouched because the form has no "delete" line.
  EXPECT_EQ(gui->phonebook_component().tbook_entries.count(), 3);
  // The empty fourth cell adds nothing, so the joined first name is "Newer" without a trailing
  // space.
  EXPECT_EQ(gui->phonebook_component().tbook_find_by_number("555", true)->first_name, str("Newer"));
  EXPECT_EQ(the_phone->set.tbook_changed, 1);

  // With "delete" only the imported rows are left.
  gui->phonebook_component().tbook_upload_rows = table({{"Bob", "777"}});
  gui->phonebook_component().tbook_apply_web_form(gui->phonebook_component().tbook_upload_rows,
                                                  "field0: name\nfield1: number\ndelete: on\n");
  // Without the "delete" line there would be four entries here, the three from before and Bob.
  ASSERT_EQ(gui->phonebook_component().tbook_entries.count(), 1);
  EXPECT_EQ(gui->phonebook_component().tbook_entries.front().name, str("Bob"));
}

TEST_F(adrbook, ImportOfExportedMastersAndMembers) {
  // A single entry whose number a master row names becomes a member.
  entry_it single = add("100", "Anna Smith");
  single->title = "Dr";
  // A member row has "Member_Alias" in the first-name column and its master's number in the
  // last-name column. The first row is the master itself, the second the member that holds the
  // master's own number.
  gui->phonebook_component().tbook_upload_rows = table({
      {"Anna", "100", "", ""},
      {"", "100", "Member_Alias", "100"},
      {"Mobile", "200", "Member_Alias", "100"},
  });
  gui->phonebook_component().tbook_apply_web_form(
      gui->phonebook_component().tbook_upload_rows,
      "field0: name\nfield1: number\nfield2: first_name\nfield3: last_name\n");
  entry_it master = gui->phonebook_component().get_master("100");
  ASSERT_TRUE(master.valid());
  // Kind 2 is a master and kind 3, checked below for 200, a member.
  EXPECT_EQ(gui->phonebook_component().tbook_entry_kind(*master), 2);
  // The title was set on the single entry and is in no uploaded row, so it must have passed to the
  // master when the entry became a member.
  EXPECT_EQ(master->title, str("Dr"));
  list<tbook_entry> members;
  gui->phonebook_component().tbook_collect_members(*master, members);
  // The two are the former single entry 100 and the new 200; the row for 100 must not add a second
  // member with the same number.
  EXPECT_EQ(members.count(), 2);
  entry_it mobile = gui->phonebook_component().tbook_find_by_number("200", true);
  ASSERT_TRUE(mobile.valid());
  EXPECT_EQ(gui->phonebook_component().tbook_entry_kind(*mobile), 3);
  EXPECT_EQ(mobile->name, str("Mobile"));
}
