// The event monitor's registry: filters, duplicates, and changes made
// while a notification runs.

#include "csta_fixture.h"

namespace {

// Trace shared by the callbacks. Each appends a piece ending in a semicolon, so one comparison
// checks which callbacks ran, in what order and with what arguments.
str calls;
// The callbacks are plain functions and receive no monitor, so those that change subscriptions
// reach it through this pointer. It is valid only while a test's fixture exists.
EventMonitor* registry = nullptr;

void first(int value, const str& argument, const str& key) {
  calls += str::format("first %d %s %s;", value, argument, key);
}
void second(int value, const str&, const str& key) { calls += str::format("second %d %s;", value, key); }
void drop_second(int, const str&, const str&) {
  calls += "drop;";
  registry->Unsubscribe(EventMonitor::CallAction, -1, second, str());
}
void add_first(int, const str&, const str&) {
  calls += "add;";
  registry->Subscribe(EventMonitor::CallAction, -1, first, str("new"));
}
void drop_self(int, const str&, const str& key) {
  registry->Unsubscribe(EventMonitor::CallAction, -1, drop_self, key);
  calls += str::format("dropped %s;", key);  // the key outlives its entry
}
// The object pointer comes back as it was subscribed, so the int behind it must outlive the
// subscription.
void with_object(void* object, int value, const str&, const str&) {
  calls += str::format("object %d %d;", *static_cast<int*>(object), value);
}

class event_monitor_test : public ::testing::Test {
 protected:
  // The trace is global and would otherwise carry over from the previous test.
  event_monitor_test() {
    calls.clear();
    registry = &monitor;
  }
  EventMonitor monitor;
};

}  // namespace

TEST_F(event_monitor_test, FiltersClassesAndDuplicates) {
  monitor.Subscribe(EventMonitor::DialogStateChanged, 5, first, str("k"));
  monitor.Subscribe(EventMonitor::DialogStateChanged, -1, second, str("true"));
  monitor.Subscribe(EventMonitor::DialogStateChanged, -1, second, str("TRUE"));  // the same entry
  monitor.Subscribe(EventMonitor::DialogStateChanged, -1, second, str("false"));
  monitor.Subscribe(5, -1, first, str());
  // For the event, -1 is no wildcard as it is for the value. Neither this entry nor the one for
  // event 5 adds anything to the trace.
  monitor.Subscribe(-1, -1, first, str());
  // The entries are "k", "true" and "false"; "TRUE" merged with "true" because keys are compared
  // without regard to case.
  EXPECT_EQ(monitor.subscription_count(EventMonitor::DialogStateChanged), 3);
  monitor.Notify(EventMonitor::DialogStateChanged, 4, str("3"));
  monitor.Notify(EventMonitor::DialogStateChanged, 5, str("3"));
  monitor.Notify(5, 5, str("3"));
  // Value 4 skips the entry that filters on 5, while value 5 reaches all three in the order they
  // were subscribed.
  EXPECT_EQ(calls, "second 4 true;second 4 false;first 5 3 k;second 5 true;second 5 false;");

  int owner = 42;
  monitor.SetSubscription(true, EventMonitor::TimeSynchronised, 0, with_object, &owner, str());
  monitor.Notify(EventMonitor::TimeSynchronised, 0, str());
  monitor.SetSubscription(false, EventMonitor::TimeSynchronised, 0, with_object, &owner, str());
  monitor.Notify(EventMonitor::TimeSynchronised, 0, str());
  EXPECT_TRUE(calls.ends_with(str("object 42 0;"), true));
  // The count proves the removal, since a repeated callback would leave the same ending in the
  // trace.
  EXPECT_EQ(monitor.subscription_count(EventMonitor::TimeSynchronised), 0);
}

TEST_F(event_monitor_test, ChangesDuringANotificationTakeEffectAfterIt) {
  monitor.Subscribe(EventMonitor::CallAction, -1, drop_second, str());
  monitor.Subscribe(EventMonitor::CallAction, -1, add_first, str());
  monitor.Subscribe(EventMonitor::CallAction, -1, second, str());
  monitor.Notify(EventMonitor::CallAction, 1, str("a"));
  // The entry removed by the first callback still runs in this round, and the one just added has
  // to wait.
  EXPECT_EQ(calls, "drop;add;second 1 ;");
  calls.clear();
  monitor.Notify(EventMonitor::CallAction, 2, str("b"));
  EXPECT_EQ(calls, "drop;add;first 2 b new;");
}

// A lone entry that removes itself: its key stays readable in the call.
TEST_F(event_monitor_test, ALoneEntryMayRemoveItself) {
  monitor.Subscribe(EventMonitor::CallAction, -1, drop_self, str::format("key %d", 7));
  monitor.Notify(EventMonitor::CallAction, 1, str());
  monitor.Notify(EventMonitor::CallAction, 2, str());
  // The second notification adds nothing, so the entry is really gone.
  EXPECT_EQ(calls, "dropped key 7;");
}
