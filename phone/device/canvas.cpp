// The frame buffer: clipping, lines, pixels, images, flushing and the
// screenshot.

#include "phone/device/canvas.h"

#include <cstring>

#include "phone/device/bmp.h"
#include "phone/device/display_device.h"

namespace {

// The 7x7 audio-device icons as one-bit BMP files.
str icon_bmp(const char* const rows[7]) { return bmp_from_rows(rows, 7, 7); }

const Image& headset_icon() {
  static const char* const rows[7] = {" ##### ", "#     #", "#     #", "##   ##", "##   ##", "      #", "    ## "};
  static const Image image(icon_bmp(rows));
  return image;
}

const Image& handset_icon() {
  static const char* const rows[7] = {"##     ", "###    ", " ##    ", "  ##   ", "   ## #", "    ###", "     ##"};
  static const Image image(icon_bmp(rows));
  return image;
}

const Image& speaker_icon() {
  static const char* const rows[7] = {"    #  ", "   ## #", "####  #", "#### ##", "####  #", "   ## #", "    #  "};
  static const Image image(icon_bmp(rows));
  return image;
}

// Cuts [x, x + w) to [0, limit); false when nothing is left.
void clamp_span(int& x, int& w, int limit) {
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (x + w > limit) w = limit - x;
  if (w < 0) w = 0;
}

bool text_position(const str& item, int& x, int& y) {
  x = item.field(0, ' ').to_int(0);
  y = item.field(1, ' ').to_int(0);
  return true;
}

}  // namespace

uint32_t Image::word(int row, int index) const {
  int offset = (row * words_per_row + index) * 4;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data()) + offset;
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

bool Image::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  return (word(y, x >> 5) & (0x80000000u >> (x & 31))) != 0;
}

Canvas::Canvas() {
  std::memset(frame, 0, sizeof(frame));
  std::memset(previous, 0xff, sizeof(previous));
}

void Canvas::ResetClip() {
  clip_x = 0;
  clip_y = 0;
  clip_w = kWidth;
  clip_h = kHeight;
}

void Canvas::SetClip(int x, int y, int w, int h) {
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x + w > kWidth) w = kWidth - x < 0 ? 0 : kWidth - x;
  if (y + h > kHeight) h = kHeight - y < 0 ? 0 : kHeight - y;
  clip_x = x;
  clip_y = y;
  clip_w = w;
  clip_h = h;
}

void Canvas::Clear() {
  screen_texts.clear();
  std::memset(frame, 0, sizeof(frame));
}

void Canvas::remove_texts(int x, int y, int w, int h) {
  for (auto it = screen_texts.begin(); it.valid();) {
    int tx = 0;
    int ty = 0;
    text_position(*it, tx, ty);
    if (tx >= x && tx < x + w && ty >= y && ty < y + h)
      it = screen_texts.erase(it);
    else
      ++it;
  }
}

void Canvas::ClearArea(int x, int y, int w, int h) {
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x >= kWidth || y >= kHeight) return;
  if (x + w > kWidth) w = kWidth - x;
  if (y + h > kHeight) h = kHeight - y;
  for (int row = y; row < y + h; ++row)
    for (int col = x; col < x + w; ++col) put(col, row, false);
  remove_texts(x, y, w, h);
}

void Canvas::ClearRows(int count, int first) {
  remove_texts(0, first, 1 << 30, count);
  clamp_span(first, count, kHeight);
  for (int row = first; row < first + count; ++row)
    for (int k = 0; k < 4; ++k) frame[4 * row + k] = 0;
}

void Canvas::DrawHLine(int x, int y, int n, bool set) {
  if (y < clip_y || y >= clip_y + clip_h) return;
  for (int col = x; col < x + n; ++col)
    if (col >= clip_x && col < clip_x + clip_w) put(col, y, set);
}

void Canvas::DrawVLine(int x, int y, int n, bool set) {
  if (x < clip_x || x >= clip_x + clip_w) return;
  for (int row = y; row < y + n; ++row)
    if (row >= clip_y && row < clip_y + clip_h) put(x, row, set);
}

void Canvas::SetPixel(int x, int y, bool set) {
  if (!set) {
    ClearPixel(x, y);
    return;
  }
  if (in_clip(x, y)) put(x, y, true);
}

void Canvas::ClearPixel(int x, int y) {
  if (in_clip(x, y)) put(x, y, false);
}

bool Canvas::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return false;
  return (frame[4 * y + (x >> 5)] & (0x80000000u >> (x & 31))) != 0;
}

void Canvas::DrawImage(int x, int y, const Image& image, int first, int end, bool invert, bool opaque) {
  if (first < 0) first = 0;
  if (end > image.width) end = image.width;
  if (first >= end || image.height <= 0) return;
  // Destination columns and rows inside the clip.
  int dx0 = x;
  int dx1 = x + (end - first);
  if (dx0 < clip_x) dx0 = clip_x;
  if (dx1 > clip_x + clip_w) dx1 = clip_x + clip_w;
  int dy0 = y < clip_y ? clip_y : y;
  int dy1 = y + image.height;
  if (dy1 > clip_y + clip_h) dy1 = clip_y + clip_h;
  if (dx0 >= dx1 || dy0 >= dy1) return;
  for (int row = dy0; row < dy1; ++row) {
    int sy = row - y;
    int col = dx0;
    while (col < dx1) {
      // One destination word at a time: gather up to 32 source bits that
      // land in it, then merge them with a mask.
      int word_index = col >> 5;
      int word_end = (word_index + 1) << 5;
      int stop = dx1 < word_end ? dx1 : word_end;
      int count = stop - col;
      int sx = col - x + first;
      // Source bits sx .. sx + count - 1, left-aligned.
      int src_word = sx >> 5;
      int shift = sx & 31;
      uint32_t bits = image.word(sy, src_word) << shift;
      if (shift != 0 && src_word + 1 < image.words_per_row) bits |= image.word(sy, src_word + 1) >> (32 - shift);
      if (invert) bits = ~bits;
      uint32_t mask = count == 32 ? 0xffffffffu : ~(0xffffffffu >> count);
      int dst_shift = col & 31;
      bits = (bits & mask) >> dst_shift;
      mask >>= dst_shift;
      uint32_t& w = frame[4 * row + word_index];
      w = opaque ? ((w & ~mask) | bits) : (w | bits);
      col = stop;
    }
  }
}

void Canvas::DrawAudioDeviceIndicator(canvas_owner& owner, int x, int y) {
  const Image* icon = nullptr;
  switch (owner.audio_device_icon()) {
    case canvas_owner::audio_icon::none:
      return;
    case canvas_owner::audio_icon::headset:
      icon = &headset_icon();
      break;
    case canvas_owner::audio_icon::handset:
      icon = &handset_icon();
      break;
    case canvas_owner::audio_icon::speaker:
      icon = &speaker_icon();
      break;
  }
  DrawImage(x, y, *icon, 0, 128, false, true);
}

void Canvas::Flush(canvas_owner& owner, bool indicator) {
  if (owner.display_disabled()) return;
  owner.flush_overlay();
  if (indicator) DrawAudioDeviceIndicator(owner, 121, 42);
  shown_texts = screen_texts;
  if (DisplayDevice* display = owner.canvas_display()) display->DrawBitmap(frame, previous);
}

str display_screenshot_bmp(const Canvas& canvas) {
  // BMP rows run bottom-up; a set frame bit is black (palette entry 0).
  str pixels;
  for (int row = Canvas::kHeight - 1; row >= 0; --row) {
    for (int k = 0; k < 4; ++k) {
      uint32_t w = ~canvas.frame[4 * row + k];
      pixels.append(static_cast<char>(w >> 24));
      pixels.append(static_cast<char>(w >> 16));
      pixels.append(static_cast<char>(w >> 8));
      pixels.append(static_cast<char>(w));
    }
  }
  return bmp_header(Canvas::kWidth, Canvas::kHeight, pixels.length()) + pixels;
}

