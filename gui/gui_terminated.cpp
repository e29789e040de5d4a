// The end-of-call screen's number entry that begins with a typed key (its
// tone, message, time, drawing and keys are the calls component's,
// gui/calls/terminated.cpp). Also the timer callback that presses CANCEL.

#include "gui/gui_object.h"

namespace {

gui_object* self(void* gui) { return static_cast<gui_object*>(gui); }

}  // namespace

void gui_object::user_input_on_terminated() {}

bool gui_object::start_number_entry(const str& key, int identity, bool multitap) {
  channel_iterator channel = allocate_channel(last_channel_id + 1, false, -1, str(), str(), identity);
  if (!channel.valid()) return false;
  ++last_channel_id;
  channel->set_call_state(line_status::offhook);
  load_input_mode();
  edit_buffer = multitap && input_mode != 0 ? multitap_char(key, 0, input_mode == 2) : key;
  edit_cursor = edit_buffer.length();
  apply_preselection();
  goto_state(gui_state::edit_number);
  return true;
}

void gui_object::press_cancel_key(void* gui, void*) {
  gui_object* g = self(gui);
  g->OnKey(str("CANCEL"), true, false);
  g->OnKey(str("CANCEL"), false, false);
}
