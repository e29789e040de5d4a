// The in-memory stores, their number index and the registry.

#include <gtest/gtest.h>

#include <string>

#include "contacts/contact_manager_registry.h"
#include "contacts/contact_select.h"
#include "settings/settings.h"

namespace {
using R = ContactAccessResult;
std::string S(const str& s) { return std::string(s.view()); }

ContactDetail number(const str& value, int origin = ContactManagers::Memory) {
  ContactDetail d(origin, DetailCategory::PhoneNumber, NumberSubCategory::Unqualified);
  d.SetValue(value);
  return d;
}

// Files an empty contact, then adds the numbers one by one through the store. The id is a local
// variable because a store may rewrite it on AddDetail: a Vcard store that merges contacts puts
// the surviving contact's id there, and that is the id returned.
template <typename M>
ContactId add_with(M& m, std::initializer_list<const char*> numbers) {
  Contact c;
  m.AddContact(c);
  ContactId id = c.id();
  for (const char* n : numbers) m.AddDetail(id, number(n));
  return id;
}
// The stored contact with further numbers added (not yet stored).
template <typename M>
Contact plus_numbers(M& m, const ContactId& id, std::initializer_list<const char*> numbers) {
  Contact c;
  m.GetContact(id, c);
  for (const char* n : numbers) {
    // Contact::AddDetail writes the key into its argument and so needs a named variable; the
    // stores' AddDetail accepts a temporary.
    ContactDetail d = number(n);
    c.AddDetail(d);
  }
  return c;
}
}  // namespace

TEST(CanonicalUri, KeepsUserHostPortAndExactVoicemailMarker) {
  // Pairs of input and canonical form. Scheme and parameters fall away, while user, host and port
  // stay with their letter case. The voicemail parameter is kept in this exact spelling; in
  // capitals it is dropped like the others.
  const char* cases[][2] = {{"sip:alice@192.0.2.10:5060;transport=tcp", "alice@192.0.2.10:5060"},
                            {"sips:Bob@192.0.2.20", "Bob@192.0.2.20"},
                            {"sip:800@192.0.2.30;opaque=app:voicemail", "800@192.0.2.30;opaque=app:voicemail"},
                            {"sip:800@192.0.2.30;OPAQUE=APP:VOICEMAIL", "800@192.0.2.30"},
                            {"tel:+491", "+491"},
                            {"", ""}};
  for (auto& c : cases) EXPECT_EQ(S(contact_canonical_uri(c[0])), c[1]) << c[0];
  Contact twice(ManagerId(0, 1));
  // Both shorten to the same user and host, yet two keys come back: GetNumberKeys does not fold
  // repeats, so whoever walks the list has to cope with the same key twice.
  ContactDetail a = number("sip:7@192.0.2.1"), b = number("sips:7@192.0.2.1;x=y");
  twice.AddDetail(a);
  twice.AddDetail(b);
  EXPECT_EQ(ContactManager::GetNumberKeys(twice).count(), 2);
}

TEST(MemoryStore, FindsByNumberIgnoringCaseAndKeepsFirstOwner) {
  ContactManagerMemory m(1);
  ContactId first = add_with(m, {"sip:Alice@192.0.2.1"});
  // The same number apart from case. The index keeps one owner per number, and the later contact
  // does not displace the first.
  ContactId second = add_with(m, {"sip:alice@192.0.2.1"});
  ContactId found;
  EXPECT_EQ(m.FindByNumber("sip:ALICE@192.0.2.1", found), R::AllGood);
  EXPECT_EQ(found, first);
  EXPECT_EQ(m.FindByNumber("", found), R::ErrorInvalidArgument);
  EXPECT_EQ(m.FindByNumber("sip:bob@192.0.2.1", found), R::ErrorContactNotFound);

  // The second contact giving the number up leaves the first one's entry.
  Contact c;
  ASSERT_EQ(m.GetContact(second, c), R::AllGood);
  // Empties just the local copy; the stored contact changes with UpdateContact.
  c.ClearDetails();
  EXPECT_EQ(m.UpdateContact(c), R::AllGood);
  ContactId again;
  EXPECT_EQ(m.FindByNumber("sip:alice@192.0.2.1", again), R::AllGood);
  EXPECT_EQ(again, first);
  EXPECT_EQ(m.DeleteContact(second), R::AllGood);
  EXPECT_EQ(m.FindByNumber("sip:alice@192.0.2.1", again), R::AllGood);
  EXPECT_EQ(again, first);

  // The owner going takes the entry with it.
  EXPECT_EQ(m.DeleteContact(first), R::AllGood);
  EXPECT_EQ(m.FindByNumber("sip:alice@192.0.2.1", again), R::ErrorContactNotFound);
}

TEST(MemoryStore, IdsOfAnotherManagerFindNothing) {
  // The stores are managers (0, 1) and (0, 2), packed as 256 and 512. A store has to compare the
  // manager half of an id as well: the local id in foreign exists in store one, and going by that
  // alone would find, or delete, the wrong contact.
  ContactManagerMemory one(1), two(2);
  ContactId a = add_with(one, {"sip:1@192.0.2.1"});
  add_with(two, {"sip:2@192.0.2.1"});
  // The local id of one's contact, under the other store's manager.
  ContactId foreign(str("512.") + str(a.GetLocalId(), 0));
  // Carries an id of its own, so that the failed GetContact can be seen to leave its argument
  // alone.
  Contact out(ManagerId(0, 1));
  const long before = out.GetLocalId();
  EXPECT_EQ(one.GetContact(foreign, out), R::ErrorContactNotFound);
  EXPECT_EQ(out.GetLocalId(), before);
  EXPECT_EQ(one.CheckContact(foreign), R::ErrorContactNotFound);
  EXPECT_EQ(one.DeleteContact(foreign), R::ErrorContactNotFound);
  EXPECT_EQ(one.GetContactCount(), 1);
  // Manager value 9 is invalid in itself and gives a bad argument, whereas a valid manager other
  // than this one gives not found.
  EXPECT_EQ(one.CheckContact(ContactId(str("9.0"))), R::ErrorInvalidArgument);
  EXPECT_EQ(one.CheckContact(a), R::AllGood);
}

TEST(MemoryStore, UseCountsDecideWhatClearKeeps) {
  ContactManagerMemory m(1);
  ContactId kept = add_with(m, {"sip:1@192.0.2.1"});
  ContactId dropped = add_with(m, {"sip:2@192.0.2.1"});
  // kept rises to a use count of 1 and dropped stays at 0. Clear(true) removes the contact at 0
  // together with its index entry.
  m.AddReference(kept);
  m.ReleaseReference(dropped);  // stays at 0
  m.Clear(true);
  EXPECT_EQ(m.GetContactCount(), 1);
  ContactId found;
  EXPECT_EQ(m.FindByNumber("sip:1@192.0.2.1", found), R::AllGood);
  EXPECT_EQ(found.useCount, 1);
  EXPECT_EQ(m.FindByNumber("sip:2@192.0.2.1", found), R::ErrorContactNotFound);
  EXPECT_EQ(m.DeleteContact(kept), R::AllGood);  // whatever its use count
  EXPECT_EQ(m.GetContactCount(), 0);
}

TEST(MemoryStore, UpdateChangesOnlyDetailsAndAddResetsTheArgument) {
  ContactManagerMemory m(1);
  ContactId id = add_with(m, {"sip:1@192.0.2.1"});
  Contact c = plus_numbers(m, id, {"sip:9@192.0.2.1"});
  // Set on the copy to show that UpdateContact ignores it: the stored type stays Person, while the
  // added number arrives and is indexed.
  c.SetType(ContactType::Device);
  EXPECT_EQ(m.UpdateContact(c), R::AllGood);
  Contact stored;
  m.GetContact(id, stored);
  EXPECT_EQ(stored.GetType(), ContactType::Person);
  EXPECT_EQ(stored.DetailCount(), 2);
  ContactId found;
  EXPECT_EQ(m.FindByNumber("sip:9@192.0.2.1", found), R::AllGood);

  // Passing a filled contact to AddContact does not store a duplicate: the argument comes back
  // empty and under a new id.
  Contact reused = stored;
  EXPECT_EQ(m.AddContact(reused), R::AllGood);
  EXPECT_EQ(reused.DetailCount(), 0);
  EXPECT_NE(reused.id(), id);
}

// A change keeps the number keys of the details it leaves alone: the
// changed ones must still move in the index.
TEST(MemoryStore, ChangedNumbersMoveInTheIndex) {
  ContactManagerMemory m(1);
  // The second value has no user part, so it is in the contact but not in the index; giving it a
  // user below has to add an entry where none existed.
  ContactId id = add_with(m, {"sip:1@192.0.2.1", "sip:192.0.2.9"});
  ContactId found;
  EXPECT_EQ(m.FindByNumber("sip:192.0.2.9", found), R::ErrorContactNotFound);  // no user: not dialable
  Contact c;
  ASSERT_EQ(m.GetContact(id, c), R::AllGood);
  // c is a local copy, so storing changes inside the loop does not disturb the walk. Each d brings
  // its key along, and UpdateDetail replaces the stored detail with that key.
  for (ContactDetail d : c.GetDetails(DetailCategory::PhoneNumber)) {
    d.SetValue(d.GetValue() == "sip:1@192.0.2.1" ? str("sip:2@192.0.2.1") : str("sip:3@192.0.2.9"));
    EXPECT_EQ(m.UpdateDetail(id, d), R::AllGood);
  }
  EXPECT_EQ(m.FindByNumber("sip:1@192.0.2.1", found), R::ErrorContactNotFound);
  EXPECT_EQ(m.FindByNumber("sip:2@192.0.2.1", found), R::AllGood);
  EXPECT_EQ(found, id);
  EXPECT_EQ(m.FindByNumber("sip:3@192.0.2.9", found), R::AllGood);
  EXPECT_EQ(found, id);
  // An added equal detail whose value differs in case takes the new value.
  EXPECT_EQ(m.AddDetail(id, number("SIP:2@192.0.2.1")), R::AllGood);
  ASSERT_EQ(m.GetContact(id, c), R::AllGood);
  // The value in capitals equals the stored sip:2 detail and replaces it, so the count stays 2.
  EXPECT_EQ(c.DetailCount(), 2);
  EXPECT_EQ(m.FindByNumber("sip:2@192.0.2.1", found), R::AllGood);
  EXPECT_EQ(m.DeleteContact(id), R::AllGood);
  EXPECT_EQ(m.FindByNumber("sip:2@192.0.2.1", found), R::ErrorContactNotFound);
  EXPECT_EQ(m.FindByNumber("sip:3@192.0.2.9", found), R::ErrorContactNotFound);
}

// A name added or set leaves the number index alone; set over a number's
// key it takes the number out of the index.
TEST(MemoryStore, OtherDetailsLeaveTheIndexUnlessTheyReplaceANumber) {
  ContactManagerMemory m(1);
  ContactId id = add_with(m, {"sip:1@192.0.2.1"});
  ContactDetail name(ContactManagers::Sip, DetailCategory::Name, NameSubCategory::DisplayName);
  name.SetValue(str("Far End"));
  EXPECT_EQ(m.AddDetail(id, name), R::AllGood);
  Contact c;
  ASSERT_EQ(m.GetContact(id, c), R::AllGood);
  // Read back from the store so that it carries its key; with that key UpdateDetail replaces the
  // name instead of filing a second one.
  ContactDetail filed_name = c.GetDetails(DetailCategory::Name).front();
  filed_name.SetValue(str("Other Name"));
  EXPECT_EQ(m.UpdateDetail(id, filed_name), R::AllGood);
  ASSERT_EQ(m.GetContact(id, c), R::AllGood);
  EXPECT_EQ(c.DetailCount(), 2);
  EXPECT_EQ(S(c.GetDetails(DetailCategory::Name).front().GetValue()), "Other Name");
  ContactId found;
  EXPECT_EQ(m.FindByNumber("sip:1@192.0.2.1", found), R::AllGood);
  EXPECT_EQ(found, id);

  ContactDetail over_number = c.GetDetails(DetailCategory::PhoneNumber).front();
  // Saved first, because assigning name overwrites the whole detail, key included. Storing the
  // name under the number's key then leaves the contact without that number.
  const unsigned key = over_number.GetKey();
  over_number = name;
  over_number.SetKey(key);
  EXPECT_EQ(m.UpdateDetail(id, over_number), R::AllGood);
  EXPECT_EQ(m.FindByNumber("sip:1@192.0.2.1", found), R::ErrorContactNotFound);
}

TEST(VcardStore, ContactGainingAnothersNumberMergesIntoIt) {
  ContactManagerVcard v(1);
  ContactId a = add_with(v, {"sip:x@192.0.2.1"});
  ContactId b = add_with(v, {"sip:y@192.0.2.1"});
  // A copy, since AddDetail rewrites the id it is given: after the merge caller names a, and b is
  // still at hand to show that its contact is gone.
  ContactId caller = b;
  EXPECT_EQ(v.AddDetail(caller, number("sip:x@192.0.2.1")), R::AllGood);
  EXPECT_EQ(caller, a);
  EXPECT_EQ(v.CheckContact(b), R::ErrorContactNotFound);
  Contact merged;
  v.GetContact(a, merged);
  EXPECT_EQ(merged.GetDetails(DetailCategory::PhoneNumber).count(), 2);

  // Two new numbers of two owners: merged into the first, then into the second.
  ContactId c = add_with(v, {"sip:z@192.0.2.1"});
  ContactId d = add_with(v, {});
  // At this point a owns x and y, c owns z, and d has nothing. y draws d into a, then z draws the
  // result into c, so three contacts become one and update carries the id of c. It holds y and z;
  // x, which a had, is gone.
  Contact update = plus_numbers(v, d, {"sip:y@192.0.2.1", "sip:z@192.0.2.1"});
  EXPECT_EQ(v.UpdateContact(update), R::AllGood);
  EXPECT_EQ(update.id(), c);
  EXPECT_EQ(v.GetContactCount(), 1);
  Contact last;
  v.GetContact(c, last);
  EXPECT_EQ(last.GetDetails(DetailCategory::PhoneNumber).count(), 2);  // exactly the details passed in

  // Nothing here raised a use count, yet the contact stays: Clear(true) does not empty a Vcard
  // store as it does a Memory store. DeleteContact does remove it.
  v.Clear(true);
  EXPECT_EQ(v.GetContactCount(), 1);
  EXPECT_EQ(v.DeleteContact(c), R::AllGood);
  EXPECT_EQ(v.GetContactCount(), 0);
}

TEST(VcardStore, SameNewNumberTwiceIsNoMerge) {
  ContactManagerVcard v(1);
  ContactId a = add_with(v, {});
  // Both values shorten to the same key, so the update meets its own number a second time. That
  // must not count as another owner, or the contact would be merged with itself.
  Contact c = plus_numbers(v, a, {"sip:q@192.0.2.1", "sips:q@192.0.2.1"});
  EXPECT_EQ(v.UpdateContact(c), R::AllGood);
  EXPECT_EQ(c.id(), a);
  EXPECT_EQ(v.GetContactCount(), 1);
}

TEST(Registry, MakesManagersOnFirstUseAndKeepsThem) {
  settings set;
  ContactManagerRegistry reg{set};
  // Held by reference across later calls: the registry hands out the same object for the same id,
  // so contacts filed through one reference are seen through the next.
  ContactManager& m3 = reg.GetManager(ManagerId(ContactManagers::Memory, 3));
  EXPECT_EQ(m3.GetManagerId(), ManagerId(0, 3));
  EXPECT_EQ(m3.GetContactCount(), 0);
  Contact c;
  m3.AddContact(c);
  EXPECT_EQ(&reg.GetManager(ManagerId(0, 3)), &m3);
  EXPECT_EQ(reg.GetManager(ManagerId(0, 3)).GetContactCount(), 1);

  // One shared object answers for the ids below. Some are invalid in themselves, such as (0, 13);
  // others, such as (6, 1) and (1, 2), are valid pairs for which the registry still returns it.
  ContactManager& invalid = reg.GetManager(ManagerId());
  EXPECT_FALSE(invalid.IsValid());
  for (ManagerId id : {ManagerId(0, 0), ManagerId(0, 13), ManagerId(6, 1), ManagerId(1, 2)}) {
    EXPECT_EQ(&reg.GetManager(id), &invalid);
    Contact out(ManagerId(0, 1));
    // The packed manager id as text: (6, 1) gives "262.0", while (0, 0) has already become 9 and
    // gives "9.0".
    ContactId cid(str(id.ToInt(), 0) + ".0");
    EXPECT_EQ(reg.GetContact(cid, out), R::ErrorContactNotFound);
  }
  Contact untouched(ManagerId(0, 1));
  // Asked directly, the invalid manager answers that the call is not supported; the registry's
  // GetContact above reports not found instead.
  EXPECT_EQ(invalid.GetContact(untouched.id(), untouched), R::ErrorNotSupportedByManager);
  EXPECT_EQ(invalid.GetContactCount(), 0);

  Contact none;
  EXPECT_EQ(reg.GetContact(ContactId(str("1280.0")), none), R::ErrorContactNotFound);  // (0, 5) made empty
}

TEST(Registry, CreateContactKeepsKnownIdsAndRewritesUnknownOnes) {
  settings set;
  ContactManagerRegistry reg{set};
  // Manager (0, 1) with a local id its store does not hold. CreateContact then makes a contact
  // under another local id and writes the new id back.
  ContactId id(str("256.999999"));
  EXPECT_EQ(reg.CreateContact(id), R::AllGood);
  EXPECT_NE(id.GetLocalId(), 999999);
  ContactId same = id;
  EXPECT_EQ(reg.CreateContact(same), R::AllGood);
  EXPECT_EQ(same, id);
  EXPECT_EQ(reg.GetManager(ManagerId(0, 1)).GetContactCount(), 1);
  EXPECT_EQ(reg.AddDetail(id, number("sip:5@192.0.2.1")), R::AllGood);
  Contact c;
  EXPECT_EQ(reg.GetContact(id, c), R::AllGood);
  EXPECT_EQ(c.DetailCount(), 1);
  EXPECT_EQ(reg.DeleteContact(id), R::AllGood);
}

TEST(Registry, PrioritiesFollowTheListOrder) {
  // Names are separated by blanks and get 9, 8, 7 and so on from the left: in the first row Ldap
  // 9, InternalTbook 8, Sip 7 and Memory 6. Empty or unknown words take no place, so Sip still
  // gets 8 after "nonsense". A repeated name uses up a place each time and keeps the last: "Ldap
  // Sip Ldap" leaves Ldap at 7. A tab does not separate, which makes the last row one unknown
  // word.
  struct {
    const char* list;
    // Adds 10 to Sip where it is listed: 7 becomes 17, and 9 becomes 19 in "sip ldap". With
    // "Memory" alone Sip stays 0.
    bool pbx;
    unsigned expect[9];
  } cases[] = {
      {"Ldap InternalTbook Sip Memory", false, {6, 0, 0, 9, 0, 8, 7, 0, 0}},
      {"Ldap InternalTbook Sip Memory", true, {6, 0, 0, 9, 0, 8, 17, 0, 0}},
      {"sip ldap", true, {0, 0, 0, 8, 0, 0, 19, 0, 0}},
      {"Ldap  nonsense Sip", false, {0, 0, 0, 9, 0, 0, 8, 0, 0}},
      {"Ldap Sip Ldap", false, {0, 0, 0, 7, 0, 0, 8, 0, 0}},
      {"Memory", true, {9, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"", false, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"Ldap\tSip", false, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  settings set;
  ContactManagerRegistry reg{set};
  for (auto& c : cases) {
    // The same registry serves all rows, so SetPriorities has to reset what the previous list set.
    reg.SetPriorities(c.list, c.pbx);
    for (int t = 0; t < 9; ++t) EXPECT_EQ(reg.GetPriority(t), c.expect[t]) << c.list << " " << t;
  }
  // Repeats beyond the nine places never wrap around to the top.
  reg.SetPriorities("Sip Sip Sip Sip Sip Sip Sip Sip Sip Sip Sip Ldap", false);
  // The first nine words use up 9 down to 1, and from then on the place stays at 1, so Ldap at the
  // end ties with Sip.
  EXPECT_EQ(reg.GetPriority(ContactManagers::Ldap), 1u);
  EXPECT_EQ(reg.GetPriority(ContactManagers::Sip), 1u);
}

class Selection : public ::testing::Test {
 protected:
  void SetUp() override {
    reg.SetPriorities("Memory Ldap Sip Vcard", false);  // 9 8 7 6
    set_asserted(true);
  }
  // The setting takes effect on the next selection, so a test can switch it between two calls on
  // the same registry.
  void set_asserted(bool on) { set.set_value(sid::prioritise_asserted, on ? "on" : "off", true); }
  ContactDetail detail(int origin, int source, const char* value) {
    ContactDetail d = number(value, origin);
    d.SetSource(source);
    return d;
  }
  // Declared before reg, which is built from it: members are constructed in this order and
  // destroyed in reverse.
  settings set;
  ContactManagerRegistry reg{set};
};

TEST_F(Selection, RankAndAssertedIdentity) {
  Contact none(ManagerId(0, 1));
  // Source 4 is Unknown. With no candidates the result is 0 and out keeps its old value.
  ContactDetail out = detail(0, 4, "keep");
  EXPECT_EQ(select_preferred_detail(reg, none, list<ContactDetail>(), out), 0);
  EXPECT_EQ(S(out.GetValue()), "keep");

  const int U = SourceIndicator::Unknown, T = SourceIndicator::AssertedTel, A = SourceIndicator::AssertedSip;
  // Memory stands second but ranks 9 against 8 for Ldap. Neither is asserted, so the setting makes
  // no difference.
  list<ContactDetail> ranked{detail(ContactManagers::Ldap, U, "ldap"), detail(ContactManagers::Memory, U, "mem")};
  for (bool on : {true, false}) {
    set_asserted(on);
    EXPECT_EQ(select_preferred_detail(reg, none, ranked, out), 1);
    EXPECT_EQ(S(out.GetValue()), "mem");
  }

  // By rank the Memory detail wins with 9 against 7; with the setting on, the asserted Sip detail
  // goes first in spite of that.
  list<ContactDetail> with_tel{detail(ContactManagers::Memory, U, "mem"), detail(ContactManagers::Sip, T, "tel")};
  set_asserted(false);
  EXPECT_EQ(select_preferred_detail(reg, none, with_tel, out), 1);
  EXPECT_EQ(S(out.GetValue()), "mem");
  set_asserted(true);
  EXPECT_EQ(select_preferred_detail(reg, none, with_tel, out), 1);
  EXPECT_EQ(S(out.GetValue()), "tel");

  set_asserted(false);
  // Here the asserted detail wins even with the setting off, although its origin Abs is not in the
  // priority list and Sip ranks 7.
  list<ContactDetail> sip_first{detail(ContactManagers::Sip, U, "sip"), detail(ContactManagers::Abs, A, "asip")};
  EXPECT_EQ(select_preferred_detail(reg, none, sip_first, out), 1);
  EXPECT_EQ(S(out.GetValue()), "asip");

  // AssertedTel goes before AssertedSip. Of several AssertedTel the last is taken, here C; of
  // several AssertedSip the first, as the next list shows.
  list<ContactDetail> order{detail(6, A, "A"), detail(6, T, "B"), detail(6, T, "C")};
  EXPECT_EQ(select_asserted_detail(order, out), 1);
  EXPECT_EQ(S(out.GetValue()), "C");
  list<ContactDetail> sips{detail(6, A, "A"), detail(6, A, "B")};
  EXPECT_EQ(select_asserted_detail(sips, out), 1);
  EXPECT_EQ(S(out.GetValue()), "A");
}

TEST_F(Selection, NonAssertedDetailsBlankWhenTheContactHasAnAssertedOne) {
  Contact c(ManagerId(0, 1));
  ContactDetail asserted = detail(ContactManagers::Sip, SourceIndicator::AssertedSip, "sip:a@192.0.2.1");
  c.AddDetail(asserted);
  // Starts with origin 0, so the Ldap origin found later proves that out was written: the result
  // is 0 and the value blank, but the candidate's origin came across. The same candidate with
  // origin Vcard keeps its value.
  ContactDetail out(0, 0, 0);
  ContactDetail ldap(ContactManagers::Ldap, DetailCategory::Name, NameSubCategory::DisplayName);
  ldap.SetValue("Ann");
  EXPECT_EQ(select_preferred_detail(reg, c, list<ContactDetail>{ldap}, out), 0);
  EXPECT_TRUE(out.GetValue().empty());
  EXPECT_EQ(out.GetOrigin(), ContactManagers::Ldap);
  ldap.SetOrigin(ContactManagers::Vcard);
  EXPECT_EQ(select_preferred_detail(reg, c, list<ContactDetail>{ldap}, out), 1);
  EXPECT_EQ(S(out.GetValue()), "Ann");

  // Both give 0: Sip origin alone does not qualify a detail, and ldap has carried origin Vcard
  // since the change above.
  EXPECT_EQ(select_sip_detail(reg, c, list<ContactDetail>{asserted}, out), 0);
  EXPECT_EQ(select_sip_detail(reg, c, list<ContactDetail>{ldap}, out), 0);
}

TEST_F(Selection, PlainNumberSkipsSipAddressesAndPrefersSipWhenAsked) {
  Contact c(ManagerId(0, 1));
  // Filed first and of the top-ranked origin, but its value is a SIP address, so the plain 100 is
  // taken. When asked to prefer Sip, the call returns 200 although Sip ranks 7 against 9.
  ContactDetail addr = detail(ContactManagers::Memory, 4, "sip:1@192.0.2.1");
  ContactDetail mem = detail(ContactManagers::Memory, 4, "100");
  ContactDetail sip = detail(ContactManagers::Sip, 4, "200");
  for (ContactDetail* d : {&addr, &mem, &sip}) c.AddDetail(*d);
  ContactDetail out(0, 0, 0);
  EXPECT_EQ(c.SelectPlainNumber(reg, out, false), 1);
  EXPECT_EQ(S(out.GetValue()), "100");
  EXPECT_EQ(c.SelectPlainNumber(reg, out, true), 1);
  EXPECT_EQ(S(out.GetValue()), "200");
}

// A contact's own details: only those of the asked kind take part, ranked
// and asserted as in a list of them.
TEST_F(Selection, ContactSelectsAmongTheDetailsOfTheAskedKind) {
  auto name = [](int origin, int source, const char* value) {
    ContactDetail d(origin, DetailCategory::Name, NameSubCategory::DisplayName);
    d.SetSource(source);
    d.SetValue(value);
    return d;
  };
  const int U = SourceIndicator::Unknown, A = SourceIndicator::AssertedSip;
  // Result 0 with "keep" means out was not touched, 0 with an empty value means it was blanked,
  // and 1 means a detail was selected into it.
  struct Case {
    bool asserted_first;
    list<ContactDetail> details;
    int result;
    const char* value;
  };
  // Rows one and two hold no name, so not even the asserted number 200 is taken. In row three
  // Memory beats Ldap by 9 to 8. Rows four and five differ in the setting alone, which decides
  // between the asserted Sip name and the higher-ranked Memory name.
  const Case cases[] = {
      {true, {}, 0, "keep"},
      {true, {number("100"), detail(ContactManagers::Sip, A, "200")}, 0, "keep"},
      {true, {number("100"), name(ContactManagers::Ldap, U, "Ldap"), name(ContactManagers::Memory, U, "Mem")}, 1, "Mem"},
      {true, {name(ContactManagers::Memory, U, "Mem"), name(ContactManagers::Sip, A, "Sip")}, 1, "Sip"},
      {false, {name(ContactManagers::Memory, U, "Mem"), name(ContactManagers::Sip, A, "Sip")}, 1, "Mem"},
      // Another kind's asserted detail still blanks an unasserted name.
      {true, {detail(ContactManagers::Sip, A, "200"), name(ContactManagers::Memory, U, "Mem")}, 0, ""},
  };
  for (const Case& k : cases) {
    set_asserted(k.asserted_first);
    Contact c(ManagerId(0, 1));
    // Taken by value because AddDetail writes a key into its argument and the cases are const.
    for (ContactDetail d : k.details) c.AddDetail(d);
    ContactDetail out = detail(0, U, "keep");
    EXPECT_EQ(c.SelectDetail(reg, DetailCategory::Name, NameSubCategory::DisplayName, out), k.result) << k.value;
    EXPECT_EQ(S(out.GetValue()), k.value);
  }
}

// Clearing a range of Memory stores in one walk leaves what clearing each
// store through GetManager leaves, with stores missing in and around the range.
TEST(Registry, ClearMemoryStoresMatchesClearingEachStore) {
  // No store, the first alone, gaps, and all twelve. With the range 3 to 8 the third case has
  // stores 2, 9 and 12 outside it, which must keep their contacts.
  const std::initializer_list<unsigned> cases[] = {{}, {1}, {2, 5, 9, 12}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
  const unsigned ranges[][2] = {{1, 12}, {3, 8}};
  for (const auto& range : ranges) {
    for (const auto& stores : cases) {
      settings set;
      ContactManagerRegistry each{set}, walked{set};
      for (ContactManagerRegistry* r : {&each, &walked}) {
        for (unsigned n : stores) {
          auto& m = static_cast<ContactManagerMemory&>(r->GetManager(ManagerId(ContactManagers::Memory, n)));
          // The reference keeps this contact through Clear(true); the one added next has none and
          // goes.
          m.AddReference(add_with(m, {"sip:kept@192.0.2.1"}));
          add_with(m, {"sip:dropped@192.0.2.1"});
        }
      }
      // Both ends of the range are included. GetManager also makes stores that are missing, which
      // is why the comparison below asks both registries for all twelve.
      for (unsigned n = range[0]; n <= range[1]; ++n) each.GetManager(ManagerId(ContactManagers::Memory, n)).Clear(true);
      walked.ClearMemoryStores(range[0], range[1], true);
      for (unsigned n = 1; n <= 12; ++n) {
        auto& a = static_cast<ContactManagerMemory&>(each.GetManager(ManagerId(ContactManagers::Memory, n)));
        auto& b = static_cast<ContactManagerMemory&>(walked.GetManager(ManagerId(ContactManagers::Memory, n)));
        EXPECT_EQ(a.GetContactCount(), b.GetContactCount()) << "store " << n;
        ContactId x, y;
        // Compares the two outcomes with each other, since the number is still found in a filled
        // store outside the range and not found elsewhere.
        EXPECT_EQ(a.FindByNumber("sip:dropped@192.0.2.1", x), b.FindByNumber("sip:dropped@192.0.2.1", y))
            << "store " << n;
      }
    }
  }
}
