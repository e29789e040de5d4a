// The date and time texts (gui/screens/date_time.cpp), the text and
// address helpers (gui/base/text_forms.h) as gui_object names them, and
// the automatic settings refresh (gui/screens/settings_state.cpp).

#include "gui/base/text_forms.h"
#include "gui/gui_object.h"

namespace {

gui_object* self(void* gui) { return static_cast<gui_object*>(gui); }

}  // namespace

void gui_object::format_date_time(str& time_text, str& date_text) { screens_.local_date_time(time_text, date_text); }

void gui_object::format_date_time(str& time_text, str& date_text, int64_t local_secs) {
  screens_.format_date_time(time_text, date_text, local_secs);
}

str gui_object::ticker_step(const str& text) { return gui_text::ticker_step(text); }
str gui_object::join_uri_parts(const str& user, const str& host, const str& port) {
  return gui_text::join_uri_parts(user, host, port);
}
str gui_object::normalize_uri(const str& uri) { return gui_text::normalize_uri(uri); }
str gui_object::uri_user_or_host(const str& uri) { return gui_text::uri_user_or_host(uri); }

void gui_object::set_settings_refresh(const str& seconds) { screens_.set_settings_refresh(seconds); }
