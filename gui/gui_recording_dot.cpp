// The blinking mark of a recorded call on the Connected screen, drawn with
// every flush of the display.

#include "gui/gui_object.h"
#include "phone/device/bmp.h"
#include "phone/device/canvas.h"

namespace {

// A light disc on a dark square; drawn inverted.
const Image& recording_dot_image() {
  static const char* const rows[9] = {"#########", "###   ###", "##     ##", "#       #", "#       #",
                                      "#       #", "##     ##", "###   ###", "#########"};
  static const Image image(bmp_from_rows(rows, 9, 9));
  return image;
}

}  // namespace

// The flush hook of the canvas: the recording mark is its only overlay.
void gui_object::flush_overlay() { draw_recording_dot(); }

void gui_object::draw_recording_dot() {
  const int count = recording_dot_count++;
  if (count % 2 != 0 || state != gui_state::connected) return;
  channel_iterator talking = find_channel(line_status::connected);
  if (!talking.valid()) return;
  if (talking->recording == 0) {
    recording_dot_count = 0;
    return;
  }
  const Image& dot = recording_dot_image();
  canvas.DrawImage(70, 40, dot, 0, dot.width, true, true);
}
