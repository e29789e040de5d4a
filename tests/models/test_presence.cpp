// The presence cache, its ageing on the manual clock, the state glyphs and
// the state enumerations.

#include <gtest/gtest.h>

#include "contacts/contact_id.h"
#include "contacts/contact_manager.h"
#include "core/clock.h"
#include "models/presence.h"

namespace {

// Keeps the latest delivery and the number of deliveries. The starting identity of 99 is one that
// no test requests, so it cannot be mistaken for a delivered one.
struct delivered {
  unsigned identity = 99;
  list<str> addresses;
  int calls = 0;
};
// The handlers below are free functions without access to the fixture, so they record into
// globals, which SetUp resets before each test.
delivered g_requests;
list<str> g_agent_states;
list<str> g_removed;
int g_ocs_word = 1;
int g_changes = 0;
// Holds the last reported state and is not reset by SetUp, so it means something only once
// g_changes has risen in the same test.
unsigned g_changed_state = 0;

void on_request(unsigned identity, const list<str>& addresses) {
  g_requests.identity = identity;
  g_requests.addresses = addresses;
  ++g_requests.calls;
}
void on_agent_state(const str& state) { g_agent_states.push_back(state); }
void on_remove(const str& contact) { g_removed.push_back(contact); }
// Only number 3 follows g_ocs_word. The tests reach it with identity 2, because the model passes
// the identity index plus one.
int ocs_word(int identity_number) { return identity_number == 3 ? g_ocs_word : 1; }
void on_change(unsigned, const str&, unsigned state) {
  ++g_changes;
  g_changed_state = state;
}

class PresenceModel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is made manual and put at a fixed time before any test body runs, so ages depend
    // only on seconds().
    clock_set_manual(true);
    clock_set_ms(1000000);
    g_requests = delivered();
    g_agent_states.clear();
    g_removed.clear();
    g_ocs_word = 1;
    g_changes = 0;
    timeout::runDue();  // nothing from an earlier test is left pending
  }
  void TearDown() override { clock_set_manual(false); }
  // Widened before the multiplication: as a plain int the product would overflow above 2147483
  // seconds.
  static void seconds(int s) { clock_advance_ms(static_cast<int64_t>(s) * 1000); }

  Presence model{Presence::links{on_request, on_agent_state, ocs_word, contact_canonical_uri, on_remove}};
};

}  // namespace

TEST_F(PresenceModel, RequestsAreCollectedAndDeliveredOncePerPass) {
  EXPECT_EQ(model.Request(0, str("sip:bob@example.com;transport=tcp"), on_change), Presence::unknown);
  EXPECT_EQ(model.Request(0, str("sip:bob@example.com"), on_change), Presence::unknown);
  EXPECT_EQ(model.Request(2, str("sip:carol@example.com:5070"), nullptr), Presence::unknown);
  EXPECT_EQ(g_requests.calls, 0);
  timeout::runDue();
  ASSERT_EQ(g_requests.calls, 1);
  // One delivery carries one identity for the whole list: bob was asked for on identity 0 but goes
  // out under carol's 2.
  EXPECT_EQ(g_requests.identity, 2u);  // the last request's identity
  ASSERT_EQ(g_requests.addresses.count(), 2);
  EXPECT_EQ(g_requests.addresses.front().view(), "bob@example.com");
  EXPECT_EQ(g_requests.addresses.back().view(), "carol@example.com:5070");
  EXPECT_TRUE(model.pending_requests().empty());
  // A request alone creates an entry, even though no state has arrived yet.
  EXPECT_EQ(model.count(), 2);
  // The key is the reduced address with the identity number appended directly, without a
  // separator.
  EXPECT_EQ(model.MakeKey(11, str("sip:bob@example.com")).view(), "bob@example.com11");

  timeout::runDue();
  EXPECT_EQ(g_requests.calls, 1);  // an empty pending list calls nothing
}

TEST_F(PresenceModel, CachedEntriesAgeOnTheClock) {
  const ContactId bob_contact{ManagerId(0, 1)};
  model.Request(0, str("sip:bob@example.com"), on_change);
  // The callback handed to Request is what reports this update. With 1 as its last argument the
  // entry ages; the one updated with 0 further down does not.
  model.Update(0, str("sip:bob@example.com"), Presence::busy, str("on the phone"), bob_contact.ToString(), 1);
  EXPECT_EQ(g_changes, 1);
  EXPECT_EQ(g_changed_state, 4u);
  // Delivers the request queued above, so that the zero calls checked after 299 s can only concern
  // the later request.
  timeout::runDue();
  g_requests = delivered();

  seconds(299);
  EXPECT_EQ(model.Request(0, str("sip:bob@example.com"), on_change), Presence::busy);
  timeout::runDue();
  EXPECT_EQ(g_requests.calls, 0);

  seconds(1);  // 300 s: stale for a request, kept by the clean-up
  // Asking for a stale entry queues a new request but does not renew its age: the second call gets
  // unknown too, and the entry still expires at 301 s.
  EXPECT_EQ(model.Request(0, str("sip:bob@example.com"), on_change), Presence::unknown);
  EXPECT_EQ(model.Request(0, str("sip:bob@example.com"), on_change), Presence::unknown);
  EXPECT_EQ(model.pending_requests().count(), 2);  // duplicates are kept
  model.Garbage();
  EXPECT_EQ(model.count(), 1);
  EXPECT_TRUE(g_removed.empty());

  seconds(1);  // 301 s: removed, and its directory contact with it
  model.Garbage();
  EXPECT_EQ(model.count(), 0);
  ASSERT_EQ(g_removed.count(), 1);
  EXPECT_TRUE(ContactId(g_removed.front()) == bob_contact);

  // Held entries never age.
  model.Update(1, str("sip:held@example.com"), Presence::away, str(), str(), 0);
  seconds(100000);
  model.Garbage();
  // The sips scheme and the user parameter are dropped as well, so this finds the entry stored
  // under the plain sip address.
  EXPECT_EQ(model.GetState(1, str("sips:held@example.com;user=phone")), Presence::away);
  EXPECT_EQ(model.Request(1, str("sip:held@example.com"), on_change), Presence::away);
  // Filled beforehand, so that finding it empty afterwards proves Find overwrote it with the
  // entry's empty contact.
  str contact("5.5");
  EXPECT_EQ(model.Find(model.MakeKey(1, str("sip:held@example.com")), contact), 1);
  EXPECT_TRUE(contact.empty());
  // A key written by hand in MakeKey's form: address "nobody", identity 0.
  EXPECT_EQ(model.Find(str("nobody0"), contact), 0);
  EXPECT_EQ(model.ToString().view(), "presence: 1\n");
}

TEST_F(PresenceModel, OcsIdentitiesWithoutServiceShowUnknown) {
  model.Update(2, str("sip:dave@example.com"), Presence::available, str(), str(), 0);
  EXPECT_EQ(model.GetState(2, str("sip:dave@example.com")), Presence::available);
  g_ocs_word = 0;
  // The stored state is still available; the lookup hides it while the service word is 0.
  EXPECT_EQ(model.GetState(2, str("sip:dave@example.com")), Presence::unknown);
  EXPECT_EQ(model.Request(2, str("sip:dave@example.com"), nullptr), Presence::unknown);
  // The service word for this identity stays 1, so unknown here comes from the absence of an
  // entry.
  EXPECT_EQ(model.GetState(5, str("sip:nobody@example.com")), Presence::unknown);
}

TEST_F(PresenceModel, AgentStateIsReportedOnlyWhenAsked) {
  EXPECT_EQ(model.GetAgentState(), AgentState::loggedOff);
  model.SetAgentState(AgentState::ready, false);
  EXPECT_EQ(model.GetAgentState(), 2);
  EXPECT_TRUE(g_agent_states.empty());
  // The state is already ready, yet it is reported: the flag decides, not a change of state.
  model.SetAgentState(AgentState::ready, true);
  ASSERT_EQ(g_agent_states.count(), 1);
  EXPECT_EQ(g_agent_states.front().view(), "ready");
}

// Several states share a glyph, such as 4 and 9. Numbers just outside 1 to 12, and text that is no
// number, give an empty string.
TEST(PresenceGlyphs, StatesAndTheMinibrowserFunction) {
  const str unknown = str::utf16_from_codepoint(0x0866), available = str::utf16_from_codepoint(0x0865),
            busy = str::utf16_from_codepoint(0x0850);
  struct {
    const char* argument;
    str glyph;
  } cases[] = {{"4", busy},  {"9", busy},      {"1", unknown},      {"12", unknown}, {"2", available},
               {"11", available}, {"0", str()}, {"13", str()}, {"-1", str()}, {"abc", str()}};
  for (const auto& c : cases) EXPECT_EQ(Presence::MbPresenceIcon(str(c.argument)).view(), c.glyph.view()) << c.argument;
}

TEST(PresenceStates, NamesAndStepping) {
  EXPECT_EQ(PresenceState::FromString(str("busy")), 4);
  EXPECT_EQ(PresenceState::FromString(str("BUSY")), 4);
  // Case is ignored but a trailing space is not. A name that matches nothing gives 15, the end
  // value one past the last valid state.
  EXPECT_EQ(PresenceState::FromString(str("Busy ")), 15);
  EXPECT_EQ(PresenceState::FromString(str("")), 15);
  // The qualified form requires the type name and separator in front, again in either case.
  EXPECT_EQ(PresenceState::FromQualifiedString(str("Busy")), 15);
  EXPECT_EQ(PresenceState::FromQualifiedString(str("presencestate::busy")), 4);
  EXPECT_EQ(PresenceState::ToString(7).view(), "InAMmeeting");
  EXPECT_EQ(PresenceState::ToQualifiedString(14).view(), "PresenceState::MaxPresenceState");
  for (int v : {15, 16, -1}) EXPECT_EQ(PresenceState::ToString(v).view(), "") << v;

  struct {
    // The end value belongs to the cycle: 14 steps to 15 and 15 to 0, while 0 steps back to 15. A
    // value beyond it, such as 20, goes forward to 15 and back to 14.
    int value, next, previous;
  } steps[] = {{0, 1, 15}, {13, 14, 12}, {14, 15, 13}, {15, 0, 14}, {20, 15, 14}};
  for (const auto& s : steps) {
    EXPECT_EQ(PresenceState::Next(s.value), s.next) << s.value;
    EXPECT_EQ(PresenceState::Previous(s.value), s.previous) << s.value;
  }
  EXPECT_TRUE(PresenceState::IsValid(0));
  EXPECT_TRUE(PresenceState::IsValid(14));
  EXPECT_FALSE(PresenceState::IsValid(15));
  EXPECT_FALSE(PresenceState::IsValid(-1));
  int walked = 0;
  // Visits 0 to 14 and stops when Next(14) gives the end value, hence 15 steps.
  for (int v = PresenceState::First(); v != PresenceState::End(); v = PresenceState::Next(v)) ++walked;
  EXPECT_EQ(walked, 15);

  // The same cycle with a smaller range: 5 is the last valid state and 6 the end value.
  EXPECT_EQ(AgentState::Next(4), 5);
  EXPECT_EQ(AgentState::Next(5), 6);
  EXPECT_EQ(AgentState::Next(6), 0);
  EXPECT_EQ(AgentState::Previous(0), 6);
  EXPECT_EQ(AgentState::Previous(6), 5);
  // The name of state 5 is spelled with a D. The spelling with a T matches no name and so gives
  // the end value 6.
  EXPECT_EQ(AgentState::FromString(str("MAXAGENDSTATE")), 5);
  EXPECT_EQ(AgentState::FromString(str("maxAgentState")), 6);
  EXPECT_TRUE(AgentState::IsValid(5));
  EXPECT_FALSE(AgentState::IsValid(6));
  EXPECT_EQ(AgentState::TypeName().view(), "AgentState");
  EXPECT_EQ(AgentState::Separator().view(), "::");
  EXPECT_EQ(PresenceState::Namespace().view(), "");
}
