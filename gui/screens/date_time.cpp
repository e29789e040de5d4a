// The local time as the time and date texts of the screens and lists.

#include "core/timeutil.h"
#include "gui/base/text_forms.h"
#include "gui/screens/screens.h"

void gui_screens::local_date_time(str& time_text, str& date_text) {
  int64_t secs = 0;
  get_local_time(&secs, nullptr, dst_start, dst_end, dst_offset, utc_offset, 0);
  format_date_time(time_text, date_text, secs);
}

void gui_screens::format_date_time(str& time_text, str& date_text, int64_t local_secs) {
  gui_text::format_date_time(time_text, date_text, local_secs, setting_bool(sid::date_us_format),
                             setting_bool(sid::time_24_format));
}
