#pragma once
// The built-in time zones and the daylight-saving rule texts of the
// settings `timezone`, `utc_offset` and `dst`.

#include <cstdint>

#include "core/str.h"

struct time_zone_row {
  int country_text;       // language item of the country's name
  const char* city;       // appended to the country name in the zone list
  const char* key;        // the `timezone` value that selects the row
  int utc_offset;         // standard-time offset from UTC in seconds
  const char* dst_rule;   // daylight-saving rule text, empty without one
  const char* languages;  // blank-separated GUI languages of the zone
  const char* tone_scheme;
};

constexpr int kTimeZones = 116;
// Ordered by UTC offset from west to east.
extern const time_zone_row time_zones[kTimeZones];

// The row whose key equals `key` (ASCII case ignored), -1 when none.
int find_time_zone(const str& key);

// A daylight-saving period in UTC seconds; offset 0 means none.
struct dst_period {
  int offset = 0;
  int64_t start = 0;
  int64_t end = 0;  // excluded
};

enum class dst_result {
  ok,         // period set (offset 0 when the rule asks for none)
  no_rule,    // offset 0, or a start or end that does not parse
  bad_dates,  // start and end cannot be ordered within two years
};

// The period of a rule text "offset start-date start-time end-date
// end-time" in the year around `utc_now`, for a zone `offset_utc` seconds
// east of UTC. Dates are "day.month" or "month.week.weekday" (week 5 or
// more: the last such weekday); times "h:m:s". The start is local standard
// time and the end local daylight-saving time, as the zone's clocks show
// them; the period comes back in UTC. A period that crosses the new year
// is the one running now or, before it, the one ending next. `period` is
// all 0 unless the result is ok.
[[nodiscard]] dst_result dst_period_of(const str& rule, int offset_utc, int64_t utc_now, dst_period& period);
