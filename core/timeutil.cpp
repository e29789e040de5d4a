#include "core/timeutil.h"

#include <sys/time.h>
#include <time.h>

#include <cstdio>
#include <mutex>

namespace {

std::mutex zone_mutex;
time_zone zone;

timeval now_tv() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return tv;
}

bool utc_fields(int64_t t, tm& out) {
  time_t tt = static_cast<time_t>(t);
  return gmtime_r(&tt, &out) != nullptr;
}

int64_t utc_of(int year, int month0, int day, int hour, int minute, int second) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month0;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return static_cast<int64_t>(timegm(&t));
}

int year_of(int64_t t) {
  tm f{};
  if (!utc_fields(t, f)) return 1970;
  return f.tm_year + 1900;
}

// The year and month (1 to 12) a switch-time month stands for.
void switch_month(int year, int month, int& y, int& m) {
  y = year;
  m = month;
  if (m > 12) {
    m -= 12;
    ++y;
  } else if (m < 0) {
    m = -m;
    --y;
  }
  while (m > 12) {
    m -= 12;
    ++y;
  }
  while (m < 1) {
    m += 12;
    --y;
  }
}

int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

str strftime_text(int64_t t, const char* format) {
  tm f{};
  if (!utc_fields(t, f)) return str();
  char buf[64];
  size_t n = strftime(buf, sizeof buf, format, &f);
  return str(buf, static_cast<int>(n));
}

}  // namespace

int64_t local_time_of(int64_t utc, int64_t dst_start, int64_t dst_end, int dst_offset, int tz_offset) {
  int64_t local = utc + tz_offset;
  if (utc >= dst_start && utc < dst_end) local += dst_offset;
  return local;
}

void get_local_time(int64_t* seconds, int* millis, int64_t dst_start, int64_t dst_end, int dst_offset,
                    int tz_offset, int64_t add) {
  timeval tv = now_tv();
  if (seconds) *seconds = local_time_of(static_cast<int64_t>(tv.tv_sec) + add, dst_start, dst_end, dst_offset, tz_offset);
  if (millis) *millis = static_cast<int>(tv.tv_usec / 1000);
}

void time_zone_set(const time_zone& z) {
  std::lock_guard<std::mutex> lock(zone_mutex);
  zone = z;
}

time_zone time_zone_get() {
  std::lock_guard<std::mutex> lock(zone_mutex);
  return zone;
}

int64_t local_now(int* millis) {
  time_zone z = time_zone_get();
  int64_t seconds = 0;
  get_local_time(&seconds, millis, z.dst_start, z.dst_end, z.dst_offset, z.tz_offset, 0);
  return seconds;
}

bool time_split(int64_t t, int& year, int& month, int& day, int& hour, int& minute, int& second) {
  tm f{};
  if (t < 0 || !utc_fields(t, f)) return false;
  year = f.tm_year + 1900;
  month = f.tm_mon;
  day = f.tm_mday;
  hour = f.tm_hour;
  minute = f.tm_min;
  second = f.tm_sec;
  return true;
}

void time_split_now(int& year, int& month, int& day, int& hour, int& minute, int& second) {
  int64_t now = local_now();
  if (now < 0) now = 0;
  time_split(now, year, month, day, hour, minute, second);
  ++month;
}

int64_t dst_switch_time_in_year(int year, int day, int month, int hour, int minute, int second) {
  int y = 0;
  int m = 0;
  switch_month(year, month, y, m);
  return utc_of(y, m - 1, day, hour, minute, second);
}

int64_t dst_switch_weekday_in_year(int year, int month, int week, int weekday, int hour, int minute, int second) {
  int y = 0;
  int m = 0;
  switch_month(year, month, y, m);
  if (weekday < 1) weekday = 7;
  if (weekday > 7) weekday = (weekday - 1) % 7 + 1;
  if (week < 1) week = 1;
  tm first{};
  utc_fields(utc_of(y, m - 1, 1, 0, 0, 0), first);
  int first_weekday = first.tm_wday == 0 ? 7 : first.tm_wday;
  auto day_of = [&](int w) {
    int d = (w - 1) * 7 + 1 + weekday - first_weekday;
    if (weekday < first_weekday) d += 7;
    return d;
  };
  int day = 0;
  if (week >= 5) {
    day = day_of(5);
    if (day > days_in_month(y, m)) day = day_of(4);
  } else {
    day = day_of(week);
  }
  return utc_of(y, m - 1, day, hour, minute, second);
}

void dst_switch_time_by_date(int day, int month, int hour, int minute, int second, int64_t add, int64_t& out) {
  int year = year_of(static_cast<int64_t>(now_tv().tv_sec) + add);
  out = dst_switch_time_in_year(year, day, month, hour, minute, second);
}

void dst_switch_time_by_weekday(int month, int week, int weekday, int hour, int minute, int second, int64_t add,
                                int64_t& out) {
  int year = year_of(static_cast<int64_t>(now_tv().tv_sec) + add);
  out = dst_switch_weekday_in_year(year, month, week, weekday, hour, minute, second);
}

str format_date(int64_t t, bool month_first, bool iso) {
  return strftime_text(t, iso ? "%Y-%m-%d" : month_first ? "%m/%d/%Y" : "%d.%m.%Y");
}

str format_time(int64_t t, bool with_seconds, bool twelve_hour) {
  const char* format = twelve_hour ? (with_seconds ? "%I:%M:%S%p" : "%I:%M%p") : (with_seconds ? "%H:%M:%S" : "%H:%M");
  return strftime_text(t, format);
}

const char* now_time_text(bool with_date) {
  thread_local char buf[48];
  int millis = 0;
  int64_t now = local_now(&millis);
  tm f{};
  if (!utc_fields(now, f)) {
    buf[0] = 0;
    return buf;
  }
  if (with_date)
    snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday,
             f.tm_hour, f.tm_min, f.tm_sec, millis);
  else
    snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", f.tm_hour, f.tm_min, f.tm_sec, millis);
  return buf;
}

int current_millis() { return static_cast<int>(now_tv().tv_usec / 1000); }

str time_hex() {
  char buf[16];
  snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(now_tv().tv_sec));
  return str(buf);
}

str time_hex_id() {
  timeval tv = now_tv();
  char buf[16];
  snprintf(buf, sizeof buf, "%08x%04x", static_cast<unsigned>(tv.tv_sec),
           static_cast<unsigned>(tv.tv_usec / 16) & 0xffffu);
  return str(buf);
}

bool is_now_multiple_of(int n) {
  if (n < 1) return false;
  return static_cast<int64_t>(now_tv().tv_sec) % n == 0;
}
