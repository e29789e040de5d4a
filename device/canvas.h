#pragma once
// The 128x64 one-bit frame buffer of the display, its images and fonts.
//
// Frame layout: 256 32-bit words, 4 a pixel row, rows top to bottom;
// pixel (x, y) is bit 31 - x % 32 of word 4 * y + x / 32, so the most
// significant bit is the leftmost pixel. A set bit is a dark pixel.

#include <cstdint>

#include "core/list.h"
#include "core/str.h"

class DisplayDevice;

// A one-bit picture: rows of 32-bit words, top row first, most significant
// bit leftmost, 1 = dark.
class Image {
 public:
  Image() = default;
  explicit Image(const str& bmp) { Load(bmp); }

  // Reads one-bit BMP file data. Bad data gives a 0 x 0 image and a log
  // line ("Cannot load image ...").
  void Load(const str& bmp);

  int width = 0;
  int height = 0;
  int words_per_row = 0;
  str data;

  // Word `index` of a row, as stored: big-endian.
  uint32_t word(int row, int index) const {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data()) + (row * words_per_row + index) * 4;
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
  }
  bool pixel(int x, int y) const;
};

// What a flush asks of the screen's owner (the GUI).
class canvas_owner {
 public:
  // The audio-device icon of the bottom right corner.
  enum class audio_icon { none, headset, handset, speaker };

  virtual ~canvas_owner() = default;
  // While true nothing is drawn over the frame and nothing is sent.
  virtual bool display_disabled() = 0;
  // Draws what lies over every screen just before the frame goes out.
  virtual void flush_overlay() = 0;
  // The icon for the audio device in use; none where none is shown.
  virtual audio_icon audio_device_icon() = 0;
  // Where the frame goes; null while there is no display device.
  virtual DisplayDevice* canvas_display() = 0;
};

// What a piece of text adds to its TextWidth: the glyph widths, the codes
// counted (a gap column follows each but the text's last) and the
// telephone symbols (a text that holds one is 7 wide). Pieces cut where a
// character begins add up: a text is the sum of its pieces, and its tail
// is the text less its head, so a text can be measured piece by piece.
struct text_extent {
  int glyphs = 0;
  int codes = 0;
  int symbols = 0;

  int width() const { return symbols > 0 ? 7 : (codes > 0 ? glyphs + codes - 1 : 0); }
  text_extent& operator+=(const text_extent& other) {
    glyphs += other.glyphs;
    codes += other.codes;
    symbols += other.symbols;
    return *this;
  }
  text_extent& operator-=(const text_extent& other) {
    glyphs -= other.glyphs;
    codes -= other.codes;
    symbols -= other.symbols;
    return *this;
  }
  friend text_extent operator+(text_extent a, const text_extent& b) { return a += b; }
  friend text_extent operator-(text_extent a, const text_extent& b) { return a -= b; }
};

class Canvas {
 public:
  static constexpr int kWidth = 128;
  static constexpr int kHeight = 64;
  static constexpr int kWords = 256;

  // Frame clear, previous frame all ones (the first flush sends every block
  // that is not wholly dark), full-screen clip.
  Canvas();

  void ResetClip();
  void SetClip(int x, int y, int w, int h);
  void Clear();
  void ClearArea(int x, int y, int w, int h);
  // Rows outside 0..63 are ignored.
  void ClearRows(int count, int first);
  // Pixels of the rectangle inside the clip set or cleared.
  void FillRect(int x, int y, int w, int h, bool set);
  void DrawHLine(int x, int y, int n, bool set);
  void DrawVLine(int x, int y, int n, bool set);
  void SetPixel(int x, int y, bool set);
  void ClearPixel(int x, int y);
  bool GetPixel(int x, int y) const;
  // Row `to` takes row `from`'s pixels inside the clip's columns; a `from`
  // outside the frame clears them. Nothing happens where `to` lies outside
  // the clip.
  void CopyRow(int to, int from);
  // Every pixel of the row is dark.
  bool RowDark(int y) const;
  // Source columns first .. end - 1 of every row, (sx, sy) landing on
  // (x + sx - first, y + sy), inside the clip only.
  void DrawImage(int x, int y, const Image& image, int first, int end, bool invert, bool opaque);
  void DrawAudioDeviceIndicator(canvas_owner& owner, int x, int y);
  // Sends the changed blocks through the owner's display device, unless
  // the owner has the display disabled.
  void Flush(canvas_owner& owner, bool indicator);

  // --- text -----------------------------------------------------------------
  // Builds the font images; called once before the loop runs.
  static void LoadFonts();
  static int TextWidth(int font, const str& text);
  // The text with its top left at (x, y). A letter that would pass the
  // clip's right edge is left out with all after it: the text is cut at a
  // whole character. Inverted text's band still reaches fill_end.
  void DrawText(int x, int y, int font, const str& text, bool invert, bool corner, int fill_end);
  void DrawTextCentered(int x, int y, int font, const str& text, bool invert, bool corner, int fill_end);
  void DrawTextRight(int margin, int y, int font, const str& text, bool invert, bool ignored, int fill_end);
  // The longest head (tail) of the text, cut at character boundaries, that
  // fits the width. One pass over the text.
  static str TruncateText(const str& text, int width, int font);
  static str TruncateTextFront(const str& text, int width, int font);
  // The extent of the bytes begin .. end - 1 of the text; both lie where a
  // character (a byte and the continuation bytes after it) begins, or at
  // the end.
  static text_extent TextExtent(int font, const str& text, int begin, int end);
  // The end of the longest run of whole characters from `begin` (up to
  // `end`) that keeps `base` plus the run within the width: the run stops
  // before the first character that would pass it. `run` gets its extent.
  static int FitRun(int font, const str& text, int begin, int end, const text_extent& base, int width,
                    text_extent& run);

  uint32_t frame[kWords];
  uint32_t previous[kWords];
  int clip_x = 0;
  int clip_y = 0;
  int clip_w = kWidth;
  int clip_h = kHeight;
  // What stands where: every DrawText appends "x y text"; clearing removes
  // the items by position. Flush copies them to shown_texts.
  list<str> screen_texts;
  list<str> shown_texts;

 private:
  bool in_clip(int x, int y) const {
    return x >= clip_x && x < clip_x + clip_w && y >= clip_y && y < clip_y + clip_h;
  }
  void put(int x, int y, bool set) {
    uint32_t bit = 0x80000000u >> (x & 31);
    uint32_t& w = frame[4 * y + (x >> 5)];
    w = set ? (w | bit) : (w & ~bit);
  }
  // Columns x0 .. x1 - 1 of rows y0 .. y1 - 1, all inside the frame.
  void fill(int x0, int x1, int y0, int y1, bool set);
  void remove_texts(int x, int y, int w, int h);
  void record_text(int x, int y, const str& text);

};

// The current frame as a 128x64 one-bit BMP file (1086 bytes).
str display_screenshot_bmp(const Canvas& canvas);

// The image of a font; null where the font has none.
const Image* font_image(int font);
// Glyph k of a font: image columns pos[k] to pos[k + 1] - 1; 0 glyphs for
// a font without positions.
int font_glyph_count(int font);
int font_glyph_start(int font, int glyph);
int font_glyph_width(int font, int glyph);
