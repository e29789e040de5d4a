// Remote parties as the display method shows them, with phone-book names,
// overrides and the anonymous caller; and the bell of the Ringing screen.

#include "gui_fixture.h"
#include "settings/language.h"

namespace {

class party_texts : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    set(sid::outgoing_identity, "1");
    set(aid::user_host, 1, "pbx.example.com");
    book("300", "Bobby");
    book("carol@other.net", "Caroline");
  }
  void book(const char* number, const char* name) {
    auto e = gui->phonebook_component().tbook_make_record(number);
    ASSERT_TRUE(e.valid());
    e->name = name;
  }
};

}  // namespace

TEST_F(party_texts, DisplayMethodsWithPhoneBookAndOverrides) {
  struct {
    const char* method;
    const char* prioritise_pbx;
    const char* identity;
    const char* number;
    const char* name;
    const char* separator;
    const char* shown;
  } cases[] = {
      // The phone book's name wins over the network's, unless the PBX's is preferred.
      {"display_name", "off", "\"Bob\" <sip:300@pbx.example.com>", "", "", " ", "Bobby"},
      {"display_name", "on", "\"Bob\" <sip:300@pbx.example.com>", "", "", " ", "Bob"},
      // An all-digit display name: the user part on the own host, else the whole address.
      {"display_name", "on", "\"300\" <sip:300@pbx.example.com>", "", "", " ", "Bobby"},
      {"display_name", "on", "\"400\" <sip:carol@other.net>", "", "", " ", "Caroline"},
      {"display_name", "on", "\"400\" <sip:dave@other.net>", "", "", " ", "400"},
      // No display name: the address in the phone book, else its user part.
      {"display_name", "off", "<sip:carol@other.net>", "", "", " ", "Caroline"},
      {"display_name", "off", "\"\" <sip:999@pbx.example.com>", "", "", " ", "999"},
      {"display_name", "off", "<sip:999@pbx.example.com>", "777", "", " ", "777"},
      {"display_name", "off", "<sip:999@pbx.example.com>", "", "Eve", " ", "Eve"},
      {"display_number", "off", "\"Bob\" <sip:300@pbx.example.com>", "", "", " ", "300"},
      {"display_number", "off", "\"Bob\" <sip:300@pbx.example.com>", "0301", "", " ", "0301"},
      {"display_number", "off", "<sip:pbx.example.com>", "", "", " ", "pbx.example.com"},
      // Name and number, once when they are the same.
      {"display_name_number", "off", "\"999\" <sip:999@pbx.example.com>", "", "", " ", "999"},
      {"display_name_number", "off", "\"Bob\" <sip:301@pbx.example.com>", "", "", " - ", "Bob - 301"},
      {"display_number_name", "off", "\"Bob\" <sip:301@pbx.example.com>", "", "", " ", "301 Bob"},
      {"display_number_name", "off", "\"BOB\" <sip:bob@pbx.example.com>", "", "", " ", "bob"},
      // Any other method: the text as it came.
      {"entire_uri", "off", "\"Bob\" <sip:300@pbx.example.com>", "", "", " ", "\"Bob\" <sip:300@pbx.example.com>"},
      // Without an identity the overrides make one.
      {"entire_uri", "off", "", "123", "Eve", " ", "\"Eve\" <tel:123>"},
      {"entire_uri", "off", "", "123", "", " ", "<tel:123>"},
      {"display_number", "off", "", "123", "Eve", " ", "123"},
      {"display_name", "off", "", "", "Eve", " ", "Eve"},
      {"display_name", "off", "", "", "", " ", ""},
  };
  for (const auto& c : cases) {
    set(sid::display_method, c.method);
    set(sid::prioritise_pbx_number_lookup, c.prioritise_pbx);
    EXPECT_EQ(gui->phonebook_component().format_remote_identity(c.identity, false, c.separator, c.number, c.name),
              str(c.shown))
        << c.method << " " << c.identity << " [" << c.number << "|" << c.name << "]";
  }
}

TEST_F(party_texts, AnonymousCallerWhateverTheMethod) {
  for (const char* method : {"display_name", "display_number", "display_name_number", "entire_uri"}) {
    set(sid::display_method, method);
    EXPECT_EQ(gui->phonebook_component().format_remote_identity("\"Anonymous\" <sip:anonymous@anonymous.invalid>",
                                                                false, " ", "", ""),
              get_text(1092))
        << method;
  }
  // The check is case-sensitive, as the header is written.
  set(sid::display_method, "display_number");
  EXPECT_EQ(gui->format_remote_identity("<sip:Anonymous@Anonymous.invalid>"), str("Anonymous"));
}

TEST_F(party_texts, ExactLookupTurnsOffTails) {
  set(sid::partial_lookup, "on");
  set(sid::display_method, "display_name");
  EXPECT_EQ(gui->phonebook_component().format_remote_identity("<sip:+49300@elsewhere.net>", false, " ", "", ""),
            str("Bobby"));
  EXPECT_EQ(gui->phonebook_component().format_remote_identity("<sip:+49300@elsewhere.net>", true, " ", "", ""),
            str("+49300"));
}

TEST_F(party_texts, PartNames) {
  EXPECT_EQ(gui_phonebook::party_number_text("\"Bob\" <sip:300@h.net>"), str("300"));
  EXPECT_EQ(gui_phonebook::party_number_text("<sip:h.net:5060>"), str("h.net"));
  EXPECT_EQ(gui->phonebook_component().party_name_from_uri("sip:carol@other.net", str(), str(), false),
            str("Caroline"));
  EXPECT_EQ(gui->phonebook_component().party_name_from_uri("sip:nobody@other.net", str(), "300", false), str("Bobby"));
  EXPECT_EQ(gui->phonebook_component().party_name_from_uri("sip:other.net", str(), str(), false), str("other.net"));
  EXPECT_EQ(gui->phonebook_component().party_display_name("\"Bob\" <sip:300@h.net>", str(), false), str("Bobby"));
}
