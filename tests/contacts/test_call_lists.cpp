// The call lists: recording, merging of repeated parties, the bound of
// 100 entries with its contact references, the missed-call filters, the
// stored copy read back at start, deleting, walking and guessing.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "contacts/call_lists.h"
#include "contacts/contact_manager_registry.h"
#include "core/sip_text.h"
#include "emergency/emergency_calls.h"
#include "support/manual_clock.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"

namespace {

std::string S(const str& s) { return std::string(s.view()); }

const char* const kLine1 = "sip:100@pbx.test";
const char* const kLine2 = "sip:200@pbx.test";

class fake_lists_host : public call_lists_host {
 public:
  // The registry is built on the settings, so set has to stay declared before registry.
  fake_lists_host() { set.reset_to_defaults(str()); }
  // Identities count from 1 here, while call_list_identity_address and call_list_missed_call take
  // an index from 0. An address that belongs to no line gives -1, and nothing is recorded for it.
  int call_list_identity(const str& local) override {
    if (local == kLine1) return 1;
    if (local == kLine2) return 2;
    return -1;
  }
  str call_list_identity_address(int index) override { return index == 0 ? str(kLine1) : str(kLine2); }
  str call_list_normalize(const str& address) override {
    return address.starts_with(str("sip:")) ? address.substr(4) : address;
  }
  // The time is a field that a test can move on, to see which call an entry took its time from.
  void call_list_now(str& time_text, str& date_text) override {
    time_text = time;
    date_text = str("12/30/2026");
  }
  str call_list_party_name(const ContactId& contact, const str& remote) override {
    return contact.IsValid() ? "name " + remote : str();
  }
  void call_list_split_party(const str& party, str& display, str& uri) override {
    str params;
    parse_contact(party, display, uri, params, false);
  }
  void call_list_missed_seen() override { ++seen; }
  void call_list_missed_call(int index) override { missed[index] += 1; }
  ContactManagerRegistry& call_list_contacts() override { return registry; }
  settings* call_list_settings() override { return &set; }
  void call_lists_store() override { ++stores; }

  str time = str("10:00");
  int stores = 0;
  int seen = 0;
  int missed[12] = {};
  settings set;
  ContactManagerRegistry registry{set};
};

// Members are built in the order of their declaration: the lists need the host and the emergency
// state, and the two contacts need the registry inside the host.
class CallListsTest : public ::testing::Test {
 protected:
  // A memory contact of identity 1 with a number.
  ContactId contact(const char* number) {
    ContactManagerMemory& m = memory();
    Contact c;
    // The id is read after AddContact and then used to attach the number to the stored contact.
    m.AddContact(c);
    ContactId id = c.id();
    ContactDetail d(ContactManagers::Memory, DetailCategory::PhoneNumber, NumberSubCategory::Unqualified);
    d.SetValue(number);
    m.AddDetail(id, d);
    return id;
  }
  ContactManagerMemory& memory() {
    return static_cast<ContactManagerMemory&>(host.registry.GetManager(ManagerId(ContactManagers::Memory, 1)));
  }
  // The number of list entries that refer to the contact. A contact that no longer exists gives
  // -1, which keeps it apart from one that is merely unused.
  int uses(const ContactId& id) {
    Contact c;
    return host.registry.GetContact(id, c) == ContactAccessResult::AllGood ? c.useCount : -1;
  }
  std::string remotes(int type) {
    std::string out;
    for (const call_list_entry& e : lists.GetList(type)) {
      if (!out.empty()) out += ",";
      out += S(e.GetRemote()) + "/" + std::to_string(e.GetCount());
    }
    return out;
  }
  // A complete missed call from contact a on the first line, so that only the end reason can
  // decide whether it is recorded.
  call_list_channel channel(const char* text, const char* cause) {
    call_list_channel ch;
    ch.valid = ch.has_contact = true;
    ch.contact = a;
    ch.identity = 1;
    ch.local = str(kLine1);
    ch.remote = str("sip:a@far.test");
    ch.end_reason_text = str(text);
    ch.end_reason_cause = str(cause);
    return ch;
  }

  fake_lists_host host;
  EmergencyCalls emergency;
  CallLists lists{host, emergency};
  ContactId a = contact("sip:a@far.test");
  ContactId b = contact("sip:b@far.test");
};

TEST(CallListNames, TypesTitlesAndDurations) {
  EXPECT_EQ(call_list_type_by_name(str("missed")), kCallListMissed);
  EXPECT_EQ(call_list_type_by_name(str("NONE")), kCallListNone);
  EXPECT_EQ(call_list_type_by_name(str("Parked")), kCallListParked);
  // Unknown names give kCallListMax, and the name of that bound is itself not accepted as a list.
  for (const char* other : {"MaxCallLists", "", "Dial"}) EXPECT_EQ(call_list_type_by_name(str(other)), kCallListMax);
  EXPECT_EQ(S(call_list_type_name(0)), "");
  EXPECT_EQ(S(call_list_type_name(5)), "");
  EXPECT_EQ(S(call_list_type_name(3)), "Received");
  EXPECT_EQ(S(call_list_title(3)), "lang_list_taken");
  const struct {
    int seconds;
    // From 3600 seconds on the text shows hours and minutes and drops the seconds: 3725 is 1 h 2
    // min 5 s and reads " 1:02h".
    const char* text;
  } cases[] = {{0, " 0:00"}, {65, " 1:05"}, {3599, " 59:59"}, {3600, " 1:00h"}, {3725, " 1:02h"}};
  for (const auto& c : cases) EXPECT_EQ(S(format_call_duration(c.seconds)), c.text) << c.seconds;
}

TEST_F(CallListsTest, RepeatedMissedCallsMergeAndDialledOnlyReplaceTheHead) {
  lists.AddEntry(kCallListMissed, a, str(kLine1), str("sip:a@far.test"), str());
  lists.AddEntry(kCallListMissed, b, str(kLine1), str("sip:b@far.test"), str());
  host.time = str("11:00");
  lists.AddEntry(kCallListMissed, a, str(kLine1), str("sip:a@far.test"), str());
  // The older entry of a is not doubled: it moves to the head, counts 2 and takes the time of the
  // latest call.
  EXPECT_EQ(remotes(kCallListMissed), "sip:a@far.test/2,sip:b@far.test/1");
  EXPECT_EQ(S(lists.GetList(kCallListMissed).front().GetTime()), "11:00");
  lists.AddEntry(kCallListMissed, a, str(kLine1), str("sip:a@far.test"), str());
  EXPECT_EQ(remotes(kCallListMissed), "sip:a@far.test/3,sip:b@far.test/1");

  lists.AddEntry(kCallListDialed, a, str(kLine1), str("sip:a@far.test"), str());
  lists.AddEntry(kCallListDialed, a, str(kLine1), str("sip:a@far.test"), str());
  // Dialling the party at the head again replaces that entry, and its count stays 1.
  EXPECT_EQ(remotes(kCallListDialed), "sip:a@far.test/1");
  lists.AddEntry(kCallListDialed, b, str(kLine1), str("sip:b@far.test"), str());
  lists.AddEntry(kCallListDialed, a, str(kLine1), str("sip:a@far.test"), str());
  // With b in between, a is no longer the head, so the third call makes an entry of its own.
  EXPECT_EQ(remotes(kCallListDialed), "sip:a@far.test/1,sip:b@far.test/1,sip:a@far.test/1");
  lists.RemoveDialedDuplicate();
  // The entry at the tail goes, the one at the head stays.
  EXPECT_EQ(remotes(kCallListDialed), "sip:a@far.test/1,sip:b@far.test/1");
  // Each entry holds one reference on its contact: a in the Missed and
  // Dialed heads, b in both lists.
  EXPECT_EQ(uses(a), 2);
  EXPECT_EQ(uses(b), 2);
}

TEST_F(CallListsTest, AnEmptyRemoteTakesTheContactsNumberAndIdsGrowTowardTheHead) {
  // AddEntry returns the id of the new entry; the ids of a list start at 0.
  EXPECT_EQ(lists.AddEntry(kCallListReceived, a, str(kLine1), str(), str("sip:line@pbx.test")), 0);
  EXPECT_EQ(lists.AddEntry(kCallListReceived, b, str(kLine2), str(), str()), 1);
  const call_list_entry& head = lists.GetList(kCallListReceived).front();
  EXPECT_EQ(S(head.GetRemote()), "sip:b@far.test");
  // The second line has index 1 here, although the host calls it identity 2.
  EXPECT_EQ(head.GetIdentityIndex(), 1);
  EXPECT_EQ(S(head.GetDuration()), " 0:00");
  EXPECT_EQ(S(lists.GetList(kCallListReceived).back().on_behalf_of), "sip:line@pbx.test");
}

TEST_F(CallListsTest, TheHundredAndFirstEntryDropsTheOldestAndItsReference) {
  lists.AddEntry(kCallListDialed, a, str(kLine1), str("sip:a@far.test"), str());
  // With the entry of a this makes 101 calls. The remotes all differ, so none replaces the head
  // and the bound is really reached.
  for (int i = 0; i < 100; ++i)
    lists.AddEntry(kCallListDialed, b, str(kLine1), str("sip:") + str(i, 0) + "@far.test", str());
  EXPECT_EQ(lists.Size(kCallListDialed), 100);
  EXPECT_EQ(uses(a), 0);
  EXPECT_EQ(uses(b), 100);
  // Unreferenced memory contacts go with the next clean-up; a went.
  memory().Clear(false);
  EXPECT_EQ(uses(a), -1);
  EXPECT_EQ(uses(b), 100);
}

TEST_F(CallListsTest, RecordingFollowsIdentityAndSettings) {
  // A refused call returns -1 and leaves no trace: neither the counter nor the contact's use count
  // moves.
  EXPECT_EQ(lists.AddEntry(kCallListDialed, a, str("sip:999@elsewhere"), str("x"), str()), -1);
  EXPECT_EQ(lists.GetAddedCounter(), 0);
  EXPECT_EQ(uses(a), 0);
  // The setting is kept per identity, counted from 1, so only kLine1 is switched off.
  host.set.set_array_value(aid::record_dialed_calls, 1, str("off"), true);
  EXPECT_EQ(lists.AddEntry(kCallListDialed, a, str(kLine1), str("x"), str()), -1);
  // The id is 0: the refused calls have not used one up.
  EXPECT_EQ(lists.AddEntry(kCallListDialed, a, str(kLine2), str("x"), str()), 0);
  EXPECT_EQ(lists.AddEntry(kCallListParked, a, str(kLine1), str(), str("orbit 7")), 0);
  EXPECT_EQ(lists.GetAddedCounter(), 2);
}

// The rows run in order on one list. A row with null filters keeps the setting in force, and a
// changed setting stays for the rows after it. The recorded calls all come from the same party and
// merge into one entry, whose count climbs from 1 to 4.
TEST_F(CallListsTest, MissedCallFiltersOfTheEndReason) {
  const struct {
    const char* filters;  // null: the default setting
    const char* text;
    const char* cause;
    int recorded;
  } cases[] = {
      {nullptr, "CALL completed ELSEWHERE", "", 0},
      {nullptr, "Call was replaced", "", 0},
      {nullptr, "", "200", 0},
      {nullptr, "Busy", "487", 1},
      {nullptr, "", "", 1},
      {"cause=404", "", "not a number", 1},
      {"cause=404", "", "404", 0},
      {"cause:404", "", "404", 0},
      {"cause:404", "", "403", 1},
      {"\"text Call  gone\" other", "call  gone", "", 0},
  };
  int expected_missed = 0;
  for (const auto& c : cases) {
    if (c.filters != nullptr) host.set.set_value(sid::sip_cancel_reasons_to_ignore_missed_call, str(c.filters), true);
    // The front of an empty list must not be read, hence the 0 before the first recorded call.
    const int before = lists.Size(kCallListMissed) == 0 ? 0 : lists.GetList(kCallListMissed).front().GetCount();
    EXPECT_EQ(lists.AddMissedCall(channel(c.text, c.cause)), c.recorded) << c.text << " " << c.cause;
    expected_missed += c.recorded;
    if (c.recorded) {
      EXPECT_EQ(lists.GetList(kCallListMissed).front().GetCount(), before + 1);
    }
  }
  EXPECT_EQ(lists.GetMissedCounter(), expected_missed);
  // The channel carries identity 1, and the host is told of index 0.
  EXPECT_EQ(host.missed[0], expected_missed);

  // Neither a call without a contact nor one on a line whose recording is off is taken, and both
  // leave the counter alone.
  call_list_channel no_contact = channel("", "487");
  no_contact.has_contact = false;
  EXPECT_EQ(lists.AddMissedCall(no_contact), 0);
  host.set.set_array_value(aid::record_missed_calls, 1, str("off"), true);
  EXPECT_EQ(lists.AddMissedCall(channel("", "487")), 0);
  EXPECT_EQ(lists.GetMissedCounter(), expected_missed);
}

TEST_F(CallListsTest, CallsTurnedAwayAreMissedOnlyWithoutCallWaiting) {
  // Call waiting is on by default, so this call is not entered as missed.
  lists.AddIncoming(0, ContactId(), str("sip:c@far.test"), str());
  EXPECT_EQ(lists.Size(kCallListMissed), 0);
  // An active emergency call makes the incoming call a missed one even with call waiting on.
  emergency.set_call_active(true);
  lists.AddIncoming(0, ContactId(), str("sip:c@far.test"), str());
  emergency.set_call_active(false);
  host.set.set_value(sid::call_waiting, str("off"), true);
  lists.AddIncoming(1, ContactId(), str("sip:d@far.test"), str());
  EXPECT_EQ(remotes(kCallListMissed), "sip:d@far.test/1,sip:c@far.test/1");
  EXPECT_EQ(host.missed[0], 1);
  EXPECT_EQ(host.missed[1], 1);
  EXPECT_EQ(lists.GetMissedCounter(), 2);
}

TEST_F(CallListsTest, StoredEntriesLoadWithTheirIdsCountsAndContacts) {
  settings& set = host.set;
  // Slot 0 is the head of the stored list, as the order of the ids below shows.
  for (int i = 0; i < 5; ++i) {
    set.set_array_value(aid::callrecord_dialed_local, i, str(kLine1), true);
    set.set_array_value(aid::callrecord_dialed_remote, i, "\"Bob\" <sip:" + str(i, 0) + "@far.test>", true);
  }
  set.set_array_value(aid::callrecord_missed_local, 0, str(kLine2), true);
  set.set_array_value(aid::callrecord_missed_remote, 0, str("sip:m@far.test"), true);
  set.set_array_value(aid::callrecord_missed_duration, 0, str(" 0:07"), true);
  // This local address belongs to no line of the host, so the entry is left out when loading.
  set.set_array_value(aid::callrecord_received_local, 0, str("sip:gone@pbx.test"), true);
  set.set_array_value(aid::callrecord_received_remote, 0, str("sip:r@far.test"), true);
  lists.Load();

  std::string ids;
  for (const call_list_entry& e : lists.GetList(kCallListDialed)) ids += std::to_string(e.GetId());
  // Ids still grow toward the head: slot 0 gets 4 and slot 4 gets 0. The next new call therefore
  // gets 5, as checked at the end.
  EXPECT_EQ(ids, "43210");
  // No counts were stored: a dialled entry then loads with 0, a missed one with 1.
  EXPECT_EQ(lists.GetList(kCallListDialed).front().GetCount(), 0);
  EXPECT_EQ(remotes(kCallListMissed), "sip:m@far.test/1");
  EXPECT_EQ(S(lists.GetList(kCallListMissed).front().GetDuration()), " 0:07");
  EXPECT_EQ(lists.Size(kCallListReceived), 0);
  EXPECT_TRUE(lists.HasCursor(kCallListDialed));

  // The contact made for an entry carries its number and name.
  Contact c;
  ASSERT_EQ(host.registry.GetContact(lists.GetList(kCallListDialed).front().GetContactId(), c),
            ContactAccessResult::AllGood);
  EXPECT_EQ(c.useCount, 1);
  // The stored party is split into its uri and its display name, and each becomes a detail of the
  // contact.
  EXPECT_EQ(S(c.GetDetails(DetailCategory::PhoneNumber).front().GetValue()), "sip:0@far.test");
  EXPECT_EQ(S(c.GetDetails(DetailCategory::Name).front().GetValue()), "Bob");

  EXPECT_EQ(lists.AddEntry(kCallListDialed, a, str(kLine1), str("sip:a@far.test"), str()), 5);
}

TEST_F(CallListsTest, DeletingClearingAndTheSavedPosition) {
  // One contact but three remotes: the calls do not merge, and their ids are 0, 1 and 2.
  for (const char* r : {"sip:1@far.test", "sip:2@far.test", "sip:3@far.test"})
    lists.AddEntry(kCallListMissed, a, str(kLine1), str(r), str());
  lists.SetMissedCounter(3);
  // No entry has the id 7, so nothing is deleted and the host hears nothing.
  lists.DeleteEntry(7, kCallListMissed);
  EXPECT_EQ(host.seen, 0);
  lists.DeleteEntry(1, kCallListMissed);
  EXPECT_EQ(host.seen, 1);
  EXPECT_EQ(remotes(kCallListMissed), "sip:3@far.test/1,sip:1@far.test/1");

  EXPECT_EQ(lists.DeleteAtCursor(kCallListMissed), 0);  // no position after an add
  lists.ResetCursors();
  // ResetCursors puts the position on the head, sip:3; one step leads to sip:1, which is then
  // deleted.
  ++lists.GetCursor(kCallListMissed);
  EXPECT_EQ(lists.DeleteAtCursor(kCallListMissed), 1);
  EXPECT_EQ(S(lists.GetCursor(kCallListMissed)->GetRemote()), "sip:3@far.test");  // back to the head

  lists.AddEntry(kCallListParked, b, str(kLine1), str(), str());
  lists.ClearAll();
  for (int t = 1; t <= 4; ++t) EXPECT_TRUE(lists.IsEmpty(t)) << t;
  EXPECT_EQ(lists.Size(0), 0);
  // Clearing gives back the references of the entries, those of the parked list included.
  EXPECT_EQ(uses(a), 0);
  EXPECT_EQ(uses(b), 0);
}

// Gives a text only at even positions and counts its calls through the pointer that ForEach passes
// on.
str every_other(CallLists::iterator it, int, int position, void* calls) {
  ++*static_cast<int*>(calls);
  return position % 2 == 0 ? "[" + it->GetRemote() + "]" : str();
}

TEST_F(CallListsTest, ForEachCountsEmptyTextsTowardItsMaximum) {
  for (int i = 0; i < 7; ++i) lists.AddEntry(kCallListDialed, a, str(kLine1), str(i, 0), str());
  int calls = 0;
  lists.ForEach(kCallListDialed, every_other, &calls, 5);
  // The maximum of 5 covers positions 0 to 4, that is the remotes 6, 5, 4, 3 and 2. Only 6, 4 and
  // 2 give a text, but the two empty ones count as well.
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(S(lists.GetText()), "[6][4][2]");
}

TEST_F(CallListsTest, GuessingDurationAndCosts) {
  lists.AddEntry(kCallListDialed, a, str(kLine1), str("sip:4711@far.test"), str());
  lists.AddEntry(kCallListMissed, b, str(kLine1), str("sip:4712@far.test"), str());
  // An empty input matches nothing, although both lists hold numbers.
  EXPECT_EQ(S(lists.GuessNumber(str(), str(), false)), "");
  EXPECT_EQ(S(lists.GuessNumber(str(), str("471"), false)), "sip:4711@far.test");
  EXPECT_EQ(S(lists.GuessNumber(str(), str("471"), true)), "");
  // Continuing from a number already offered leads on from the dialled list into the missed one.
  // Without a number to continue from, as above, the result is empty.
  EXPECT_EQ(S(lists.GuessNumber(str("sip:4711@far.test"), str("471"), true)), "sip:4712@far.test");

  // The head of the dialled list belongs to a, so a duration for b changes nothing there.
  lists.SetDuration(b, str(kLine1), false, CallLists::Now(), str(" 3:00"));
  EXPECT_EQ(S(lists.GetList(kCallListDialed).front().GetDuration()), " 0:00");
  // The line is given without its scheme and still matches kLine1.
  lists.SetDuration(a, str("100@pbx.test"), false, CallLists::Now(), str(" 3:00"));
  lists.SetCosts(a, str(kLine1), false, str("EUR 0.10"));
  EXPECT_EQ(S(lists.GetList(kCallListDialed).front().GetDuration()), " 3:00");
  EXPECT_EQ(S(lists.GetList(kCallListDialed).front().GetCosts()), "EUR 0.10");
}

TEST_F(CallListsTest, TheAdministratorsViewKeepsTheCurrentType) {
  int type = kCallListMissed;
  lists.SetCurrentType(type);
  // In this mode SetCurrentType is ignored, so the type chosen before stays.
  host.set.set_value(sid::user_admin_mode, str("1"), true);
  type = kCallListDialed;
  lists.SetCurrentType(type);
  EXPECT_TRUE(lists.IsCurrentType(kCallListMissed));
}

}  // namespace

// A change of a stored list asks for a store soon, once for a burst of
// calls; the parked calls are never stored and ask for nothing; loading
// the stored copy changes nothing to store.
TEST_F(CallListsTest, ChangesAskForOneStoreAfterTheirBurst) {
  // Time stands still unless the test advances it, so all calls below fall into one burst.
  manual_clock clock;
  lists.Load();
  for (int i = 0; i < 7; ++i) lists.AddEntry(kCallListMissed, a, str(kLine1), "sip:" + str(i, 0) + "@far.test", str());
  lists.AddEntry(kCallListDialed, b, str(kLine1), str("sip:b@far.test"), str());
  // The two steps end 10 ms before and 10 ms after the delay, so the store is seen to come neither
  // early nor late.
  clock.advance(CallLists::kStoreDelayMs - 10);
  EXPECT_EQ(host.stores, 0);
  clock.advance(20);
  EXPECT_EQ(host.stores, 1);
  // The request is used up by its store and does not repeat.
  clock.advance(CallLists::kStoreDelayMs * 2);
  EXPECT_EQ(host.stores, 1);

  lists.AddEntry(kCallListParked, a, str(kLine1), str("sip:orbit@far.test"), str("orbit"));
  clock.advance(CallLists::kStoreDelayMs + 10);
  EXPECT_EQ(host.stores, 1);

  // Each change gets its own waiting time and so its own store. The order matters: duration and
  // costs need the dialled entry of b, which the last row clears.
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"duration", [&] { lists.SetDuration(b, str(kLine1), false, CallLists::Now(), str(" 1:00")); }},
      {"costs", [&] { lists.SetCosts(b, str(kLine1), false, str("0.10")); }},
      {"delete", [&] { lists.DeleteEntry(lists.GetList(kCallListMissed).front().GetId(), kCallListMissed); }},
      {"clear", [&] { lists.Clear(kCallListDialed); }},
  };
  int expected = 1;
  for (const auto& c : changes) {
    c.change();
    clock.advance(CallLists::kStoreDelayMs + 10);
    EXPECT_EQ(host.stores, ++expected) << c.what;
  }
}
