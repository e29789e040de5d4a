// How the address book's list format is chosen: the sort key opens the
// value editor on the stored format's label, the editor steps through the
// eight labels and stores the chosen code, and the list notices a change.

#include "gui_fixture.h"
#include "settings/language.h"

namespace {

const char* const kLabels[][2] = {
    {"tb_nickname", "Nick"}, {"tb_firstname", "First"}, {"tb_lastname", "Last"},
    {"tb_birthdate", "Birth"}, {"tb_title", "Title"},   {"tb_organization", "Org"},
    {"tb_outgoing_id", "Line"}, {"tb_group", "Group"},  {"title_sort", "Sort by"},
};

class tbook_sort : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    labels(true);
    gui->state_machine().state = gui_state::addressbook;
  }
  void TearDown() override {
    labels(false);
    gui_test::TearDown();
  }
  static void labels(bool on) {
    list<str> pairs;
    for (const auto& l : kLabels) {
      pairs.push_back(str(l[0]));
      pairs.push_back(on ? str(l[1]) : str());
    }
    set_text(pairs);
  }
  str open() {
    gui->phonebook_component().key_on_addressbook("TKEY_TB_SORT");
    EXPECT_EQ(gui->state_machine().state, gui_state::edit);
    return gui->edit_component().edit_buffer;
  }
};

}  // namespace

TEST_F(tbook_sort, TheChoiceOpensOnTheStoredFormat) {
  struct {
    const char* stored;
    const char* shown;
  } cases[] = {{"0", "Nick"}, {"12", "Group"}, {"06", "Nick"}, {"3", "Nick"}, {"", "Nick"}, {"9", "Last"}};
  for (const auto& c : cases) {
    set(sid::tbook_sort, c.stored);
    gui->state_machine().state = gui_state::addressbook;
    EXPECT_EQ(open(), c.shown) << c.stored;
    EXPECT_EQ(gui->edit_component().edit_title, "Sort by");
    EXPECT_EQ(gui->edit_component().edit_return_state, gui_state::addressbook);
    EXPECT_EQ(gui->edit_component().edit_choice, 5);
    EXPECT_EQ(gui->edit_component().edit_choice_count, 8);
  }
}

TEST_F(tbook_sort, TheLabelsWrapAndTheChoiceIsStored) {
  set(sid::tbook_sort, "12");
  open();
  gui->edit_component().key_on_edit("RIGHT");
  EXPECT_EQ(gui->edit_component().edit_buffer, "Nick");
  gui->edit_component().key_on_edit("LEFT");
  gui->edit_component().key_on_edit("LEFT");
  EXPECT_EQ(gui->edit_component().edit_buffer, "Line");
  gui->edit_component().key_on_edit("CANCEL");
  EXPECT_EQ(gui->state_machine().state, gui_state::addressbook);
  EXPECT_EQ(store->get_value(sid::tbook_sort), "12");

  set(sid::tbook_sort, "0");
  open();
  gui->edit_component().key_on_edit("ENTER");
  EXPECT_EQ(gui->state_machine().state, gui_state::addressbook);
  EXPECT_EQ(store->get_value(sid::tbook_sort), "6");
}

TEST_F(tbook_sort, TheListNoticesANewFormat) {
  tbook_entry e;
  e.name = "Bob";
  gui->phonebook_component().tbook_entries.push_back(e);
  set(sid::tbook_sort, "0");
  EXPECT_FALSE(gui->phonebook_component().tbook_sort_changed());  // the first entry only remembers
  EXPECT_EQ(gui->phonebook_component().tbook_list_format(), 1);
  gui->phonebook_component().tbook_cursor = gui->phonebook_component().tbook_entries.begin();
  EXPECT_FALSE(gui->phonebook_component().tbook_sort_changed());
  EXPECT_TRUE(gui->phonebook_component().tbook_cursor.valid());
  set(sid::tbook_sort, "06");
  EXPECT_TRUE(gui->phonebook_component().tbook_sort_changed());
  EXPECT_FALSE(gui->phonebook_component().tbook_cursor.valid());
  EXPECT_EQ(gui->phonebook_component().tbook_list_format(), 6);
  for (const char* other : {"14", "-2", "x"}) {
    set(sid::tbook_sort, other);
    EXPECT_EQ(gui->phonebook_component().tbook_list_format(), 1) << other;
  }
}
