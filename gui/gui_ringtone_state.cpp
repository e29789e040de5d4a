// The Ringtone state: the ringer of one identity chosen from the built-in
// ringers, the highlighted one played as a preview.

#include "gui/gui_object.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

constexpr int kSynthOff = 0;
constexpr int kSynthRinger = 5;
constexpr int kSynthRingerReplay = 6;
constexpr int kCustomPreviewMs = 10000;

}  // namespace

int gui_object::ringtone_identity() const { return selected_identity + 1; }

// Fills two parallel lists, the translated texts to show and the ringer names as values. In any
// mode but 1 the list is left empty.
void gui_object::setup_ringtone_list() {
  selection_list.clear();
  if (ringtone_mode != 1) return;
  const int n = ringtone_identity();
  const str stored = setting(aid::user_ringer, n);
  const bool custom = !setting(aid::user_custom, n).empty();
  list<str> items, values;
  int select = 0;
  for (int i = 0; i < ringer_count(); ++i) {
    const str name = ringer_name(i);
    if (name.equals(str("Custom")) && !custom) continue;
    // The row is the count before the push, not i, because a skipped "Custom" shifts the later
    // rows: were it at table index 3, the ringer at index 4 would land in row 3. A stored name
    // that is not listed leaves row 0 selected.
    if (name.equals(stored)) select = values.count();
    items.push_back(get_text(ringer_text_item(i)));
    values.push_back(name);
  }
  selection_list.init(items, values, true, 0, true, true);
  selection_list.select(select);
  ringer_script = ringer_melody(ringtone_selected_ringer());
}

// The table index of the highlighted ringer; -1 when none.
int gui_object::ringtone_selected_ringer() {
  str item, value;
  if (selection_list.size() == 0) return -1;
  selection_list.get_selected(item, value);
  // Searched by name because a list row need not equal the table index.
  for (int i = 0; i < ringer_count(); ++i)
    if (ringer_name(i).equals(value)) return i;
  return -1;
}

void gui_object::enter_on_ringtone() { setup_ringtone_list(); }

void gui_object::user_input_on_ringtone() {}

// Ends the preview and requests the write to flash. ENTER only puts the chosen name into the
// store, so the flash request for it comes from here.
void gui_object::leave_ringtone() {
  ring_timer.stop();
  set_synth_mode(kSynthOff, audio_device, true);
  if (settings* set = store()) set->RequestStoreToFlash(true);
}

// Drawing also drives the preview: each call picks the synth mode for the highlighted ringer. With
// no ringer highlighted it returns before drawing anything.
void gui_object::display_on_ringtone(bool) {
  if (ringtone_mode != 1) return;
  const int index = ringtone_selected_ringer();
  if (index < 0 || index >= 12) return;
  const int n = ringtone_identity();
  const str name = ringer_name(index);
  if (name.equals(str("Custom"))) {
    const str custom = setting(aid::user_custom, n);
    if (!custom.empty()) {
      // A custom melody uses the plain ringer mode and is played from its address with a limit of
      // 10000 ms, while built-in ringers use the replay mode.
      set_synth_mode(kSynthRinger, audio_device, false);
      play_custom_melody(WebUri(custom), WebUri(), kCustomPreviewMs);
    }
  } else if (name.equals(str("Silent"))) {
    set_synth_mode(kSynthOff, audio_device, false);
  } else {
    set_synth_mode(kSynthRingerReplay, audio_device, false);
  }
  set_softkeys(1, false);
  draw_softkeys();
  selection_list.draw();
  canvas.Flush(*this, true);
}

// Returns true after moving the highlight and for SPEAKER, and false where it changes the state
// itself or meets a dial character.
bool gui_object::key_on_ringtone(const str& key) {
  const int n = ringtone_identity();
  if (key.equals(str("CANCEL")) || key.equals(str("F_CANCEL"))) {
    const str stored = setting(aid::user_ringer, n);
    // Moving the highlight has already replaced ringer_script, so cancelling looks up the stored
    // ringer and puts its melody back. The setting itself was never touched.
    for (int i = 0; i < ringer_count(); ++i) {
      if (!ringer_name(i).equals(stored)) continue;
      ringer_script = ringer_melody(i);
      break;
    }
    if (menu_return_state == gui_state::settings) goto_state(gui_state::settings);
    else goto_best_state(true);
    return false;
  }
  if (key.equals(str("ENTER")) || key.equals(str("F_OK"))) {
    const int index = ringtone_selected_ringer();
    // Without a highlighted ringer or a store nothing is written, yet the screen still changes to
    // the menu.
    if (index >= 0 && store() != nullptr) store()->set_array_value(aid::user_ringer, n, ringer_name(index));
    goto_state(gui_state::menu);
    return false;
  }
  const bool up = key.equals(str("F_UP")) || key.equals(str("UP"));
  if (up || key.equals(str("F_DOWN")) || key.equals(str("DOWN"))) {
    if (up) selection_list.up(1);
    else selection_list.down(1);
    // The melody follows the highlight at once, while the setting waits for ENTER.
    ringer_script = ringer_melody(ringtone_selected_ringer());
    return true;
  }
  if (key.equals(str("SPEAKER"))) return true;
  if (is_dial_char(key)) return false;
  if (is_function_key(key)) {
    inactivity_timer.stop();
    return handle_fkey(key, true);
  }
  return unhandled_key(key);
}
