#pragma once
// The table of the built-in fonts: filled once by Canvas::LoadFonts
// (fonts.cpp), read by the canvas's text operations (canvas_text.cpp).

#include <vector>

class Image;

namespace font_table {

constexpr int kFontCount = 256;

struct font_data {
  int height = 0;
  // Indexed for every drawn character: arrays, not lists.
  std::vector<int> widths;  // per glyph
  std::vector<int> starts;  // glyph positions, one more than glyphs
  Image* image = nullptr;
};

inline font_data fonts[kFontCount];

// A font number without an image falls back to font 0.
inline int usable_font(int font) {
  if (font < 0 || font >= kFontCount || fonts[font].image == nullptr) return 0;
  return font;
}

// Glyph k of font `font` (0 <= font < kFontCount): its width and its first
// image column, 0 for a glyph the font does not have.
inline int glyph_width(int font, int glyph) {
  const font_data& f = fonts[font];
  return glyph >= 0 && glyph < static_cast<int>(f.widths.size()) ? f.widths[glyph] : 0;
}

inline int glyph_start(int font, int glyph) {
  const std::vector<int>& starts = fonts[font].starts;
  return glyph >= 0 && glyph < static_cast<int>(starts.size()) ? starts[glyph] : 0;
}

}  // namespace font_table
