// The XCAP exchange of the phone book: a server resource-lists document
// merged with an in-memory phone book in both directions.

#include <gtest/gtest.h>

#include <string>

#include "contacts/bria_tbook_xchanger.h"
#include "fake_tbook.h"

namespace {

// Marks an address that is no real number. Entry uris are built from it, and a number property
// that ends in it is foreign: it must not reach the phone book, yet must survive a rewrite of the
// entry.
const std::string kPlaceholder = std::string("@") + BriaTbookXchanger::kPlaceholderDomain;

std::string prop(const std::string& name, const std::string& value) {
  return "<cp:prop name=\"" + name + "\" value=\"" + value + "\"/>";
}

// The name and values go in as they are, so a caller escapes them itself, as in "Bob &amp; Co". An
// empty id leaves out the entry_id property.
std::string entry(const std::string& id, const std::string& name, const std::string& props) {
  return "<entry uri=\"sip:" + id + kPlaceholder + "\"><display-name>" + name + "</display-name>" +
         (id.empty() ? std::string() : prop("entry_id", id)) + props + "</entry>";
}

// "Contact List" is the list the exchange works on; any other name stands for a document in which
// that list is missing.
std::string document(const std::string& body, const std::string& list_name = "Contact List") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<resource-lists xmlns=\"urn:ietf:params:xml:ns:resource-lists\" xmlns:cp=\"counterpath:properties\">"
         "<list name=\"" + list_name + "\">" + body + "</list></resource-lists>";
}

const std::string kAlice = entry("A1", "Alice", prop("given_name", "Alice") + prop("surname", "Smith") +
                                                    prop("sip_address", "sip:alice@pbx") + prop("category", "work"));
// Five number properties, but three usable numbers: 100, 0170 and 200. The second 200 is a repeat
// and the ghost address is foreign.
const std::string kBob = entry("B2", "Bob &amp; Co",
                               prop("business_number", "100") + prop("mobile_number", "0170") +
                                   prop("home_number#1", "200") + prop("home_number#2", "200") +
                                   prop("business_number#1", "ghost" + kPlaceholder) + prop("category", "vip"));
const std::string kNoNumbers = entry("C3", "Carol", prop("email_address", "carol@pbx"));

struct exchange {
  std::string xml;
  int count = 0;
  bool parse_errors = false;
};

// One synchronisation against the given book, which is changed in place: a second call with the
// same book plays the next exchange. The ids in deleted are entry_id values of contacts removed on
// the phone, and they are handed over before GetXml so that the upload is built without them. An
// empty xml means there is nothing to send.
exchange run(fake_tbook& book, const std::string& xml, list<str> deleted = list<str>()) {
  BriaTbookXchanger x(str(xml.c_str()), &book);
  exchange out;
  out.count = x.CountEntries();
  out.parse_errors = x.HasParseErrors();
  x.DeleteLocallyDeleted(deleted);
  out.xml = x.GetXml().c_str();
  return out;
}

// Counts overlapping matches too, since the search resumes one character after the last hit.
int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(xcap_exchange, ServerContactsBecomeEntries) {
  fake_tbook book;
  exchange x = run(book, document(kAlice + kBob + kNoNumbers));
  // One single, a master with three members (the repeated and the foreign
  // numbers are not counted), nothing for a contact without numbers.
  EXPECT_EQ(x.count, 1 + 4);
  // Nothing local to send back; the contact without numbers, which the
  // phone book cannot hold, stays on the server.
  EXPECT_EQ(x.xml, "");
  fake_tbook::entry* alice = book.contact_of("alice@pbx");
  ASSERT_NE(alice, nullptr);
  // One number gives a plain entry. Several numbers give a master with a member for each, as with
  // Bob below.
  EXPECT_FALSE(alice->is_master);
  EXPECT_EQ(alice->attrs[1], str("Alice"));
  EXPECT_EQ(alice->attrs[7], str("Smith"));
  EXPECT_EQ(alice->attrs[8], str("sip"));
  EXPECT_EQ(alice->attrs[9], str("work"));
  // Attribute 22 keeps the server's entry_id; later exchanges tell by it which contact an entry
  // belongs to.
  EXPECT_EQ(alice->attrs[22], str("A1"));
  fake_tbook::entry* bob = book.contact_of("100");
  ASSERT_NE(bob, nullptr);
  EXPECT_TRUE(bob->is_master);
  EXPECT_EQ(bob->attrs[1], str("Bob & Co"));
  EXPECT_EQ(bob->attrs[22], str("B2"));
  EXPECT_EQ(book.Members(bob->id).count(), 3);
  EXPECT_EQ(book.by_number("0170")->attrs[8], str("mobile"));
  EXPECT_EQ(book.by_number("200")->attrs[8], str("home"));
  // The vip category becomes the type of the numbers (attribute 4), whereas "work" above became
  // the group (attribute 9).
  EXPECT_EQ(book.by_number("200")->attrs[4], str("vip"));
  EXPECT_EQ(book.by_number("ghost" + str(kPlaceholder.c_str())), nullptr);
  EXPECT_EQ(book.contact_count(), 2);
  // What came from the server must not count as a local change, or the next exchange would send it
  // back.
  for (const auto& e : book.entries) EXPECT_FALSE(e.mod) << e.id;
}

TEST(xcap_exchange, ServerChangesAndDeletionsReachThePhoneBook) {
  fake_tbook book;
  run(book, document(kAlice + kBob));
  // Against the first document Bob loses 0170 and the vip category, 200 gives way to 300, and
  // Alice is missing altogether.
  const std::string bob_changed = entry("B2", "Bob", prop("business_number", "100") + prop("home_number", "300"));
  exchange x = run(book, document(bob_changed));
  EXPECT_EQ(x.xml, "");
  EXPECT_EQ(book.contact_of("alice@pbx"), nullptr);  // gone from the server
  fake_tbook::entry* bob = book.contact_of("100");
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ(bob->attrs[1], str("Bob"));
  EXPECT_EQ(book.by_number("0170"), nullptr);
  EXPECT_NE(book.by_number("300"), nullptr);
  // The new number joins the existing master and does not start a contact of its own.
  EXPECT_EQ(book.contact_of("300")->id, bob->id);
  EXPECT_EQ(book.by_number("300")->attrs[4], str());  // no vip category any more
}

TEST(xcap_exchange, LocalChangesAreWrittenBack) {
  fake_tbook book;
  run(book, document(kAlice + kBob));
  // Alice is edited, Bob deleted locally; a new contact has no entry_id yet
  // and is not marked: it is uploaded all the same.
  fake_tbook::entry* alice = book.contact_of("alice@pbx");
  // Attribute 7 is the surname and attribute 9 the group; both now differ from the server's
  // values.
  book.Set(alice->id, 7, "Jones");
  book.Set(alice->id, 9, "colleague");
  book.Remove(book.contact_of("100")->id);
  book.add_contact({"dave@pbx", "dave2@pbx", "555"}, {{1, "Dave"}});
  // Sets the marks afresh after the edits above, so that Alice alone counts as changed and Dave is
  // uploaded only because he has no entry_id.
  for (auto& e : book.entries) e.mod = e.id == alice->id;
  book.by_number("555")->attrs[8] = "fixed";
  book.by_number("dave@pbx")->attrs[4] = "deny";
  const std::string server_alice = entry("A1", "Alice", prop("surname", "Smith") + prop("stamp", "9") +
                                                            prop("sip_address", "sip:alice@pbx") +
                                                            prop("sip_address#1", "x" + kPlaceholder) +
                                                            prop("custom", "kept") + prop("category", "friends"));
  // The server still lists Bob, so only the id B2 in the deleted list keeps him from coming back.
  exchange x = run(book, document(server_alice + kBob), list<str>(str("B2")));
  ASSERT_NE(x.xml, "");
  EXPECT_EQ(x.xml.find(prop("entry_id", "B2")), std::string::npos) << x.xml;
  EXPECT_EQ(x.xml.find("Bob"), std::string::npos) << x.xml;
  // Alice rewritten: her own values, the foreign number and unknown property kept.
  EXPECT_NE(x.xml.find(prop("surname", "Jones")), std::string::npos) << x.xml;
  EXPECT_EQ(x.xml.find("Smith"), std::string::npos) << x.xml;
  EXPECT_EQ(x.xml.find("stamp"), std::string::npos) << x.xml;
  EXPECT_NE(x.xml.find(prop("sip_address#1", "x" + kPlaceholder)), std::string::npos) << x.xml;
  EXPECT_NE(x.xml.find(prop("custom", "kept")), std::string::npos) << x.xml;
  // The server's category stays first and the local group is added behind it as category#2.
  EXPECT_NE(x.xml.find(prop("category", "friends")), std::string::npos) << x.xml;
  EXPECT_NE(x.xml.find(prop("category#2", "colleague")), std::string::npos) << x.xml;
  // Dave: a fresh 32-digit id, two sip numbers, a fixed number as business.
  fake_tbook::entry* dave = book.contact_of("555");
  // The id made for the upload is also stored in the book, so the next exchange recognises Dave
  // and does not create him again.
  const std::string id = dave->attrs[22].c_str();
  ASSERT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
  EXPECT_NE(x.xml.find("uri=\"sip:" + id + kPlaceholder + "\""), std::string::npos) << x.xml;
  EXPECT_NE(x.xml.find(prop("sip_address", "sip:dave@pbx")), std::string::npos) << x.xml;
  EXPECT_NE(x.xml.find(prop("sip_address#1", "sip:dave2@pbx")), std::string::npos) << x.xml;
  EXPECT_NE(x.xml.find(prop("business_number", "555")), std::string::npos) << x.xml;
  // The type "deny" travels as the category "dnd"; the table of CategoryDefinitionsNameTheGroups
  // checks the way back.
  EXPECT_NE(x.xml.find(prop("category", "dnd")), std::string::npos) << x.xml;
  // The type "fixed" is changed in the book as well, so that both sides agree after the upload.
  EXPECT_EQ(book.by_number("555")->attrs[8], str("business"));
  // Receiving an id is no local change and leaves the contact unmarked.
  EXPECT_FALSE(dave->mod);
  // The list's category definitions name every category in use.
  for (const char* c : {"friends", "colleague", "dnd"})
    EXPECT_EQ(occurrences(x.xml, std::string("value=\"") + c + "\""), 2) << c << "\n" << x.xml;
  // The result starts without an XML declaration, although the document read had one.
  EXPECT_EQ(x.xml.find("<?xml"), std::string::npos);
  EXPECT_NE(book.contact_of("alice@pbx"), nullptr);
}

// The phone's own upload read back by a second phone gives the same contact.
TEST(xcap_exchange, UploadReadsBackTheSame) {
  fake_tbook first;
  first.add_contact({"eve@pbx", "0171"}, {{1, "Eve"}, {6, "Eve"}, {9, "family"}, {16, "eve@mail"}}, true);
  first.by_number("0171")->attrs[8] = "mobile";
  first.Set(first.by_number("0171")->id, 4, "vip");
  first.contact_of("0171")->mod = true;
  // The contact list is present but empty, so the whole upload comes from the phone book.
  exchange up = run(first, document(""));
  ASSERT_NE(up.xml, "");
  fake_tbook second;
  exchange down = run(second, up.xml);
  // One master and its two members, eve@pbx and 0171.
  EXPECT_EQ(down.count, 3);
  fake_tbook::entry* eve = second.contact_of("eve@pbx");
  ASSERT_NE(eve, nullptr);
  EXPECT_EQ(eve->attrs[1], str("Eve"));
  EXPECT_EQ(eve->attrs[9], str("family"));
  EXPECT_EQ(eve->attrs[16], str("eve@mail"));
  EXPECT_EQ(eve->attrs[22], first.contact_of("eve@pbx")->attrs[22]);
  EXPECT_EQ(second.by_number("0171")->attrs[8], str("mobile"));
  EXPECT_EQ(second.by_number("0171")->attrs[4], str("vip"));
}

// A contact's category ends up either as a group in attribute 9 or as a type in attribute 4. Names
// defined by the list are matched by parts and without regard to case, so "MyVIPs" gives vip and
// "FAMILIE" gives family.
TEST(xcap_exchange, CategoryDefinitionsNameTheGroups) {
  struct {
    const char* definitions;  // the list's category properties
    const char* category;     // the contact's
    const char* group;
    const char* type;
  } cases[] = {
      {"", "work", "work", ""},
      {"", "dnd", "", "deny"},
      {"", "vip", "", "vip"},
      {"Arbeitsplatz", "Arbeitsplatz", "work", ""},
      {"Kollegen", "Kollegen", "colleague", ""},
      {"FAMILIE", "FAMILIE", "family", ""},
      {"Blacklist", "Blacklist", "", "deny"},
      {"MyVIPs", "MyVIPs", "", "vip"},
      {"Freunde", "Freunde", "friend", ""},
      {"Home", "Home", "family", ""},
      {"Familie|Home", "Home", "", ""},  // "home" names the family only without "famil"
  };
  for (const auto& c : cases) {
    std::string defs, text = c.definitions;
    int n = 0;
    // Splits at the bars. "Familie|Home" gives category "Familie" from 0 to 7, then category#2
    // "Home" from 8 to 12; start becomes 13, past the size of 12, and the loop ends. An empty text
    // defines nothing.
    for (size_t start = 0; !text.empty() && start <= text.size(); ++n) {
      size_t bar = text.find('|', start);
      if (bar == std::string::npos) bar = text.size();
      defs += prop(n == 0 ? "category" : "category#" + std::to_string(n + 1), text.substr(start, bar - start));
      start = bar + 1;
    }
    fake_tbook book;
    run(book, document(defs + entry("F1", "F", prop("sip_address", "sip:f@pbx") + prop("category", c.category))));
    fake_tbook::entry* f = book.contact_of("f@pbx");
    ASSERT_NE(f, nullptr) << c.definitions;
    EXPECT_EQ(f->attrs[9], str(c.group)) << c.definitions;
    EXPECT_EQ(f->attrs[4], str(c.type)) << c.definitions;
  }
}

// A document without the contact list is no reason to empty the phone book.
TEST(xcap_exchange, MissingContactListChangesNothing) {
  for (const char* name : {"Buddies", ""}) {
    fake_tbook book;
    // Alice has a server id, so under a present list that lacks her she would be removed, as in
    // ServerChangesAndDeletionsReachThePhoneBook.
    book.add("alice@pbx", {{22, "A1"}});
    book.add("new@pbx", {}, true);
    // Even an id in the deleted list has no effect here, and the new contact is not uploaded.
    exchange x = run(book, document(kAlice, name), list<str>(str("A1")));
    EXPECT_EQ(x.count, 0) << name;
    EXPECT_FALSE(x.parse_errors) << name;
    EXPECT_EQ(x.xml, "") << name;
    EXPECT_EQ(book.contact_count(), 2) << name;
  }
  fake_tbook book;
  // The entry is never closed. Malformed XML is reported as a parse error, unlike a well-formed
  // document that merely lacks the list.
  exchange broken = run(book, "<resource-lists><list name=\"Contact List\"><entry></list>");
  EXPECT_TRUE(broken.parse_errors);
}
