// Entry points of the GUI state machine whose bodies come with the GUI
// states. Until then a small stand-in keeps the phone usable on the host:
// goto_state changes the state and redraws, the redraw draws the idle
// screen, number entry and a titled screen for the other states, and the
// idle and number-entry states take the hook and dial keys.

#include "core/pending.h"
#include "gui/fkey_enum.h"
#include "gui/gui_object.h"

namespace {

bool is_dial_key(const str& key) {
  return key.length() == 1 && ((key[0] >= '0' && key[0] <= '9') || key[0] == '*' || key[0] == '#' || key[0] == '.');
}

}  // namespace

bool gui_object::SelectionListCtx::ticker_running() const {
  PENDING("gui_object::SelectionListCtx::ticker_running");
  return false;
}
void gui_object::SelectionListCtx::reset_ticker() { PENDING("gui_object::SelectionListCtx::reset_ticker"); }
void gui_object::SelectionListCtx::draw(bool) { PENDING("gui_object::SelectionListCtx::draw"); }

void gui_object::goto_state(int new_state) {
  PENDING("gui_object::goto_state");
  if (blocked_states.contains(new_state)) return;
  previous_state = state;
  state = new_state;
  DisplayState(false, 0);
}

void gui_object::goto_best_state(bool) { PENDING("gui_object::goto_best_state"); }

void gui_object::DisplayState(bool now, int) {
  PENDING("gui_object::DisplayState");
  if (!now) {
    TIMEOUT_START(redraw_timer, 0, redraw_timeout, 0, this, nullptr);
    return;
  }
  static const int kNoKeys[4] = {-1, 0, 0, 0};
  if (state == kStateIdle) {
    str time_text, date_text;
    format_date_time(time_text, date_text);
    idle_softkeys();
    draw_text_page(false, identity_address(current_identity_number()), date_text + time_text, kNoKeys);
    canvas.Flush(*this, true);
  } else if (state == kStateEditNumber) {
    const int keys[4] = {fkey_enum::cancel, 0, 0, 0};
    edit_cursor = edit_buffer.length();
    draw_call_screen(identity_address(current_identity_number()), edit_buffer, str(), str(), 0, keys, 2);
  } else {
    draw_message_screen(state_name(state), str(), str(), kNoKeys);
  }
}

void gui_object::redraw_timeout(void* gui, void*) { static_cast<gui_object*>(gui)->DisplayState(true, 0); }

bool gui_object::on_key(const str& key) {
  PENDING("gui_object::on_key");
  if (state == kStateIdle && (key == "OFFHOOK" || is_dial_key(key))) {
    edit_buffer = key == "OFFHOOK" ? str() : key;
    goto_state(kStateEditNumber);
    return true;
  }
  if (state == kStateEditNumber) {
    if (is_dial_key(key)) {
      edit_buffer += key;
      return true;
    }
    if (key == "ONHOOK" || key == "CANCEL" || key == "F_CANCEL") {
      edit_buffer.clear();
      goto_state(kStateIdle);
      return true;
    }
  }
  return false;
}

void gui_object::user_input() { PENDING("gui_object::user_input"); }

bool gui_object::fixed_key_is_configured(const str&) {
  PENDING("gui_object::fixed_key_is_configured");
  return false;
}

void gui_object::fixed_key_definition(const str&, str& type, str& value) {
  PENDING("gui_object::fixed_key_definition");
  type.clear();
  value.clear();
}

str gui_object::fkey_type(int) {
  PENDING("gui_object::fkey_type");
  return str();
}

int gui_object::parse_led_key(const str&) {
  PENDING("gui_object::parse_led_key");
  return -1;
}

bool gui_object::run_fkey_action_as_identity(FkeyDefinition&, bool) {
  PENDING("gui_object::run_fkey_action_as_identity");
  return false;
}

bool gui_object::is_non_call_state() {
  PENDING("gui_object::is_non_call_state");
  return false;
}

void gui_object::flush_overlay() { PENDING("gui_object::flush_overlay"); }
