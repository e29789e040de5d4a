// The bell of the Ringing screen: four frames, a bell with none to three
// sound waves on each side, drawn in turn every 500 ms.

#include <cmath>

#include "device/bmp.h"
#include "device/canvas.h"
#include "gui/display/display.h"

namespace {

constexpr int kFrameWidth = 80;
constexpr int kFrameHeight = 30;
constexpr int kFrames = 4;
constexpr int kCentre = 40;
constexpr int kWaveMiddle = 13;

// Half widths of the bell's rows 3 to 21; the knob sits above, the lip and
// the clapper below.
constexpr int kBellRows[] = {4, 6, 7, 7, 7, 7, 8, 8, 8, 8, 9, 9, 9, 10, 10, 11, 12, 14, 16};

void add_row(list<int>& dark, int y, int half) {
  for (int x = kCentre - half; x <= kCentre + half; ++x) dark.push_back(y * kFrameWidth + x);
}

// Frame `waves` (0..3) as BMP bytes.
str bell_frame(int waves) {
  list<int> dark;
  add_row(dark, 1, 1);
  add_row(dark, 2, 1);
  for (int i = 0; i < static_cast<int>(sizeof kBellRows / sizeof kBellRows[0]); ++i) add_row(dark, 3 + i, kBellRows[i]);
  add_row(dark, 22, 17);
  add_row(dark, 23, 17);
  for (int y = 25; y <= 27; ++y) add_row(dark, y, 2);
  for (int w = 1; w <= waves; ++w) {
    const double radius = 16 + 5 * w;
    const int span = 3 + 2 * w;
    for (int y = kWaveMiddle - span; y <= kWaveMiddle + span; ++y)
      for (int x = 0; x < kFrameWidth; ++x) {
        const double d = std::hypot(x - kCentre, y - kWaveMiddle);
        if (std::abs(d - radius) < 0.75 && std::abs(x - kCentre) > 18) dark.push_back(y * kFrameWidth + x);
      }
  }
  return bmp_from_pixels(kFrameWidth, kFrameHeight, dark);
}

const str& bell_bmp(int frame) {
  static const str frames[kFrames] = {bell_frame(0), bell_frame(1), bell_frame(2), bell_frame(3)};
  return frames[frame >= 0 && frame < kFrames ? frame : 0];
}

}  // namespace

void gui_display::draw_ringer_animation() {
  if (settings_.setting_bool(sid::ringer_animation, -1)) {
    canvas.ClearArea(0, 10, Canvas::kWidth, 39);
    draw_ringer_frame(bell_bmp(ringer_frame));
    ringer_frame = (ringer_frame + 1) % kFrames;
  }
  // The cleared rows hold the audio-device indicator: it is drawn again.
  flush(settings_.setting_bool(sid::ringer_animation, -1));
}

void gui_display::draw_ringer_frame(const str& bmp) {
  const Image image(bmp);
  canvas.DrawImage(23, 17, image, 0, image.width, false, true);
}
