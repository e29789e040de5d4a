// The GUI's display: the host gui_display works through, and the display
// members of gui_object, which forward to the component.

#include "gui/gui_display.h"

#include "gui/gui_object.h"

namespace {

gui_object* self(void* gui) { return static_cast<gui_object*>(gui); }

}  // namespace

// ---- The host ----------------------------------------------------------------

void gui_display_adapter::flush(bool indicator) { gui_.canvas.Flush(gui_, indicator); }

bool gui_display_adapter::connected_call_recording(int& recording) {
  gui_object::channel_iterator talking = gui_.find_channel(line_status::connected);
  if (!talking.valid()) return false;
  recording = talking->recording;
  return true;
}

str gui_display_adapter::edit_text() { return gui_.edit_buffer; }
int gui_display_adapter::edit_cursor() { return gui_.edit_cursor; }
str gui_display_adapter::dial_text() { return gui_.dial_text; }
int gui_display_adapter::guess_offset() { return gui_.guess_offset; }


bool gui_display_adapter::has_dialogs() {
  list<str> dialogs, details;
  gui_.build_dialog_list(dialogs, details);
  return !dialogs.empty();
}

bool gui_display_adapter::call_completion_offered() { return gui_.cc_available != 0 && gui_.cc_disabled == 0; }
int gui_display_adapter::call_count() { return gui_.channels.count(); }
bool gui_display_adapter::redirect_always_active() {
  return gui_.redirect_always_active(gui_.current_identity_number());
}
int gui_display_adapter::audio_device() { return gui_.audio_device; }
bool gui_display_adapter::speaker_forced() { return gui_.speaker_forced != 0; }
int gui_display_adapter::remote_key_count() { return gui_object::kRemoteKeys; }

void gui_display_adapter::reset_remote_key(int record, const str& key) {
  fkey_remote_state& remote = gui_.keys_component().fkey_remote_states[record];
  remote.key = key;
  remote.reset();
}

bool gui_display_adapter::minibrowser_owns_screen() { return gui_.minibrowser_owns_screen(); }

// ---- What the display asks of the screens ------------------------------------

void gui_object::display_reactions::draw_startup_image() { gui_.draw_startup_image(); }
void gui_object::display_reactions::draw_lock_icon() { gui_.draw_lock_icon(); }
void gui_object::display_reactions::typed_text_dropped() { gui_.edit_buffer.clear(); }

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
list<int> gui_object::idle_softkeys() { return display_.idle_softkeys(); }
int gui_object::softkey_for_key_action(const str& action) { return display_.softkey_for_key_action(action); }
void gui_object::reset_fkey_remote_states() { display_.reset_fkey_remote_states(); }
str gui_object::softkey_key_name(const str& key) { return display_.softkey_key_name(key); }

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

str gui_object::fit_text_head(const str& text, int width, int font) {
  return gui_display::fit_text_head(text, width, font);
}
str gui_object::fit_text_tail(const str& text, int width, int font) {
  return gui_display::fit_text_tail(text, width, font);
}
int gui_object::utf8_last_char_length(const str& text) { return gui_display::utf8_last_char_length(text); }
int gui_object::text_width(const str& text, int font) const { return display_.text_width(text, font); }
str gui_object::wrap_text(int width, const str& text, int font) const { return display_.wrap_text(width, text, font); }
str gui_object::cut_last_word(int width, const str& text, int font) const {
  return display_.cut_last_word(width, text, font);
}
void gui_object::draw_wrapped_text(int x, int y, int width, int height, const str& text, int font) {
  display_.draw_wrapped_text(x, y, width, height, text, font);
}
void gui_object::draw_text_page(bool framed, const str& title, const str& text, const int keys[4]) {
  display_.draw_text_page(framed, title, text, keys);
}
void gui_object::draw_number_line(int y, const str& text, int line_mode) {
  display_.draw_number_line(y, text, line_mode);
}
void gui_object::draw_call_screen(const str& title, const str& main, const str& right, const str& left, int icon,
                                  const int keys[4], int line_mode) {
  display_.draw_call_screen(title, main, right, left, icon, keys, line_mode);
}
void gui_object::draw_plain_call_screen(const str& title, const str& main, const str& right, const int keys[4],
                                        int line_mode) {
  display_.draw_plain_call_screen(title, main, right, keys, line_mode);
}
void gui_object::draw_message_screen(const str& title, const str& text, const str& bottom, const int keys[4]) {
  display_.draw_message_screen(title, text, bottom, keys);
}
void gui_object::draw_edit_screen(const str& title, const str& text, int cursor, const int keys[4]) {
  display_.draw_edit_screen(title, text, cursor, keys);
}

// The flush hook of the canvas: the recording mark is its only overlay.
void gui_object::flush_overlay() { display_.draw_recording_dot(); }
