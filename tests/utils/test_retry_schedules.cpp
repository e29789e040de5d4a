// Retry schedules: the forms of the text, the bound on doubling, slots.

#include <gtest/gtest.h>

#include "core/list.h"
#include "core/log.h"
#include "utils/retry_schedules.h"

namespace {

list<unsigned> delays_of(const retry_schedules& r, int slot) { return r.delays(slot); }

}  // namespace

TEST(retry_schedules, FormsOfTheText) {
  log_set_stderr(false);
  retry_schedules r;
  int whole = r.add("30", false);
  EXPECT_EQ(whole, 0);
  // Without the milliseconds flag the numbers are seconds: 30 becomes 30 * 1000.
  EXPECT_EQ(delays_of(r, whole), (list<unsigned>{30000}));
  int capped = r.add("1234567", false);
  // 1234567 s would be 1234567000 ms; the result stops at 14 days, 14 * 86400 * 1000.
  EXPECT_EQ(delays_of(r, capped), (list<unsigned>{1209600000}));
  int doubled = r.add("100,100:1000", true);
  // After 800 the next doubling, 1600, would pass the limit, so the limit itself ends the list.
  EXPECT_EQ(delays_of(r, doubled), (list<unsigned>{100, 200, 400, 800, 1000}));
  int seconds = r.add("1,1:10", false);
  EXPECT_EQ(delays_of(r, seconds), (list<unsigned>{1000, 2000, 4000, 8000, 10000}));
  int hour = r.add("1,2:", false);
  // With nothing after the colon the doubling runs up to one hour.
  EXPECT_EQ(r.last_delay(hour), 3600000u);
  EXPECT_EQ(r.add(":60", false), -3);
  EXPECT_EQ(r.add("", false), -2);

  int ranges = r.add("5,10;10,20", false);
  list<unsigned> d = delays_of(r, ranges);
  // Each range gives one delay from within it, so only bounds can be checked.
  ASSERT_EQ(d.count(), 2);
  EXPECT_GE(d.front(), 5000u);
  EXPECT_LT(d.front(), 10000u);
  EXPECT_GE(d.back(), 10000u);
  EXPECT_LT(d.back(), 20000u);
  retry_schedules ms;
  int small = ms.add("5,10", true);
  EXPECT_GE(ms.first_delay(small), 5u);
  EXPECT_LE(ms.first_delay(small), 10u);

  // Entries without both numbers give a slot that stays free.
  int empty = ms.add("5;10", false);
  EXPECT_GE(empty, 0);
  EXPECT_EQ(ms.first_delay(empty), 0u);
  // The failed entry took no slot, so the next add gets the same index.
  EXPECT_EQ(ms.add("7", true), empty);
}

TEST(retry_schedules, DoublingIsBounded) {
  retry_schedules r;
  // A start of 0 never reaches a limit by doubling; a huge limit stays finite.
  int zero = r.add("0,0:1000", true);
  EXPECT_EQ(delays_of(r, zero), (list<unsigned>{1000}));
  int huge = r.add("1,1:2000000000", true);
  list<unsigned> d = delays_of(r, huge);
  // Plain doubling from 1 gives 31 values, up to 1073741824, before the limit. The list must fit
  // kMaxDelays and still end on the limit.
  EXPECT_LE(d.count(), retry_schedules::kMaxDelays);
  EXPECT_EQ(d.back(), 2000000000u);
  int days = r.add("1,1:99999999", false);
  EXPECT_EQ(r.last_delay(days), 1209600000u);
}

TEST(retry_schedules, SlotsAndNextDelay) {
  retry_schedules r;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(r.add("1", true), i);
  EXPECT_EQ(r.add("1", true), -1);

  retry_schedules s;
  int slot = s.add("1,1:4", false);  // 1000 2000 4000
  // The last delay repeats itself; 3000 is not in the schedule and gives 0.
  struct {
    unsigned previous, next;
  } cases[] = {{1000, 2000}, {2000, 4000}, {4000, 4000}, {3000, 0}};
  for (const auto& c : cases) EXPECT_EQ(s.next_delay(slot, c.previous), c.next) << c.previous;
  EXPECT_EQ(s.first_delay(slot), 1000u);
  EXPECT_EQ(s.first_delay(16), 0u);
  EXPECT_EQ(s.first_delay(-1), 0u);
  EXPECT_EQ(s.next_delay(16, 1000), 0u);
  // Cast to unsigned, -1 is a huge index, which the upper bound has to refuse.
  EXPECT_FALSE(retry_schedules::valid_slot(static_cast<unsigned>(-1)));
  EXPECT_TRUE(s.clear(slot));
  EXPECT_FALSE(s.clear(16));
  EXPECT_EQ(s.first_delay(slot), 0u);
}
