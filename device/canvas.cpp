// The frame buffer: clipping, lines, pixels, images, flushing and the
// screenshot.

#include "device/canvas.h"

#include <cstring>

#include "device/bmp.h"
#include "device/display_device.h"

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
  fill(x, x + w, y, y + h, false);
  remove_texts(x, y, w, h);
}

void Canvas::ClearRows(int count, int first) {
  remove_texts(0, first, 1 << 30, count);
  clamp_span(first, count, kHeight);
  for (int row = first; row < first + count; ++row)
    for (int k = 0; k < 4; ++k) frame[4 * row + k] = 0;
}

void Canvas::FillRect(int x, int y, int w, int h, bool set) {
  int x0 = x < clip_x ? clip_x : x;
  int x1 = x + w > clip_x + clip_w ? clip_x + clip_w : x + w;
  int y0 = y < clip_y ? clip_y : y;
  int y1 = y + h > clip_y + clip_h ? clip_y + clip_h : y + h;
  fill(x0, x1, y0, y1, set);
}

void Canvas::fill(int x0, int x1, int y0, int y1, bool set) {
  if (x0 >= x1 || y0 >= y1) return;
  // One mask per word of the span, applied to every row.
  uint32_t masks[4] = {0, 0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    int from = x0 > 32 * k ? x0 - 32 * k : 0;
    int to = x1 < 32 * (k + 1) ? x1 - 32 * k : 32;
    if (from >= to) continue;
    uint32_t head = from == 0 ? 0xffffffffu : 0xffffffffu >> from;
    uint32_t tail = to == 32 ? 0xffffffffu : ~(0xffffffffu >> to);
    masks[k] = head & tail;
  }
  // Only the words the span reaches.
  const int k0 = x0 >> 5;
  const int k1 = (x1 - 1) >> 5;
  for (int row = y0; row < y1; ++row) {
    uint32_t* words = frame + 4 * row;
    for (int k = k0; k <= k1; ++k) words[k] = set ? (words[k] | masks[k]) : (words[k] & ~masks[k]);
  }
}

void Canvas::DrawHLine(int x, int y, int n, bool set) { FillRect(x, y, n, 1, set); }

void Canvas::DrawVLine(int x, int y, int n, bool set) { FillRect(x, y, 1, n, set); }

void Canvas::CopyRow(int to, int from) {
  if (to < clip_y || to >= clip_y + clip_h) return;
  if (from < 0 || from >= kHeight) {
    FillRect(clip_x, to, clip_w, 1, false);
    return;
  }
  // A clip of the full width takes whole words.
  if (clip_x == 0 && clip_w == kWidth) {
    for (int k = 0; k < 4; ++k) frame[4 * to + k] = frame[4 * from + k];
    return;
  }
  for (int k = 0; k < 4; ++k) {
    int lo = clip_x > 32 * k ? clip_x - 32 * k : 0;
    int hi = clip_x + clip_w < 32 * (k + 1) ? clip_x + clip_w - 32 * k : 32;
    if (lo >= hi) continue;
    uint32_t mask = (lo == 0 ? 0xffffffffu : 0xffffffffu >> lo) & (hi == 32 ? 0xffffffffu : ~(0xffffffffu >> hi));
    uint32_t& w = frame[4 * to + k];
    w = (w & ~mask) | (frame[4 * from + k] & mask);
  }
}

bool Canvas::RowDark(int y) const {
  if (y < 0 || y >= kHeight) return false;
  for (int k = 0; k < 4; ++k)
    if (frame[4 * y + k] != 0xffffffffu) return false;
  return true;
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
  // The destination words of a row and where their source bits start are
  // the same for every row: worked out once, then applied row by row.
  struct segment {
    int word_index;
    int src_word;
    int shift;
    bool next_word;
    uint32_t mask;
    int dst_shift;
  };
  segment segments[Canvas::kWidth / 32 + 1];
  int segment_count = 0;
  for (int col = dx0; col < dx1;) {
    // One destination word at a time: up to 32 source bits land in it.
    int word_index = col >> 5;
    int word_end = (word_index + 1) << 5;
    int stop = dx1 < word_end ? dx1 : word_end;
    int count = stop - col;
    int sx = col - x + first;
    segment& seg = segments[segment_count++];
    seg.word_index = word_index;
    seg.src_word = sx >> 5;
    seg.shift = sx & 31;
    seg.next_word = seg.shift != 0 && seg.src_word + 1 < image.words_per_row;
    seg.mask = count == 32 ? 0xffffffffu : ~(0xffffffffu >> count);
    seg.dst_shift = col & 31;
    col = stop;
  }
  for (int row = dy0; row < dy1; ++row) {
    int sy = row - y;
    for (int k = 0; k < segment_count; ++k) {
      const segment& seg = segments[k];
      // Source bits sx .. sx + count - 1, left-aligned.
      uint32_t bits = image.word(sy, seg.src_word) << seg.shift;
      if (seg.next_word) bits |= image.word(sy, seg.src_word + 1) >> (32 - seg.shift);
      if (invert) bits = ~bits;
      bits = (bits & seg.mask) >> seg.dst_shift;
      uint32_t mask = seg.mask >> seg.dst_shift;
      uint32_t& w = frame[4 * row + seg.word_index];
      w = opaque ? ((w & ~mask) | bits) : (w | bits);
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
  // An unchanged frame has no block to send.
  if (std::memcmp(frame, previous, sizeof(frame)) == 0) return;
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

