// Number entry: the dialling screen. Typed characters go through the dial
// plan and the completion from the phone book; a dial key, a complete
// dial-plan match or the auto-dial timer starts the call.

#include "gui/gui_object.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

int gui_object::audio_device_of_key(const str& key) {
  if (key.equals(str("SPEAKER"))) return 0;
  if (key.equals(str("HEADSET")) || key.equals(str("HEADSET_OFFHOOK"))) return 1;
  if (key.equals(str("OFFHOOK"))) return 2;
  return 3;
}

// ---- the typed text ---------------------------------------------------------

// The directory's answers come later, as a list of contacts to choose from.
void gui_object::request_directory_lookup(const str& text, int kind) {
  request_info request;
  request.kind = kind;
  request_number_lookup(text, request);
}

// ---- the state's handlers ---------------------------------------------------

// Abandoning number entry on a "button" key's call tells the key's server.
void gui_object::send_abandoned_button_event() {
  channel_iterator offhook = find_channel(line_status::offhook);
  if (!offhook.valid() || offhook->line_key < 0 || offhook->line_key >= kFkeys) return;
  const int k = offhook->line_key;
  if (!(fkey_type(k) == "button")) return;
  const str value = fkey_value(k).trim();
  const int record = value.is_number() ? value.to_int(0) - 1 : value.equals(str("dnd"), false) ? 139 : 0;
  send_button_event(record, fkey_identity_number(k) - 1, 0);
}

str gui_object::remote_contact_uri_of(const line_status& channel) {
  return links_.sip.call_on_behalf_of(channel.id);
}
