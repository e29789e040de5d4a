// The audio device's icon in the canvas corner.

#include "gui/audio/audio.h"

canvas_owner::audio_icon gui_audio::device_icon(bool non_call_screen, bool drives_audio, bool idle) {
  using audio_icon = canvas_owner::audio_icon;
  if (non_call_screen) return audio_icon::none;
  // The icon names the device of the phone's audio, which a GUI that
  // drives no audio has not.
  if (!drives_audio || !setting_bool(sid::audio_device_indicator)) return audio_icon::none;
  if (audio_device == kAudioHeadset) return audio_icon::headset;
  if (idle) return audio_icon::none;
  return audio_device == kAudioHandset ? audio_icon::handset : audio_icon::speaker;
}
