// The phone book's class of a caller: which entry matches a calling
// "user@host", deny entries with a trailing "*", and entries without a
// host that count only when no other entry matches.

#include "gui_fixture.h"

namespace {

class caller_class : public gui_test {
 protected:
  void entry(const char* number, const char* type, const char* context = "") {
    tbook_entry e;
    e.number = number;
    e.type = type;
    e.context = context;
    e.id = gui->phonebook_component().tbook_entries.count();
    gui->phonebook_component().tbook_entries.push_back(e);
  }
  // The class found for the caller, "-" when no entry matches.
  str lookup(const char* caller) {
    str type;
    return gui->phonebook_component().caller_in_phone_book(str(caller), str("sip:100@192.0.2.1"), type) ? type
                                                                                                        : str("-");
  }
};

}  // namespace

TEST_F(caller_class, EntriesMatchByAddressByPrefixAndLastByUserAlone) {
  entry("sip:300@192.0.2.9", "vip");
  entry("0301*", "deny");
  entry("555", "friend");
  entry("sip:555@192.0.2.7", "deny");
  entry("0999", "deny");
  entry("sip:700@192.0.2.9:5070", "deny");  // as F_ABORT keeps a caller
  const struct {
    const char* caller;
    const char* type;
  } cases[] = {
      {"300@192.0.2.9", "vip"},
      {"03011234@192.0.2.5", "deny"},   // the number begins with the prefix
      {"0302@192.0.2.5", "-"},
      {"555@192.0.2.7", "deny"},        // the full address beats the user-only entry
      {"555@192.0.2.8", "friend"},      // no full match: the user-only entry
      {"09990@192.0.2.5", "-"},         // without "*" only the number itself
      {"300@192.0.2.10", "-"},
      {"700@192.0.2.9", "deny"},        // the entry's port does not count
      {"700@192.0.2.19", "-"},
  };
  for (const auto& c : cases) EXPECT_EQ(lookup(c.caller), str(c.type)) << c.caller;
  // The entry found is the one the phone book shows next.
  str type;
  ASSERT_TRUE(gui->phonebook_component().caller_in_phone_book(str("300@192.0.2.9"), str(), type));
  EXPECT_EQ(gui->phonebook_component().tbook_cursor->number, "sip:300@192.0.2.9");
}

TEST_F(caller_class, UserAtHostOfAParty) {
  EXPECT_EQ(gui_phonebook::user_at_host(str("\"Bob\" <sip:bob@192.0.2.1:5070;transport=udp>;tag=x")), "bob@192.0.2.1");
  EXPECT_EQ(gui_phonebook::user_at_host(str("sip:192.0.2.1")), "192.0.2.1");
  EXPECT_EQ(gui_phonebook::user_at_host(str()), "");
}

TEST_F(caller_class, RingingCallOfADeniedCallerIsRefusedAndAVipRingsThroughDoNotDisturb) {
  gui->identities_component().identities[0].address = "sip:100@192.0.2.1";
  gui->identities_component().identities[0].registration_state = reg_state::registered;
  entry("sip:300@192.0.2.9", "deny");
  entry("sip:400@192.0.2.9", "vip");
  list<str> history;
  auto ring = [&](const char* id, const char* caller) {
    gui->calls_sip_.if_ring(str(id), 0, str(caller), str("sip:100@192.0.2.1"), str(), str("0"), str(), 0, str(), str(),
                            0, 0xffff, history, str(), str());
    return gui->calls_component().find_channel_by_id(str(id).to_int(0)).valid();
  };
  EXPECT_FALSE(ring("21", "\"Eve\" <sip:300@192.0.2.9>"));
  EXPECT_TRUE(ring("24", "<sip:600@192.0.2.9>"));
  gui->calls_component().channels.clear();
  set(aid::dnd_mode, 1, "on");
  EXPECT_FALSE(ring("22", "<sip:500@192.0.2.9>"));  // not in the book: do-not-disturb refuses
  EXPECT_TRUE(ring("23", "\"Ann\" <sip:400@192.0.2.9>"));
}
