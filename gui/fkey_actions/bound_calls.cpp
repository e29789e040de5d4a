// What the call keys do with the call bound to them: opening the number
// entry on a key's call. The delay in which further park-key presses are
// refused is the keys component's (gui/keys/park_key.cpp).

#include "gui/fkey_actions/fkey_actions.h"

void gui_fkey_actions::start_dialing_on_channel(channel_iterator channel, const str& number) {
  if (!channel.valid()) return;
  host_.hold_other_channels(calls_.channels.end());
  channel->set_call_state(line_status::offhook);
  host_.set_edit_buffer(number, number.length());
  audio_.set_intercom_audio_device(false);
  machine_.goto_state(gui_state::edit_number);
}
