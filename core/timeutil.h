#pragma once
// Wall-clock time: local time from the phone's zone and daylight-saving
// figures, calendar fields, daylight-saving switch times and time texts.
// Timers use the monotonic clock of core/clock.h instead.

#include <cstdint>

#include "core/str.h"

// The current time in seconds since 1970 (UTC) plus `add` and `tz_offset`,
// plus `dst_offset` when UTC now plus `add` lies in [dst_start, dst_end);
// `millis` (either pointer may be null) gets the milliseconds of the
// current second. With all offsets and `add` 0 it is UTC now.
void get_local_time(int64_t* seconds, int* millis, int64_t dst_start, int64_t dst_end, int dst_offset,
                    int tz_offset, int64_t add);
// The same sum for a given UTC time.
int64_t local_time_of(int64_t utc, int64_t dst_start, int64_t dst_end, int dst_offset, int tz_offset);

// The phone's time zone and daylight-saving period, set by the settings
// store; all 0 (UTC) until then.
struct time_zone {
  int tz_offset = 0;      // seconds east of UTC
  int dst_offset = 0;     // seconds added inside the period
  int64_t dst_start = 0;  // UTC seconds, start of the period
  int64_t dst_end = 0;    // UTC seconds, end of the period (excluded)
};
void time_zone_set(const time_zone& zone);
time_zone time_zone_get();
// get_local_time with the phone's zone.
int64_t local_now(int* millis = nullptr);

// Calendar fields of a time value taken as UTC: four-digit year, month 0 to
// 11, day 1 to 31. False for a negative value (outputs then unchanged).
bool time_split(int64_t t, int& year, int& month, int& day, int& hour, int& minute, int& second);
// The phone's local time now, month 1 to 12.
void time_split_now(int& year, int& month, int& day, int& hour, int& minute, int& second);

// UTC seconds of day.month at hour:minute:second (read as UTC) in the UTC
// year of now plus `add`. A month above 12 is that month less 12 of the next
// year, a negative month the negated month of the previous year; days out of
// range roll over into the next months.
void dst_switch_time_by_date(int day, int month, int hour, int minute, int second, int64_t add, int64_t& out);
// The same for the week-th weekday (1 Monday to 7 Sunday, 0 is 7) of the
// month: week 0 or less is the first, week 5 or more the last.
void dst_switch_time_by_weekday(int month, int week, int weekday, int hour, int minute, int second, int64_t add,
                                int64_t& out);
// The same with the current year given (for tests and callers that know it).
int64_t dst_switch_time_in_year(int year, int day, int month, int hour, int minute, int second);
int64_t dst_switch_weekday_in_year(int year, int month, int week, int weekday, int hour, int minute, int second);

// "%Y-%m-%d" with iso, else "%m/%d/%Y" with month_first, else "%d.%m.%Y";
// the time is taken as already local.
str format_date(int64_t t, bool month_first, bool iso);
// "%H:%M:%S" / "%H:%M" on a 24-hour clock, "%I:%M:%S%p" / "%I:%M%p" with
// twelve_hour; the time is taken as already local.
str format_time(int64_t t, bool with_seconds, bool twelve_hour);
// The phone's local time of day "HH:MM:SS.mmm", with with_date after
// "YYYY-MM-DD ". The text lives in a per-thread buffer until the next call.
const char* now_time_text(bool with_date);

// Milliseconds of the current second.
int current_millis();
// The current time in seconds as 8 lower-case hex digits.
str time_hex();
// 12 lower-case hex digits: the 32-bit seconds, then the microseconds / 16
// as 16 bits.
str time_hex_id();
// True when the current time in seconds is a multiple of n (false for n < 1).
bool is_now_multiple_of(int n);
