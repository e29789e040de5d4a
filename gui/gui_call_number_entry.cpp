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

// Every typed digit sends the call of the channel off hook again, with
// the longer number.
void gui_object::overlap_dial() {
  channel_iterator channel = find_channel(line_status::offhook);
  if (!channel.valid()) return;
  channel->remote = edit_buffer;
  links_.sip.start_outgoing_call(str(channel->id, 0), make_dial_uri(edit_buffer, -1), str(), str(), str(), 0, false);
}

// The call goes out without ICE: the identity's user_ice is off while the
// channel is allocated. Neither write reaches the stored settings.
bool gui_object::start_test_call(const str& destination) {
  edit_buffer = destination;
  edit_cursor = edit_buffer.length();
  const int identity = current_identity_number();
  const bool ice = store_ != nullptr && parse_bool(setting(aid::user_ice, identity), false);
  const str kept = ice ? store_->get_array_raw_value(aid::user_ice, identity) : str();
  if (ice) store_->set_array_value(aid::user_ice, identity, str("off"), true, false, true);
  channel_iterator offhook = find_channel(line_status::offhook);
  if (offhook.valid()) delete_channel(offhook, 6);
  channel_iterator channel = allocate_channel(++last_channel_id, false, -1, str(), str(), -1);
  if (ice) store_->set_array_value(aid::user_ice, identity, kept, true, false, true);
  if (!channel.valid()) return false;
  dial_text = edit_buffer;
  return key_on_edit_number(str("ENTER"));
}
