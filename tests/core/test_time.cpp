#include <gtest/gtest.h>

#include "core/clock.h"

TEST(Clock, ManualClockStepsAndRealClockResumes) {
  int64_t before = clock_now_ms();
  clock_set_manual(true);
  int64_t start = clock_now_ms();
  EXPECT_GE(start, before);
  clock_advance_ms(32000);
  EXPECT_EQ(clock_now_ms(), start + 32000);
  clock_advance_ms(-5);  // never backwards
  EXPECT_EQ(clock_now_ms(), start + 32000);
  clock_set_ms(1000);
  EXPECT_EQ(clock_now_ms(), 1000);
  clock_set_manual(false);
  EXPECT_FALSE(clock_is_manual());
  int64_t real = clock_now_ms();
  EXPECT_GE(real, before);
  clock_advance_ms(100000);  // ignored on the real clock
  EXPECT_LT(clock_now_ms() - real, 100000);
}
