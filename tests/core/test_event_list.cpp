#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/event_list.h"

namespace {

class heard_events {
 public:
  virtual ~heard_events() = default;
  virtual void on_number(int value) = 0;
};

// Notes each event under its name; an action may run on the event.
class listener : public heard_events {
 public:
  listener(std::vector<std::string>& log, const char* name) : log_(log), name_(name) {}
  void on_number(int value) override {
    log_.push_back(name_ + ":" + std::to_string(value));
    if (action) action();
  }
  std::function<void()> action;

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

TEST(EventList, EachSubscriberHearsInOrderWhileSubscribed) {
  event_list<heard_events> events;
  std::vector<std::string> log;
  listener a(log, "a"), b(log, "b");
  EXPECT_TRUE(events.empty());
  events.raise(&heard_events::on_number, 0);  // nobody listens
  {
    event_subscription<heard_events> first(events, a);
    event_subscription<heard_events> second(events, b);
    EXPECT_FALSE(events.empty());
    events.raise(&heard_events::on_number, 1);
  }
  events.raise(&heard_events::on_number, 2);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1"}));
}

// A subscriber that ends its own or a later one's subscription while an
// event is raised: the ended one is not called again, the rest still hear
// the event, and a nested event reaches those still subscribed.
TEST(EventList, SubscriptionsEndedWhileRaisingAreSkipped) {
  event_list<heard_events> events;
  std::vector<std::string> log;
  listener a(log, "a"), b(log, "b"), c(log, "c");
  auto sub_a = std::make_unique<event_subscription<heard_events>>(events, a);
  auto sub_b = std::make_unique<event_subscription<heard_events>>(events, b);
  auto sub_c = std::make_unique<event_subscription<heard_events>>(events, c);
  a.action = [&] {
    sub_a.reset();
    sub_b.reset();
    if (log.size() == 1) events.raise(&heard_events::on_number, 2);
  };
  events.raise(&heard_events::on_number, 1);
  events.raise(&heard_events::on_number, 3);
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "c:2", "c:1", "c:3"}));
  // A new subscriber after the list was compacted.
  event_subscription<heard_events> again(events, b);
  events.raise(&heard_events::on_number, 4);
  EXPECT_EQ(log.back(), "b:4");
  EXPECT_EQ(log[log.size() - 2], "c:4");
}

// A question: the answer starts as the caller's default and each
// subscriber may change it; other out-parameters reach them too.
class asked_events {
 public:
  virtual ~asked_events() = default;
  virtual void doubled(int value, std::string& note, int& answer) {
    (void)value;
    (void)note;
    (void)answer;
  }
};

class doubler : public asked_events {
 public:
  void doubled(int value, std::string& note, int& answer) override {
    note += "d";
    answer = answer < 0 ? value * 2 : answer + value * 2;
  }
};

TEST(EventList, AQuestionKeepsItsDefaultUnlessSubscribersAnswer) {
  event_list<asked_events> events;
  std::string note;
  EXPECT_EQ(events.ask(&asked_events::doubled, -1, 3, note), -1);
  doubler first, second;
  event_subscription<asked_events> a{events, first};
  EXPECT_EQ(events.ask(&asked_events::doubled, -1, 3, note), 6);
  event_subscription<asked_events> b{events, second};
  EXPECT_EQ(events.ask(&asked_events::doubled, -1, 3, note), 12);
  EXPECT_EQ(note, "ddd");
}

}  // namespace
