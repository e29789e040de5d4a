// The blinking mark of a recorded call on the Connected screen, drawn with
// every flush of the display.

#include "device/bmp.h"
#include "device/canvas.h"
#include "gui/display/display.h"
#include "gui/state/state_machine.h"

namespace {

// A light disc on a dark square; drawn inverted.
const Image& recording_dot_image() {
  static const char* const rows[9] = {"#########", "###   ###", "##     ##", "#       #", "#       #",
                                      "#       #", "##     ##", "###   ###", "#########"};
  static const Image image(bmp_from_rows(rows, 9, 9));
  return image;
}

}  // namespace

void gui_display::draw_recording_dot() {
  const int count = recording_dot_count++;
  if (count % 2 != 0 || machine_.state != gui_state::connected) return;
  bool found = false;
  int recording = 0;
  events.raise(&display_events::connected_call_recording, found, recording);
  if (!found) return;
  if (recording == 0) {
    recording_dot_count = 0;
    return;
  }
  const Image& dot = recording_dot_image();
  canvas.DrawImage(70, 40, dot, 0, dot.width, true, true);
}
