// The texts and drawings other screens share: the date of title bars, the
// digital clock, the padlock of call screens, an identity's idle text and
// the status line under lists.

#include "core/timeutil.h"
#include "device/bmp.h"
#include "gui/base/gui_records.h"
#include "gui/base/status_messages.h"
#include "gui/screens/screens.h"
#include "settings/language.h"

namespace {

constexpr int kTextFont = 9;
constexpr int kStatusHeight = 10;

// The 9 x 9 padlock of call screens, decoded once.
const Image& padlock_image() {
  static const char* const rows[9] = {"   ###   ", "  #   #  ", "  #   #  ", "  #####  ", " ####### ",
                                      " ### ### ", " ####### ", " ####### ", "         "};
  static const Image image(bmp_from_rows(rows, 9, 9));
  return image;
}

}  // namespace

str gui_screens::date_title_text() {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int64_t secs = 0;
  get_local_time(&secs, nullptr, dst_start, dst_end, dst_offset, utc_offset, 0);
  time_split(secs, year, month, day, hour, minute, second);
  return date_text(day, month + 1);
}

void gui_screens::draw_clock(int x, int y, bool invert) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int64_t secs = 0;
  get_local_time(&secs, nullptr, dst_start, dst_end, dst_offset, utc_offset, 0);
  time_split(secs, year, month, day, hour, minute, second);
  draw_clock_at(x, y, invert, hour, minute, second);
}

void gui_screens::draw_lock_icon() {
  int x = 80;
  const gui_state state = machine_.state;
  if (state == gui_state::idle)
    x = 120;
  else if (state == gui_state::ringing)
    x = setting_bool(sid::ringer_animation) ? 0 : 110;
  const Image& lock = padlock_image();
  canvas_.DrawImage(x, 40, lock, 0, lock.width, false, true);
}

// The status message shown at once, else the missed-call line of the call
// lists while they hold unseen missed calls.
str gui_screens::status_line_text() {
  const str text = status_msgs_current_text();
  const int missed = call_lists_.GetMissedCounter();
  if (!text.empty() || missed < 1 || !machine_.is_idle_state()) return text;
  return missed_calls_text(missed);
}

// The language's text of missed calls, English where it has none.
str gui_screens::missed_calls_text(int missed) {
  str label = get_text(111).trim();
  if (label.empty()) label = str("Missed calls:");
  return label + " " + str(missed, 0);
}

void gui_screens::draw_status_line(const str& text, int x, int y) {
  if (x == -1 && y == -1) {
    x = 0;
    y = 40;
  }
  Canvas& canvas = canvas_;
  canvas.ClearArea(x, y, Canvas::kWidth, kStatusHeight);
  str shown = text.empty() ? status_line_text() : text;
  canvas.SetClip(x, y, Canvas::kWidth - x, kStatusHeight);
  canvas.DrawText(x, y, kTextFont, shown, false, false, -1);
  canvas.ResetClip();
}
