// The contacts behind call parties: what is stored of a far party, the
// lines the call screens show for it, the phone-book and directory
// completion, and the far party changing while a call lives.

#include "gui_fixture.h"
#include "settings/language.h"
#include "sip/message/from_to_spec.h"

namespace {

using R = ContactAccessResult;

// Drives the GUI the way the SIP stack would and reads the results back as text. A test gets an
// empty contact from fresh(), fills it with store_remote_party() or lets ring() bring one with a
// call, then checks details() for what the store holds or contact_display_texts() for what a
// screen would show. Displaying is not passive: it can look up the phone book or presence and add
// details to the stored contact, so the order of display and fetch matters. Contacts are handled
// as copies, and a change to one counts only after UpdateContact().
class remote_party : public gui_test {
 protected:
  // The base SetUp() must run first because the later lines use gui. The address given to identity
  // 0 is the called address that ring() passes, so test calls arrive for that identity.
  void SetUp() override {
    gui_test::SetUp();
    gui->apply_display_method("display_name");
    gui->display_component().init_softkey_labels();
    gui->identities_component().identities[0].address = "sip:100@pbx.example.com";
  }
  // The empty number list gives a contact without details, which displays as "unknown" until
  // something is stored in it.
  ContactId fresh() { return gui->phonebook_component().contact_id_for_numbers(list<str>(), 1, true); }
  // Uses EXPECT rather than ASSERT because a function that returns a value cannot hold a fatal
  // assertion. If the contact is missing, the test is marked failed but goes on with an empty
  // Contact.
  Contact fetch(const ContactId& id) {
    Contact c;
    EXPECT_EQ(gui->links().contacts.GetContact(id, c), R::AllGood);
    return c;
  }
  // "origin/category/sub/source=value" of every detail, blank-separated.
  str details(const ContactId& id) {
    Contact c = fetch(id);
    list<str> out;
    // Walks the categories in their numeric order, Last() included, so the text is grouped by
    // category whatever order the details were added in. The expected strings rely on this: names
    // stand before phone numbers. A contact without details gives an empty string.
    for (int cat = DetailCategory::First(); cat <= DetailCategory::Last(); ++cat)
      for (const ContactDetail& d : c.GetDetails(cat))
        out.push_back(ContactManagers::ToString(d.GetOrigin()) + "/" + DetailCategory::ToString(cat) + "/" +
                      SourceIndicator::ToString(d.GetSource()) + "=" + d.GetValue());
    return str::join(out, str(" "));
  }
  // Reports an incoming call and finds its channel by the same id, sent as text and looked up as a
  // number. The iterator may be invalid, so callers assert valid() before they use it.
  gui_calls::channel_iterator ring(int id, const char* caller) {
    gui->calls_sip_.if_ring(str(id, 0), 0, caller, "sip:100@pbx.example.com", "", "0", "", 0, "", "", 0, 0xffff,
                            list<str>(), "", "");
    return gui->calls_component().find_channel_by_id(id);
  }
};

}  // namespace

// The mailbox is set first because the sip:vm case gets its name, Voicemail, from matching that
// address. The other cases show how numbers are derived: sip:300@... is stored whole and again as
// 300, a tel: address loses its scheme, and ;ext=42 is cut from the address and stored as a number
// of its own. An empty address stores nothing, not even the name passed with it.
TEST_F(remote_party, StoringAFarPartyKeepsItsAddressNameAndNumber) {
  set(aid::user_mailbox, 1, "sip:vm@pbx.example.com");
  struct {
    const char* address;
    const char* name;
    // When true, the numbers are stored with a source that follows the scheme, AssertedTel for
    // tel: and AssertedSip for sip:. When false, their source stays Unknown.
    bool set_source;
    const char* expected;
  } cases[] = {
      {"sip:300@pbx.example.com", "Bob", false,
       "Name/Unknown=Bob PhoneNumber/Unknown=sip:300@pbx.example.com PhoneNumber/Unknown=300"},
      {"tel:+4930123", "", true, "PhoneNumber/AssertedTel=+4930123"},
      {"sip:anonymous@anonymous.invalid", "", false, ""},  // name filled below
      {"sip:vm@pbx.example.com", "", false, "Name/Unknown=Voicemail PhoneNumber/Unknown=sip:vm@pbx.example.com"},
      {"sip:alice@pbx.example.com;ext=42", "", true, "PhoneNumber/AssertedSip=sip:alice@pbx.example.com "
                                                      "PhoneNumber/AssertedSip=42"},
      {"", "Nobody", true, ""},
  };
  for (const auto& c : cases) {
    // A new contact for each case keeps details of the case before out of the comparison.
    ContactId id = fresh();
    gui->phonebook_component().store_remote_party(c.address, c.name, id, c.set_source);
    str got = details(id);
    // The origin is the SIP stack's for all of them.
    str expected;
    // The name of an anonymous party is a language text, so the expected string is built at run
    // time. If that text is empty, no name detail is expected, nor the blank that would follow it.
    if (str(c.address) == "sip:anonymous@anonymous.invalid")
      expected = (get_text(1092).empty() ? str() : "Name/Unknown=" + get_text(1092) + " ") +
                 "PhoneNumber/Unknown=sip:anonymous@anonymous.invalid";
    else
      expected = c.expected;
    // Only the Sip origin is stripped. A detail of another origin keeps its prefix and fails the
    // comparison, so the origin is checked as well.
    str stripped = got.replace_all(str("Sip/"), str());
    EXPECT_EQ(stripped, expected) << c.address;
  }
}

// The numbers of an address are kept for the next party with the same
// address (two addresses are kept): another address in between, or one
// that differs only in case, must not leak into it.
TEST_F(remote_party, AnAddressStoredAgainGivesItsOwnNumbers) {
  const char* bob = "sip:300@pbx.example.com";
  const char* alice = "sip:alice@pbx.example.com;ext=42";
  const char* carol = "sip:301@pbx.example.com";
  // Differs from alice in the case of the user part and in the extension. If the kept address were
  // matched without regard to case, this party would get 42 instead of 43.
  const char* shouted = "sip:ALICE@pbx.example.com;ext=43";
  const str bob_numbers("PhoneNumber/Unknown=sip:300@pbx.example.com PhoneNumber/Unknown=300");
  const str alice_numbers("PhoneNumber/Unknown=sip:alice@pbx.example.com PhoneNumber/Unknown=42");
  const str carol_numbers("PhoneNumber/Unknown=sip:301@pbx.example.com PhoneNumber/Unknown=301");
  const str shouted_numbers("PhoneNumber/Unknown=sip:ALICE@pbx.example.com PhoneNumber/Unknown=43");
  // The order covers an address repeated at once (bob, bob), one that returns after a single other
  // (bob, alice, bob), and carol as a third address, more than the two that are kept. The end
  // alternates alice and shouted.
  const char* order[] = {bob,   bob,   alice, bob,   alice, alice,   carol, bob, carol,
                         alice, carol, bob,   alice, shouted, alice, shouted, bob};
  for (const char* address : order) {
    ContactId id = fresh();
    gui->phonebook_component().store_remote_party(address, "", id, false);
    // Compares pointers, not text, which works because order holds the very pointers declared
    // above. An address added to order needs its own branch here, or it is checked against
    // shouted_numbers.
    const str& want = address == bob ? bob_numbers
                      : address == alice ? alice_numbers
                      : address == carol ? carol_numbers
                                         : shouted_numbers;
    EXPECT_EQ(details(id).replace_all(str("Sip/"), str()), want) << address;
  }
}

TEST_F(remote_party, DisplayLinesFollowTheDisplayMethod) {
  ContactId id = fresh();
  gui->phonebook_component().store_remote_party("sip:300@pbx.example.com", "Bob", id, false);
  // This address has neither a name nor digits, so the user part stands in for both. The methods
  // with two lines then show "alice" once, not twice.
  ContactId bare = fresh();
  gui->phonebook_component().store_remote_party("sip:alice@pbx.example.com", "", bare, false);
  struct {
    const char* method;
    const char* lines;       // of Bob
    const char* bare_lines;  // of a party without a name or dial number
  } cases[] = {
      {"display_name", "Bob", "alice"},
      {"display_number", "300", "alice"},
      {"display_name_number", "Bob|300", "alice"},
      {"display_number_name", "300|Bob", "alice"},
      {"full", "Bob|sip:300@pbx.example.com", "sip:alice@pbx.example.com"},
  };
  // The same two contacts serve every method, so the lines have to be formed anew at each call.
  // Lines kept from the method before would fail the next case.
  for (const auto& c : cases) {
    gui->apply_display_method(c.method);
    EXPECT_EQ(str::join(gui->phonebook_component().contact_display_texts(id, true), str("|")), c.lines) << c.method;
    EXPECT_EQ(str::join(gui->phonebook_component().contact_display_texts(bare, true), str("|")), c.bare_lines)
        << c.method;
  }
  // An id the store does not know and a stored contact without details both show as "unknown".
  EXPECT_EQ(str::join(gui->phonebook_component().contact_display_texts(ContactId(), false), str("|")), "unknown");
  EXPECT_EQ(str::join(gui->phonebook_component().contact_display_texts(fresh(), false), str("|")), "unknown");
  set(sid::show_local_line, "on");
  // Sets the method again because the loop ended with "full". With the local line switched on, the
  // second argument decides: false puts "<1> " before the first line, true leaves it out.
  gui->apply_display_method("display_name_number");
  EXPECT_EQ(str::join(gui->phonebook_component().contact_display_texts(id, false), str("|")), "<1> Bob|300");
  EXPECT_EQ(str::join(gui->phonebook_component().contact_display_texts(id, true), str("|")), "Bob|300");
}

// A party stored without a name takes the name of its number's presence
// entry, and the name joins the stored contact; later displays show the
// stored contact as it is then.
TEST_F(remote_party, ANameFromPresenceJoinsTheStoredContact) {
  ContactId named = fresh();
  gui->phonebook_component().store_remote_party("sip:bob@pbx.example.com", "Bob Presence", named, false);
  ContactId id = fresh();
  gui->phonebook_component().store_remote_party("sip:alice@pbx.example.com", "", id, false);
  const str alice = contact_canonical_uri("sip:alice@pbx.example.com");
  // The entry is filed under the canonical form of alice's address but carries the id of the
  // contact named Bob Presence. That link is where the name comes from.
  world->presence.Update(0, alice, Presence::away, str(), named.ToString(), 0);
  gui->apply_display_method("display_name");
  // This display is what adds the name to the stored contact, so it must come before the fetch
  // that counts the names.
  EXPECT_EQ(str::join(gui->phonebook_component().contact_display_texts(id, true), str("|")), "Bob Presence");
  list<ContactDetail> names = fetch(id).GetDetails(DetailCategory::Name, NameSubCategory::DisplayName);
  ASSERT_EQ(names.count(), 1);
  EXPECT_EQ(names.front().GetValue(), "Bob Presence");

  Contact c = fetch(id);
  ContactDetail renamed = names.front();
  renamed.SetValue("Alice Renamed");
  c.SetDetail(renamed);
  ASSERT_EQ(gui->links().contacts.UpdateContact(c), R::AllGood);
  // Lines remembered from the earlier display would still say "Bob Presence" here.
  EXPECT_EQ(str::join(gui->phonebook_component().contact_display_texts(id, true), str("|")), "Alice Renamed");
}

TEST_F(remote_party, AReusedContactForgetsWhatTheLastCallBrought) {
  ContactId id = fresh();
  gui->phonebook_component().store_remote_party("sip:300@pbx.example.com", "Bob", id, true);
  Contact c = fetch(id);
  // The added details differ in what should become of them. The typed number goes because of its
  // source InputForCall and the phone-book name because of its origin, while the two Sip details
  // without a source stay.
  ContactDetail typed(ContactManagers::Memory, DetailCategory::PhoneNumber, NumberSubCategory::Unqualified);
  typed.SetValue("0300");
  typed.SetSource(SourceIndicator::InputForCall);
  c.AddDetail(typed);
  ContactDetail book(ContactManagers::InternalTbook, DetailCategory::Name, NameSubCategory::DisplayName);
  book.SetValue("Bob Book");
  c.AddDetail(book);
  ContactDetail kept(ContactManagers::Sip, DetailCategory::Name, NameSubCategory::DisplayName);
  kept.SetValue("Robert");
  c.AddDetail(kept);
  ContactDetail marked(ContactManagers::Sip, DetailCategory::PhoneNumber, NumberSubCategory::Unqualified);
  marked.SetValue("sip:301@pbx.example.com");
  // A value other than 0, so that the check after the renewal proves the number itself is kept
  // while its extra is reset.
  marked.SetExtra(1);
  c.AddDetail(marked);
  ASSERT_EQ(gui->links().contacts.UpdateContact(c), R::AllGood);

  gui->phonebook_component().renew_contact(id, 1);
  Contact after = fetch(id);
  EXPECT_TRUE(after.GetDetailsBySource(SourceIndicator::AssertedSip).empty());
  EXPECT_TRUE(after.GetDetailsBySource(SourceIndicator::InputForCall).empty());
  EXPECT_EQ(details(id), "Sip/Name/Unknown=Robert Sip/PhoneNumber/Unknown=sip:301@pbx.example.com");
  for (const ContactDetail& d : after.GetDetails(DetailCategory::PhoneNumber)) EXPECT_EQ(d.GetExtra(), 0);

  // Without cached contact details the names go too.
  set(aid::cache_contact_details, 1, "off");
  gui->phonebook_component().renew_contact(id, 1);
  EXPECT_EQ(details(id), "Sip/PhoneNumber/Unknown=sip:301@pbx.example.com");
  // A contact the store does not know changes nothing and answers "has it".
  gui->phonebook_component().renew_contact(ContactId(), 1);
  // For an unknown contact both questions answer true, so one is not the negation of the other.
  // For a stored contact they are opposite, and the value is compared without regard to case.
  EXPECT_TRUE(gui->phonebook_component().contact_has_value(ContactId(), "x"));
  EXPECT_TRUE(gui->phonebook_component().contact_lacks_value(ContactId(), "x"));
  EXPECT_TRUE(gui->phonebook_component().contact_has_value(id, "SIP:301@PBX.example.com"));
  EXPECT_FALSE(gui->phonebook_component().contact_lacks_value(id, "SIP:301@PBX.example.com"));
}

TEST_F(remote_party, ThePhoneBookNamesACallerOnce) {
  tbook_entry entry;
  entry.name = "Bob Book";
  // Matches the number 300 derived from the stored address, not the whole address.
  entry.number = "300";
  entry.photo_filename = "http://pbx.example.com/bob.png";
  gui->phonebook_component().tbook_entries.push_back(entry);
  ContactId id = fresh();
  gui->phonebook_component().store_remote_party("sip:300@pbx.example.com", "", id, false);
  gui->apply_display_method("display_name");
  // The display does the lookup, so the name and the photo address, kept as a Url detail, are in
  // the store only from here on.
  EXPECT_EQ(str::join(gui->phonebook_component().contact_display_texts(id, true), str("|")), "Bob Book");
  // The number is marked as looked up: a second display adds nothing again.
  int count = fetch(id).DetailCount();
  gui->phonebook_component().contact_display_texts(id, true);
  EXPECT_EQ(fetch(id).DetailCount(), count);
  EXPECT_EQ(fetch(id).GetDetails(DetailCategory::Url).front().GetValue(), "http://pbx.example.com/bob.png");

  // An entry kept for another line does not name a caller of this one.
  tbook_entry other;
  other.name = "Line Two";
  other.number = "301";
  other.context = "line2";
  gui->phonebook_component().tbook_entries.push_back(other);
  ContactId second = fresh();
  gui->phonebook_component().store_remote_party("sip:301@pbx.example.com", "", second, false);
  EXPECT_EQ(str::join(gui->phonebook_component().contact_display_texts(second, true), str("|")), "301");
}

TEST_F(remote_party, DirectoryResultsCompleteTheCallersContact) {
  ContactId id = fresh();
  gui->phonebook_component().store_remote_party("sip:300@pbx.example.com", "", id, false);
  auto channel = ring(7, "<sip:300@pbx.example.com>");
  ASSERT_TRUE(channel.valid());
  // The result has to reach the contact the call itself holds, since the call's text is made from
  // that one.
  ContactId caller = channel->first_contact();

  Contact result{ManagerId(ContactManagers::Ldap, 1)};
  ContactDetail name(ContactManagers::Ldap, DetailCategory::Name, NameSubCategory::DisplayName);
  name.SetValue("Bob Directory");
  result.AddDetail(name);
  ListContact results;
  results.push_back(result);

  gui_phonebook::request_info for_call;
  for_call.kind = ContactSearchType::Match;
  for_call.channel_id = "7";
  for_call.contact = caller;
  // The key is the request number that lookup_result() gets as its second argument. The request
  // then leads to the call by its channel id, "7" for the call rung as 7.
  gui->phonebook_component().pending_requests.insert(1u, for_call);
  gui->phonebook_component().lookup_result(results, 1);
  EXPECT_TRUE(gui->phonebook_component().pending_requests.empty());
  EXPECT_EQ(gui->calls_component().remote_contact_text(*channel), "Bob Directory");

  // Results for a call that has ended meanwhile still end the lookup, so
  // that the next one can start.
  for_call.channel_id = "8";
  gui->phonebook_component().pending_requests.insert(1u, for_call);
  gui->phonebook_component().lookup_result(results, 1);
  EXPECT_TRUE(gui->phonebook_component().pending_requests.empty());
  // Results nobody waits for are ignored.
  gui->phonebook_component().lookup_result(results, 5);
  EXPECT_TRUE(gui->phonebook_component().pending_requests.empty());
}

TEST_F(remote_party, AFailedDirectorySearchLeavesNothingPending) {
  set(sid::ldap_server, "ldap://127.0.0.1:1");
  set(sid::ldap_server, "");
  gui_phonebook::request_info typed;
  typed.kind = ContactSearchType::Like;
  // The server setting is empty again by now. A request left pending after the failed search would
  // keep the next lookup from starting.
  gui->phonebook_component().request_number_lookup("12345", typed);
  EXPECT_TRUE(gui->phonebook_component().pending_requests.empty());
}

TEST_F(remote_party, AnAssertedIdentityRenamesTheRingingCaller) {
  auto channel = ring(3, "\"Front Desk\" <sip:200@pbx.example.com>");
  ASSERT_TRUE(channel.valid());
  EXPECT_EQ(gui->calls_component().remote_contact_text(*channel), "Front Desk");
  // The first argument is the call's id as text. The asserted party replaces the displayed name,
  // the remote address and the ticker, while the call goes on ringing.
  gui->phonebook_component().if_remote_party("3", "\"Carol Asserted\" <sip:201@pbx.example.com>", "", "", 0, 0, 1,
                                             0xffff);
  EXPECT_EQ(gui->calls_component().remote_contact_text(*channel), "Carol Asserted");
  EXPECT_EQ(channel->remote, "sip:201@pbx.example.com");
  EXPECT_EQ(gui->calls_component().call_ticker.trim(), "Carol Asserted");
  EXPECT_EQ(gui->state_machine().state, gui_state::ringing);
  gui->calls_component().display_on_ringing();
  EXPECT_TRUE(screen_is("ringing_asserted"));

  // A report for a call the GUI does not know changes nothing.
  gui->phonebook_component().if_remote_party("99", "\"X\" <sip:9@h>", "", "", 1, 0, 1, 0xffff);
  EXPECT_EQ(gui->calls_component().call_ticker.trim(), "Carol Asserted");
  // A sipfrag To names where the call goes now.
  gui->phonebook_component().if_sipfrag_to("3", "\"Dave\" <sip:202@pbx.example.com>");
  EXPECT_EQ(channel->remote_target_text, "Dave");
}

TEST_F(remote_party, CallForLineByDiversionKind) {
  auto channel = ring(4, "<sip:200@pbx.example.com>");
  ASSERT_TRUE(channel.valid());
  struct {
    line_status::call_state_e state;
    // The value 4096 is a flag added to a kind. While ringing, 4096 + 2 gives the text of kind 2
    // with the flag's text in brackets, and 4096 alone gives just the flag's text. 0xffff contains
    // that bit too but means no text, so it must be told apart before the flag is tested. Once
    // connected only the flag's text remains, and on hold there is none.
    int diversion;
    str expected;
  } cases[] = {
      {line_status::ringing, 1, get_text(1191)},
      {line_status::ringing, 4096 + 2, get_text(1192) + " (" + get_text(1195) + ")"},
      {line_status::ringing, 5, get_text(1190)},
      {line_status::ringing, 4096, get_text(1195)},
      {line_status::ringing, 0xffff, str()},
      {line_status::ringing, 9, str()},
      {line_status::calling, 3, get_text(1193)},
      {line_status::connected, 1, str()},
      {line_status::connected, 4096 + 1, get_text(1195)},
      {line_status::holding, 4096, str()},
  };
  for (const auto& c : cases) {
    channel->call_state = c.state;
    channel->diversion = c.diversion;
    EXPECT_EQ(gui->phonebook_component().call_for_text(*channel), c.expected) << c.state << " " << c.diversion;
  }
}

TEST_F(remote_party, TextsForTheCallAndTheIdleScreen) {
  auto channel = ring(5, "<sip:200@pbx.example.com>");
  ASSERT_TRUE(channel.valid());
  gui->calls_component().if_set_channel_text("5", "G.722");
  EXPECT_EQ(channel->codec_name, "G.722");
  gui->calls_component().if_set_channel_text("6", "PCMU");  // no such call

  from_to_spec sender("\"Ops\" <sip:ops@pbx.example.com>");
  // The identity index is checked: only 0 to 11 written as digits.
  for (const char* bad : {"12", "-1", "abc", "", "1x", "99999999999"}) {
    gui->calls_sip_.if_desktop_message(bad, "text/plain", "", "hello", sender, "x@y");
    for (const identity_state& s : gui->identities_component().identities) EXPECT_TRUE(s.desktop_text.empty()) << bad;
  }
  // The index counts from 0, so "2" is identities[2]. The body is decoded because the encoding
  // says base64; the plain messages pass an empty encoding.
  gui->calls_sip_.if_desktop_message("2", "text/plain", "base64", "aGVsbG8gd29ybGQ=", sender, "x@y");
  EXPECT_EQ(gui->identities_component().identities[2].desktop_text, "hello world");
  EXPECT_EQ(gui->identities_component().identities[2].desktop_from, "Ops sip:ops@pbx.example.com");
  // The body "clear" is a command, not a text to show: it empties the text and its type but leaves
  // the sender as it was.
  gui->calls_sip_.if_desktop_message("2", "text/plain", "", "clear", sender, "x@y");
  EXPECT_TRUE(gui->identities_component().identities[2].desktop_text.empty());
  EXPECT_TRUE(gui->identities_component().identities[2].desktop_type.empty());
  EXPECT_EQ(gui->identities_component().identities[2].desktop_from, "Ops sip:ops@pbx.example.com");

  channel->refer_id = "-2";
  gui->calls_component().reset_channel_text("5");
  EXPECT_TRUE(channel->refer_id.empty());
}

TEST_F(remote_party, AFailedReferCallDropsOnlyAnExtraContact) {
  auto channel = ring(6, "<sip:200@pbx.example.com>");
  ASSERT_TRUE(channel.valid());
  ContactId only = channel->first_contact();
  // The call's only contact must survive, or the call would have no far party left to show.
  gui->calls_component().drop_first_channel_contact("6");
  EXPECT_EQ(channel->contacts.count(), 1);
  ContactId extra = fresh();
  channel->contacts.push_front(extra);
  gui->calls_component().drop_first_channel_contact("6");
  EXPECT_EQ(channel->contacts.count(), 1);
  EXPECT_TRUE(channel->first_contact() == only);
  Contact gone;
  // Dropping the contact also removes it from the store, not just from the channel's list.
  EXPECT_NE(gui->links().contacts.GetContact(extra, gone), R::AllGood);
}
