/*
 * Checks the switchable millisecond clock, local time with its daylight saving period, the search
 * for switch dates, and the texts made from times. Cases with a fixed time compare exact UTC
 * seconds, while those that read the present allow a small tolerance or check just the shape.
 * Manual clock mode and the phone's zone are state of the whole process, so the tests that change
 * them put them back before they end.
 */
#include <gtest/gtest.h>
#include <sys/time.h>

#include <vector>

#include "core/clock.h"
#include "core/timeutil.h"

TEST(Clock, ManualClockStepsAndRealClockResumes) {
  int64_t before = clock_now_ms();
  clock_set_manual(true);
  // Manual mode takes over at the present time and doesn't restart from zero.
  int64_t start = clock_now_ms();
  EXPECT_GE(start, before);
  clock_advance_ms(32000);
  EXPECT_EQ(clock_now_ms(), start + 32000);
  clock_advance_ms(-5);  // never backwards
  EXPECT_EQ(clock_now_ms(), start + 32000);
  // Setting, unlike advancing, may move the clock back.
  clock_set_ms(1000);
  EXPECT_EQ(clock_now_ms(), 1000);
  // Later tests share this clock and would find it standing still at 1000.
  clock_set_manual(false);
  EXPECT_FALSE(clock_is_manual());
  int64_t real = clock_now_ms();
  EXPECT_GE(real, before);
  clock_advance_ms(100000);  // ignored on the real clock
  EXPECT_LT(clock_now_ms() - real, 100000);
}

namespace {

// Seconds to add to now to land on a given UTC time.
int64_t add_to_reach(int64_t target) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  // The sum drifts by the time that passes until it is used, so callers should aim well away from
  // a boundary.
  return target - tv.tv_sec;
}

}  // namespace

TEST(LocalTime, OffsetsAndDaylightSavingPeriod) {
  const int64_t start = 1774749600;  // 2026-03-29 02:00 UTC
  const int64_t end = 1792897200;    // 2026-10-25 03:00 UTC
  struct { int64_t utc; int64_t local; } cases[] = {
      {start - 1, start - 1 + 3600},
      {start, start + 7200},
      {end - 1, end - 1 + 7200},
      {end, end + 3600},  // end excluded
  };
  // Outside the period 3600 is added, inside it 3600 + 3600. The start second already belongs to
  // the period.
  for (const auto& c : cases) EXPECT_EQ(local_time_of(c.utc, start, end, 3600, 3600), c.local) << c.utc;

  int64_t utc = 0;
  get_local_time(&utc, nullptr, 0, 0, 0, 0, 0);
  int64_t shifted = 0;
  int millis = -1;
  // Start and end of 0 mean no daylight period here, leaving -18000 + 100 = -17900 seconds. The
  // tolerance covers a second that ticks over between the two calls.
  get_local_time(&shifted, &millis, 0, 0, 0, -18000, 100);
  EXPECT_NEAR(static_cast<double>(shifted), static_cast<double>(utc - 18000 + 100), 2.0);
  EXPECT_GE(millis, 0);
  EXPECT_LT(millis, 1000);

  // The phone's zone feeds local_now and time_split_now.
  time_zone zone;
  zone.tz_offset = 3600;
  time_zone_set(zone);
  EXPECT_NEAR(static_cast<double>(local_now()), static_cast<double>(utc + 3600), 2.0);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  time_split_now(y, mo, d, h, mi, s);
  // Months run from 1 to 12 here, while time_split below counts them from 0.
  EXPECT_GE(mo, 1);
  EXPECT_LE(mo, 12);
  EXPECT_GE(y, 2024);
  // A default zone goes back in, since local_now and time_split_now would keep using the one set
  // above.
  time_zone_set(time_zone());
}

TEST(LocalTime, SplitTakesValueAsUtc) {
  struct { int64_t t; int y, mo, d, h, mi, s; } cases[] = {
      {0, 1970, 0, 1, 0, 0, 0},
      {1782863999, 2026, 5, 30, 23, 59, 59},
      {1709164800, 2024, 1, 29, 0, 0, 0},  // leap day
  };
  for (const auto& c : cases) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    ASSERT_TRUE(time_split(c.t, y, mo, d, h, mi, s));
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s}), (std::vector<int>{c.y, c.mo, c.d, c.h, c.mi, c.s})) << c.t;
  }
  int y = 7, mo = 7, d = 7, h = 7, mi = 7, s = 7;
  EXPECT_FALSE(time_split(-1, y, mo, d, h, mi, s));
  // The sevens show that a refused negative time writes to none of the outputs.
  EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s}), (std::vector<int>{7, 7, 7, 7, 7, 7}));
}

TEST(DstSwitch, ByWeekdayOnKnownDates) {
  struct { int year, month, week, weekday, hour; int64_t at; } cases[] = {
      {2026, 3, 5, 7, 2, 1774749600},   // last Sunday of March: 29th
      {2026, 10, 5, 7, 3, 1792897200},  // last Sunday of October: 25th
      {2026, 3, 2, 7, 2, 1772935200},   // second Sunday of March: 8th
      {2026, 11, 1, 7, 2, 1793498400},  // first Sunday of November: 1st
      {2026, 11, 0, 0, 2, 1793498400},  // week 0 is the first, weekday 0 Sunday
      {2026, 2, 5, 7, 0, 1771718400},   // February has four Sundays: 22nd
      {2026, 8, 9, 7, 0, 1788048000},   // August has five: 30th
      {2026, 8, 1, 1, 0, 1785715200},   // first Monday after a Saturday 1st: 3rd
      {2026, 15, 5, 7, 1, 1806195600},  // month 15: March of 2027
  };
  // March 2026 begins on a Sunday, so its Sundays are 1, 8, 15, 22 and 29: week 2 is the 8th and
  // week 5 the 29th. A week beyond the last one in the month falls back to the last, as 9 does for
  // August.
  for (const auto& c : cases)
    EXPECT_EQ(dst_switch_weekday_in_year(c.year, c.month, c.week, c.weekday, c.hour, 0, 0), c.at)
        << c.year << "/" << c.month << " week " << c.week;
}

TEST(DstSwitch, ByDateWithMonthAndDayRollover) {
  struct { int year, day, month; int64_t at; } cases[] = {
      {2025, 24, 12, 1766534400},
      {2026, 24, -12, 1766534400},  // negative month: previous year
      {2026, 24, 24, 1829606400},    // month 24: December of 2027
      {2026, 0, 3, 1772323200 - 86400},        // day 0 is the last of February
      {2026, 29, 2, 1772323200},               // no leap day: 1 March
      {2024, 29, 2, 1709164800},
  };
  // The day comes before the month in this call. Month -12 of 2026 gives December 2025, the same
  // second as the first row, and day 0 steps back from 1 March to 28 February.
  for (const auto& c : cases)
    EXPECT_EQ(dst_switch_time_in_year(c.year, c.day, c.month, 0, 0, 0), c.at) << c.year << "/" << c.month;
}

TEST(DstSwitch, YearComesFromNowPlusAddend) {
  // Only the year of now plus the addend counts, and a target in mid-year leaves months of room
  // for the clock to move on.
  int64_t add = add_to_reach(1907712000);  // mid 2030
  int64_t at = 0;
  dst_switch_time_by_date(1, 1, 0, 0, 0, add, at);
  EXPECT_EQ(at, 1893456000);  // 2030-01-01
  dst_switch_time_by_weekday(1, 1, 2, 0, 0, 0, add, at);
  EXPECT_EQ(at, 1893456000);  // 1 January 2030 is a Tuesday
}

TEST(TimeText, DateAndTimeFormats) {
  const int64_t t = 1782863999;  // 2026-06-30 23:59:59
  // The last flag picks year-first order and the one before it month-first with slashes; with
  // neither set, the day leads and dots separate.
  EXPECT_EQ(format_date(t, false, true).view(), "2026-06-30");
  EXPECT_EQ(format_date(t, true, false).view(), "06/30/2026");
  EXPECT_EQ(format_date(t, false, false).view(), "30.06.2026");
  struct { int64_t t; bool secs, twelve; const char* text; } cases[] = {
      {t, true, false, "23:59:59"}, {t, false, false, "23:59"},
      {t, true, true, "11:59:59PM"}, {t, false, true, "11:59PM"},
      {1782864300, false, true, "12:05AM"},
  };
  // The last row is 301 seconds after t, five past midnight, which the twelve-hour form writes as
  // 12 and not 0.
  for (const auto& c : cases) EXPECT_EQ(format_time(c.t, c.secs, c.twelve).view(), c.text) << c.text;
}

TEST(TimeText, NowTextsHaveTheirShapes) {
  std::string clock_only = now_time_text(false);
  EXPECT_EQ(clock_only.size(), 12u);
  EXPECT_EQ(clock_only[8], '.');
  std::string with_date = now_time_text(true);
  // Ten characters of date, a blank, and the twelve of the time with its milliseconds.
  EXPECT_EQ(with_date.size(), 23u);
  EXPECT_EQ(with_date[10], ' ');

  str hex = time_hex();
  EXPECT_EQ(hex.length(), 8);
  str id = time_hex_id();
  EXPECT_EQ(id.length(), 12);
  for (char c : id.view()) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << id.c_str();
  int ms = current_millis();
  EXPECT_TRUE(ms >= 0 && ms < 1000);
  EXPECT_TRUE(is_now_multiple_of(1));
  // Zero has to be refused before the remainder is taken, as dividing by it is undefined.
  EXPECT_FALSE(is_now_multiple_of(0));
}
