/*
 * Holds the table of built-in zones and turns a rule text into one daylight-saving period in UTC
 * seconds. A row supplies a standard offset and a rule text. dst_period_of splits such a text into
 * an offset and two switch points, places both in the zone's current calendar year and converts
 * them from local clock time to UTC. Where the start falls after the end, as in southern zones,
 * one of them moves by a year. Nothing here keeps state between calls or reads the clock: the
 * caller passes the time in, so the same input gives the same period.
 */
#include "gui/screens/time_zones.h"

#include "core/timeutil.h"

// The offset in seconds and the number in the key are written separately and have to be changed
// together: "IND+5.5" goes with 19800, which is 5.5 * 3600. A digit after the letters keeps keys
// apart where one country has several rows at the same offset, as "USA-7" and "USA2-7". The row
// count must match kTimeZones: one row too many does not compile, but one too few leaves a zeroed
// last row whose null key find_time_zone would hand to str.
const time_zone_row time_zones[kTimeZones] = {
    {13, " (Honolulu)", "USA-10", -36000, "", "English", "USA"},
    {13, " (Aleutian Islands)", "USA2-10", -36000, "3600 03.02.07 02:00:00 11.01.07 02:00:00", "English", "USA"},
    {13, " (Alaska)", "USA-9", -32400, "3600 03.02.07 02:00:00 11.01.07 02:00:00", "English", "USA"},
    {14, " (Vancouver)", "CAN-8", -28800, "3600 03.02.07 02:00:00 11.01.07 02:00:00", "English Francais", ""},
    {8, " (Tijuana)", "MEX-8", -28800, "3600 04.01.07 02:00:00 10.05.07 02:00:00", "Español", "MEX"},
    {13, " (Pacific Time)", "USA-8", -28800, "3600 03.02.07 02:00:00 11.01.07 02:00:00", "English", "USA"},
    {14, " (Edmonton)", "CAN-7", -25200, "3600 03.02.07 02:00:00 11.01.07 02:00:00", "English Francais", ""},
    {8, " (Chihuahua)", "MEX-7", -25200, "3600 04.01.07 02:00:00 10.05.07 02:00:00", "Español", "MEX"},
    {13, " (Mountain Time)", "USA-7", -25200, "3600 03.02.07 02:00:00 11.01.07 02:00:00", "English", "USA"},
    {13, " (Arizona, No DST)", "USA2-7", -25200, "", "English", "USA"},
    {14, " (Winnipeg)", "CAN-6", -21600, "3600 03.02.07 02:00:00 11.01.07 02:00:00", "English Francais", ""},
    {15, " (Easter Islands)", "CHL-6", -21600, "3600 10.02.06 22:00:00 03.02.06 22:00:00", "Español", ""},
    {8, " (Mexico City)", "MEX-6", -21600, "1800 04.01.07 02:00:00 10.05.07 02:00:00", "Español", "MEX"},
    {13, " (Central Time)", "USA-6", -21600, "3600 03.02.07 02:00:00 11.01.07 02:00:00", "English", "USA"},
    {16, " (Nassau)", "BHS-5", -18000, "3600 04.01.07 02:00:00 10.05.07 02:00:00", "English", ""},
    {14, " (Toronto)", "CAN-5", -18000, "3600 03.02.07 02:00:00 11.01.07 02:00:00", "English Francais", ""},
    {17, " (Havana)", "CUB-5", -18000, "3600 01.04 12:00:00 10.05.07 01:00:00", "Español", ""},
    {13, " (Eastern Time)", "USA-5", -18000, "3600 03.02.07 02:00:00 11.01.07 02:00:00", "English", "USA"},
    {793, " (Caracas)", "VEN-4.5", -16200, "", "Español", ""},
    {14, " (Halifax)", "CAN-4", -14400, "3600 03.02.07 02:00:00 11.01.07 02:00:00", "English Francais", ""},
    {15, " (Santiago)", "CHL-4", -14400, "3600 10.02.06 00:00:00 03.02.06 00:00:00", "Español", ""},
    {18, " (Asuncion)", "PRY-4", -14400, "3600 09.01.07 00:00:00 04.01.07 01:00:00", "Español", ""},
    {19, " (Hamilton)", "BMU-4", -14400, "3600 04.01.07 00:00:00 10.05.07 00:00:00", "English(UK)", "GBR"},
    {20, " (Stanley)", "FLK-4", -14400, "3600 09.01.07 02:00:00 04.01.07 03:00:00", "English(UK)", "GBR"},
    {728, " (Port of Spain)", "TTB-4", -14400, "", "English Español", ""},
    {14, " (Newfoundland)", "CAN-3.5", -12600, "3600 03.02.07 02:00:00 11.01.07 02:00:00", "English Francais", ""},
    {21, " (Nuuk)", "GRL-3", -10800, "3600 03.05.07 22:00:00 10.05.07 23:00:00", "Dansk", "DNK"},
    {720, " (Buenos Aires)", "ARG-3", -10800, "", "Español", ""},
    {28, " (No DST)", "BRA2-3", -10800, "", "Portugues", ""},
    {28, " (Brasilia)", "BRA1-3", -10800, "3600 10.03.07 03:00:00 02.02.07 03:00:00", "Portugues", ""},
    {28, " (Noronha)", "BRA-2", -7200, "", "Portugues", ""},
    {10, " (Azores)", "PRT-1", -3600, "3600 03.05.07 00:00:00 10.05.07 01:00:00", "Portugues", ""},
    {22, " (Torshavn)", "FRO-0", 0, "3600 03.05.07 01:00:00 10.05.07 02:00:00", "", "DNK"},
    {23, " (Dublin)", "IRL-0", 0, "3600 03.05.07 01:00:00 10.05.07 02:00:00", "English(UK)", "GBR"},
    {10, " (Lisbon)", "PRT-0", 0, "3600 03.05.07 01:00:00 10.05.07 02:00:00", "Portugues", ""},
    {24, " (Canary Islands)", "ESP-0", 0, "3600 03.05.07 01:00:00 10.05.07 02:00:00", "Español Catalan", "ESP"},
    {12, " (London)", "GBR-0", 0, "3600 03.05.07 01:00:00 10.05.07 02:00:00", "English(UK)", "GBR"},
    {25, " (Tirana)", "ALB+1", 3600, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "", ""},
    {26, " (Vienna)", "AUT+1", 3600, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "Deutsch Slovencina", ""},
    {27, " (Brussels)", "BEL+1", 3600, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "Deutsch Francais Dutch", "AUT"},
    {29, "", "CAI+1", 3600, "3600 04.01.07 00:00:00 10.05.07 00:00:00", "English Turkce", ""},
    {30, "", "CHA+1", 3600, "3600 10.01.07 00:00:00 03.03.07 00:00:00", "", ""},
    {31, " (Zagreb)", "HRV+1", 3600, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "Italiano Slovencina", ""},
    {32, " (Prague)", "CZE+1", 3600, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "Cestina", ""},
    {33, " (Copenhagen)", "DNK+1", 3600, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "Dansk", "DNK"},
    {34, " (Paris)", "FRA+1", 3600, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "Francais", "FRA"},
    {4, " (Berlin)", "GER+1", 3600, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "Deutsch", "GER"},
    {35, " (Budapest)", "HUN+1", 3600, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "Slovencina", ""},
    {36, " (Rome)", "ITA+1", 3600, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "Italiano", "ITA"},
    {37, " (Luxembourg)", "LUX+1", 3600, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "Francais Deutsch", ""},
    {38, " (Skopje)", "MAK+1", 3600, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "", ""},
    {9, " (Amsterdam)", "NLD+1", 3600, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "Dutch", "NLD"},
    {39, " (Windhoek)", "NAM+1", 3600, "3600 09.01.07 02:00:00 04.01.07 02:00:00", "Deutsch English(UK) English", ""},
    {40, " (Oslo)", "NOR+1", 3600, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "Norsk", "NOR"},
    {41, " (Warsaw)", "POL+1", 3600, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "Polski Slovencina", ""},
    {42, " (Bratislava)", "SVK+1", 3600, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "Slovencina", ""},
    {24, " (Madrid)", "ESP+1", 3600, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "Español Catalan", "ESP"},
    {43, " (Stockholm)", "SWE+1", 3600, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "Svenska", "SWE"},
    {44, " (Bern)", "CHE+1", 3600, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "Deutsch Italiano Francais", "SWI"},
    {45, " (Gibraltar)", "GIB+1", 3600, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "English(UK) Español English", ""},
    {46, " (Belgrade)", "YUG+1", 3600, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "Slovencina", ""},
    {721, " (No DST)", "WAT+1", 3600, "", "Francais English(UK) English Portugues", ""},
    {47, " (Minsk)", "BLR+2", 7200, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "Russian", ""},
    {48, " (Sofia)", "BGR+2", 7200, "3600 03.05.07 03:00:00 10.05.07 04:00:00", "", ""},
    {49, " (Nicosia)", "CYP+2", 7200, "3600 03.05.07 03:00:00 10.05.07 04:00:00", "Turkce", ""},
    {722, " (No DST)", "CAT+2", 7200, "", "Francais English(UK) English", ""},
    {50, " (Cairo)", "EGY+2", 7200, "3600 04.05.05 00:00:00 09.05.04 00:00:00", "", ""},
    {51, " (Tallinn)", "EST+2", 7200, "3600 03.05.07 03:00:00 10.05.07 04:00:00", "", ""},
    {3, " (Helsinki)", "FIN+2", 7200, "3600 03.05.07 03:00:00 10.05.07 04:00:00", "Suomi Svenska", ""},
    {52, " (Gaza)", "GAZ+2", 7200, "", "", ""},
    {53, " (Athens)", "GRC+2", 7200, "3600 03.05.07 03:00:00 10.05.07 04:00:00", "", ""},
    {54, " (Jerusalem)", "ISR+2", 7200, "3600 03.01.05 00:00:00 09.01.05 00:00:00", "Hebrew", ""},
    {55, " (Amman)", "JOR+2", 7200, "", "English", ""},
    {57, " (Vilnius)", "LTU+2", 7200, "3600 03.05.07 03:00:00 10.05.07 04:00:00", "English", ""},
    {56, " (Riga)", "LVA+2", 7200, "3600 03.05.07 03:00:00 10.05.07 04:00:00", "Russian", ""},
    {58, " (Beirut)", "LBN+2", 7200, "3600 03.05.07 00:00:00 10.05.07 00:00:00", "Francais English", ""},
    {59, " (Chisinau)", "MDA+2", 7200, "3600 03.05.07 03:00:00 10.05.07 04:00:00", "Russian", ""},
    {61, " (Bucharest)", "ROU+2", 7200, "3600 03.05.07 03:00:00 10.05.07 04:00:00", "Slovencina", ""},
    {62, " (Damascus)", "SYR+2", 7200, "3600 01.04 00:00:00 01.10 00:00:00", "", ""},
    {63, " (Ankara)", "TUR+2", 7200, "3600 03.05.07 03:00:00 10.05.07 04:00:00", "Turkce", ""},
    {64, " (Kiev)", "UKR+2", 7200, "3600 03.05.07 03:00:00 10.05.07 04:00:00", "Russian", ""},
    {723, " (No DST)", "EAT+3", 10800, "", "Francais English(UK) English", ""},
    {65, " (Baghdad)", "IRQ+3", 10800, "3600 01.04 03:00:00 01.10 04:00:00", "", ""},
    {60, " (Moscow)", "RUS+3", 10800, "", "Russian", ""},
    {66, " (Tehran)", "IRN+3.5", 12600, "3600 22.03 23:59:00 22.09 23:59:00", "", ""},
    {67, " (Yerevan)", "ARM+4", 14400, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "", ""},
    {68, " (Baku)", "AZE+4", 14400, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "", ""},
    {69, " (Tbilisi)", "GEO+4", 14400, "3600 03.05.07 00:00:00 10.05.07 00:00:00", "Russian", ""},
    {70, " (Atyrau)", "KAZ+4", 14400, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "Russian", ""},
    {60, " (Samara)", "RUS+4", 14400, "", "Russian", ""},
    {1093, " (Abu Dhabi)", "UAE+4", 14400, "", "Arabic", ""},
    {70, " (Aqtobe)", "KAZ+5", 18000, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "Russian", ""},
    {71, " (Bishkek)", "KGZ+5", 18000, "3600 03.05.07 00:00:00 10.05.07 00:00:00", "Russian", ""},
    {72, " (Islamabad)", "PAK+5", 18000, "", "English", ""},
    {5, " (Calcutta)", "IND+5.5", 19800, "", "English", "IND"},
    {70, " (Almaty)", "KAZ+6", 21600, "3600 03.05.07 02:00:00 10.05.07 03:00:00", "Russian", ""},
    {60, " (Omsk)", "RUS+6", 21600, "", "Russian", ""},
    {60, " (Krasnoyarsk)", "RUS+7", 25200, "", "Russian", ""},
    {710, " (Bangkok)", "THA+7", 25200, "", "", ""},
    {76, " (Perth)", "AUS+8", 28800, "3600 10.05.07 02:00:00 03.05.07 03:00:00", "English", "AUS"},
    {2, " (Beijing)", "CHN+8", 28800, "", "", "CHN"},
    {60, " (Irkutsk)", "RUS+8", 28800, "", "Russian", ""},
    {73, " (Singapore)", "SGP+8", 28800, "", "English", ""},
    {75, " (Tokyo)", "JPN+9", 32400, "", "", "JPN"},
    {74, " (Seoul)", "KOR+9", 32400, "", "", ""},
    {76, " (Darwin)", "AUS2+9.5", 34200, "", "English", "AUS"},
    {76, " (Adelaide)", "AUS+9.5", 34200, "3600 10.01.07 02:00:00 04.01.07 03:00:00", "English", "AUS"},
    {76, " (Sydney)", "AUS+10", 36000, "3600 10.01.07 02:00:00 04.01.07 03:00:00", "English", "AUS"},
    {76, " (Brisbane)", "AUS2+10", 36000, "", "English", "AUS"},
    {76, " (Hobart)", "AUS3+10", 36000, "3600 10.01.07 02:00:00 04.01.07 03:00:00", "English", "AUS"},
    {76, " (Lord Howe Islands)", "AUS+10.5", 37800, "1800 10.01.07 02:00:00 04.01.07 02:00:00", "English", "AUS"},
    {794, " (Noumea)", "NCL+11", 39600, "", "Francais", ""},
    {60, " (Magadan)", "RUS+11", 39600, "", "Russian", ""},
    {77, " (Wellington)", "NZL+12", 43200, "3600 09.05.07 02:00:00 04.01.07 03:00:00", "English", "NZL"},
    {77, " (Chatham Islands)", "NZL+12.75", 45900, "3600 09.05.07 02:00:00 04.01.07 03:00:00", "English", "NZL"},
    {78, " (Nukualofa)", "TON+13", 46800, "", "English", ""},
};

// A linear search that does not rely on the order of the rows. The first match wins, so a second
// row with the same key could never be selected. Callers must test for -1 before they use the
// result as an index.
int find_time_zone(const str& key) {
  for (int i = 0; i < kTimeZones; ++i)
    if (key.equals(str(time_zones[i].key))) return i;
  return -1;
}

namespace {

// A switch date and time of a rule, as written in its two fields.
struct switch_point {
  // Tells which of the two readings of a, b and c applies; it means something only after
  // parse_switch_point has returned true.
  bool weekday_form = false;
  // The month changes place between the forms: "22.03" gives a = 22, b = 3, c = 0 with the month
  // in b, while "10.05.07" gives a = 10, b = 5, c = 7 with the month in a.
  int a = 0, b = 0, c = 0;  // day, month  or  month, week, weekday
  int hour = 0, minute = 0, second = 0;
};

// Missing parts read as 0, so "22.03" has c = 0.
bool parse_switch_point(const str& date, const str& time, switch_point& p) {
  // A date that is left out gives a = 0, which fits neither form, so the point is refused. A time
  // that is left out is accepted and means 00:00:00.
  p.a = date.field(0, '.').to_int(0);
  p.b = date.field(1, '.').to_int(0);
  p.c = date.field(2, '.').to_int(0);
  p.hour = time.field(0, ':').to_int(0);
  p.minute = time.field(1, ':').to_int(0);
  p.second = time.field(2, ':').to_int(0);
  // Hour 24 is out of range, so a switch at the end of a day has to be written as 00:00:00 of the
  // following day. One bad time makes dst_period_of drop the whole rule.
  bool time_ok = p.hour >= 0 && p.hour <= 23 && p.minute >= 0 && p.minute <= 59 && p.second >= 0 && p.second <= 59;
  if (!time_ok) return false;
  // c decides between the forms, because a weekday is at least 1: "10.03" is day 10 of month 3,
  // while "10.03.07" is weekday 7 in week 3 of month 10. No text can pass both tests, so their
  // order does not matter.
  if (p.a >= 1 && p.a <= 31 && p.b >= 1 && p.b <= 12 && p.c == 0) {
    p.weekday_form = false;
    return true;
  }
  // The week has no upper limit here because 5 and everything above it stand for the last such
  // weekday of the month.
  if (p.a >= 1 && p.a <= 12 && p.b >= 1 && p.c >= 1 && p.c <= 7) {
    p.weekday_form = true;
    return true;
  }
  return false;
}

// The switch point in `year`, read as if the zone's wall clock were UTC.
int64_t wall_time_in_year(const switch_point& p, int year) {
  // The two helpers take their date arguments in different orders, month first here and day first
  // below, which matches how a and b are filled for each form.
  if (p.weekday_form) return dst_switch_weekday_in_year(year, p.a, p.b, p.c, p.hour, p.minute, p.second);
  return dst_switch_time_in_year(year, p.a, p.b, p.hour, p.minute, p.second);
}

// The caller adds the zone's offset first, so that this gives the year on the local calendar. At
// offset 36000, 14:00 UTC on 31 December 2023 is already midnight on 1 January 2024 and yields
// 2024.
int year_of(int64_t t) {
  int year = 1970, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  time_split(t, year, month, day, hour, minute, second);
  return year;
}

}  // namespace

dst_result dst_period_of(const str& rule, int offset_utc, int64_t utc_now, dst_period& period) {
  // Cleared before anything can fail, so that each early return hands back offset 0 and no times
  // from an earlier call remain.
  period = dst_period();
  // Fields split at blanks and line ends; a quoted field is taken whole.
  auto field = [&rule](int i) { return rule.field(i, ' ', false, true, true); };
  int offset = field(0).to_int(0);
  // An empty rule text, as in the rows without daylight saving, ends here. It also means that a
  // result of ok comes with a non-zero offset.
  if (offset == 0) return dst_result::no_rule;
  switch_point from, to;
  // Each point is parsed on its own, so one rule may mix the forms, as Havana's does with "01.04"
  // for the start and "10.05.07" for the end. If either point fails, the rule counts as none at
  // all; a period with only one valid end is never returned.
  if (!parse_switch_point(field(1), field(2), from) || !parse_switch_point(field(3), field(4), to))
    return dst_result::no_rule;
  // The rule names the zone's own calendar: its year, and clocks that show
  // standard time before the start and daylight-saving time before the end.
  int year = year_of(utc_now + offset_utc);
  // Local time is UTC plus the offset, so the offset is subtracted to get back to UTC. For Berlin
  // the start at 02:00 less 3600 is 01:00 UTC.
  int64_t start_shift = offset_utc;
  // The end is read from a clock that already runs ahead, so both offsets come off: Berlin's 03:00
  // less 7200 is again 01:00 UTC. The cast makes the sum 64 bits wide, since the rule's offset is
  // not range-checked and could overflow an int.
  int64_t end_shift = static_cast<int64_t>(offset_utc) + offset;
  int64_t start = wall_time_in_year(from, year) - start_shift;
  int64_t end = wall_time_in_year(to, year) - end_shift;
  // With a start in October and an end in April, a call in January 2024 finds April 2024 still
  // ahead and moves the start back to October 2023, the period now running. A call in June 2024
  // finds the end past and moves it to April 2025, which gives the coming period. When the start
  // comes first, the current year's period is kept even if it is already over.
  if (start >= end) {
    // The period crosses the new year: the one that has not ended yet.
    if (end < utc_now)
      end = wall_time_in_year(to, year + 1) - end_shift;
    else
      start = wall_time_in_year(from, year - 1) - start_shift;
    // One year's move is not enough when the dates nearly touch. With offset_utc 0, "7200 31.12
    // 23:00:00 01.01 00:00:00" has its end moved to next 1 January 00:00, which less 7200 is 22:00
    // on 31 December, still before the start at 23:00.
    if (start >= end) return dst_result::bad_dates;
  }
  // The output is filled only after the last check, so bad_dates leaves it all 0 as well.
  period.offset = offset;
  period.start = start;
  period.end = end;
  return dst_result::ok;
}
