// Number entry: the dialling screen. Typed characters go through the dial
// plan and the completion from the phone book; a dial key, a complete
// dial-plan match or the auto-dial timer starts the call.

#include "core/log.h"
#include "gui/fkey_enum.h"
#include "gui/gui_key_words.h"
#include "gui/gui_object.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

namespace {

// One digit, "*", "#" or ".".
bool is_dial_key(const str& key) {
  if (key.length() != 1) return false;
  char c = key[0];
  return (c >= '0' && c <= '9') || c == '*' || c == '#' || c == '.';
}

}  // namespace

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

namespace {

// A typed dial character goes in at the cursor; the dial plan and then the
// completion decide what is shown and whether it is dialled at once.
struct typed_result {
  bool send_now = false;
  str identity;
};

}  // namespace

bool gui_object::key_on_edit_number(const str& key) {
  bool keeps_guesses = key.equals(str("F_OK")) || key.equals(str("ENTER")) || key.equals(str("OFFHOOK")) ||
                       key.equals(str("F_UP")) || key.equals(str("F_DOWN"));
  if (!keeps_guesses) {
    guess_names.clear();
    guess_numbers.clear();
    guess_extra.clear();
  }
  if (is_dial_key(key)) return number_entry_dial_char(key);
  if (key.starts_with(str("uni"))) {
    str text = key.substr(3);
    edit_buffer = edit_buffer.left(edit_cursor) + text + edit_buffer.substr(edit_cursor);
    edit_cursor += text.length();
    dial_text = edit_buffer;
    cursor_style = 2;
    DisplayState(false, 0);
    return true;
  }
  if (key.equals(str("CANCEL")) || key.equals(str("F_CANCEL"))) return number_entry_cancel();
  if (key.equals(str("CLEAR")) || key.equals(str("F_CLEAR"))) {
    edit_buffer.clear();
    dial_text.clear();
    edit_cursor = 0;
    guess_active = 0;
    DisplayState(false, 0);
    return true;
  }
  bool transfer_key = key.equals(str("TRANSFER")) || key.equals(str("F_TRANSFER"));
  if (key.equals(str("ENTER")) || key.equals(str("OFFHOOK")) || key.equals(str("HEADSET_OFFHOOK")) ||
      key.equals(str("SPEAKER")) || key.equals(str("F_DIAL")) || (transfer_key && awaiting_transfer_target)) {
    number_entry_dial(key);
    return true;
  }
  if (key.equals(str("F_OK")) || key.equals(str("F_ACCEPT_CALL"))) {
    channel_iterator ringing = find_channel(line_status::ringing);
    if (ringing.valid() && !awaiting_transfer_target) {
      delete_channels(line_status::offhook, 6);
      connect_channel_with_tone(find_channel(line_status::ringing));
      return true;
    }
    number_entry_dial(str("ENTER"));
    return false;
  }
  if ((key.equals(str("LEFT")) || key.equals(str("RIGHT"))) && dial_text.empty()) {
    update_audio_after_key(key);
    return true;
  }
  if (key.equals(str("LEFT")) || key.equals(str("F_LEFT"))) return number_entry_cursor(false);
  if (key.equals(str("RIGHT")) || key.equals(str("F_RIGHT"))) return number_entry_cursor(true);
  if (key.equals(str("F_URLU")) || key.equals(str("F_URLL")) || key.equals(str("F_123")) ||
      key.equals(str("F_HEB")) || key.equals(str("F_CYRILLIC"))) {
    multitap_pending = 0;
    if (!setting_bool(sid::block_url_dialing)) cycle_input_mode();
    DisplayState(false, 0);
    return true;
  }
  if (key.equals(str("F_BACK"))) return number_entry_back();
  if (key.equals(str("F_UP")) || key.equals(str("F_DOWN"))) {
    if (!guess_names.empty()) {
      if (key.equals(str("F_UP"))) selection_list.up(1);
      else selection_list.down(1);
      DisplayState(false, 0);
    }
    return true;
  }
  if (!is_function_key(key)) return false;  // the generic key action runs after the state
  if (parse_fkey_index(key) < 0) return handle_fkey(key, true);
  return edit_number_line_key(key);
}

// A P or EK key during number entry, by the key's type.
bool gui_object::edit_number_line_key(const str& key) {
  const int index = parse_fkey_index(key);
  if (index < 0 || index >= kFkeys) return false;
  const str type = fkey_type(index);
  const bool seized = links_.sip.has_line_seize_subscription(fkey_identity_number(index) - 1);
  if (key_is_one_of(type, {"dest", "icom", "button", "keyevent", "orbit", "speed", "blf", "presence", "bossadmin"})) {
    if (!seized) {
      bool has_call_for = false;
      for (const line_status& c : channels)
        if (c.call_state == line_status::offhook && !remote_contact_uri_of(c).empty()) has_call_for = true;
      if (!has_call_for) delete_channels(line_status::offhook, 6);
    }
    return handle_fkey(key, true);
  }
  if (type == "mult") {
    const int appearance = key_dialog_states[index].state;
    if (seized && appearance != 2 && appearance != 3) return false;
    dial_text.clear();
    delete_channels(line_status::offhook, 6);
    last_fkey = key;
    return handle_fkey(key, true);
  }
  if (type == "line") {
    if (seized) return false;
    dial_text.clear();
    last_fkey = key;
    return handle_fkey(key, true);
  }
  last_fkey = key;
  return true;
}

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
