// The registry's directory managers and its periodic clean-up.

#include <gtest/gtest.h>

#include "contacts/contact_manager_registry.h"
#include "settings/settings.h"
#include "core/clock.h"

TEST(RegistryDirectories, DirectoryManagersByTypeAndOnlyStaleCachesGo) {
  clock_set_manual(true);
  clock_set_ms(10000000);
  {
    settings set;
    ContactManagerRegistry reg{set};
    ContactManager& ldap = reg.GetManager(ManagerId(ContactManagers::Ldap, 2));
    EXPECT_EQ(ldap.GetManagerId(), ManagerId(3, 2));
    EXPECT_NE(dynamic_cast<ContactManagerLdap*>(&ldap), nullptr);
    EXPECT_EQ(&reg.CreateLdapManager(2), &ldap);
    ContactManager& ocip = reg.GetManager(ManagerId(ContactManagers::Ocip, 1));
    EXPECT_NE(dynamic_cast<ContactManagerOcip*>(&ocip), nullptr);
    EXPECT_EQ(&reg.CreateOcipManager(1), &ocip);

    for (ContactManagers::Value t : {ContactManagers::Memory, ContactManagers::Vcard, ContactManagers::Ldap,
                                     ContactManagers::Ocip}) {
      Contact c;
      reg.GetManager(ManagerId(t, 1)).AddContact(c);
    }
    // A directory cache that was never searched counts as stale; the
    // in-memory stores keep everything.
    reg.Garbage();
    EXPECT_EQ(reg.GetManager(ManagerId(ContactManagers::Memory, 1)).GetContactCount(), 1);
    EXPECT_EQ(reg.GetManager(ManagerId(ContactManagers::Vcard, 1)).GetContactCount(), 1);
    EXPECT_EQ(reg.GetManager(ManagerId(ContactManagers::Ldap, 1)).GetContactCount(), 0);
    EXPECT_EQ(reg.GetManager(ManagerId(ContactManagers::Ocip, 1)).GetContactCount(), 0);

    // Contact operations on directory contacts: replaced whole, never deleted.
    ContactManager& dir = reg.GetManager(ManagerId(ContactManagers::Ldap, 1));
    Contact c;
    dir.AddContact(c);
    ContactId id = c.id();
    ContactDetail d(ContactManagers::Ldap, DetailCategory::Note, 0);
    d.SetValue("x");
    EXPECT_EQ(reg.AddDetail(id, d), ContactAccessResult::AllGood);
    EXPECT_EQ(reg.DeleteContact(id), ContactAccessResult::ErrorNotSupportedByManager);
    Contact stored;
    EXPECT_EQ(reg.GetContact(id, stored), ContactAccessResult::AllGood);
    EXPECT_EQ(stored.DetailCount(), 1);
    stored.ClearDetails();
    EXPECT_EQ(reg.UpdateContact(stored), ContactAccessResult::AllGood);
    reg.GetContact(id, stored);
    EXPECT_EQ(stored.DetailCount(), 0);
  }
  clock_set_manual(false);
}
