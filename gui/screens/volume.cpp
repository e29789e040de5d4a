// The Change_volume state: one level (handset, headset, loudspeaker or
// ringer volume, or the display contrast) adjusted with the keys, shown as
// a bar of boxes, applied while it changes and stored when confirmed.

#include "device/display_device.h"
#include "device/media_interface.h"
#include "gui/base/dial_key.h"
#include "gui/screens/screens.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

// Adjusts the one level that volume_target picks; row_of gives its setting, title and limits.
// Entering copies the stored value into edit_.edit_cursor, which serves as the working level until
// the state is left. The arrow keys only move that cursor, and drawing the screen hands the level
// to the display or the media side. ENTER, a dial key or the inactivity timer stores it, while
// cancelling a volume sends the stored one back.
constexpr int kContrastTarget = 9;
constexpr int kVolumeMs = 3000;
constexpr int kContrastMs = 8000;
constexpr int kMaxBoxes = 15;
constexpr int kSynthDialTone = 1;
constexpr int kSynthRingbackTone = 2;
constexpr int kSynthCallAudio = 3;
constexpr int kSynthRinger = 5;
constexpr int kSynthRingerPreview = 7;
constexpr int kSynthCallWaitingTone = 11;

// The limits bind the arrow keys only; a stored level outside them is taken over on entry as it
// is.
struct volume_row {
  sid::setting_name setting;
  int title;
  int minimum, maximum, step;
};

// Rows by target 0..9.
volume_row row_of(int target) {
  // A new target needs its own case, since default maps any number outside 0..8 to the contrast
  // row.
  switch (target) {
    case 0:
    case 3:
    case 6:
      return {sid::vol_handset, 249, 1, 15, 1};
    case 1:
    case 4:
    case 7:
      return {sid::vol_headset, 248, 1, 15, 1};
    case 2:
    case 5:
      // Steps of 2 from 2 to 14: an odd stored 7 goes to 9, 11 and 13 and is then held at 14.
      return {sid::vol_speaker, 250, 2, 14, 2};
    case 8:
      return {sid::vol_ringer, 712, 1, 15, 1};
    default:
      return {sid::contrast, 251, 1, 15, 1};
  }
}

bool is_key(const str& key, const char* a, const char* b, const char* c = nullptr) {
  return key.equals(str(a)) || key.equals(str(b)) || (c != nullptr && key.equals(str(c)));
}

}  // namespace

void gui_screens::set_contrast(int value) {
  // The display takes 0..31; anything else is the middle setting.
  if (value < 0 || value > 31) value = 11;
  contrast = value;
  if (DisplayDevice* display = services_.host.display()) display->SetContrast(value);
}

// A negative level stands for the stored one; zero and above pass through unchanged.
int gui_screens::speaker_volume_level(int level) {
  return level < 0 ? setting(sid::vol_speaker).to_int(0) : level;
}

void gui_screens::enter_change_volume() {
  display_.set_softkeys(1, false);
  int stored = setting(row_of(volume_target).setting).to_int(0);
  // The contrast is stored at twice the shown level: 22 opens as 11 and goes back as 22. An odd 23
  // also opens as 11 and so becomes 22 when confirmed.
  edit_.edit_cursor = volume_target == kContrastTarget ? stored / 2 : stored;
  // Targets 3 to 5 and 9 start no tone here, and 8 does so only when the screen was opened from
  // idle.
  if (volume_target <= 2) play_tone(kSynthDialTone);
  else if (volume_target == 6 || volume_target == 7 || (volume_target == 8 && menu_return_state == gui_state::idle))
    play_tone(kSynthRingerPreview);
  restart_volume_timer();
}

void gui_screens::restart_volume_timer() {
  TIMEOUT_START(inactivity_timer, volume_target == kContrastTarget ? kContrastMs : kVolumeMs, volume_timeout, 0, this,
                nullptr);
}

void gui_screens::leave_change_volume() {
  // The cursor also serves the address fields as a text position, so the level must not stay
  // behind in it.
  dialing_.guess_offset = 0;
  edit_.edit_cursor = 0;
  inactivity_timer.stop();
}

void gui_screens::volume_timeout(void* screens, void*) {
  // Going through the key handler makes a timeout store and leave just as ENTER does.
  static_cast<gui_screens*>(screens)->key_on_change_volume("ENTER");
}

void gui_screens::display_change_volume() {
  int level = edit_.edit_cursor;
  // Limits the picture only; the level handed on below is not cut to 15.
  int boxes = level <= 0 ? 0 : level > kMaxBoxes ? kMaxBoxes : level;
  volume_row row = row_of(volume_target);
  if (volume_target == kContrastTarget) set_contrast(2 * level);
  else if (volume_target == 2 || volume_target == 5) services_.media.SetSpeakerVolume(speaker_volume_level(level), str());
  else services_.media.SetSpeakerVolume(level, str());
  Canvas& canvas = canvas_;
  canvas.Clear();
  display_.set_softkeys(list<int>{3, 0, 0, 4}, false);
  display_.draw_title(get_text(row.title));
  for (int i = 0; i < boxes; ++i) {
    // Boxes 5 wide at a pitch of 6 leave one blank column between them. The fifteenth starts at 17
    // + 6 * 14 = 101 and ends at column 105.
    int x = 17 + 6 * i;
    canvas.DrawHLine(x, 20, 5, true);
    canvas.DrawHLine(x, 30, 5, true);
    canvas.DrawVLine(x, 20, 11, true);
    canvas.DrawVLine(x + 4, 20, 11, true);
  }
  display_.draw_softkeys();
  display_.flush(true);
  if (volume_target == 3 || volume_target == 5) reapply_call_sound();
}

// During a call the adjusted device keeps the sound of the call.
void gui_screens::reapply_call_sound() {
  if (audio_.current_synth_mode == kSynthRinger) {
    play_tone(kSynthRinger);
  } else if (calls_.find_channel(line_status::ringing).valid()) {
    // With call waiting switched off no tone is started, and the current sound stays.
    if (setting_bool(sid::call_waiting)) play_tone(kSynthCallWaitingTone);
  } else {
    gui_calls::channel_iterator ringback = calls_.find_channel(line_status::ringback);
    // valid() has to be tested before the iterator is followed. No ringback line, or one whose
    // local_tone is 0, gives the call audio.
    play_tone(ringback.valid() && ringback->local_tone != 0 ? kSynthRingbackTone : kSynthCallAudio);
  }
}

bool gui_screens::key_on_change_volume(const str& key) {
  volume_row row = row_of(volume_target);
  bool contrast_target = volume_target == kContrastTarget;
  if (is_key(key, "CANCEL", "F_ABORT", "F_CANCEL")) {
    // Drawing has already applied the changed level, so leaving without this call would keep it in
    // force though it was never stored.
    if (!contrast_target) services_.media.SetSpeakerVolume(setting(row.setting).to_int(0), str());
    if (contrast_target) machine_.goto_state(gui_state::settings);
    else machine_.goto_best_state(true);
    return !contrast_target;
  }
  if (is_key(key, "ENTER", "F_OK") || is_dial_key(key)) {
    // Read before the state changes, because leave_change_volume sets the cursor to 0.
    int cursor = edit_.edit_cursor;
    int value = contrast_target ? 2 * cursor : cursor;
    settings* store = settings_.store();
    if (store != nullptr) store->set_value(row.setting, str(value, 0));
    if (contrast_target) machine_.goto_state(gui_state::settings);
    else machine_.goto_best_state(true);
    if (store != nullptr) store->RequestStoreToFlash(false);
    return !contrast_target;
  }
  if (is_key(key, "RIGHT", "F_RIGHT", "VOLUME_UP") || is_key(key, "LEFT", "F_LEFT", "VOLUME_DOWN")) {
    bool up = is_key(key, "RIGHT", "F_RIGHT", "VOLUME_UP");
    int level = edit_.edit_cursor + (up ? row.step : -row.step);
    // At a limit the key still counts as used: 14 + 2 = 16 falls back to 14 for the loudspeaker. A
    // stored 0 rises to the minimum with either key.
    edit_.edit_cursor = level < row.minimum ? row.minimum : level > row.maximum ? row.maximum : level;
    return true;
  }
  if (is_function_key(key)) {
    // Stopped before the key is examined, so no timed ENTER follows even when the key is refused
    // below.
    inactivity_timer.stop();
    if (key[0] == 'P' && key.length() < 4) {
      bool used = fkey_actions_.handle_fkey(key, true);
      if (used) machine_.goto_best_state(true);
      return used;
    }
    return false;
  }
  return false;
}
