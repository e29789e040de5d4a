// The GUI's display: the host gui_display works through, and the display
// members of gui_object, which forward to the component.

#include "gui/gui_display.h"

#include "core/lpcp_link.h"
#include "gui/gui_object.h"

namespace {

gui_object* self(void* gui) { return static_cast<gui_object*>(gui); }

}  // namespace

// ---- The host ----------------------------------------------------------------

str gui_display_adapter::setting(sid::setting_name id) { return gui_.setting(id); }
bool gui_display_adapter::setting_bool(int id, int index) { return gui_.setting_bool(id, index); }
bool gui_display_adapter::idle_screen() { return gui_.is_idle_state(); }
DisplayDevice* gui_display_adapter::display() { return gui_.links().host.display(); }
str gui_display_adapter::next_cseq_text() { return gui_.links().lpcp.next_cseq_text(); }
void gui_display_adapter::send_lid(lpcp_writer& w) { send_message(gui_.links().lpcp, w); }
void gui_display_adapter::draw_startup_image() { gui_.draw_startup_image(); }
void gui_display_adapter::flush(bool indicator) { gui_.canvas.Flush(gui_, indicator); }
bool gui_display_adapter::connected_screen() { return gui_.state == gui_state::connected; }

bool gui_display_adapter::connected_call_recording(int& recording) {
  gui_object::channel_iterator talking = gui_.find_channel(line_status::connected);
  if (!talking.valid()) return false;
  recording = talking->recording;
  return true;
}

// ---- The display members of gui_object ---------------------------------------

str gui_object::softkey_label(int id) const { return display_.softkey_label(id); }
str gui_object::softkey_label_text(int id) const { return display_.softkey_label_text(id); }
void gui_object::set_softkey(int id, int position) { display_.set_softkey(id, position); }
void gui_object::set_softkeys(const list<int>& ids, bool from_start) { display_.set_softkeys(ids, from_start); }
void gui_object::set_softkeys(int id, bool from_start) { display_.set_softkeys(id, from_start); }
void gui_object::set_softkey_row(int id, bool from_start) { display_.set_softkey_row(id, from_start); }
bool gui_object::has_softkeys() const { return display_.has_softkeys(); }
void gui_object::init_softkey_labels() { display_.init_softkey_labels(); }
void gui_object::clear_document_softkeys() { display_.clear_document_softkeys(); }
void gui_object::draw_title(const str& title) { display_.draw_title(title); }
void gui_object::draw_softkeys() { display_.draw_softkeys(); }

void gui_object::set_display_light(int mode) { display_.set_display_light(mode); }
void gui_object::restore_display_light() { display_.restore_display_light(); }
void gui_object::display_light_on() { display_.display_light_on(); }
void gui_object::display_light_off() { display_.display_light_off(); }
void gui_object::toggle_light(void* gui, void*) { gui_display::toggle_light(&self(gui)->display_, nullptr); }
void gui_object::light_timeout(void* gui, void*) { gui_display::light_timeout(&self(gui)->display_, nullptr); }
void gui_object::disableDisplay(bool disable) { display_.disableDisplay(disable); }
void gui_object::enable_display_timeout(void* gui, void*) {
  gui_display::enable_display_timeout(&self(gui)->display_, nullptr);
}
bool gui_object::display_disabled() { return display_.display_disabled(); }
void gui_object::send_backlight(int level) { display_.send_backlight(level); }
void gui_object::send_display_clear_lid() { display_.send_display_clear_lid(); }
void gui_object::draw_ringer_animation() { display_.draw_ringer_animation(); }
void gui_object::draw_ringer_frame(const str& bmp) { display_.draw_ringer_frame(bmp); }
void gui_object::draw_recording_dot() { display_.draw_recording_dot(); }

// The flush hook of the canvas: the recording mark is its only overlay.
void gui_object::flush_overlay() { display_.draw_recording_dot(); }
