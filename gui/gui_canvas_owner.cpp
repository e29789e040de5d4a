// The GUI as the owner of the canvas: the audio-device icon of the corner
// and the display device the frame goes to.

#include "gui/gui_object.h"
#include "phone/phone.h"

canvas_owner::audio_icon gui_object::audio_device_icon() {
  if (is_non_call_state()) return audio_icon::none;
  if (the_phone == nullptr || !the_phone->set.get_bool(sid::audio_device_indicator, -1)) return audio_icon::none;
  if (audio_device == 1) return audio_icon::headset;
  if (state == kStateIdle) return audio_icon::none;
  return audio_device == 2 ? audio_icon::handset : audio_icon::speaker;
}

DisplayDevice* gui_object::canvas_display() {
  return the_phone != nullptr ? the_phone->display.get() : nullptr;
}
