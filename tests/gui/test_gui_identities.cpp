// The identities: predicates, addresses, which identity an address
// belongs to, and the registration events.

#include "gui_fixture.h"

namespace {

// Tests look-ups from address to identity and back, the conditions that make an identity usable,
// and the effect of registration events on the stored states. Two numberings meet here: settings
// and most identity calls count from 1 to 12, while the identities array and the line in a
// registration event count from 0. Addresses come from two sources, the one stored with the
// identity and the one built from its user name and host settings. The final test uses a connected
// phone instead, because it watches what the phone sends.
class identities : public gui_test {};

}  // namespace

TEST_F(identities, AddressBelongsToAnIdentity) {
  gui->identities_component().identities[1].address = "sip:alice@example.com";
  set(aid::user_name, 4, "bob");
  set(aid::user_host, 4, "pbx.local:5070");
  set(aid::user_name, 5, "carol");
  set(aid::user_host, 5, "pbx.remote:");
  struct {
    const char* address;
    bool strict;
    int n;
  } cases[] = {
      {"SIP:alice@example.com", false, 2},          // the stored address, case ignored
      {"<sips:alice@example.com>", false, 2},       // the normalised forms agree
      {"bob@pbx.local:5070", false, 4},             // built from the settings
      {"sip:bob@pbx.local:5070;transport=udp", false, 4},
      {"bob@pbx.local", false, -1},                 // the port belongs to it
      {"carol@pbx.remote", false, 5},               // an empty port adds no colon
      {"bob@pbx.local:5070", true, -1},             // strict: only what registered
      {" 3 ", false, 3},
      {"3", true, -1},                              // identity 3 is not registered
      {"13", false, -1},
      {"", false, -1},
  };
  // A bare number names an identity directly, blanks around it ignored, but only from 1 to 12.
  // Strict mode rejects both the address built from settings and the number of an unregistered
  // identity.
  for (const auto& c : cases) EXPECT_EQ(gui->identity_for_address(c.address, c.strict), c.n) << c.address;
  gui->identities_component().identities[2].registration_state = reg_state::registered;
  // Element 2 is identity 3, so the same strict look-up that gave -1 in the table now succeeds.
  EXPECT_EQ(gui->identity_for_address("3", true), 3);

  gui->identities_component().select_identity_for_address("bob@pbx.local:5070");
  EXPECT_EQ(store->get_value(sid::outgoing_identity), "4");
  gui->identities_component().select_identity_for_address("nobody@nowhere");
  // An address that belongs to nobody leaves the earlier choice in place instead of clearing it.
  EXPECT_EQ(store->get_value(sid::outgoing_identity), "4");
}

// The normal forms are kept between look-ups: a changed address or setting
// must still be seen by the next one.
TEST_F(identities, LookUpFollowsChangedAddressesAndSettings) {
  gui->identities_component().identities[1].address = "sip:alice@example.com";
  set(aid::user_name, 4, "bob");
  set(aid::user_host, 4, "pbx.local:5070");
  EXPECT_EQ(gui->identity_for_address("<sip:alice@example.com>", false), 2);
  EXPECT_EQ(gui->identity_for_address("<sip:bob@pbx.local:5070>", false), 4);
  gui->identities_component().identities[1].address = "sip:alice@other.example.com";
  set(aid::user_host, 4, "pbx.local:5080");
  // Both old forms must miss: a normal form kept from the look-ups above would still answer 2 and
  // 4 here.
  EXPECT_EQ(gui->identity_for_address("<sip:alice@example.com>", false), -1);
  EXPECT_EQ(gui->identity_for_address("<sip:bob@pbx.local:5070>", false), -1);
  EXPECT_EQ(gui->identity_for_address("<sip:alice@other.example.com>", false), 2);
  EXPECT_EQ(gui->identity_for_address("<sip:bob@pbx.local:5080>", false), 4);
  // Emptying the stored address makes the same look-up depend on the settings, which now build an
  // equal address for identity 2.
  gui->identities_component().identities[1].address = str();
  set(aid::user_name, 2, "alice");
  set(aid::user_host, 2, "other.example.com");
  EXPECT_EQ(gui->identity_for_address("<sip:alice@other.example.com>", false), 2);
}

TEST_F(identities, AddressesAndPredicates) {
  set(aid::user_name, 2, "carol");
  set(aid::user_host, 2, "example.org:5061");
  set(aid::user_name, 12, "dave");
  set(aid::user_host, 12, "example.net");
  int n = 0;
  EXPECT_EQ(gui->identities_component().identity_address_of_line("line2", n), "carol@example.org:5061");
  EXPECT_EQ(n, 2);
  EXPECT_EQ(gui->identities_component().identity_address_of_line("Line12", n), "dave@example.net");
  EXPECT_EQ(n, 12);
  EXPECT_EQ(gui->identities_component().identity_address_of_line("phone2", n), "");
  // The output number is overwritten with -1 on a name that is not a line, so the 12 from the
  // previous call does not linger.
  EXPECT_EQ(n, -1);
  EXPECT_EQ(gui->identities_component().identity_address(3), "");  // no user name
  EXPECT_EQ(gui->identities_component().identity_address(13), "");

  EXPECT_TRUE(gui->identities_component().identity_is_configured(2));
  EXPECT_FALSE(gui->identities_component().identity_is_configured(3));
  EXPECT_TRUE(gui->identities_component().identity_is_active(2));
  set(aid::hide_identity, 2, "on");
  EXPECT_FALSE(gui->identities_component().identity_is_selectable(2));
  EXPECT_TRUE(gui->any_identity_configured());
  // Configured is not enough to be usable: identity 2 has a name and host but is hidden and not
  // registered.
  EXPECT_FALSE(gui->identities_component().any_identity_usable());
  EXPECT_EQ(gui->identities_component().usable_identity_address(), "");
  gui->identities_component().identities[11].address = "sip:dave@example.net";
  gui->identities_component().identities[11].registration_state = reg_state::registered;
  EXPECT_TRUE(gui->identities_component().any_identity_usable());
  EXPECT_EQ(gui->identities_component().usable_identity_address(), "sip:dave@example.net");
  EXPECT_TRUE(gui->identities_component().identity_is_usable(12));
  EXPECT_TRUE(gui->identities_component().identity_state_is(11, reg_state::registered));
  // identity_state_is takes the index from 0, unlike identity_is_usable just above. Index 11 is
  // identity 12, and index 12 is outside and answers false.
  EXPECT_FALSE(gui->identities_component().identity_state_is(12, reg_state::registered));
  EXPECT_EQ(gui->identities_component().ocs_identity_state(1), 1);
}

TEST_F(identities, RegistrationEvents) {
  struct {
    const char* type;
    const char* word;
    reg_state state;
  } cases[] = {
      {"REGISTRAR", "CONFIRMED", reg_state::registered}, {"REGISTRAR", "REFUSED", reg_state::failed},
      {"REGISTRAR", "INACTIVE", reg_state::inactive},    {"GATEWAY", "INACTIVE", reg_state::failed},
      {"gatekeeper", "whatever", reg_state::failed},     {"REGISTRAR", "CLOSED", reg_state::empty},
  };
  for (const auto& c : cases) {
    // Set again for each case because every event here, failures and closing included, must bring
    // the count back to 0.
    gui->identities_component().registration_pending = 1;
    gui->identities_component().on_registration_state(c.type, c.word, "2", "sip:eve@example.com", "Forbidden");
    // The type matters as well as the word: INACTIVE from a registrar gives inactive, from a
    // gateway it gives failed.
    EXPECT_EQ(gui->identities_component().identities[2].registration_state, c.state) << c.type << " " << c.word;
    EXPECT_EQ(gui->identities_component().identities[2].address, "sip:eve@example.com");  // kept even when closed
    EXPECT_EQ(gui->identities_component().registration_pending, 0);
  }
  // A confirmation empties the pending credentials of the identity.
  set(aid::auth_tmp_realm, 3, "pbx");
  set(aid::auth_tmp_pass, 3, "secret");
  // Line "2" in the event is element 2, which is identity 3 in the settings, hence the credentials
  // at 3.
  gui->identities_component().on_registration_state("REGISTRAR", "CONFIRMED", "2", "sip:eve@example.com", "OK");
  EXPECT_EQ(store->get_array_value(aid::auth_tmp_realm, 3), "");
  EXPECT_EQ(store->get_array_value(aid::auth_tmp_pass, 3), "");
  EXPECT_EQ(gui->identities_component().identities[2].status_text, "OK");

  log_clear();
  // "12" is the first index past the end, as the lines run from 0 to 11.
  gui->identities_component().on_registration_state("REGISTRAR", "CONFIRMED", "12", "sip:x@y", "");
  EXPECT_TRUE(logged("Illegal line"));
}

TEST_F(identities, ResetKeepsTheExemptIdentities) {
  for (identity_state& s : gui->identities_component().identities) {
    s.registration_state = reg_state::registered;
    s.missed_calls = 3;
    s.display_text = "shown";
  }
  gui->identities_component().identities[4].no_auto_logoff = true;
  // With true, identities marked no_auto_logoff keep their state; with false, as below, they are
  // reset too.
  gui->identities_component().reset_identity_states(true);
  EXPECT_EQ(gui->identities_component().identities[0].registration_state, reg_state::empty);
  EXPECT_EQ(gui->identities_component().identities[0].missed_calls, 0);
  // A reset clears the registration and the missed calls but leaves the display text.
  EXPECT_EQ(gui->identities_component().identities[0].display_text, "shown");
  EXPECT_EQ(gui->identities_component().identities[4].registration_state, reg_state::registered);
  gui->identities_component().reset_identity_states(false);
  EXPECT_EQ(gui->identities_component().identities[4].registration_state, reg_state::empty);

  gui->identities_component().identities[1].fetched_text = "fetched";
  gui->identities_component().set_identity_display_text(1, "Reception");
  EXPECT_EQ(gui->identities_component().identities[1].display_text, "Reception");
  // Setting a display text drops the text fetched earlier, which belonged to the old one.
  EXPECT_EQ(gui->identities_component().identities[1].fetched_text, "");
  gui->identities_component().set_identity_display_text(12, "nowhere");  // outside: nothing
}

class identities_link : public phone_link {};

TEST_F(identities_link, LastIdentityLeavingMakesAWaitingRebootHappenAtOnce) {
  connect_and_start();
  gui_object& gui = the_phone->gui;
  gui.identities_component().identities[0].address = "sip:alice@example.com";
  gui.identities_component().identities[0].registration_state = reg_state::registered;
  // A reboot that waits for the identities to unregister.
  TIMEOUT_START(the_phone->reboot_timer, 1000, phone::reboot_proc, 60, nullptr, nullptr);
  // Cleared so that a QUIT found below can only have come after this point.
  lid_.clear();
  // Identity 0 is the one this test registered, so its refusal leaves none for the reboot to wait
  // for.
  gui.identities_component().on_registration_state("REGISTRAR", "REFUSED", "0", "sip:alice@example.com", "Forbidden");
  ASSERT_TRUE(until([&] { return !lid_.find("QUIT").empty(); }));
  // The timer must be disarmed as well, or the waiting reboot would still be due later.
  EXPECT_FALSE(the_phone->reboot_timer.armed());
}
