// Call completion: a dialog subscription watches a busy or unanswered
// party, and the Call_completion screen offers to call it back once it
// is free. The watch is kept by the call features (gui/call_features/).

#include "gui/fkey_enum.h"
#include "gui/gui_key_words.h"
#include "gui/gui_object.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

constexpr int kToneAlert = 17;
// The OK key names no audio device, so a call started with it carries this value instead of one
// from audio_device_of_key.
constexpr int kAnyDevice = 3;

}  // namespace

// ---- The watch, kept by the call features -----------------------------------------

void gui_object::call_completion_subscribe(const str& uri) { features_.call_completion_subscribe(uri); }
void gui_object::call_completion_unsubscribe() { features_.call_completion_unsubscribe(); }
void gui_object::call_completion_wait() { features_.call_completion_wait(); }
void gui_object::end_unaccepted_call_completion() { features_.end_unaccepted_call_completion(); }
void gui_object::call_completion_clear() { features_.call_completion_clear(); }
void gui_object::if_dialog(const str& name, const str& state_text, const str& entity) {
  features_.if_dialog(name, state_text, entity);
}

// ---- the Call_completion screen -----------------------------------------------------

void gui_object::enter_on_call_completion() {}
void gui_object::leave_call_completion() {}
void gui_object::user_input_on_call_completion() {}

// The flag cc_remote_idle picks the text, the tone and the light together. A free party gives a
// question ending in "?", an alert tone and a blinking light; a busy one gives a plain notice, no
// tone and a temporary light.
void gui_object::display_on_call_completion(bool) {
  str remote = format_remote_identity(cc_remote);
  const int keys[4] = {0, 0, fkey_enum::cancel, fkey_enum::ok};
  if (cc_remote_idle != 0) {
    draw_text_page(false, get_text(606), get_text(610) + remote + "?", keys);
    canvas.Flush(*this, true);
    set_synth_mode(kToneAlert, audio_device, false);
  } else {
    draw_text_page(false, get_text(606), get_text(609) + remote, keys);
    canvas.Flush(*this, true);
  }
  set_display_light(cc_remote_idle != 0 ? blinking : temporarily_on);
}

void gui_object::call_completion_call(int device) {
  // The copy keeps the address for start_call, whatever the unsubscribe does to cc_remote.
  str uri = cc_remote;
  call_completion_unsubscribe();
  start_call(uri, usable_identity_address(), device, str(), str("hold"));
}

// False is returned for the keys handled or swallowed here; the rest get the answer of
// unhandled_key.
bool gui_object::key_on_call_completion(const str& key) {
  if (key_is_one_of(key, {"CANCEL", "F_CANCEL", "ONHOOK", "CLEAR"})) {
    call_completion_unsubscribe();
    goto_best_state(false);
    return false;
  }
  if (key_is_one_of(key, {"ENTER", "F_OK"})) {
    // While the party is still busy, OK means "keep watching": the watch goes on and the screen is
    // left. Once it is free, OK places the call.
    if (cc_remote_idle == 0) {
      call_completion_wait();
      goto_best_state(false);
    } else {
      call_completion_call(kAnyDevice);
    }
    return false;
  }
  if (key_is_one_of(key, {"RIGHT", "LEFT", "MENU"})) return false;
  if (key_is_one_of(key, {"OFFHOOK", "SPEAKER", "HEADSET_OFFHOOK"})) {
    // An answer of 1 acts as CANCEL and 0 does nothing. Other answers start the call on the key's
    // own device, but not before the party is free.
    int answer = redial_audio_key_result(key);
    if (answer == 1) return key_on_call_completion(str("CANCEL"));
    if (answer != 0 && cc_remote_idle != 0) call_completion_call(audio_device_of_key(key));
    return false;
  }
  if (is_dial_char(key)) {
    // With the offer to call showing, digits are swallowed. Before that, a digit leaves the watch
    // waiting and begins a new call with that digit.
    if (cc_remote_idle != 0) return false;
    call_completion_wait();
    new_call_with_key(key);
    return false;
  }
  if (is_function_key(key)) return false;
  return unhandled_key(key);
}
