// The GUI as the owner of the canvas: the audio-device icon of the corner
// (gui/audio/device_icon.cpp) and the display device the frame goes to.

#include "gui/gui.h"

canvas_owner::audio_icon gui_object::audio_device_icon() {
  return audio_.device_icon(machine_.is_non_call_state(), links_.host.drives_audio(),
                            machine_.state == gui_state::idle);
}

DisplayDevice* gui_object::canvas_display() { return links_.host.display(); }
