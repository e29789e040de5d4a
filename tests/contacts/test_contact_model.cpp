// Enumerations, ids, details and contacts of the contact model.

#include <gtest/gtest.h>

#include <string>

#include "contacts/contact.h"

namespace {
std::string S(const str& s) { return std::string(s.view()); }
}  // namespace

// Category values run from 0 to 18. 19 is the end value: a parse returns it for text it does not
// know, and it has no name of its own.
TEST(ContactEnums, NamesParseCaseFoldedAndWholeOnly) {
  EXPECT_EQ(S(DetailCategory::ToString(7)), "Name");
  EXPECT_EQ(S(DetailCategory::ToQualifiedString(17)), "DetailCategory::Url");
  for (int bad : {19, 20, -1}) {
    EXPECT_TRUE(DetailCategory::ToString(bad).empty());
    EXPECT_TRUE(DetailCategory::ToQualifiedString(bad).empty());
  }
  for (const char* t : {"address", "ADDRESS", "Address"}) EXPECT_EQ(DetailCategory::FromString(t), 0) << t;
  // A trailing blank, a class prefix and empty text each miss, since the whole text has to match
  // and just letter case is forgiven.
  for (const char* t : {"Address ", "DetailCategory::Address", ""}) EXPECT_EQ(DetailCategory::FromString(t), 19) << t;
  EXPECT_EQ(DetailCategory::FromQualifiedString("detailcategory::url"), 17);
  EXPECT_EQ(DetailCategory::FromQualifiedString("Url"), 19);
  EXPECT_EQ(ContactManagers::FromString("ldap"), 3);
  EXPECT_EQ(ContactManagers::FromString("LDAP2"), 9);
  // Both subcategory enumerations use the prefix SubCategory instead of their class name, so the
  // text alone does not tell them apart. Unqualified is 5 in both, while Home is 0 for numbers and
  // unknown to names, which gives their end value 6.
  EXPECT_EQ(NameSubCategory::FromQualifiedString("SubCategory::Unqualified"), 5);
  EXPECT_EQ(NumberSubCategory::FromQualifiedString("SubCategory::Unqualified"), 5);
  EXPECT_EQ(NumberSubCategory::FromQualifiedString("SubCategory::Home"), 0);
  EXPECT_EQ(NameSubCategory::FromQualifiedString("SubCategory::Home"), 6);
  EXPECT_EQ(S(ContactAccessResult::ToQualifiedString(4)), "ContactAccessResult::ErrorRequestPending");
}

TEST(ContactEnums, StepsWrapThroughTheEndValue) {
  // Pairs of input and expected step. The end value 3 is part of the cycle: 2 steps to 3 and 3 to
  // 0. A value out of range goes to 3 forwards, but backwards it counts as the end value and gives
  // 2.
  const int next[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {7, 3}, {-1, 3}};
  for (auto& c : next) EXPECT_EQ(ContactType::Next(c[0]), c[1]) << c[0];
  const int prev[][2] = {{0, 3}, {3, 2}, {7, 2}, {-5, 2}, {2, 1}};
  for (auto& c : prev) EXPECT_EQ(ContactType::Previous(c[0]), c[1]) << c[0];
  EXPECT_EQ(ContactSearchType::First(), 0);
  EXPECT_EQ(ContactSearchType::Last(), 3);
  EXPECT_TRUE(ContactSearchType::IsValid(3));
  EXPECT_FALSE(ContactSearchType::IsValid(4));
  EXPECT_FALSE(ContactSearchType::IsValid(-1));
  std::string walk;
  // The loop ends because stepping from the last enumerator gives End().
  for (int v = SourceIndicator::First(); v != SourceIndicator::End(); v = SourceIndicator::Next(v))
    walk += S(SourceIndicator::ToString(v)) + ",";
  EXPECT_EQ(walk, "InputForCall,OriginallyCalled,AssertedTel,AssertedSip,Unknown,");
}

TEST(ManagerIdTest, ValidPairsPackAndOthersBecomeInvalid) {
  // The packed form is instance * 256 + type: 1 * 256 + 0 = 256 and 12 * 256 + 8 = 3080.
  EXPECT_EQ(ManagerId(0, 1).ToInt(), 256u);
  EXPECT_EQ(ManagerId(8, 12).ToInt(), 3080u);
  // Types run from 0 to 8 and instances from 1 to 12. One bad half spoils the pair: both are
  // replaced, giving type 9, instance 0 and the packed value 9.
  const int bad[][2] = {{9, 1}, {-1, 1}, {0, 0}, {0, 13}};
  for (auto& b : bad) {
    ManagerId m(b[0], b[1]);
    EXPECT_FALSE(m.IsValid());
    EXPECT_EQ(m.GetType(), 9);
    EXPECT_EQ(m.GetInstance(), 0);
    EXPECT_EQ(m.ToInt(), 9u);
  }
  EXPECT_EQ(ManagerId(259u), ManagerId(3, 1));
  // 3328 is 13 * 256, an instance too high, and 3 has instance 0.
  for (unsigned p : {3328u, 4294967295u, 3u}) EXPECT_FALSE(ManagerId(p).IsValid()) << p;
  // Instance weighs more than type, as in the packed values 259 and 512.
  EXPECT_TRUE(ManagerId(3, 1) < ManagerId(0, 2));
  EXPECT_FALSE(ManagerId(0, 2) < ManagerId(3, 1));
  EXPECT_FALSE(ManagerId(0, 2) < ManagerId(0, 2));
}

TEST(ContactIdTest, LocalIdsPerManagerAndTextForm) {
  ManagerId m11(5, 11), m12(5, 12);  // managers no other test numbers
  // Building an id from a manager draws the next local id, and the counter outlives the temporary
  // that drew it. An earlier use of (5, 11) in the same process would shift these numbers.
  EXPECT_EQ(ContactId(m11).GetLocalId(), 0);
  EXPECT_EQ(ContactId(m11).GetLocalId(), 1);
  EXPECT_EQ(ContactId(m12).GetLocalId(), 0);
  ContactId parsed(str("1285.7"));  // (5, 5), local id 7
  EXPECT_EQ(parsed.GetManagerId(), ManagerId(5, 5));
  EXPECT_EQ(parsed.GetLocalId(), 7);
  EXPECT_EQ(ContactId(ManagerId(5, 5)).GetLocalId(), 0);  // parsing issued nothing
  EXPECT_FALSE(ContactId(ManagerId()).IsValid());

  // Text, expected packed manager id and expected local id. A missing local part reads as 0,
  // blanks at the ends are dropped, and a second dot ends the local id. In "3.5" the manager is
  // invalid and becomes 9, yet the local id 5 survives.
  struct {
    const char* text;
    unsigned packed;
    long local;
  } cases[] = {{"256", 256, 0}, {"", 9, 0}, {"abc", 9, 0}, {"3.5", 9, 5}, {" 515.17 ", 515, 17}, {"256.7.9", 256, 7}};
  for (auto& c : cases) {
    ContactId id{str(c.text)};
    EXPECT_EQ(id.GetManagerId().ToInt(), c.packed) << c.text;
    EXPECT_EQ(id.GetLocalId(), c.local) << c.text;
  }
  // The text is rebuilt from the parsed numbers, so leading zeros vanish and an invalid manager is
  // written as 9.
  EXPECT_EQ(S(ContactId(str("0256.07")).ToString()), "256.7");
  EXPECT_EQ(S(ContactId(str("3079.3")).ToString()), "3079.3");
  EXPECT_EQ(S(ContactId(str("3.5")).ToString()), "9.5");
  ContactId a(str("515.17")), b(str("515.17"));
  // The use count takes no part in comparing ids.
  b.useCount = 4;
  EXPECT_EQ(a, b);
}

namespace {
ContactDetail number(const str& value, int origin = ContactManagers::Memory) {
  ContactDetail d(origin, DetailCategory::PhoneNumber, NumberSubCategory::Unqualified);
  d.SetValue(value);
  return d;
}
}  // namespace

TEST(ContactTest, KeysAreIssuedInOrderAndEqualDetailsMatch) {
  Contact c(ManagerId(0, 1));
  ContactDetail a = number("1"), b = number("2");
  // AddDetail writes the issued key back into its argument, which is why named variables are
  // passed.
  c.AddDetail(a);
  c.AddDetail(b);
  EXPECT_EQ(a.GetKey(), 1u);
  EXPECT_EQ(b.GetKey(), 2u);

  ContactDetail note(0, DetailCategory::Note, 0);
  note.SetValue("Front Desk");
  c.AddDetail(note);
  ContactDetail shout = note;
  // Without a key and in other letter case this still equals the note: AddDetail replaces the
  // stored value, hands back the note's key, and the count stays 3.
  shout.SetKey(0);
  shout.SetValue("FRONT DESK");
  c.AddDetail(shout);
  EXPECT_EQ(shout.GetKey(), note.GetKey());
  EXPECT_EQ(c.DetailCount(), 3);
  EXPECT_EQ(S(c.GetDetails(DetailCategory::Note).front().GetValue()), "FRONT DESK");

  ContactDetail labelled = number("9");
  // A detail given no label answers with its category name, so "phonenumber" matches the
  // unlabelled "9" apart from case, and "Mobile" does not.
  labelled.SetLabel("phonenumber");
  ContactDetail plain = number("9");
  c.AddDetail(plain);
  EXPECT_NE(c.FindEqualDetail(labelled), nullptr);
  labelled.SetLabel("Mobile");
  EXPECT_EQ(c.FindEqualDetail(labelled), nullptr);

  c.ClearDetails();
  ContactDetail after = number("3");
  c.AddDetail(after);
  // Keys 1 to 4 went to a, b, note and plain, and clearing does not reset the counter.
  EXPECT_EQ(after.GetKey(), 5u);  // keys are not handed out again
}

TEST(ContactTest, SetDetailReplacesByKeyOrFilesNew) {
  Contact c(ManagerId(0, 1));
  for (const char* v : {"1", "2", "3"}) {
    ContactDetail d = number(v);
    c.AddDetail(d);
  }
  ContactDetail zero = number("x");
  // Key 0 and a key the contact does not hold, such as 7, both file a new detail under the next
  // key, here 4 and then 5.
  c.SetDetail(zero);
  EXPECT_EQ(zero.GetKey(), 4u);
  ContactDetail seven = number("y");
  seven.SetKey(7);
  c.SetDetail(seven);
  EXPECT_EQ(seven.GetKey(), 5u);
  ContactDetail two(ContactManagers::Ldap, DetailCategory::Note, 0);
  // Key 2 is held, so the whole detail is replaced, category and origin included; the numbers 1,
  // 3, x and y remain.
  two.SetKey(2);
  c.SetDetail(two);
  EXPECT_EQ(c.GetDetails(DetailCategory::Note).front().GetOrigin(), ContactManagers::Ldap);
  EXPECT_EQ(c.GetDetails(DetailCategory::PhoneNumber).count(), 4);
}

TEST(ContactTest, PreferredDetailAndNewDetail) {
  Contact empty(ManagerId(0, 1));
  ContactDetail none = empty.GetPreferredDetail();
  EXPECT_EQ(none.GetCategory(), 19);
  EXPECT_EQ(none.GetOrigin(), 8);
  EXPECT_TRUE(none.GetLabel().empty());

  Contact c(ManagerId(0, 1));
  ContactDetail name(0, DetailCategory::Name, NameSubCategory::DisplayName);
  ContactDetail n2 = number("2"), n3 = number("3");
  c.AddDetail(name);
  c.AddDetail(n2);
  c.AddDetail(n3);
  // The name was filed first, under key 1, but the first phone number is preferred until
  // SetPreferredDetail names another.
  EXPECT_EQ(c.GetPreferredDetail().GetKey(), 2u);
  c.SetPreferredDetail(n3);
  EXPECT_EQ(c.GetPreferredDetail().GetKey(), 3u);

  // NewDetail shows the next key without using it up.
  EXPECT_EQ(c.NewDetail().GetKey(), c.NewDetail().GetKey());
  EXPECT_EQ(S(ContactDetail(0, DetailCategory::Address, 0).GetLabel()), "Address");
  EXPECT_TRUE(ContactDetail(0, 19, 0).GetLabel().empty());
  EXPECT_TRUE(ContactDetail(0, 18, 0).IsValid());
  EXPECT_FALSE(ContactDetail(0, 19, 0).IsValid());
}

TEST(ContactTest, RemovalQueriesCopiesAndDialableNumbers) {
  Contact c(ManagerId(0, 1));
  // The asserted numbers stand on either side of keep, so removal has to carry on past a detail
  // that stays.
  ContactDetail tel1 = number("1"), keep = number("2"), tel2 = number("3");
  tel1.SetSource(SourceIndicator::AssertedTel);
  tel2.SetSource(SourceIndicator::AssertedTel);
  ContactDetail labelled = number("4");
  labelled.SetLabel("PHONENUMBER");
  ContactDetail other(0, DetailCategory::Note, 0);
  other.SetLabel("PhoneNumber");
  for (ContactDetail* d : {&tel1, &keep, &tel2, &labelled, &other}) c.AddDetail(*d);
  // Numbers without a label count too, since their category name serves as one.
  EXPECT_EQ(c.FindDetailByLabel("phonenumber").count(), 5);
  EXPECT_EQ(c.FindDetailByLabel("phonenumber", DetailCategory::Note).count(), 1);
  EXPECT_TRUE(c.HasAssertedDetail());
  c.RemoveDetailsBySource(SourceIndicator::AssertedTel);
  EXPECT_FALSE(c.HasAssertedDetail());
  EXPECT_EQ(c.GetDetails(DetailCategory::PhoneNumber).front().GetKey(), keep.GetKey());

  Contact copy = c;
  EXPECT_EQ(copy.id(), c.id());
  // A copy takes over the id and the key counter, then both count on independently, so equal keys
  // in two Contact objects need not mean the same detail.
  ContactDetail next_in_copy = number("5"), next_in_source = number("5");
  copy.AddDetail(next_in_copy);
  c.AddDetail(next_in_source);
  EXPECT_EQ(next_in_copy.GetKey(), next_in_source.GetKey());

  Contact d(ManagerId(0, 1));
  ContactDetail sip = number("sip:alice@192.0.2.1"), named = number("\"Alice\" <sip:alice@192.0.2.1>");
  ContactDetail nouser = number("sip:192.0.2.1");
  ContactDetail url(0, DetailCategory::Url, 0);
  url.SetValue("sip:alice@192.0.2.1");
  // A user part is needed, which leaves out nouser, and the category must be phone number, which
  // leaves out url. The same address in two spellings is listed twice, in filing order.
  for (ContactDetail* x : {&sip, &named, &nouser, &url}) d.AddDetail(*x);
  list<ContactDetail> dialable = d.GetDialableNumbers();
  ASSERT_EQ(dialable.count(), 2);
  EXPECT_EQ(dialable.front().GetKey(), sip.GetKey());
  EXPECT_EQ(dialable.back().GetKey(), named.GetKey());
}
