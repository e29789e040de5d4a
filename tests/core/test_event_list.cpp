// An event list: every subscriber called in order, and subscriptions that
// end while the event runs or after the list has gone.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/event_list.h"

namespace {

TEST(event_list, EachSubscriberHearsTheEventUntilItsScopeEnds) {
  event_list<int> changed;
  std::string heard;
  changed.raise(1);  // nobody listens
  event_subscription<int> first(changed, [&](int n) { heard += "a" + std::to_string(n); });
  {
    event_subscription<int> second(changed, [&](int n) { heard += "b" + std::to_string(n); });
    changed.raise(2);
  }
  changed.raise(3);
  EXPECT_EQ(heard, "a2b2a3");
}

TEST(event_list, SubscriptionsCancelledWhileTheEventRunsAreNotCalled) {
  event_list<> fired;
  std::string heard;
  event_subscription<> a, b, c;
  a.subscribe(fired, [&] {
    heard += "a";
    a.cancel();  // itself
    b.cancel();  // the next one
  });
  b.subscribe(fired, [&] { heard += "b"; });
  c.subscribe(fired, [&] { heard += "c"; });
  fired.raise();
  fired.raise();
  EXPECT_EQ(heard, "acc");
  EXPECT_FALSE(a.active());
  EXPECT_TRUE(c.active());
}

TEST(event_list, AListThatGoesFirstDetachesItsSubscriptions) {
  event_subscription<const std::string&> kept;
  {
    auto list = std::make_unique<event_list<const std::string&>>();
    kept.subscribe(*list, [](const std::string&) {});
    EXPECT_FALSE(list->empty());
  }
  EXPECT_FALSE(kept.active());
  kept.cancel();  // harmless
}

}  // namespace
