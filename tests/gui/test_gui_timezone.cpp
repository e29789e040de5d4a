// Time zones and daylight-saving rules: the zone table's settings, the
// switch times against the host's zone database (zdump), and what the
// hooks leave for the clock.

#include <gtest/gtest.h>
#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/timeutil.h"
#include "gui/screens/time_zones.h"
#include "gui_fixture.h"

namespace {

int64_t utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return static_cast<int64_t>(timegm(&t));
}

// An offset change of a zone: from `at` (UTC) on, clocks run `gmtoff`
// seconds ahead of UTC.
struct transition {
  int64_t at;
  int gmtoff;
};

// The offset changes zdump reports for a zone between two years; empty
// when zdump or the zone is missing.
std::vector<transition> zdump_transitions(const char* zone, int from_year, int to_year) {
  std::vector<transition> out;
  std::string command =
      "zdump -v -c " + std::to_string(from_year) + "," + std::to_string(to_year) + " " + zone + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char line[512];
  int last_gmtoff = 0;
  bool have_last = false;
  while (fgets(line, sizeof line, pipe) != nullptr) {
    // "<zone>  Sun Mar 30 01:00:00 2025 UT = ... gmtoff=7200"
    std::string text(line);
    size_t ut = text.find(" UT = ");
    size_t off = text.find("gmtoff=");
    if (ut == std::string::npos || off == std::string::npos) continue;
    size_t begin = text.find_first_not_of(' ', text.find(' '));
    tm t{};
    if (strptime(text.substr(begin, ut - begin).c_str(), "%a %b %d %H:%M:%S %Y", &t) == nullptr) continue;
    int gmtoff = std::stoi(text.substr(off + 7));
    if (have_last && gmtoff != last_gmtoff) out.push_back({static_cast<int64_t>(timegm(&t)), gmtoff});
    last_gmtoff = gmtoff;
    have_last = true;
  }
  pclose(pipe);
  return out;
}

}  // namespace

TEST(TimeZones, TableKeysAndOffsetsAgree) {
  for (int i = 0; i < kTimeZones; ++i) {
    const time_zone_row& z = time_zones[i];
    str key(z.key);
    int sign = key.find('+') >= 0 ? key.find('+') : key.find('-');
    ASSERT_GE(sign, 3) << z.key;
    double hours = std::stod(std::string(z.key + sign));
    EXPECT_EQ(z.utc_offset, static_cast<int>(hours * 3600)) << z.key;
    if (i > 0) {
      EXPECT_LE(time_zones[i - 1].utc_offset, z.utc_offset) << z.key;
    }
    EXPECT_EQ(find_time_zone(key), i) << z.key;
  }
  EXPECT_EQ(find_time_zone("ger+1"), find_time_zone("GER+1"));
  EXPECT_EQ(find_time_zone("GER"), -1);
  EXPECT_EQ(find_time_zone(""), -1);
}

// The rules of the zone table give the switch times of the host's zone
// database, where the two still agree.
TEST(TimeZones, SwitchTimesMatchTheZoneDatabase) {
  struct zone_case {
    const char* key;
    const char* zone;
  };
  const zone_case cases[] = {
      {"GER+1", "Europe/Berlin"},       {"GBR-0", "Europe/London"},          {"IRL-0", "Europe/Dublin"},
      {"PRT-0", "Europe/Lisbon"},       {"PRT-1", "Atlantic/Azores"},        {"ESP-0", "Atlantic/Canary"},
      {"FIN+2", "Europe/Helsinki"},     {"USA-5", "America/New_York"},       {"USA-6", "America/Chicago"},
      {"USA-8", "America/Los_Angeles"}, {"CAN-4", "America/Halifax"},        {"CAN-3.5", "America/St_Johns"},
      {"NZL+12", "Pacific/Auckland"},   {"AUS+10", "Australia/Sydney"},      {"AUS+9.5", "Australia/Adelaide"},
      {"AUS3+10", "Australia/Hobart"},  {"AUS+10.5", "Australia/Lord_Howe"},
  };
  // Before, inside and after the northern summer, in two years.
  const int64_t nows[] = {utc(2025, 2, 10, 12), utc(2025, 6, 15, 12), utc(2026, 1, 5), utc(2026, 7, 1, 23)};
  for (const zone_case& c : cases) {
    std::vector<transition> moves = zdump_transitions(c.zone, 2023, 2028);
    if (moves.empty()) GTEST_SKIP() << "zdump or the zone " << c.zone << " is missing";
    const time_zone_row& row = time_zones[find_time_zone(c.key)];
    for (int64_t now : nows) {
      // The database's period that the rule should give: the first return
      // to standard time after now, and the move to summer time before it.
      int64_t end = 0, start = 0;
      int summer = 0;
      for (size_t i = 0; i < moves.size() && end == 0; ++i) {
        if (moves[i].at > now && moves[i].gmtoff == row.utc_offset && i > 0) {
          end = moves[i].at;
          start = moves[i - 1].at;
          summer = moves[i - 1].gmtoff - row.utc_offset;
        }
      }
      ASSERT_NE(end, 0) << c.zone;
      dst_period period;
      ASSERT_EQ(dst_period_of(row.dst_rule, row.utc_offset, now, period), dst_result::ok) << c.key;
      EXPECT_EQ(period.offset, summer) << c.key;
      EXPECT_EQ(period.start, start) << c.key << " at " << now;
      EXPECT_EQ(period.end, end) << c.key << " at " << now;
    }
  }
}

TEST(TimeZones, RuleForms) {
  struct rule_case {
    const char* rule;
    int offset_utc;
    int64_t now;
    dst_result result;
    int64_t start, end;  // UTC
  };
  const int64_t june = utc(2025, 6, 15);
  const int64_t february = utc(2025, 2, 15);
  const rule_case cases[] = {
      // US rule: second Sunday of March 02:00 EST to first Sunday of
      // November 02:00 EDT.
      {"3600 03.02.07 02:00:00 11.01.07 02:00:00", -18000, june, dst_result::ok, utc(2025, 3, 9, 7),
       utc(2025, 11, 2, 6)},
      // Date form at both ends, local standard time 23:59 at +3:30.
      {"3600 22.03 23:59:00 22.09 23:59:00", 12600, june, dst_result::ok, utc(2025, 3, 22, 20, 29),
       utc(2025, 9, 22, 19, 29)},
      // Start after end: in February the running period, in June the next.
      {"3600 01.10 00:00:00 01.04 00:00:00", 0, february, dst_result::ok, utc(2024, 10, 1), utc(2025, 3, 31, 23)},
      {"3600 01.10 00:00:00 01.04 00:00:00", 0, june, dst_result::ok, utc(2025, 10, 1), utc(2026, 3, 31, 23)},
      // Equal dates: a whole year.
      {"3600 01.06 01:00:00 01.06 02:00:00", 0, february, dst_result::ok, utc(2024, 6, 1, 1), utc(2025, 6, 1, 1)},
      // Week 5 in a month without a fifth Sunday is the fourth.
      {"3600 02.05.07 02:00:00 10.05.07 03:00:00", 0, utc(2025, 1, 10), dst_result::ok, utc(2025, 2, 23, 2),
       utc(2025, 10, 26, 2)},
      // Leading signs, quotes and line breaks between fields.
      {"+1800 \"03.05.07\"\n02:00:00 10.05.07 02:30:00", 3600, june, dst_result::ok, utc(2025, 3, 30, 1),
       utc(2025, 10, 26, 1)},
      {"0 03.05.07 02:00:00 10.05.07 03:00:00", 3600, june, dst_result::no_rule, 0, 0},
      {"", 3600, june, dst_result::no_rule, 0, 0},
      {"3600 32.01 02:00:00 10.05.07 03:00:00", 3600, june, dst_result::no_rule, 0, 0},
      {"3600 03.05.07 24:00:00 10.05.07 03:00:00", 3600, june, dst_result::no_rule, 0, 0},
      {"3600 03.05.07 02:00:00 13.05.07 03:00:00", 3600, june, dst_result::no_rule, 0, 0},
      {"3600 03.05.08 02:00:00 10.05.07 03:00:00", 3600, june, dst_result::no_rule, 0, 0},
      {"3600 03.05.07 02:00:00", 3600, june, dst_result::no_rule, 0, 0},
  };
  for (const rule_case& c : cases) {
    dst_period period;
    EXPECT_EQ(dst_period_of(c.rule, c.offset_utc, c.now, period), c.result) << c.rule;
    EXPECT_EQ(period.start, c.start) << c.rule;
    EXPECT_EQ(period.end, c.end) << c.rule;
    if (c.result != dst_result::ok) {
      EXPECT_EQ(period.offset, 0) << c.rule;
    }
  }
}

using TimeZoneHooks = gui_test;

TEST_F(TimeZoneHooks, ZoneWritesOffsetAndRuleAndTheClockFollows) {
  gui->screens_component().apply_timezone("ger+1");
  EXPECT_EQ(store->get_value(sid::utc_offset), "3600");
  EXPECT_EQ(store->get_value(sid::dst), "3600 03.05.07 02:00:00 10.05.07 03:00:00");

  set(sid::utc_offset, "-18000");
  set(sid::dst, "3600 03.02.07 02:00:00 11.01.07 02:00:00");
  gui->screens_component().apply_timezone("Atlantis+3");  // unknown: nothing written
  EXPECT_EQ(store->get_value(sid::utc_offset), "-18000");

  gui->screens_component().set_utc_offset("-18000");
  gui->screens_component().apply_dst_at(store->get_value(sid::dst), utc(2025, 6, 15));
  EXPECT_EQ(gui->screens_component().dst_start, utc(2025, 3, 9, 7));
  EXPECT_EQ(gui->screens_component().dst_end, utc(2025, 11, 2, 6));
  time_zone zone = time_zone_get();
  EXPECT_EQ(zone.tz_offset, -18000);
  EXPECT_EQ(zone.dst_offset, 3600);
  // Local time one second before and at the return to standard time.
  EXPECT_EQ(local_time_of(gui->screens_component().dst_end - 1, zone.dst_start, zone.dst_end, zone.dst_offset,
                          zone.tz_offset),
            utc(2025, 11, 2, 1, 59, 59));
  EXPECT_EQ(
      local_time_of(gui->screens_component().dst_end, zone.dst_start, zone.dst_end, zone.dst_offset, zone.tz_offset),
      utc(2025, 11, 2, 1));

  gui->screens_component().set_utc_offset("no digits");
  gui->screens_component().apply_dst_at("0 03.02.07 02:00:00 11.01.07 02:00:00", utc(2025, 6, 15));
  zone = time_zone_get();
  EXPECT_EQ(zone.tz_offset, 0);
  EXPECT_EQ(zone.dst_offset, 0);
  EXPECT_EQ(zone.dst_start, 0);
  time_zone_set(time_zone());
}
