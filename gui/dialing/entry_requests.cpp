// What the dialling screen asks of the rest of the phone: the audio device
// of a dial key, a directory look-up of the typed text, the "button" key's
// server told of an abandoned entry, whom a call is made on behalf of, and
// the calls off hook.

#include "gui/base/dial_key.h"
#include "gui/calls/calls.h"
#include "gui/dialing/dialing.h"
#include "sip/sip_interface.h"

int gui_dialing::audio_device_of_key(const str& key) { return audio_device_of_dial_key(key); }

// ---- the typed text ---------------------------------------------------------

// The directory's answers come later, as a list of contacts to choose from.
void gui_dialing::request_directory_lookup(const str& text, int kind) {
  events.raise(&dialing_events::number_lookup, text, kind);
}

// ---- the state's handlers ---------------------------------------------------

// Abandoning number entry on a "button" key's call tells the key's server.
void gui_dialing::send_abandoned_button_event() {
  const channel_iterator offhook = offhook_channel();
  const int k = offhook.valid() ? offhook->line_key : -1;
  if (k < 0) return;
  const dialing_key line_key = key_at(k);
  if (!line_key.configured || !(line_key.type == "button")) return;
  const str value = line_key.value.trim();
  const int record = value.is_number() ? value.to_int(0) - 1 : value.equals(str("dnd"), false) ? 139 : 0;
  events.raise(&dialing_events::button_call_abandoned, record, line_key.identity_number - 1);
}

// ---- the function keys --------------------------------------------------------

dialing_key gui_dialing::key_named(const str& key) {
  return events.ask(&dialing_events::key_named, dialing_key(), key);
}

dialing_key gui_dialing::key_at(int index) {
  return events.ask(&dialing_events::key_at, dialing_key(), index);
}

bool gui_dialing::function_key_pressed(const str& key) {
  return events.ask(&dialing_events::function_key_pressed, false, key);
}

str gui_dialing::remote_contact_uri_of(const line_status& channel) { return services_.sip.call_on_behalf_of(channel.id); }

// ---- the calls off hook -------------------------------------------------------

gui_dialing::channel_iterator gui_dialing::offhook_channel() { return calls_.find_channel(line_status::offhook); }

void gui_dialing::drop_offhook_calls(int reason) {
  calls_.delete_channels(line_status::offhook, line_status::offhook, reason);
}

bool gui_dialing::offhook_call_on_behalf() {
  for (const line_status& c : calls_.channels)
    if (c.call_state == line_status::offhook && !remote_contact_uri_of(c).empty()) return true;
  return false;
}
