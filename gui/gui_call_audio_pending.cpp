// Audio-device choices of the calls whose bodies come with the GUI's
// audio. Until then they only record the device.

#include "core/pending.h"
#include "gui/gui_object.h"

void gui_object::set_audio_device(int device) {
  PENDING("gui_object::set_audio_device");
  audio_device = device;
}
void gui_object::toggle_speaker() {
  PENDING("gui_object::toggle_speaker");
  audio_device = audio_device == 0 && handset_off_hook != 0 ? 2 : 0;
}
void gui_object::set_intercom_audio_device() {
  PENDING("gui_object::set_intercom_audio_device");
  audio_device = handset_off_hook != 0 ? 2 : 0;
}
void gui_object::play_call_progress_tone(int) { PENDING("gui_object::play_call_progress_tone"); }
