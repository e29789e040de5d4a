// The XML idle screen: a screen description fetched per identity that
// replaces the normal idle screen while that identity is the active line.
// A URL that fails is asked again only after a growing pause.

#include "core/clock.h"
#include "core/encode.h"
#include "core/log.h"
#include "core/timeutil.h"
#include "core/url_fetch.h"
#include "gui/base/gui_records.h"
#include "gui/screens/screens.h"
#include "xml/xml_tree.h"

namespace {

constexpr int kFirstRetryMs = 5000;
constexpr int kLongestRetryMs = 300000;

// The parsed document and what is read only when it is parsed.
struct parsed_screen {
  xml_tree document;
  bool has_description = false;
  int identity = 0;
  int clock_x = 0;
  int clock_y = 0;
  bool softkeys = false;
};

parsed_screen& parsed() {
  static parsed_screen p;
  return p;
}

xml_tree* description() {
  parsed_screen& p = parsed();
  if (!p.has_description) return nullptr;
  auto it = p.document.FindChildMutable(str("screen_description"));
  return it.valid() ? &*it : nullptr;
}

xml_tree* child(xml_tree& parent, const char* name) {
  auto it = parent.FindChildMutable(str(name));
  return it.valid() ? &*it : nullptr;
}

}  // namespace

void gui_screens::read_location(xml_tree& element, int& x, int& y, int default_x, int default_y) {
  x = default_x;
  y = default_y;
  if (xml_tree* e = child(element, "LocationX")) x = e->GetText().trim().to_int(0);
  if (xml_tree* e = child(element, "LocationY")) y = e->GetText().trim().to_int(0);
}

void gui_screens::fetch_idle_screen(int i) {
  if (i < 0 || i >= kIdentityCount) return;
  identity_state& id = identities_.identities[i];
  if (id.display_text.empty()) id.display_text = setting(aid::user_xml_screen_url, i + 1);
  if (id.display_text.empty()) {
    id.fetched_text.clear();
    return;
  }
  if (id.idle_screen_pending || clock_now_ms() < id.idle_screen_retry_at) return;
  id.idle_screen_pending = true;
  ++id.idle_screen_requests;
  auto answered = alive_.wrap([](gui_screens& screens, const WebUri& uri, const str& tag, int code,
                                 const str& body) { screens.idle_screen_fetched(uri, tag, code, body); });
  services_.fetches.fetch_capped(WebUri(id.display_text, true, true), answered, str(i, 0), kMaxDocumentBytes);
}

void gui_screens::idle_screen_fetched(const WebUri& uri, const str& tag, int code, const str& body) {
  const int i = tag.is_number() ? tag.to_int(-1) : -1;
  if (i < 0 || i >= kIdentityCount) return;
  identity_state& id = identities_.identities[i];
  id.idle_screen_pending = false;
  if (code < 200 || code > 299) {
    id.fetched_text.clear();
    const int shift = id.idle_screen_failures < 6 ? id.idle_screen_failures : 6;
    int delay = kFirstRetryMs << shift;
    if (delay > kLongestRetryMs) delay = kLongestRetryMs;
    ++id.idle_screen_failures;
    id.idle_screen_retry_at = clock_now_ms() + delay;
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "Idle screen %s failed with %d, next try in %d s\n", uri.ToString().c_str(),
               code, delay / 1000);
    retry_idle_screen_in(delay);
    return;
  }
  id.idle_screen_failures = 0;
  id.idle_screen_retry_at = 0;
  id.fetched_text = body;
  id.fetched_text_changed = 1;
  machine_.DisplayState(false, false);
}

bool gui_screens::show_idle_xml_screen() {
  const str active = setting(sid::active_line);
  const int n = active.is_number() ? active.to_int(0) : 0;
  if (n < 1 || n > kIdentityCount) return false;
  if (identities_.identities[n - 1].fetched_text.empty()) {
    if (!xml_screen_shown) {
      fetch_idle_screen(n - 1);
      return false;
    }
    xml_screen_shown = false;
    draw_idle_screen(true);
    return true;
  }
  selection_list_.clear();
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int64_t secs = 0;
  get_local_time(&secs, nullptr, dst_start, dst_end, dst_offset, utc_offset, 0);
  time_split(secs, year, month, day, hour, minute, second);
  draw_idle_xml_screen(identities_.identities[n - 1].fetched_text, day, month + 1, year, n - 1);
  xml_screen_shown = true;
  display_.flush(false);
  if (!features_.should_goto_monitor_state()) mwi_indication();
  return true;
}

void gui_screens::draw_idle_xml_screen(const str& text, int day, int month, int, int i) {
  Canvas& canvas = canvas_;
  canvas.Clear();
  parsed_screen& p = parsed();
  identity_state& id = identities_.identities[i];
  const bool parse = id.fetched_text_changed != 0 || i != p.identity;
  id.fetched_text_changed = 0;
  p.identity = i;
  if (parse) {
    p.has_description = false;
    if (text.empty()) return;
    p.document = xml_tree();
    p.document.SetInnerXml(text);
    p.has_description = p.document.FindChildMutable(str("screen_description")).valid();
  }
  xml_tree* screen = description();
  if (screen == nullptr) return;
  canvas.Clear();
  int x = 0, y = 0;
  if (xml_tree* image = child(*screen, "Image")) {
    xml_tree* data = child(*image, "Data");
    if (data != nullptr && data->GetAttribute(str("encoding")).equals(str("base64"))) {
      read_location(*image, x, y, 0, 0);
      Image picture(base64_decode(data->GetText()));
      xml_tree* invert = child(*image, "Invert");
      const bool inverted = invert != nullptr && invert->GetText().trim().to_int(0) != 0;
      canvas.ClearArea(x, y, picture.width, picture.height);
      canvas.DrawImage(x, y, picture, 0, 65000, inverted, true);
    }
  }
  if (xml_tree* line = child(*screen, "Line")) {
    if (xml_tree* account = child(*line, "Account")) {
      read_location(*account, x, y, 0, 0);
      canvas.DrawText(x, y, 9, identity_display_text(i + 1), false, false, -1);
    }
  }
  if (xml_tree* clock = child(*screen, "Clock")) {
    if (parse) read_location(*clock, p.clock_x, p.clock_y, 0, 0);
    draw_analog_clock(p.clock_x, p.clock_y, false);
  }
  if (xml_tree* date = child(*screen, "Date")) {
    read_location(*date, x, y, 0, 0);
    draw_date(day, month, x, y);
  }
  if (xml_tree* digital = child(*screen, "DigitalClock")) {
    read_location(*digital, x, y, 0, 0);
    draw_clock(x, y, false);
  }
  if (xml_tree* status = child(*screen, "Status")) {
    read_location(*status, x, y, -1, -1);
    draw_status_line(str(), x, y);
  }
  if (parse) {
    xml_tree* keys = child(*screen, "SoftKeys");
    p.softkeys = keys != nullptr && !keys->GetText().trim().equals(str("off"));
  }
  if (p.softkeys) {
    display_.set_softkeys(display_.idle_softkeys(), false);
    display_.draw_softkeys();
  }
}

void gui_screens::draw_date(int day, int month, int x, int y) {
  if (!setting_bool(sid::show_clock)) return;
  const str text = date_text(day, month);
  Canvas& canvas = canvas_;
  if (x == -10 || y == -10) canvas.DrawTextCentered(108, 40, 9, text, false, false, -1);
  else canvas.DrawText(x, y, 9, text, false, false, -1);
}

void gui_screens::draw_analog_clock(int x, int y, bool clear) {
  if (!setting_bool(sid::show_clock)) return;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int64_t secs = 0;
  get_local_time(&secs, nullptr, dst_start, dst_end, dst_offset, utc_offset, 0);
  time_split(secs, year, month, day, hour, minute, second);
  draw_analog_clock_at(x, y, clear, hour, minute);
}
