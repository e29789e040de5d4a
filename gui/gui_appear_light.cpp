// The display light (temporarily on, blinking, constantly on or off), the
// backlight level and clear requests to lid, and the one-second "display
// disabled" period during which frames are not sent.

#include "core/log.h"
#include "gui/gui_object.h"
#include "core/lpcp_link.h"
#include "phone/device/display_device.h"

namespace {

constexpr int kTemporaryLightMs = 20000;
constexpr int kBlinkMs = 1000;
constexpr int kDisabledMs = 1000;

gui_object* self(void* gui) { return static_cast<gui_object*>(gui); }

}  // namespace

void gui_object::set_display_light(int mode) {
  if (setting(sid::use_backlight) == "off") mode = constant_off;
  if (mode < temporarily_on || mode > constant_off) mode = constant_off;
  display_light = static_cast<display_light_mode_t>(mode);
  switch (display_light) {
    case temporarily_on:
      display_light_on();
      TIMEOUT_START(display_light_timer, kTemporaryLightMs, light_timeout, 0, this, nullptr);
      break;
    case blinking:
      TIMEOUT_START(display_light_timer, kBlinkMs, toggle_light, 0, this, nullptr);
      break;
    case constant_on:
      display_light_timer.stop();
      display_light_on();
      break;
    case constant_off:
      display_light_timer.stop();
      display_light_off();
      break;
  }
}

void gui_object::restore_display_light() { set_display_light(is_idle_state() ? temporarily_on : constant_on); }

void gui_object::display_light_on() {
  backlight_level = 15;
  if (DisplayDevice* d = links_.host.display()) d->On();
}

void gui_object::display_light_off() {
  backlight_level = 0;
  if (DisplayDevice* d = links_.host.display()) d->Off();
}

void gui_object::toggle_light(void* gui, void*) {
  gui_object* g = self(gui);
  g->blink_phase_ = !g->blink_phase_;
  if (g->blink_phase_) g->display_light_on();
  else g->display_light_off();
  TIMEOUT_START(g->display_light_timer, kBlinkMs, toggle_light, 0, g, nullptr);
}

void gui_object::light_timeout(void* gui, void*) { self(gui)->display_light_off(); }

void gui_object::disableDisplay(bool disable) {
  if (log_get_level(LOG_MOD_GUI) >= 5)
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "Display disabled state: [%s]\n", disable ? "on" : "off");
  display_disabled_flag = disable ? 1 : 0;
  if (disable) TIMEOUT_START(display_disable_timer, kDisabledMs, enable_display_timeout, 0, this, nullptr);
}

void gui_object::enable_display_timeout(void* gui, void*) { self(gui)->disableDisplay(false); }

bool gui_object::display_disabled() { return display_disabled_flag != 0; }

void gui_object::send_backlight(int level) {
  lpcp_writer w("DISPLAY BACKLIGHT");
  w.header("Value", level);
  w.header("CSeq", links_.lpcp.next_cseq_text());
  send_message(links_.lpcp, w);
  backlight_level = level;
}

void gui_object::send_display_clear_lid() {
  lpcp_writer w("DISPLAY CLEAR_LID");
  w.header("CSeq", links_.lpcp.next_cseq_text());
  send_message(links_.lpcp, w);
  draw_startup_image();
  canvas.Flush(*this, false);
}
