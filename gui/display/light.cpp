// The display light (temporarily on, blinking, constantly on or off), the
// backlight level and clear requests to lid, and the one-second "display
// disabled" period during which frames are not sent.

#include "core/log.h"
#include "core/lpcp_link.h"
#include "device/display_device.h"
#include "gui/display/display.h"
#include "gui/state/state_machine.h"

namespace {

// Drives the display light and the short disabled period with two timers, and sends backlight and
// clear requests to lid. set_display_light picks the mode; temporary light and blinking share
// display_light_timer, so one mode's timer takes the place of the other's. The static callbacks
// get the display back from their first argument, so it must outlive a running timer.
constexpr int kTemporaryLightMs = 20000;
constexpr int kBlinkMs = 1000;
constexpr int kDisabledMs = 1000;

gui_display* self(void* display) { return static_cast<gui_display*>(display); }

}  // namespace

// The setting "off" overrides the requested mode. A mode outside 0 to 3, such as 7, becomes
// constant_off before the cast, so display_light holds a named value.
void gui_display::set_display_light(int mode) {
  if (settings_.setting(sid::use_backlight) == "off") mode = constant_off;
  if (mode < temporarily_on || mode > constant_off) mode = constant_off;
  display_light = static_cast<display_light_mode_t>(mode);
  switch (display_light) {
    case temporarily_on:
      display_light_on();
      TIMEOUT_START(display_light_timer, kTemporaryLightMs, light_timeout, 0, this, nullptr);
      break;
    case blinking:
      // The light keeps its present state until the first toggle one second later; a full on-off
      // cycle takes two seconds.
      TIMEOUT_START(display_light_timer, kBlinkMs, toggle_light, 0, this, nullptr);
      break;
    case constant_on:
      // The timer is stopped first, or a pending timeout or blink step would later change the
      // constant light.
      display_light_timer.stop();
      display_light_on();
      break;
    case constant_off:
      display_light_timer.stop();
      display_light_off();
      break;
  }
}

void gui_display::restore_display_light() { set_display_light(machine_.is_idle_state() ? temporarily_on : constant_on); }

void gui_display::display_light_on() {
  // The level is recorded even when the phone has no display device.
  backlight_level = 15;
  if (DisplayDevice* d = phone_.display()) d->On();
}

void gui_display::display_light_off() {
  backlight_level = 0;
  if (DisplayDevice* d = phone_.display()) d->Off();
}

void gui_display::toggle_light(void* display, void*) {
  gui_display* g = self(display);
  g->blink_phase_ = !g->blink_phase_;
  if (g->blink_phase_) g->display_light_on();
  else g->display_light_off();
  // Each step starts the next, so blinking lasts until set_display_light stops or reuses the
  // timer.
  TIMEOUT_START(g->display_light_timer, kBlinkMs, toggle_light, 0, g, nullptr);
}

void gui_display::light_timeout(void* display, void*) { self(display)->display_light_off(); }

void gui_display::disableDisplay(bool disable) {
  if (log_get_level(LOG_MOD_GUI) >= 5)
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "Display disabled state: [%s]\n", disable ? "on" : "off");
  display_disabled_flag = disable ? 1 : 0;
  // The period ends by itself: the timeout calls disableDisplay(false), which clears the flag and
  // starts no timer.
  if (disable) TIMEOUT_START(display_disable_timer, kDisabledMs, enable_display_timeout, 0, this, nullptr);
}

void gui_display::enable_display_timeout(void* display, void*) { self(display)->disableDisplay(false); }

void gui_display::send_backlight(int level) {
  lpcp_writer w("DISPLAY BACKLIGHT");
  w.header("Value", level);
  w.header("CSeq", lpcp_.next_cseq_text());
  send_message(lpcp_, w);
  backlight_level = level;
}

void gui_display::send_display_clear_lid() {
  lpcp_writer w("DISPLAY CLEAR_LID");
  w.header("CSeq", lpcp_.next_cseq_text());
  send_message(lpcp_, w);
  // Subscribers must draw the picture before the flush, which sends what the canvas holds at that
  // moment.
  events.raise(&display_events::draw_startup_image);
  flush(false);
}
