// The GUI as the owner of the canvas: the audio-device icon of the corner
// and the display device the frame goes to.

#include "gui/gui_object.h"

canvas_owner::audio_icon gui_object::audio_device_icon() {
  if (is_non_call_state()) return audio_icon::none;
  // The icon names the device of the phone's audio, which a GUI that
  // drives no audio has not.
  if (!links_.host.drives_audio() || !setting_bool(sid::audio_device_indicator)) return audio_icon::none;
  if (audio_device == 1) return audio_icon::headset;
  if (state == gui_state::idle) return audio_icon::none;
  return audio_device == 2 ? audio_icon::handset : audio_icon::speaker;
}

DisplayDevice* gui_object::canvas_display() { return links_.host.display(); }
