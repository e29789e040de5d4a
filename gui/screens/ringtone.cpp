// The Ringtone state: the ringer of one identity chosen from the built-in
// ringers, the highlighted one played as a preview.

#include "gui/base/dial_key.h"
#include "gui/base/synth_modes.h"
#include "gui/screens/screens.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

// In milliseconds: a custom melody is previewed for 10 seconds.
constexpr int kCustomPreviewMs = 10000;
constexpr int kTitle = 289;

}  // namespace

// The screens count identities from 0 and the settings from 1: selected_identity 0 gives 1.
int gui_screens::ringtone_identity() const { return selected_identity + 1; }

void gui_screens::setup_ringtone_list() {
  SelectionListCtx& selection_list = selection_list_;
  selection_list.clear();
  // In another mode the list stays empty, and display_ringtone draws nothing.
  if (ringtone_mode != 1) return;
  const int n = ringtone_identity();
  const str stored = setting(aid::user_ringer, n);
  const bool custom = !setting(aid::user_custom, n).empty();
  list<str> items, values;
  // The first row stays selected when the stored ringer is not among the rows.
  int select = 0;
  for (int i = 0; i < gui_audio::ringer_count(); ++i) {
    const str name = audio_.ringer_name(i);
    // Skipped before the comparison with the stored name, so a stored "Custom" without a custom
    // melody selects the first row.
    if (name.equals(str("Custom")) && !custom) continue;
    // The row is the number of values so far, not i, because a skipped "Custom" shifts the later
    // rows: with it at index 3, the ringer at index 5 is row 4.
    if (name.equals(stored)) select = values.count();
    items.push_back(get_text(audio_.ringer_text_item(i)));
    values.push_back(name);
  }
  selection_list.init(items, values, true, 0, true, true);
  selection_list.select(select);
  // After the selection: the title's line count must not move the window.
  selection_list.set_title(get_text(kTitle));
  audio_.ringer_script = audio_.ringer_melody(ringtone_selected_ringer());
}

// The table index of the highlighted ringer; -1 when none.
int gui_screens::ringtone_selected_ringer() {
  // Rows and table indexes can differ, so the row's value, the ringer's name, is looked up in the
  // table again.
  SelectionListCtx& selection_list = selection_list_;
  str item, value;
  if (selection_list.size() == 0) return -1;
  selection_list.get_selected(item, value);
  for (int i = 0; i < gui_audio::ringer_count(); ++i)
    if (audio_.ringer_name(i).equals(value)) return i;
  return -1;
}

void gui_screens::leave_ringtone() {
  ring_timer_.stop();
  // Forced, so the preview ends even when silence was also the last tone requested.
  play_tone_now(synth_mode::silence);
  // Runs however the screen is left, after OK as well as after Cancel.
  if (settings* set = settings_.store()) set->RequestStoreToFlash(true);
}

void gui_screens::display_ringtone() {
  if (ringtone_mode != 1) return;
  const int index = ringtone_selected_ringer();
  if (index < 0 || index >= 12) return;
  const int n = ringtone_identity();
  const str name = audio_.ringer_name(index);
  if (name.equals(str("Custom"))) {
    const str custom = setting(aid::user_custom, n);
    if (!custom.empty()) {
      // The ringer mode is set before the melody starts. With an empty custom setting no new tone
      // is requested.
      play_tone(synth_mode::ringer);
      audio_.play_custom_melody(WebUri(custom), WebUri(), kCustomPreviewMs);
    }
  } else if (name.equals(str("Silent"))) {
    play_tone(synth_mode::silence);
  } else {
    play_tone(synth_mode::ringer_replay);
  }
  display_.set_softkeys(1, false);
  display_.draw_softkeys();
  selection_list_.draw();
  display_.flush(true);
}

bool gui_screens::key_on_ringtone(const str& key) {
  SelectionListCtx& selection_list = selection_list_;
  const int n = ringtone_identity();
  if (key.equals(str("CANCEL")) || key.equals(str("F_CANCEL"))) {
    // Moving through the list has put the highlighted melody into ringer_script, so Cancel puts
    // the stored ringer's melody back.
    const str stored = setting(aid::user_ringer, n);
    for (int i = 0; i < gui_audio::ringer_count(); ++i) {
      if (!audio_.ringer_name(i).equals(stored)) continue;
      audio_.ringer_script = audio_.ringer_melody(i);
      break;
    }
    if (menu_return_state == gui_state::settings) machine_.goto_state(gui_state::settings);
    else machine_.goto_best_state(true);
    return false;
  }
  if (key.equals(str("ENTER")) || key.equals(str("F_OK"))) {
    const int index = ringtone_selected_ringer();
    // Written before the state changes, because leaving the screen asks for the settings to be
    // stored. Without a highlighted ringer or a store nothing is written, and the menu opens all
    // the same.
    if (index >= 0 && settings_.store() != nullptr)
      settings_.store()->set_array_value(aid::user_ringer, n, audio_.ringer_name(index));
    machine_.goto_state(gui_state::menu);
    return false;
  }
  const bool up = key.equals(str("F_UP")) || key.equals(str("UP"));
  if (up || key.equals(str("F_DOWN")) || key.equals(str("DOWN"))) {
    if (up) selection_list.up(1);
    else selection_list.down(1);
    // The script follows the highlight, so the preview played by display_ringtone matches the new
    // row.
    audio_.ringer_script = audio_.ringer_melody(ringtone_selected_ringer());
    return true;
  }
  if (key.equals(str("SPEAKER"))) return true;
  // Tested before the function keys, so a dial key is left untaken and leaves the inactivity timer
  // running.
  if (is_dial_key(key)) return false;
  if (is_function_key(key)) {
    inactivity_timer.stop();
    return fkey_actions_.handle_fkey(key, true);
  }
  return keys_.unhandled_key(key);
}
