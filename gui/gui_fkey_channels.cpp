// What the call keys do with the call bound to them: opening the number
// entry on a key's call. The delay in which further park-key presses are
// refused is the keys component's (gui/keys/park_key.cpp).

#include "gui/gui_object.h"

void gui_object::start_dialing_on_channel(channel_iterator channel, const str& number) {
  if (!channel.valid()) return;
  hold_other_channels(channels.end());
  channel->set_call_state(line_status::offhook);
  edit_buffer = number;
  edit_cursor = number.length();
  set_intercom_audio_device();
  goto_state(gui_state::edit_number);
}
