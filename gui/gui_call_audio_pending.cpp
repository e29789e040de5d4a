// Audio-device choices of the calls whose bodies come with the GUI's
// audio. Until then they record the device and route the speaker and the
// microphone to it.

#include "core/pending.h"
#include "gui/gui_object.h"
#include "phone/media_interface.h"

namespace {

// The media interface's device numbers: handset, headset, loudspeaker.
void route_audio(int device) {
  static const int kMediaDevice[] = {6, 4, 3};
  if (media_interface == nullptr || device < 0 || device > 2) return;
  media_interface->SetSpeakerDestination(kMediaDevice[device], 0);
  media_interface->SetMicSource(kMediaDevice[device]);
}

}  // namespace

void gui_object::set_audio_device(int device) {
  PENDING("gui_object::set_audio_device");
  audio_device = device;
  route_audio(device);
}
void gui_object::toggle_speaker() {
  PENDING("gui_object::toggle_speaker");
  audio_device = audio_device == 0 && handset_off_hook != 0 ? 2 : 0;
  route_audio(audio_device);
}
void gui_object::set_intercom_audio_device() {
  PENDING("gui_object::set_intercom_audio_device");
  audio_device = handset_off_hook != 0 ? 2 : 0;
  route_audio(audio_device);
}
void gui_object::play_call_progress_tone(int) { PENDING("gui_object::play_call_progress_tone"); }
