// The settings hooks of the time zone, the standard-time offset and the
// daylight-saving rule: they set the offsets every clock reading uses and
// tell lid the current offset.

#include <sys/time.h>

#include "core/log.h"
#include "core/timeutil.h"
#include "gui/screens/screens.h"
#include "gui/screens/time_zones.h"
#include "settings/settings.h"

namespace {

int64_t utc_now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return static_cast<int64_t>(tv.tv_sec);
}

void log_switch(const char* what, int64_t t) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  time_split(t, year, month, day, hour, minute, second);
  log_printf(LOG_CRITIC, LOG_MOD_GUI, "%s DST: %02d/%02d/%02d %02d:%02d:%02d (%lld)\n", what, month + 1, day, year,
             hour, minute, second, static_cast<long long>(t));
}

}  // namespace

// A key that is not in the table changes nothing, so the offset and rule stored before stay in
// force.
void gui_screens::apply_timezone(const str& value) {
  int row = find_time_zone(value);
  settings* store = settings_.store();
  if (row < 0 || store == nullptr) return;
  // The offset goes before the rule because apply_dst_at converts the rule's local times with
  // utc_offset; in the other order they could be converted with the previous zone's offset.
  store->set_value(sid::utc_offset, str(time_zones[row].utc_offset, 0));
  store->set_value(sid::dst, time_zones[row].dst_rule);
}

// Only stores the number. The period and the zone given to time_zone_set keep the old offset until
// apply_dst_at runs again.
void gui_screens::set_utc_offset(const str& value) { utc_offset = value.to_int(0); }

void gui_screens::apply_dst(const str& value) { apply_dst_at(value, utc_now()); }

void gui_screens::apply_dst_at(const str& rule, int64_t now) {
  dst_period period;
  dst_result result = dst_period_of(rule, utc_offset, now, period);
  if (result == dst_result::bad_dates) log_printf(LOG_WARN, LOG_MOD_GUI, "error in DST calculation.\n");
  // Copied whatever the result: after a failure the period is all 0, which clears the previous
  // rule's times and leaves the zone on its standard offset.
  dst_offset = period.offset;
  dst_start = period.start;
  dst_end = period.end;
  if (result == dst_result::ok && period.offset != 0) {
    log_printf(LOG_CRITIC, LOG_MOD_GUI, "start_dst(%lld) end_dst(%lld) offset_dst(%d) offset_utc(%d)\n",
               static_cast<long long>(dst_start), static_cast<long long>(dst_end), dst_offset, utc_offset);
    log_switch("start", dst_start);
    log_switch("end", dst_end);
  }
  time_zone zone;
  zone.tz_offset = utc_offset;
  zone.dst_offset = dst_offset;
  zone.dst_start = dst_start;
  zone.dst_end = dst_end;
  // The zone is set even without daylight saving, since it also carries the standard offset.
  time_zone_set(zone);
  services_.host.send_clock_offset();
}
