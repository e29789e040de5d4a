// The idle screen's side of the resting screens: its keys, the clock's
// tick, the reboot and log-off timers, the date and title texts and the
// clocks drawn on the idle screen and in title bars.

#include <cmath>

#include "core/log.h"
#include "core/timeutil.h"
#include "gui/base/dial_key.h"
#include "gui/screens/screens.h"
#include "sip/sip_interface.h"

namespace {

gui_screens* self(void* screens) { return static_cast<gui_screens*>(screens); }

constexpr int kClockMs = 1000;
constexpr int kLogonPage = 10;
constexpr int kTextFont = 9;
constexpr int kFaceSize = 35;

// The hand's pixels for a position 0..59: along the hand's direction, three
// pixels wide near the centre, then one.
void draw_hand(Canvas& canvas, int cx, int cy, int position, int length, int wide_to) {
  const double angle = position * M_PI / 30.0;
  const double sx = std::sin(angle), sy = std::cos(angle);
  auto put = [&](double dx, double dy) {
    const int x = cx + static_cast<int>(std::lround(dx));
    const int y = cy - static_cast<int>(std::lround(dy));
    if (x >= 0 && x < Canvas::kWidth && y >= 0 && y < Canvas::kHeight) canvas.SetPixel(x, y, true);
  };
  // One pixel behind the centre and to both sides of it.
  put(-sx, -sy);
  put(-sy, sx);
  put(sy, -sx);
  for (int k = 1; k <= length; ++k) {
    put(k * sx, k * sy);
    if (k <= wide_to) {
      put(k * sx - sy, k * sy + sx);
      put(k * sx + sy, k * sy - sx);
    }
  }
  put(0, 0);
}

// Twelve hour marks on a circle of radius 17 around the centre dot.
void draw_face(Canvas& canvas, int left, int top) {
  canvas.ClearArea(left, top, kFaceSize, kFaceSize);
  const int cx = left + 17, cy = top + 17;
  canvas.SetPixel(cx, cy, true);
  for (int hour = 0; hour < 12; ++hour) {
    const double angle = hour * M_PI / 6.0;
    const int marks = hour % 3 == 0 ? 3 : 2;
    for (int r = 17; r > 17 - marks; --r) {
      const int x = cx + static_cast<int>(std::lround(r * std::sin(angle)));
      const int y = cy - static_cast<int>(std::lround(r * std::cos(angle)));
      if (x >= 0 && x < Canvas::kWidth && y >= 0 && y < Canvas::kHeight) canvas.SetPixel(x, y, true);
    }
  }
}

}  // namespace

gui_screens::gui_screens(gui_services& services, const below& parts)
    : inactivity_timer(parts.inactivity_timer),
      services_(services),
      settings_(services.settings),
      display_(parts.display),
      canvas_(parts.display.canvas),
      selection_list_(parts.selection_list),
      machine_(parts.machine),
      identities_(parts.identities),
      audio_(parts.audio),
      keys_(parts.keys),
      call_lists_(parts.call_lists),
      ring_timer_(parts.ring_timer),
      calls_(parts.calls),
      edit_(parts.edit),
      web_push_(parts.web_push),
      dialing_(parts.dialing),
      phonebook_(parts.phonebook),
      features_(parts.features),
      fkey_actions_(parts.fkey_actions),
      documents_(parts.documents),
      machine_subscription_(parts.machine.events, machine_answers_),
      identities_subscription_(parts.identities.events, identities_answers_),
      fkey_answers_(*this, parts),
      keys_answers_(*this, parts),
      phonebook_answers_(*this, parts.phonebook) {}

// ---- State handlers ---------------------------------------------------------

void gui_screens::enter_idle() {
  // Without an identity the phone rests on the logon page while the logon
  // wizard is on.
  if (logon_wizard_enabled != 0 && !identities_.any_identity_configured()) {
    wizard_step = kLogonPage;
    machine_.goto_state(gui_state::wizard);
    return;
  }
  when_phone_turns_idle();
  menu_origin = 0;
  selection_list_.clear();
  // In a pass of the repeating timers (the clock redraw is not armed yet).
  timeout::startBeside(clock_timer, __FILE__, __LINE__, __func__, kClockMs, kClockMs / 2, toggle_seconds, this,
                       nullptr);
  // Only a poll for what changed: it runs in passes taken for anything else.
  clock_timer.setRestful(nullptr, nullptr, timeout::rest_rule::after_each_run);
}

void gui_screens::leave_idle() {
  clock_timer.stop();
  clock_timer.clearRestful();
  auto_logoff_timer.stop();
  reboot_nr_timer.stop();
  audio_.mwi_beep_timer.stop();
}

void gui_screens::display_idle(bool force) {
  if (identities_.any_identity_usable()) {
    reboot_nr_timer.stop();
  } else if (settings_loaded() && !reboot_nr_timer.armed()) {
    int ms = minutes_setting_ms(setting(sid::reboot_after_nr));
    if (ms > 0) TIMEOUT_START(reboot_nr_timer, ms, reboot_after_nr_timeout, 0, this, nullptr);
  }
  draw_idle_screen(force);
}

bool gui_screens::key_on_idle(const str& key) {
  edit_.load_input_mode();
  // Every key on the idle screen postpones a pending software update by
  // its full delay.
  events.raise(&screens_events::software_update_postponed);
  if (key == "F_CANCEL") {
    if (features_.should_goto_monitor_state()) {
      features_.clear_monitored_key_dialogs();
      return true;
    }
    if (!calls_.marks.cc_uri.empty() && call_lists_.GetMissedCounter() == 0) {
      features_.call_completion_unsubscribe();
      return true;
    }
    return false;
  }
  if (key == "F_OK") {
    // A monitored call is about to be picked up: a channel for it, on the
    // line key and identity a new call would take.
    if (features_.should_goto_monitor_state()) {
      gui_calls::channel_iterator channel = calls_.allocate_channel(++calls_.last_channel_id, false, -1, str(), str(), -1);
      if (channel.valid()) {
        channel->line_key = keys_.find_line_key(str(), str());
        channel->local_address = identities_.usable_identity_address();
      }
    }
    return false;
  }
  if (is_dial_key(key)) {
    if (documents_.owns_screen() && documents_.took_key()) return false;
    return features_.new_call_with_key(key);
  }
  if (key == "F_PREV_ID" || key == "F_NEXT_ID") {
    identities_.switch_identity(key == "F_PREV_ID" ? 1 : 0);
    machine_.DisplayState(false, false);
    return true;
  }
  if (is_function_key(key)) {
    last_function_key = key;
    return fkey_actions_.handle_fkey(key, true);
  }
  // The rest, lifting the handset among them (it selects the handset and
  // opens number entry), is the key actions'.
  return false;
}

// ---- Timers -----------------------------------------------------------------

int gui_screens::minutes_setting_ms(const str& text) {
  int minutes = text.to_int(0);
  if (minutes <= 0) return 0;
  unsigned secs = timeout_limit_secs(static_cast<unsigned>(minutes) * 60u);
  return static_cast<int>(secs * 1000u);
}

void gui_screens::toggle_seconds(void* screens, void*) {
  gui_screens* s = self(screens);
  if (s->documents_.owns_screen() || s->machine_.state != gui_state::idle) return;
  s->display_idle(false);
  // With the list's clock redraw, in one wake-up.
  timeout::startAlong(s->clock_timer, s->selection_list_.redraw_timer, __FILE__, __LINE__, __func__, kClockMs,
                      toggle_seconds, s, nullptr);
}

void gui_screens::reboot_after_nr_timeout(void* screens, void*) {
  gui_screens* s = self(screens);
  if (!s->identities_.any_identity_usable()) {
    s->services_.host.request_reboot(false, false);
    return;
  }
  if (log_get_level(LOG_MOD_GUI) > 5)
    log_printf(LOG_INFO, LOG_MOD_GUI, "Reboot After NR: At least one line registered... ignoring reboot.\n");
}

void gui_screens::arm_auto_logoff() {
  int ms = minutes_setting_ms(setting(sid::auto_logoff_time));
  if (ms > 0) TIMEOUT_START(auto_logoff_timer, ms, unregister_all_identities, 0, this, nullptr);
}

void gui_screens::unregister_all_identities(void* screens, void*) {
  gui_screens* s = self(screens);
  if (log_get_level(LOG_MOD_GUI) > 5) log_printf(LOG_INFO, LOG_MOD_GUI, "Unregister All Identities\n");
  s->services_.sip.unregister_all(true, true);
  s->machine_.goto_best_state(true);
}

void gui_screens::retry_idle_screen_in(int ms) {
  TIMEOUT_START(idle_screen_retry_timer, ms, idle_screen_retry_due, 0, this, nullptr);
}

void gui_screens::idle_screen_retry_due(void* screens, void*) { self(screens)->machine_.DisplayState(false, false); }

// ---- Title texts and the clocks ---------------------------------------------

str gui_screens::date_text(int day, int month) {
  if (setting_bool(sid::date_us_format)) return str(month, 0) + "/" + str(day, 0);
  return str(day, 0) + "." + str(month, 0) + ".";
}

str gui_screens::phone_title_text() {
  str name = setting(sid::phone_name);
  return name.empty() ? setting(sid::phone_type) : name;
}

void gui_screens::draw_clock_at(int x, int y, bool invert, int hour, int minute, int second) {
  Canvas& canvas = canvas_;
  str hours;
  int s = x - 14;
  str suffix;
  if (setting_bool(sid::time_24_format)) {
    hours = str(hour, 2);
  } else {
    int h12 = hour % 12 == 0 ? 12 : hour % 12;
    hours = str(h12, 0);
    suffix = hour < 12 ? "AM" : "PM";
    s -= Canvas::TextWidth(kTextFont, suffix);
  }
  str minutes = str(minute, 2);
  str last = hours.substr(hours.length() - 1);
  str head = hours.left(hours.length() - 1);
  if (!head.empty()) canvas.DrawTextCentered(s - 10, y, kTextFont, head, invert, false, -1);
  canvas.DrawTextCentered(s - 4, y, kTextFont, last, invert, false, -1);
  canvas.DrawText(s, y, kTextFont, second % 2 == 0 ? ":" : " ", invert, false, -1);
  canvas.DrawTextCentered(s + 4, y, kTextFont, minutes.left(1), invert, false, -1);
  canvas.DrawTextCentered(s + 10, y, kTextFont, minutes.substr(1), invert, false, -1);
  if (!suffix.empty()) canvas.DrawText(s + 14, y, kTextFont, suffix, invert, false, -1);
}

void gui_screens::draw_analog_clock_at(int x, int y, bool clear, int hour, int minute) {
  Canvas& canvas = canvas_;
  if (clear) canvas.Clear();
  if (x < 36) x = 100;
  if (y >= 32) y = 31;
  draw_face(canvas, x - kFaceSize, y);
  const int cx = x - 18, cy = y + 17;
  draw_hand(canvas, cx, cy, minute % 60, 15, 5);
  draw_hand(canvas, cx, cy, (hour % 12) * 5 + minute / 12, 10, 6);
}

void gui_screens::draw_idle_screen(bool force) {
  // A counter left over after the missed list was emptied is reset.
  bool stale_missed = call_lists_.GetMissedCounter() > 0 && call_lists_.IsEmpty(kCallListMissed);
  update_missed_calls_counter(stale_missed ? 1 : 0);
  if (show_idle_xml_screen()) return;
  list<str> texts, numbers, markers;
  int position = identities_.identity_choices(texts, numbers, markers);
  int active = setting(sid::active_line).to_int(0);
  if (active != idle_drawn.active_line) {
    idle_drawn.active_line = active;
    force = true;
  }
  str status = status_line_text();
  if (status != idle_drawn.status) {
    idle_drawn.status = status;
    if (!status.empty()) display_.restore_display_light();
    force = true;
  }
  if (markers != idle_drawn.markers) {
    idle_drawn.markers = markers;
    force = true;
  }
  list<int> keys = display_.idle_softkeys();
  if (force || keys != idle_drawn.softkeys || texts != idle_drawn.texts) {
    idle_drawn.texts = texts;
    idle_drawn.softkeys = keys;
    SelectionListCtx& selection_list = selection_list_;
    selection_list.init(texts, numbers, true, 0, true, false);
    selection_list.labels = markers;
    if (position > 0) selection_list.select(position);
    selection_list.set_show_clock(setting_bool(sid::show_clock));
    selection_list.draw();
  }
  if (!features_.should_goto_monitor_state()) mwi_indication();
}
