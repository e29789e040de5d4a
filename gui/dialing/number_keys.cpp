// The dialling screen's dial, character and cancel keys, and its picture.

#include "core/log.h"
#include "gui/dialing/dialing.h"
#include "gui/display/fkey_enum.h"

namespace {

constexpr int kCursorStyleMs = 1000;
constexpr int kDialHintText = 264;
constexpr int kEnterNumberText = 260;

// The service codes that, followed by "#", start the test call.
bool is_test_call_code(const str& text) { return text == "#*8378" || text == "*#8378"; }

}  // namespace

void gui_dialing::number_entry_dial(const str& key) {
  if (!guess_names.empty()) {
    const str value = host_.selected_list_value();
    if (!value.empty()) selected_guess = value;
  }
  str text = !selected_guess.empty() ? selected_guess : dial_text;
  if (text.empty()) return;
  text = ip_from_star_notation(text);
  host_.dial_number(key, text);
}

bool gui_dialing::number_entry_dial_char(const str& key) {
  str edit_buffer = host_.edit_buffer();
  if (key == "#" && is_test_call_code(edit_buffer) && setting_bool(sid::test_call_codes)) {
    str destination = setting(sid::test_call_destination).trim();
    if (!destination.empty()) return host_.start_test_call(destination);
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "Test call code without a test_call_destination\n");
  }
  if (key == "#" && host_.input_mode() != 0) {
    dial_text = determine_guess_number(edit_buffer, true, true);
    host_.redraw();
    return true;
  }
  int edit_cursor = host_.edit_cursor();
  edit_buffer = edit_buffer.left(edit_cursor) + key + edit_buffer.substr(edit_cursor);
  edit_cursor += key.length();
  host_.set_edit_buffer(edit_buffer);
  host_.set_edit_cursor(edit_cursor);
  bool send_now = false;
  str fixed_identity;
  dial_text = evaluate_dialplan(edit_buffer, send_now, fixed_identity);
  edit_buffer = host_.edit_buffer();
  const int input_mode = host_.input_mode();
  if (!send_now && !dial_text.empty() && input_mode == 0 && dial_text == edit_buffer)
    dial_text = determine_guess_number(edit_buffer, guess_active != 0);
  if (second_dialtone_active && edit_buffer.empty()) host_.set_edit_cursor(0);
  cursor_style = input_mode != 0 ? 1 : 2;
  if (input_mode != 0) TIMEOUT_START(cursor_style_timer, kCursorStyleMs, cursor_style_timeout, 0, this, nullptr);
  if (setting_bool(sid::overlap_dialing)) host_.overlap_dial();
  if (!fixed_identity.empty()) {
    log_printf(LOG_INFO, 0, "Dialplan entry with fixed outgoing identity %s matched.\n", fixed_identity.c_str());
    host_.select_identity_for_address(fixed_identity);
  }
  if (send_now) return host_.number_entry_key(str("ENTER"));
  host_.redraw();
  return true;
}

bool gui_dialing::number_entry_cancel() {
  if (!selected_guess.empty() || dial_text != host_.edit_buffer()) {
    selected_guess.clear();
    dial_text = host_.edit_buffer();
    guess_active = 0;
    host_.redraw();
    return true;
  }
  host_.send_abandoned_button_event();
  host_.clear_typed_text();
  dial_text.clear();
  guess_active = 0;
  host_.drop_offhook_calls(3);
  host_.finish_pending_conference();
  host_.goto_best_state();
  if (host_.dialing_shown()) display_on_edit_number();
  return true;
}

void gui_dialing::display_on_edit_number() {
  if (!guess_names.empty()) {
    host_.draw_guess_list();
    return;
  }
  const str name = host_.ringing_caller();
  str hint;
  if (dial_hint_due && !dial_text.empty()) {
    hint = host_.text(kDialHintText);
    dial_hint_due = false;
  }
  int mode_key = setting_bool(sid::block_url_dialing) ? 0 : host_.input_mode_softkey();
  static const char* const kModeNames[] = {"123", "abc", "ABC"};
  const int input_mode = host_.input_mode();
  const char* mode_name = kModeNames[input_mode >= 0 && input_mode < 3 ? input_mode : 0];
  hint = hint.empty() ? str(mode_name) : hint + " " + mode_name;
  int third = fkey_enum::contactpool;
  int fourth = 0;
  if (!name.empty() && !host_.awaiting_transfer_target()) {
    fourth = fkey_enum::ok;
    if (!setting_bool(sid::disable_transfer_soft_key_in_call)) third = host_.softkey_for_key_action(str("F_TRANSFER"));
  }
  str title_setting = setting(sid::enter_number_title);
  str title = title_setting.empty() || title_setting == "lang_enter_number" ? host_.text(kEnterNumberText)
                                                                             : title_setting;
  int line_mode = cursor_style;
  const str edit_buffer = host_.edit_buffer();
  if (edit_buffer != dial_text) {
    hint = dial_text;
    line_mode = 0;
  }
  str number = input_mode == 0 && all_digits(edit_buffer) ? format_us_number(edit_buffer) : edit_buffer;
  const int keys[4] = {mode_key, fkey_enum::back, third, fourth};
  host_.draw_call_screen(title, number, hint, name, keys, line_mode);
}
