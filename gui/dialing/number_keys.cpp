// The dialling screen's keys (dial, typed character, cancel, line keys)
// and its picture.

#include "core/log.h"
#include "gui/base/selection_list.h"
#include "gui/calls/calls.h"
#include "gui/dialing/dialing.h"
#include "gui/display/display.h"
#include "gui/edit/edit.h"
#include "gui/identities/identities.h"
#include "gui/display/fkey_enum.h"
#include "gui/state/state_machine.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

#include <initializer_list>

namespace {

// Turns key names into changes of the number entry and draws the result. key_on_edit_number hands
// the key to a handler, and false lets the generic key action follow. A dial key goes to
// number_entry_dial_char, which updates the edit buffer, derives dial_text through dialplan and
// guess, and may feed ENTER back into key_on_edit_number to dial at once. Where dial_text differs
// from the edit buffer, a guess or a rewritten number is showing; both cancelling and drawing
// depend on that comparison.
constexpr int kCursorStyleMs = 1000;
constexpr int kDialHintText = 264;
constexpr int kEnterNumberText = 260;

// One digit, "*", "#" or ".".
bool is_dial_key(const str& key) {
  if (key.length() != 1) return false;
  char c = key[0];
  return (c >= '0' && c <= '9') || c == '*' || c == '#' || c == '.';
}

bool is_one_of(const str& key, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (key.equals(str(name))) return true;
  return false;
}

// The service codes that, followed by "#", start the test call.
bool is_test_call_code(const str& text) { return text == "#*8378" || text == "*#8378"; }

}  // namespace

bool gui_dialing::key_on_edit_number(const str& key) {
  // The guesses belong to the text before this key, so they go first. The keys listed here keep
  // them because they move in the list or dial its selected row, which number_entry_dial still has
  // to read.
  if (!is_one_of(key, {"F_OK", "ENTER", "OFFHOOK", "F_UP", "F_DOWN"})) drop_guesses();
  if (is_dial_key(key)) return number_entry_dial_char(key);
  // The text after "uni" goes in at the cursor as it is, without dialplan or guess. The cursor
  // advances by the text's length in bytes, so a two-byte character moves it by 2.
  if (key.starts_with(str("uni"))) {
    str text = key.substr(3);
    const str edit_buffer = edit_.edit_buffer;
    const int edit_cursor = edit_.edit_cursor;
    edit_.edit_buffer = edit_buffer.left(edit_cursor) + text + edit_buffer.substr(edit_cursor);
    edit_.edit_cursor = edit_cursor + text.length();
    dial_text = edit_.edit_buffer;
    cursor_style = 2;
    machine_.DisplayState();
    return true;
  }
  if (is_one_of(key, {"CANCEL", "F_CANCEL"})) return number_entry_cancel();
  if (is_one_of(key, {"CLEAR", "F_CLEAR"})) {
    clear_typed_text();
    dial_text.clear();
    guess_active = 0;
    machine_.DisplayState();
    return true;
  }
  // A transfer key dials just while a transfer waits for its target. At other times it runs on to
  // the function key look-up at the end.
  bool transfer_key = is_one_of(key, {"TRANSFER", "F_TRANSFER"});
  if (is_one_of(key, {"ENTER", "OFFHOOK", "HEADSET_OFFHOOK", "SPEAKER", "F_DIAL"}) ||
      (transfer_key && calls_.marks.awaiting_transfer_target)) {
    // With nothing to dial the key does what it does elsewhere: SPEAKER
    // again ends a number entry on the loudspeaker, OFFHOOK moves it to
    // the handset.
    if (!number_entry_dial(key)) (void)machine_.screens().unhandled_key(key);
    return true;
  }
  if (is_one_of(key, {"F_OK", "F_ACCEPT_CALL"})) {
    // A ringing call takes the key before the typed number does, unless a transfer waits for its
    // target. The off-hook calls are dropped before connecting, and the ringing channel is looked
    // up again rather than kept across the deletion.
    if (calls_.find_channel(line_status::ringing).valid() && !calls_.marks.awaiting_transfer_target) {
      drop_offhook_calls(6);
      calls_.connect_channel_with_tone(calls_.find_channel(line_status::ringing));
      return true;
    }
    (void)number_entry_dial(str("ENTER"));
    return false;
  }
  // Must stand before the cursor keys: with nothing to dial, LEFT and RIGHT are audio keys. F_LEFT
  // and F_RIGHT are not listed here and still move the cursor.
  if (is_one_of(key, {"LEFT", "RIGHT"}) && dial_text.empty()) {
    events.raise(&dialing_events::audio_key, key);
    return true;
  }
  if (is_one_of(key, {"LEFT", "F_LEFT"})) return number_entry_cursor(false);
  if (is_one_of(key, {"RIGHT", "F_RIGHT"})) return number_entry_cursor(true);
  if (is_one_of(key, {"F_URLU", "F_URLL", "F_123", "F_HEB", "F_CYRILLIC"})) {
    multitap_pending = 0;
    // With URL dialling blocked the input mode stays as it is, yet the key is still consumed.
    if (!setting_bool(sid::block_url_dialing)) edit_.cycle_input_mode();
    machine_.DisplayState();
    return true;
  }
  if (key.equals(str("F_BACK"))) return number_entry_back();
  if (is_one_of(key, {"F_UP", "F_DOWN"})) {
    if (!guess_names.empty()) {
      if (key.equals(str("F_UP"))) selection_list_.up(1);
      else selection_list_.down(1);
      machine_.DisplayState();
    }
    return true;
  }
  const dialing_key named = key_named(key);
  if (!named.function_key) return false;  // the generic key action runs after the state
  // A function key without a position has no line key settings to judge by, so it is passed on
  // directly; the others go through the rules by key type.
  if (named.index < 0) return function_key_pressed(key);
  return edit_number_line_key(key);
}

// Decides by the key's type whether the entry's off-hook call and typed text make way before the
// key acts. An unconfigured key returns false and is left to the generic action.
bool gui_dialing::edit_number_line_key(const str& key) {
  const dialing_key named = key_named(key);
  if (named.index < 0 || !named.configured) return false;
  const str& type = named.type;
  const bool seized = named.line_seized;
  if (is_one_of(type, {"dest", "icom", "button", "keyevent", "orbit", "speed", "blf", "presence", "bossadmin"})) {
    // The off-hook call is dropped so that the key's own action can take over. It stays if the
    // key's line is seized or if an off-hook call is being made on behalf of someone.
    if (!seized && !offhook_call_on_behalf()) drop_offhook_calls(6);
    return function_key_pressed(key);
  }
  if (type == "mult") {
    const monitor_state appearance = named.appearance;
    // A seized key of this type is acted on here just when its call is talking or held; in another
    // state the typed number and the off-hook call stay untouched.
    if (seized && appearance != monitor_state::talking && appearance != monitor_state::held) return false;
    dial_text.clear();
    drop_offhook_calls(6);
    last_fkey = key;
    return function_key_pressed(key);
  }
  if (type == "line") {
    // Unlike "mult", this type leaves the off-hook calls alone, and a seized line goes to the
    // generic action whatever its state.
    if (seized) return false;
    dial_text.clear();
    last_fkey = key;
    return function_key_pressed(key);
  }
  // Remaining types are remembered in last_fkey and consumed without further action.
  last_fkey = key;
  return true;
}

// The row selected in the guess list wins, then an earlier selected_guess, then dial_text. False
// means there was nothing to dial, which key_on_edit_number uses to fall back on the key's general
// meaning.
bool gui_dialing::number_entry_dial(const str& key) {
  if (!guess_names.empty()) {
    str item, value;
    if (selection_list_.get_selected(item, value) >= 0 && !value.empty()) selected_guess = value;
  }
  str text = !selected_guess.empty() ? selected_guess : dial_text;
  if (text.empty()) return false;
  text = ip_from_star_notation(text);
  calls_.dial(audio_device_of_key(key), text, identities_.usable_identity_address(), str(), false);
  return true;
}

bool gui_dialing::number_entry_dial_char(const str& key) {
  str edit_buffer = edit_.edit_buffer;
  // Tested before the "#" is inserted, while the buffer still holds exactly the code: "*#8378"
  // followed by "#" starts the call. Without a destination the "#" is handled like any other.
  if (key == "#" && is_test_call_code(edit_buffer) && setting_bool(sid::test_call_codes)) {
    str destination = setting(sid::test_call_destination).trim();
    if (!destination.empty()) return start_test_call(destination);
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "Test call code without a test_call_destination\n");
  }
  // Outside digit mode "#" is not typed but asks for the next guess.
  if (key == "#" && edit_.input_mode != text_mode::digits) {
    dial_text = determine_guess_number(edit_buffer, true, true);
    machine_.DisplayState();
    return true;
  }
  int edit_cursor = edit_.edit_cursor;
  // With "0301", the cursor at 2 and key "5", the buffer becomes "03501" and the cursor 3.
  edit_buffer = edit_buffer.left(edit_cursor) + key + edit_buffer.substr(edit_cursor);
  edit_cursor += key.length();
  edit_.edit_buffer = edit_buffer;
  edit_.edit_cursor = edit_cursor;
  bool send_now = false;
  str fixed_identity;
  dial_text = evaluate_dialplan(edit_buffer, send_now, fixed_identity);
  // Read again because the dialplan step may have changed the edit buffer. With a second dial tone
  // it can now be empty, and the cursor then has to return to 0.
  edit_buffer = edit_.edit_buffer;
  const bool digits = edit_.input_mode == text_mode::digits;
  // A guess is sought just when the dialplan left the digits as typed; otherwise it would
  // overwrite the rewritten number.
  if (!send_now && !dial_text.empty() && digits && dial_text == edit_buffer)
    dial_text = determine_guess_number(edit_buffer, guess_active != 0);
  if (second_dialtone_active && edit_buffer.empty()) edit_.edit_cursor = 0;
  cursor_style = !digits ? 1 : 2;
  if (!digits) TIMEOUT_START(cursor_style_timer, kCursorStyleMs, cursor_style_timeout, 0, this, nullptr);
  if (setting_bool(sid::overlap_dialing)) overlap_dial();
  if (!fixed_identity.empty()) {
    log_printf(LOG_INFO, 0, "Dialplan entry with fixed outgoing identity %s matched.\n", fixed_identity.c_str());
    // The identity has to be selected before ENTER is sent below, because number_entry_dial reads
    // the identity's address at that moment.
    identities_.select_identity_for_address(fixed_identity);
  }
  if (send_now) return key_on_edit_number(str("ENTER"));
  machine_.DisplayState();
  return true;
}

bool gui_dialing::number_entry_cancel() {
  // The first cancel takes back a guess or rewritten number and keeps the entry. Once dial_text
  // equals the edit buffer, the next cancel gives the entry up.
  if (!selected_guess.empty() || dial_text != edit_.edit_buffer) {
    selected_guess.clear();
    dial_text = edit_.edit_buffer;
    guess_active = 0;
    machine_.DisplayState();
    return true;
  }
  // Has to run before the off-hook calls are dropped, since it finds the line key through the
  // off-hook channel.
  send_abandoned_button_event();
  clear_typed_text();
  dial_text.clear();
  guess_active = 0;
  drop_offhook_calls(3);
  events.raise(&dialing_events::entry_given_up);
  machine_.goto_best_state(true);
  // The best state may again be number entry, and the screen must then show the cleared text.
  if (dialing_shown()) display_on_edit_number();
  return true;
}

void gui_dialing::display_on_edit_number() {
  if (!guess_names.empty()) {
    draw_guess_list();
    return;
  }
  const channel_iterator ringing = calls_.find_channel(line_status::ringing);
  const str name = ringing.valid() ? calls_.remote_contact_text(*ringing) : str();
  str hint;
  if (dial_hint_due && !dial_text.empty()) {
    hint = settings_.text(kDialHintText);
    dial_hint_due = false;
  }
  int mode_key = setting_bool(sid::block_url_dialing) ? 0 : edit_.input_mode_softkey();
  const str mode_name = edit_.input_mode_name();
  hint = hint.empty() ? mode_name : hint + " " + mode_name;
  int third = fkey_enum::contactpool;
  int fourth = 0;
  // A ringing caller's name brings the OK key, which accepts that call, and the transfer key
  // unless it is disabled. While a transfer waits for its target both are left out.
  if (!name.empty() && !calls_.marks.awaiting_transfer_target) {
    fourth = fkey_enum::ok;
    if (!setting_bool(sid::disable_transfer_soft_key_in_call)) third = display_.softkey_for_key_action(str("F_TRANSFER"));
  }
  str title_setting = setting(sid::enter_number_title);
  // An empty title and the word "lang_enter_number" both select the built-in text; other values
  // are shown literally.
  str title = title_setting.empty() || title_setting == "lang_enter_number" ? settings_.text(kEnterNumberText)
                                                                             : title_setting;
  int line_mode = cursor_style;
  const str edit_buffer = edit_.edit_buffer;
  // When the two texts differ, the number line keeps what was typed, while the hint line shows
  // what would be dialled in place of the hint or mode name.
  if (edit_buffer != dial_text) {
    hint = dial_text;
    line_mode = 0;
  }
  // The format is applied to a copy for display; the edit buffer stays plain, so cursor and
  // dialplan work on the bare digits.
  str number =
      edit_.input_mode == text_mode::digits && all_digits(edit_buffer) ? format_us_number(edit_buffer) : edit_buffer;
  const int keys[4] = {mode_key, fkey_enum::back, third, fourth};
  display_.draw_call_screen(title, number, hint, name, 0, keys, line_mode);
}

void gui_dialing::overlap_dial() {
  // The call off hook goes out again with the longer number.
  const channel_iterator channel = offhook_channel();
  if (!channel.valid()) return;
  channel->remote = edit_.edit_buffer;
  // ~0u lies beyond the identity range, so make_dial_uri takes the current identity. The channel's
  // own id is sent again, so the longer number belongs to the same call.
  services_.sip.start_outgoing_call(str(channel->id, 0), make_dial_uri(channel->remote, ~0u, false, false, false),
                                    str(), str(), str(), 0, false);
}

// The identity's user_ice is off while the channel is allocated. Neither
// write reaches the stored settings.
bool gui_dialing::start_test_call(const str& destination) {
  edit_.edit_buffer = destination;
  edit_.edit_cursor = destination.length();
  const int identity = identities_.current_identity() + 1;
  const bool ice = settings_.has_store() && parse_bool(setting(aid::user_ice, identity), false);
  // The raw setting is kept so that exactly this text can be written back, rather than a form
  // derived from the parsed value.
  const str kept = ice ? settings_.raw_setting(aid::user_ice, identity) : str();
  settings* store = settings_.store();
  if (ice && store != nullptr) store->set_array_value(aid::user_ice, identity, str("off"), true, false, true);
  if (const channel_iterator offhook = offhook_channel(); offhook.valid()) calls_.delete_channel(offhook, 6);
  const bool allocated = calls_.allocate_channel(++calls_.last_channel_id, false, -1, str(), str(), -1).valid();
  // Restored before the result is tested, so a failed allocation does not leave the setting at
  // "off".
  if (ice && store != nullptr) store->set_array_value(aid::user_ice, identity, kept, true, false, true);
  if (!allocated) return false;
  dial_text = edit_.edit_buffer;
  return key_on_edit_number(str("ENTER"));
}
