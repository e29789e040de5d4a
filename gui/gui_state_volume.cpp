// The Change_volume state: one level (handset, headset, loudspeaker or
// ringer volume, or the display contrast) adjusted with the keys, shown as
// a bar of boxes, applied while it changes and stored when confirmed.

#include "gui/gui_object.h"
#include "phone/device/display_device.h"
#include "phone/device/media_interface.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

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

struct volume_row {
  sid::setting_name setting;
  int title;
  int minimum, maximum, step;
};

// Rows by target 0..9.
volume_row row_of(int target) {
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
      return {sid::vol_speaker, 250, 2, 14, 2};
    case 8:
      return {sid::vol_ringer, 712, 1, 15, 1};
    default:
      return {sid::contrast, 251, 1, 15, 1};
  }
}

void live_volume(int level) {
  if (media_interface != nullptr) media_interface->SetSpeakerVolume(level, str());
}

bool is_key(const str& key, const char* a, const char* b, const char* c = nullptr) {
  return key.equals(str(a)) || key.equals(str(b)) || (c != nullptr && key.equals(str(c)));
}

}  // namespace

void gui_object::set_contrast(int value) {
  // The display takes 0..31; anything else is the middle setting.
  if (value < 0 || value > 31) value = 11;
  contrast = value;
  if (DisplayDevice* display = links_.host.display()) display->SetContrast(value);
}

int gui_object::speaker_volume_level(int level) {
  return level < 0 ? setting(sid::vol_speaker).to_int(0) : level;
}

void gui_object::enter_on_change_volume() {
  set_softkeys(1, false);
  int stored = setting(row_of(volume_target).setting).to_int(0);
  edit_cursor = volume_target == kContrastTarget ? stored / 2 : stored;
  if (volume_target <= 2) set_synth_mode(kSynthDialTone, audio_device, false);
  else if (volume_target == 6 || volume_target == 7 || (volume_target == 8 && menu_return_state == gui_state::idle))
    set_synth_mode(kSynthRingerPreview, audio_device, false);
  user_input_on_change_volume();
}

void gui_object::user_input_on_change_volume() {
  TIMEOUT_START(inactivity_timer, volume_target == kContrastTarget ? kContrastMs : kVolumeMs, volume_timeout, 0, this,
                nullptr);
}

void gui_object::leave_change_volume() {
  guess_offset = 0;
  edit_cursor = 0;
  inactivity_timer.stop();
}

void gui_object::volume_timeout(void* gui, void*) { static_cast<gui_object*>(gui)->key_on_change_volume("ENTER"); }

void gui_object::display_on_change_volume(bool) {
  int level = edit_cursor;
  int boxes = level <= 0 ? 0 : level > kMaxBoxes ? kMaxBoxes : level;
  volume_row row = row_of(volume_target);
  if (volume_target == kContrastTarget) set_contrast(2 * level);
  else if (volume_target == 2 || volume_target == 5) live_volume(speaker_volume_level(level));
  else live_volume(level);
  canvas.Clear();
  set_softkeys(list<int>{3, 0, 0, 4}, false);
  draw_title(get_text(row.title));
  for (int i = 0; i < boxes; ++i) {
    int x = 17 + 6 * i;
    canvas.DrawHLine(x, 20, 5, true);
    canvas.DrawHLine(x, 30, 5, true);
    canvas.DrawVLine(x, 20, 11, true);
    canvas.DrawVLine(x + 4, 20, 11, true);
  }
  draw_softkeys();
  canvas.Flush(*this, true);
  if (volume_target == 3 || volume_target == 5) reapply_call_sound();
}

// During a call the adjusted device keeps the sound of the call.
void gui_object::reapply_call_sound() {
  if (current_synth_mode == kSynthRinger) {
    set_synth_mode(kSynthRinger, audio_device, false);
  } else if (find_channel(line_status::ringing).valid()) {
    if (setting_bool(sid::call_waiting)) set_synth_mode(kSynthCallWaitingTone, audio_device, false);
  } else {
    channel_iterator ringback = find_channel(line_status::ringback);
    bool local = ringback.valid() && ringback->local_tone != 0;
    set_synth_mode(local ? kSynthRingbackTone : kSynthCallAudio, audio_device, false);
  }
}

bool gui_object::key_on_change_volume(const str& key) {
  volume_row row = row_of(volume_target);
  bool contrast_target = volume_target == kContrastTarget;
  if (is_key(key, "CANCEL", "F_ABORT", "F_CANCEL")) {
    if (!contrast_target) live_volume(setting(row.setting).to_int(0));
    if (contrast_target) goto_state(gui_state::settings);
    else goto_best_state(true);
    return !contrast_target;
  }
  if (is_key(key, "ENTER", "F_OK") || is_dial_char(key)) {
    int value = contrast_target ? 2 * edit_cursor : edit_cursor;
    if (store_ != nullptr) store_->set_value(row.setting, str(value, 0));
    if (contrast_target) goto_state(gui_state::settings);
    else goto_best_state(true);
    if (store_ != nullptr && (state == gui_state::menu || state == gui_state::wizard || state == gui_state::settings))
      store_->RequestStoreToFlash(false);
    return !contrast_target;
  }
  if (is_key(key, "RIGHT", "F_RIGHT", "VOLUME_UP") || is_key(key, "LEFT", "F_LEFT", "VOLUME_DOWN")) {
    bool up = is_key(key, "RIGHT", "F_RIGHT", "VOLUME_UP");
    int level = edit_cursor + (up ? row.step : -row.step);
    edit_cursor = level < row.minimum ? row.minimum : level > row.maximum ? row.maximum : level;
    return true;
  }
  if (is_function_key(key)) {
    inactivity_timer.stop();
    if (key[0] == 'P' && key.length() < 4) {
      bool used = handle_fkey(key, true);
      if (used) goto_best_state(true);
      return used;
    }
    return false;
  }
  return false;
}
