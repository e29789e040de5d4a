// The contact-list screens on the GUI: a contact's presence comes from the
// presence model for the identity in use, and the contact keeps that key.

#include "contacts/contact_manager_registry.h"
#include "gui_fixture.h"
#include "gui/lists/contact_list_screens.h"

namespace {

class contact_list_gui : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    gui->link_contact_lists();
    set(sid::outgoing_identity, "2");
  }
  // A person with one number in identity 2's memory store; its id text.
  str person(const char* number) {
    ContactManagerRegistry& registry = gui->links().contacts;
    Contact c(ManagerId(ContactManagers::Memory, 2));
    EXPECT_EQ(registry.GetManager(ManagerId(ContactManagers::Memory, 2)).AddContact(c), 0);
    c.SetType(ContactType::Person);
    ContactDetail d(ContactManagers::Memory, DetailCategory::PhoneNumber, NumberSubCategory::Office);
    d.SetValue(number);
    c.AddDetail(d);
    EXPECT_EQ(registry.UpdateContact(c), 0);
    return c.id().ToString();
  }
  str presence_detail(const str& id) {
    Contact c;
    if (gui->links().contacts.GetContact(ContactId(id), c) != 0) return str("(gone)");
    const list<ContactDetail> details = c.GetDetails(DetailCategory::Presence);
    return details.empty() ? str() : details.front().GetValue();
  }
};

}  // namespace

TEST_F(contact_list_gui, PresenceIsRequestedForTheCurrentIdentityAndFollowsItsAnswer) {
  const str address("sip:ann@pbx.example.com");
  const str id = person(address.c_str());
  // Nothing known yet: unknown, and the address is asked for.
  EXPECT_EQ(gui->contact_list_screen().GetContactPresence(id), str("1"));
  EXPECT_TRUE(world->presence.pending_requests().contains(world->presence.CanonicalUri(address)));
  EXPECT_EQ(presence_detail(id), world->presence.MakeKey(1, address));
  // The answer for identity 2 (index 1) is what the list shows next; an
  // answer for another identity is not.
  world->presence.Update(0, address, Presence::away, str(), str(), 1);
  EXPECT_EQ(gui->contact_list_screen().GetContactPresence(id), str("1"));
  world->presence.Update(1, address, Presence::busy, str(), str(), 1);
  EXPECT_EQ(gui->contact_list_screen().GetContactPresence(id), str(static_cast<int>(Presence::busy), 0));
}
