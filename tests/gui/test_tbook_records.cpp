// The local phone book: lookups, attribute writes with masters and members,
// removal, the repair after loading, and the file on flash.

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/files.h"
#include "gui_root_fixture.h"
#include "phone/phone_fixture.h"

namespace {

using entry_it = list<tbook_entry>::iterator;

// Under a root of its own: straightening cleans the photo folder.
class tbook_test : public rooted_gui_test {
 protected:
  // Context and name are set straight on the new record, so none of the checks in
  // tbook_change_number run on them. If the book gives no record, the test is marked failed and
  // the caller gets the invalid iterator back.
  entry_it add(const str& number, const str& context = str(), const str& name = str()) {
    entry_it e = gui->phonebook_component().tbook_make_record(number);
    EXPECT_TRUE(e.valid());
    if (e.valid()) {
      e->context = context;
      e->name = name;
    }
    return e;
  }
  entry_it find(const str& number, bool no_partial = false, const str* context = nullptr) {
    return gui->phonebook_component().tbook_find_by_number(number, no_partial, context);
  }
  // Ids are compared instead of iterators, so a lookup that finds nothing shows up as -1 in the
  // failure message and an invalid iterator is never dereferenced.
  int id_of(entry_it e) { return e.valid() ? e->id : -1; }
  list<tbook_entry>& book() { return gui->phonebook_component().tbook_entries; }
};

TEST_F(tbook_test, NumberLookupPrefersWholeAddressThenUserPartThenTails) {
  entry_it plain = add("0123");
  EXPECT_EQ(id_of(find("sip:0123@pbx.example")), plain->id);
  entry_it whole = add("0123@pbx.example");
  EXPECT_EQ(id_of(find("sip:0123@pbx.example")), whole->id);
  EXPECT_FALSE(find(str()).valid());

  // Of two user-part matches the later one wins.
  book().clear();
  add("555");
  entry_it later = add("555", "line2");
  EXPECT_EQ(id_of(find("555@h")), later->id);

  // Tails only with partial lookups on, and never with the no-partial flag.
  book().clear();
  // "012" is not literally the end of "+4912". The tail matches because the leading zero does not
  // count, which leaves "12" as the end of "4912".
  entry_it tail = add("012");
  EXPECT_FALSE(find("+4912").valid());
  set(sid::partial_lookup, "on");
  EXPECT_EQ(id_of(find("+4912")), tail->id);
  EXPECT_FALSE(find("+4912", true).valid());
  // A number that normalises to nothing, or an entry whose number does,
  // matches no tail.
  add("777");
  // Nothing remains of "+" or "0" to compare, and an empty tail would fit every number in the
  // book.
  EXPECT_FALSE(find("+").valid());
  EXPECT_FALSE(find("0").valid());
  // The reverse case: the stored "00" normalises to nothing and must not become a match for every
  // caller.
  add("00");
  EXPECT_FALSE(find("5555").valid());
}

TEST_F(tbook_test, LookupWithAContextKeepsToItsIdentity) {
  entry_it third = add("300", "line3");
  const str active("active"), line3("line3"), line1("line1");
  // The identity must match as well as the number: the entry belongs to line3, so asking for the
  // active identity finds nothing, while a lookup without a context finds it.
  EXPECT_FALSE(find("300", true, &active).valid());
  EXPECT_EQ(id_of(find("300", true, &line3)), third->id);
  EXPECT_EQ(id_of(find("300", true)), third->id);
  entry_it any = add("400");
  // An entry for any identity serves the current one's line.
  EXPECT_EQ(id_of(find("400", true, &line1)), any->id);
  // An entry without a context is no wildcard. It is found for line1, the current identity here,
  // but not for line3.
  EXPECT_FALSE(find("400", true, &line3).valid());
}

TEST_F(tbook_test, FullBookRefusesAndGivesBackTheLowestFreeId) {
  // The book holds 200 entries. Numbers 1000 to 1199 are all different, so no record can be
  // refused as a duplicate before the limit is reached.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(gui->phonebook_component().tbook_make_record(str(1000 + i, 0)).valid());
  EXPECT_FALSE(gui->phonebook_component().tbook_make_record("9999").valid());
  // With every id taken there is no free one to return, and -1 says so.
  EXPECT_EQ(gui->phonebook_component().tbook_free_id(), -1);
  // Two gaps are opened so that the next record shows which one is used: 17, the lower, and not
  // 42, the one freed last.
  ASSERT_TRUE(gui->phonebook_component().tbook_delete_by_id(17));
  ASSERT_TRUE(gui->phonebook_component().tbook_delete_by_id(42));
  EXPECT_EQ(gui->phonebook_component().tbook_make_record("9999")->id, 17);
  EXPECT_FALSE(gui->phonebook_component().tbook_delete_by_id(17 + 1000));
}

TEST_F(tbook_test, AttributeWritesFollowTheirRules) {
  entry_it a = add("100", "line1");
  entry_it b = add("200", "line1");
  // Type and change mark are cleared first, so the values checked further down can only come from
  // the writes in between.
  a->number_type.clear();
  a->mod = 0;
  // Empty and duplicate numbers are refused, the entry keeps its number,
  // and the refused write still marks the entry changed.
  EXPECT_EQ(gui->phonebook_component().tbook_change_number(a, str(), 2), 0);
  // 200 counts as a duplicate because b has it under the same context, line1.
  EXPECT_EQ(gui->phonebook_component().tbook_change_number(a, "200", 2), 0);
  EXPECT_EQ(a->number, str("100"));
  EXPECT_EQ(a->mod, 1);
  // Number and context together make an entry unique. Once b is on line2, the write refused above
  // is accepted.
  b->context = "line2";
  EXPECT_EQ(gui->phonebook_component().tbook_change_number(a, "200", 2), 1);
  EXPECT_EQ(gui->phonebook_component().tbook_change_number(a, "anna@example.org", 2), 1);
  EXPECT_EQ(a->number_type, str("sip"));

  // The rows run in order on one entry, so each also checks what the write before it left.
  // Attribute 4 sets either group or type: "friends" is stored as group "friend", then "vip" sets
  // the type and keeps that group. Attribute 9 changes the group alone, and "none" empties it.
  struct {
    int attribute;
    const char* value;
    const char* type;
    const char* group;
  } cases[] = {
      {4, "friends", "", "friend"},
      {4, "vip", "vip", "friend"},
      {9, "none", "vip", ""},
      {9, "work", "vip", "work"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gui->phonebook_component().tbook_change_number(a, c.value, c.attribute), 1) << c.value;
    EXPECT_EQ(a->type, str(c.type)) << c.value;
    EXPECT_EQ(a->group, str(c.group)) << c.value;
  }

  // Dots mean day first and slashes month first, so both spellings of the date give day 31, month
  // 12. The third row follows a complete date, so its zeros and empty year show that a text
  // without a date clears the old parts.
  struct {
    const char* text;
    int day, month;
    const char* year;
  } birthdays[] = {{"31.12.1970", 31, 12, "1970"}, {"12/31/1970", 31, 12, "1970"},
                   // Impossible dates keep only their year.
                   {"1970", 0, 0, ""},           {"32.1.1970", 0, 0, "1970"},
                   {"1.13.1970", 0, 0, "1970"}};
  for (const auto& c : birthdays) {
    gui->phonebook_component().tbook_change_number(a, c.text, 10);
    EXPECT_EQ(a->birthday_day, c.day) << c.text;
    EXPECT_EQ(a->birthday_month, c.month) << c.text;
    EXPECT_EQ(a->birthday_year, str(c.year)) << c.text;
  }
  // The last row left the month at 0, which reads back as an empty text and not as "0".
  EXPECT_EQ(gui->phonebook_component().tbook_get_attribute(*a, 12, false), str());
  // Day and month alone are range checked too.
  EXPECT_EQ(gui->phonebook_component().tbook_change_number(a, "31", 11), 1);
  EXPECT_EQ(gui->phonebook_component().tbook_change_number(a, "12", 12), 1);
  EXPECT_EQ(gui->phonebook_component().tbook_change_number(a, "32", 11), 0);
  EXPECT_EQ(gui->phonebook_component().tbook_change_number(a, "300", 12), 0);
  // The refused 32 and 300 left the values of the two accepted writes in place.
  EXPECT_EQ(a->birthday_day, 31);
  EXPECT_EQ(a->birthday_month, 12);
  EXPECT_EQ(gui->phonebook_component().tbook_change_number(a, "x", 3), 0);
}

TEST_F(tbook_test, ANewNameReachesTheCallersContact) {
  entry_it bob = add("300@pbx.example.com", str(), "Bob");
  ContactId id = gui->phonebook_component().contact_id_for_number("sip:300@pbx.example.com", 1);
  gui->phonebook_component().store_remote_party("sip:300@pbx.example.com", "", id, false);
  gui->apply_display_method("display_name");
  gui->phonebook_component().tbook_change_number(bob, "Rob", 6);
  EXPECT_EQ(str::join(gui->phonebook_component().contact_display_texts(id, true), str("|")), "Rob");
  // A second change replaces the name the first one gave.
  gui->phonebook_component().tbook_change_number(bob, "Robert", 6);
  gui->phonebook_component().tbook_change_number(bob, "Smith", 7);
  // The shown name is put together from attributes 6 and 7. The name "Bob" given to the entry at
  // the start does not appear in it.
  EXPECT_EQ(str::join(gui->phonebook_component().contact_display_texts(id, true), str("|")), "Robert Smith");
}

// The cursor moves in a ring with one empty position between last and first. With two entries that
// makes three positions, so stepping back from the first gives none, then the last.
TEST_F(tbook_test, TheCursorPassesThroughNoneAtEitherEnd) {
  entry_it first = add("1");
  entry_it last = add("2");
  gui->phonebook_component().tbook_cursor = first;
  gui->phonebook_component().tbook_cursor_prev();
  EXPECT_FALSE(gui->phonebook_component().tbook_cursor.valid());
  gui->phonebook_component().tbook_cursor_prev();
  EXPECT_EQ(id_of(gui->phonebook_component().tbook_cursor), last->id);
  gui->phonebook_component().tbook_cursor_next();
  EXPECT_FALSE(gui->phonebook_component().tbook_cursor.valid());
  gui->phonebook_component().tbook_cursor_next();
  EXPECT_EQ(id_of(gui->phonebook_component().tbook_cursor), first->id);
}

TEST_F(tbook_test, ContactTypeVipReachesEveryEntryOfTheNumber) {
  entry_it a = add("100", "line1");
  entry_it b = add("100", "line2");
  // The write goes through a alone. b has the same number under another identity and must become
  // vip too.
  gui->phonebook_component().tbook_change_number(a, "vip", 4);
  EXPECT_EQ(b->type, str("vip"));
}

// Joining two plain entries creates a third, the master, which takes over the person data. The
// kinds seen here are 1 for a plain entry, 2 for a master and 3 for a member.
TEST_F(tbook_test, MembersAndMasters) {
  entry_it anna = add("100", "line1", "Anna");
  anna->title = "Dr";
  anna->fav = 1;
  anna->birthday_day = 3;
  entry_it mobile = add("200", str());
  gui->phonebook_component().make_member(mobile, anna);
  // The master has the number of the entry it was made from, so it is looked up by "100" although
  // anna keeps that number as well.
  entry_it master = gui->phonebook_component().get_master("100");
  ASSERT_TRUE(master.valid());
  EXPECT_EQ(gui->phonebook_component().tbook_entry_kind(*master), 2);
  EXPECT_EQ(master->name, str("Anna"));
  EXPECT_EQ(master->title, str("Dr"));
  EXPECT_EQ(master->fav, 1);
  // The first entry keeps its number and context and loses the person data.
  EXPECT_EQ(gui->phonebook_component().tbook_entry_kind(*anna), 3);
  EXPECT_EQ(anna->number, str("100"));
  EXPECT_EQ(anna->context, str("line1"));
  EXPECT_EQ(anna->name, str());
  EXPECT_EQ(anna->title, str());
  EXPECT_EQ(anna->fav, 0);
  EXPECT_EQ(gui->phonebook_component().tbook_entry_kind(*mobile), 3);
  // A member's last_name holds its master's number. This is the link between the two, so it must
  // change whenever the master's number does.
  EXPECT_EQ(mobile->last_name, str("100"));
  // Members read the person data from their master.
  EXPECT_EQ(gui->phonebook_component().tbook_get_attribute(*mobile, 14, true), str("Dr"));
  // With false as the last argument the member's own field is read, and that is empty. Only true
  // follows the link to the master.
  EXPECT_EQ(gui->phonebook_component().tbook_get_attribute(*mobile, 14, false), str());
  EXPECT_EQ(gui->phonebook_component().tbook_get_attribute(*mobile, 20, true), str("true"));
  const int count = book().count();
  // The entry is already a member of this master, so repeating the call must not create another
  // master or entry.
  gui->phonebook_component().make_member(mobile, master);
  EXPECT_EQ(book().count(), count);
  // A member's person fields of its own and the master's number are refused.
  EXPECT_EQ(gui->phonebook_component().tbook_change_number(mobile, "1.1.1990", 10), 0);
  EXPECT_EQ(gui->phonebook_component().tbook_change_number(mobile, "Eve", 6), 0);
  EXPECT_EQ(gui->phonebook_component().tbook_change_number(master, "999", 2), 0);
  EXPECT_EQ(master->number, str("100"));
  // Renumbering the member that carries the master's number moves the master.
  EXPECT_EQ(gui->phonebook_component().tbook_change_number(anna, "101", 2), 1);
  EXPECT_EQ(master->number, str("101"));
  EXPECT_EQ(mobile->last_name, str("101"));

  // Removing one of two members merges the other into the master.
  const int master_id = master->id;
  gui->phonebook_component().tbook_remove_entry(mobile);
  master = gui->phonebook_component().tbook_find_by_id(master_id);
  ASSERT_TRUE(master.valid());
  // A master with a single member has no purpose, so it becomes a plain entry with anna's number
  // 101 and context line1. Of three entries one is left.
  EXPECT_EQ(gui->phonebook_component().tbook_entry_kind(*master), 1);
  EXPECT_EQ(master->number, str("101"));
  EXPECT_EQ(master->context, str("line1"));
  EXPECT_EQ(book().count(), 1);
}

TEST_F(tbook_test, RemovingAMasterTakesItsMembers) {
  entry_it a = add("100");
  entry_it b = add("200");
  entry_it c = add("300");
  gui->phonebook_component().make_member(b, a);
  // c joins the master made in the step before, so no second one appears. The book then has a, b,
  // c, their master and 400, five entries.
  gui->phonebook_component().make_member(c, gui->phonebook_component().get_master("100"));
  add("400");
  ASSERT_EQ(book().count(), 5);
  // The master shares its number with member a, so it is fetched with get_master and not by a
  // number lookup.
  entry_it master = gui->phonebook_component().get_master("100");
  gui->phonebook_component().tbook_remove_entry(master);
  ASSERT_EQ(book().count(), 1);
  EXPECT_EQ(book().front().number, str("400"));
}

TEST_F(tbook_test, StraighteningRepairsALoadedBook) {
  // Rows are pushed straight into the list, past tbook_make_record, because it is meant to hold
  // what a damaged file could bring. The id is taken before the push, so each row gets one of its
  // own.
  auto raw = [&](const char* number, const char* context, const char* first, const char* last) {
    tbook_entry e;
    e.id = gui->phonebook_component().tbook_free_id();
    e.number = number;
    e.context = context;
    e.first_name = first;
    e.last_name = last;
    book().push_back(e);
  };
  raw("100", "", "Anna", "");  // a master that lost its type
  // "Member_Alias" as first name marks a member, and the last name gives the master's number.
  // These two rows are what identifies the untyped 100 above as a master.
  raw("100", "line1", "Member_Alias", "100");
  raw("200", "line1", "Member_Alias", "100");
  // line12 is the highest identity kept. The entry on line13 is not dropped but loses its context
  // and so belongs to any identity.
  raw("300", "line13", "", "");
  raw("301", "line12", "", "");
  raw("400", "line2", "", "");
  raw("400", "line2", "", "");
  raw("400", "line3", "", "");
  raw("", "", "", "");
  // A member that names no master has nothing to belong to.
  raw("500", "", "Member_Alias", "");
  gui->phonebook_component().tbook_straiten();
  entry_it master = gui->phonebook_component().get_master("100");
  ASSERT_TRUE(master.valid());
  EXPECT_EQ(master->type, str("MASTER"));
  // Partial matches are switched off so that only the entry with exactly this number can answer.
  EXPECT_EQ(gui->phonebook_component().tbook_find_by_number("300", true)->context, str());
  EXPECT_EQ(gui->phonebook_component().tbook_find_by_number("301", true)->context, str("line12"));
  int fours = 0;
  for (const tbook_entry& e : book()) fours += e.number == str("400") ? 1 : 0;
  EXPECT_EQ(fours, 2);
  // Seven of ten rows stay: the master and its two members, 300, 301, and 400 once each for line2
  // and line3. The second 400 on line2, the row without a number and the member without a master
  // go.
  EXPECT_EQ(book().count(), 7);
}

// tbook_get_text numbers its fields differently from tbook_change_number: the number is 9 here but
// 2 there, and the birthday 14 here but 10 there. Numbers must not be carried over from one to the
// other.
TEST_F(tbook_test, DisplayTexts) {
  entry_it e = add("100");
  e->number.clear();
  EXPECT_EQ(gui->phonebook_component().tbook_get_text(*e, 9, false), str("unknown"));
  e->number = "100";
  EXPECT_EQ(gui->phonebook_component().tbook_get_text(*e, 9, false), str("100"));
  e->first_name = "Anna";
  e->last_name = "Berg";
  e->name = "Ann";
  EXPECT_EQ(gui->phonebook_component().tbook_get_text(*e, 7, false), str("Ann; Anna Berg"));
  e->context = "line2";
  // The expected text is built from field 4, so the test fixes the arrangement of number and
  // identity but not the wording of the identity.
  EXPECT_EQ(gui->phonebook_component().tbook_get_text(*e, 5, false),
            str("100 <- ") + gui->phonebook_component().tbook_get_text(*e, 4, false));
  // The birthday is stored as day, month and year, and the setting is applied when the text is
  // made. Switching it changes the shown text without another write.
  gui->phonebook_component().tbook_change_number(e, "31.12.1970", 10);
  set(sid::date_us_format, "on");
  EXPECT_EQ(gui->phonebook_component().tbook_get_text(*e, 14, false), str("12/31/1970"));
  set(sid::date_us_format, "off");
  EXPECT_EQ(gui->phonebook_component().tbook_get_text(*e, 14, false), str("31.12.1970"));
  e->fav = 1;
  EXPECT_EQ(gui->phonebook_component().tbook_get_text(*e, 25, false), str("* (is a favorite)"));
}

// The book on flash: stored after a change, read back by a reload that a
// pending change holds off, and its photo directory kept clean.
class tbook_file_test : public phone_root {
 protected:
  // The clock is made manual before the phone is created, so time stands still for it until
  // run_store moves the clock.
  void SetUp() override {
    phone_root::SetUp();
    clock_set_manual(true);
    the_phone = new phone(nullptr);
    the_phone->set.reset_to_defaults(str());
  }
  void TearDown() override {
    phone_root::TearDown();
    clock_set_manual(false);
  }
  gui_object& g() { return the_phone->gui; }
  // The store after a change runs from a timer. Half a second passes in steps of 10 ms, with due
  // timers run after each step, so a timer armed by another one can still fire within the same
  // call.
  void run_store() {
    for (int t = 0; t < 500; t += 10) {
      clock_advance_ms(10);
      timeout::runDue();
    }
  }
};

TEST_F(tbook_file_test, ChangesReachTheFileAndComeBack) {
  auto e = g().phonebook_component().tbook_make_record("1234");
  g().phonebook_component().tbook_change_number(e, "A&B", 1);
  g().phonebook_component().tbook_change_number(e, "line2", 5);
  g().phonebook_component().tbook_changed();
  run_store();
  str text = file_read("/qeltconfig/tbook.xml");
  // The ampersand must be escaped in the file, or the XML could not be read back.
  EXPECT_TRUE(text.contains(str("<name>A&amp;B</name>\r\n"), true)) << text.c_str();
  EXPECT_TRUE(text.contains(str("<item context=\"line2\""), true)) << text.c_str();

  // A reload with nothing pending gives the same book.
  g().phonebook_component().tbook_entries.clear();
  g().phonebook_component().tbook_reload();
  ASSERT_EQ(g().phonebook_component().tbook_entries.count(), 1);
  EXPECT_EQ(g().phonebook_component().tbook_entries.front().name, str("A&B"));
  EXPECT_EQ(g().phonebook_component().tbook_entries.front().context, str("line2"));

  // A change not yet stored is never lost to a reload.
  g().phonebook_component().tbook_entries.front().name = "Changed";
  g().phonebook_component().tbook_changed();
  // No run_store comes before this reload, so the file still has "A&B". Reading it now would
  // overwrite the new name.
  g().phonebook_component().tbook_reload();
  EXPECT_EQ(g().phonebook_component().tbook_entries.front().name, str("Changed"));
}

TEST_F(tbook_file_test, ABookTooLargeForItsFileStaysMarkedChanged) {
  auto small = g().phonebook_component().tbook_make_record("1");
  g().phonebook_component().tbook_changed();
  run_store();
  const str stored = file_read("/qeltconfig/tbook.xml");
  // An empty text here would make the later comparisons with the stored file meaningless, so the
  // test stops.
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(the_phone->set.tbook_changed, 0);
  // 200 long notes are more than the file may hold.
  small->note = str(std::string(600, 'n').c_str());
  // With the first entry this makes 200, a full book, and 200 notes of 600 characters are 120000
  // characters before any markup.
  for (int i = 0; i < 199; ++i) g().phonebook_component().tbook_make_record(str(1000 + i, 0))->note = small->note;
  g().phonebook_component().tbook_changed();
  // The store is called directly because its result is checked. It has to refuse before touching
  // the file, so the last good content stays, and leave the mark at 1 so that a later store tries
  // again.
  EXPECT_FALSE(the_phone->set.StoreToFlash());
  EXPECT_EQ(the_phone->set.tbook_changed, 1);
  EXPECT_EQ(file_read("/qeltconfig/tbook.xml"), stored);
  // Once it fits again, the next store writes it.
  for (tbook_entry& e : g().phonebook_component().tbook_entries) e.note.clear();
  EXPECT_TRUE(the_phone->set.StoreToFlash());
  EXPECT_EQ(the_phone->set.tbook_changed, 0);
  EXPECT_NE(file_read("/qeltconfig/tbook.xml"), stored);
}

// Each entry of the book as one line of its values.
std::vector<std::string> entry_lines(const list<tbook_entry>& book) {
  std::vector<std::string> out;
  for (const tbook_entry& e : book)
    out.push_back(std::to_string(e.id) + "|" + e.name.c_str() + "|" + e.number.c_str() + "|" + e.email.c_str() +
                  "|" + e.note.c_str() + "|" + e.context.c_str());
  return out;
}

// 300 bad bytes at the start of tbook.xml: none of its intact rows were
// read, no copy was kept, and the next change wrote a one-row file. The
// book starts from the file's good copy now, the damaged one kept as .bad;
// without a copy every row after the damage is read.
TEST_F(tbook_file_test, DamageAtTheStartOfTheFileLosesNoRow) {
  for (int i = 0; i < 20; ++i) {
    auto e = g().phonebook_component().tbook_make_record(str(2000 + i, 0));
    e->name = str::format("Person %d", i);
    e->email = str::format("p%d@example.test", i);
    e->note = "note of a row long enough to make the file hold more than its start";
  }
  g().phonebook_component().tbook_changed();
  run_store();
  const std::vector<std::string> before = entry_lines(g().phonebook_component().tbook_entries);
  const str stored = file_read("/qeltconfig/tbook.xml");
  std::string damaged(stored.data(), static_cast<size_t>(stored.length()));
  // The pattern runs through all 256 byte values, among them zero at position 86, where 86 * 7 =
  // 602 has the low byte 0x5a.
  for (size_t i = 0; i < 300; ++i) damaged[i] = static_cast<char>(0x5a ^ (i * 7));
  // The length is passed along because a C string would end at the zero byte inside the damage.
  const str damaged_text(damaged.data(), static_cast<int>(damaged.size()));
  write_root_file("/qeltconfig/tbook.xml", damaged_text);

  // Emptied without a change mark, since a pending change would hold off the reload.
  g().phonebook_component().tbook_entries.clear();
  g().phonebook_component().tbook_reload();
  EXPECT_EQ(entry_lines(g().phonebook_component().tbook_entries), before);
  EXPECT_EQ(file_read("/qeltconfig/tbook.xml.bad"), damaged_text);
  // The next store must write the recovered rows together with the new one, giving 21 and not a
  // file with a single row.
  g().phonebook_component().tbook_make_record("3000")->name = "New";
  g().phonebook_component().tbook_changed();
  run_store();
  g().phonebook_component().tbook_entries.clear();
  g().phonebook_component().tbook_reload();
  std::vector<std::string> after = entry_lines(g().phonebook_component().tbook_entries);
  ASSERT_EQ(after.size(), before.size() + 1);
  // The new row comes last. Without it the book must equal the one before the damage.
  after.pop_back();
  EXPECT_EQ(after, before);

  // Without a good copy: the rows whose bytes the damage left whole.
  std::vector<std::string> intact;
  const std::string text(stored.data(), static_cast<size_t>(stored.length()));
  size_t at = 0;
  for (const std::string& line : before) {
    // The n-th "<item " belongs to the n-th line, as the file keeps the book's order. Searching
    // from at + 1 moves past the previous match. A row that starts before byte 300 has lost at
    // least its beginning and is not expected back.
    at = text.find("<item ", at + 1);
    if (at != std::string::npos && at >= 300) intact.push_back(line);
  }
  // The damage may touch two of the 20 rows at most. This also keeps the last comparison from
  // passing with two empty lists.
  ASSERT_GE(intact.size(), 18u);
  // The store above replaced the damaged file, so it is written again. With the .good copy removed
  // as well, the rows can only come from the damaged file itself.
  write_root_file("/qeltconfig/tbook.xml", damaged_text);
  std::remove((root_ + "/qeltconfig/tbook.xml.good").c_str());
  g().phonebook_component().tbook_entries.clear();
  g().phonebook_component().tbook_reload();
  EXPECT_EQ(entry_lines(g().phonebook_component().tbook_entries), intact);
}

TEST_F(tbook_file_test, PhotosNoEntryNamesAreRemoved) {
  ASSERT_EQ(system(("mkdir -p " + root_ + "/mnt/photo").c_str()), 0);
  write_root_file("/mnt/photo/qelt_photo_unknown.png", "png");
  write_root_file("/mnt/photo/anna.jpg", "jpg");
  write_root_file("/mnt/photo/stale.jpg", "jpg");
  auto anna = g().phonebook_component().tbook_make_record("100");
  anna->photo_filename = "anna.jpg";
  auto gone = g().phonebook_component().tbook_make_record("200");
  gone->photo_filename = "missing.jpg";
  // Straightening works both ways: a file that no entry names is deleted, and an entry that names
  // a file not on disk loses the name. qelt_photo_unknown.png stays although no entry names it.
  g().phonebook_component().tbook_straiten();
  struct stat st {};
  EXPECT_EQ(stat((root_ + "/mnt/photo/qelt_photo_unknown.png").c_str(), &st), 0);
  EXPECT_EQ(stat((root_ + "/mnt/photo/anna.jpg").c_str(), &st), 0);
  EXPECT_NE(stat((root_ + "/mnt/photo/stale.jpg").c_str(), &st), 0);
  EXPECT_EQ(gone->photo_filename, str());
  // With the entries gone nothing names anna.jpg any more, so it goes too, and again only
  // qelt_photo_unknown.png is spared.
  g().phonebook_component().tbook_delete_all();
  EXPECT_TRUE(g().phonebook_component().tbook_entries.empty());
  EXPECT_NE(stat((root_ + "/mnt/photo/anna.jpg").c_str(), &st), 0);
  EXPECT_EQ(stat((root_ + "/mnt/photo/qelt_photo_unknown.png").c_str(), &st), 0);
}

}  // namespace
