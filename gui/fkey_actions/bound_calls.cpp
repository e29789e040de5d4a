// What the call keys do with the call bound to them: opening the number
// entry on a key's call. The delay in which further park-key presses are
// refused is the keys component's (gui/keys/park_key.cpp).

#include "gui/edit/edit.h"
#include "gui/fkey_actions/fkey_actions.h"

void gui_fkey_actions::set_edit_text(const str& text, int cursor) {
  edit_.edit_buffer = text;
  edit_.edit_cursor = cursor;
}

void gui_fkey_actions::start_dialing_on_channel(channel_iterator channel, const str& number) {
  if (!channel.valid()) return;
  calls_.hold_other_channels(calls_.channels.end());
  channel->set_call_state(line_status::offhook);
  set_edit_text(number, number.length());
  audio_.set_intercom_audio_device(false);
  machine_.goto_state(gui_state::edit_number);
}
