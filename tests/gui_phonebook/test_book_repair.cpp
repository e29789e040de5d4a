// The phone book's repair of masters marked as members, on a whole phone
// under a fresh root: in a book changed in memory, and in a stored book
// read back at start.

#include <gtest/gtest.h>

#include "gui/phonebook/phonebook.h"
#include "gui/tbook_phone_fixture.h"

namespace {

using entry_it = list<tbook_entry>::iterator;

class book_repair : public tbook_phone_test {
 protected:
  book_repair() : tbook_phone_test({}) {}
  gui_phonebook& book() { return gui->phonebook_component(); }
  // The ids the book's screen lists: members are not among them.
  list<int> listed() {
    list<tbook_entry> shown = book().tbook_entries;
    book().tbook_filter_list(shown, 6, str("Member_Alias"), false);
    list<int> ids;
    for (const tbook_entry& e : shown) ids.push_back(e.id);
    return ids;
  }
  // The numbers of the master's members, in order.
  str member_numbers(const tbook_entry& master) {
    list<tbook_entry> members;
    book().tbook_collect_members(master, members);
    list<str> numbers;
    for (const tbook_entry& m : members) numbers.push_back(m.number);
    return str::join(numbers, str(" "));
  }
};

// A master whose first name was written "Member_Alias" is marked as a
// member: hidden from the book's screen, and of the same number and
// identity as the member that carries its number. Straightening takes the
// mark off and keeps it, whatever its last name: none, a name, or the
// number of another entry, which then counts no member and stays a single.
TEST_F(book_repair, straightening_unmarks_a_master_marked_as_a_member) {
  for (const char* last_name : {"Berg", "", "300@pbx"}) {
    book().tbook_delete_all();
    entry_it quinn = book().tbook_make_record("300@pbx");
    quinn->name = "Quinn";
    entry_it anna = book().tbook_make_record("100@pbx");
    book().make_member(book().tbook_make_record("101@pbx"), anna);
    entry_it master = book().get_master("100@pbx");
    ASSERT_TRUE(master.valid());
    master->name = "Anna";
    ASSERT_EQ(book().tbook_change_number(master, str(last_name), 7), 1);
    // A master's first name may be written, this one too.
    ASSERT_EQ(book().tbook_change_number(master, str("Member_Alias"), 6), 1);
    ASSERT_EQ(book().tbook_entry_kind(*master), 3);
    const int master_id = master->id;

    book().tbook_straiten();
    master = book().tbook_find_by_id(master_id);
    if (!master.valid()) {
      ADD_FAILURE() << "the master is gone: " << last_name;
      continue;
    }
    EXPECT_EQ(book().tbook_entry_kind(*master), 2) << last_name;
    EXPECT_EQ(master->first_name, str()) << last_name;
    EXPECT_EQ(master->last_name, str(last_name)) << last_name;
    EXPECT_EQ(member_numbers(*master), str("100@pbx 101@pbx")) << last_name;
    EXPECT_TRUE(listed().contains(master_id)) << last_name;
    EXPECT_EQ(book().tbook_entry_kind(*quinn), 1) << last_name;
    EXPECT_EQ(book().tbook_entries.count(), 4) << last_name;
  }
}

// The file such a book is stored in: the master (typed "MASTER", which
// the reader drops) marked as a member, after its two members. Read at
// start, the master is the person of the two numbers again, on the
// book's screen with its name, birthday and favourite; the members lose
// nothing.
TEST_F(book_repair, a_stored_master_marked_as_a_member_is_a_master_again) {
  write_root_file("/qeltconfig/tbook.xml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<tbook e=\"2\">\r\n"
                  "<item context=\"line1\" type=\"vip\" fav=\"false\" mod=\"false\" index=\"0\">\r\n"
                  "<number>100@pbx</number>\r\n<number_type>fixed</number_type>\r\n"
                  "<first_name>Member_Alias</first_name>\r\n<last_name>100@pbx</last_name>\r\n</item>\r\n"
                  "<item context=\"\" type=\"\" fav=\"false\" mod=\"false\" index=\"1\">\r\n"
                  "<number>101@pbx</number>\r\n<first_name>Member_Alias</first_name>\r\n"
                  "<last_name>100@pbx</last_name>\r\n</item>\r\n"
                  "<item context=\"\" type=\"MASTER\" fav=\"true\" mod=\"false\" index=\"2\">\r\n"
                  "<name>Anna</name>\r\n<number>100@pbx</number>\r\n<first_name>Member_Alias</first_name>\r\n"
                  "<last_name>Berg</last_name>\r\n<birthday>3.4.1980</birthday>\r\n</item>\r\n</tbook>\r\n");
  book().tbook_entries.clear();
  book().tbook_reload();
  ASSERT_EQ(book().tbook_entries.count(), 3);
  entry_it master = book().tbook_find_by_id(2);
  ASSERT_TRUE(master.valid());
  EXPECT_EQ(book().tbook_entry_kind(*master), 2);
  EXPECT_EQ(master->first_name, str());
  EXPECT_EQ(master->last_name, str("Berg"));
  EXPECT_EQ(book().tbook_get_text(*master, 9, true), str("Berg"));
  EXPECT_EQ(master->birthday_day, 3);
  EXPECT_EQ(master->birthday_month, 4);
  EXPECT_EQ(master->fav, 1);
  EXPECT_EQ(member_numbers(*master), str("100@pbx 101@pbx"));
  EXPECT_EQ(listed(), (list<int>{2}));
  entry_it desk = book().tbook_find_by_id(0);
  ASSERT_TRUE(desk.valid());
  EXPECT_EQ(desk->type, str("vip"));
  EXPECT_EQ(desk->context, str("line1"));
  EXPECT_EQ(desk->number_type, str("fixed"));
  EXPECT_EQ(book().tbook_get_text(*desk, 1, true), str("Anna"));
}

}  // namespace
