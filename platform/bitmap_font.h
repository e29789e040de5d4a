#pragma once
// Bitmap fonts read from BDF text (the Glyph Bitmap Distribution Format
// that pcf2bdf writes), and the X11 misc-fixed fonts built into the
// program: the build converts xfonts-base's PCF files with pcf2bdf and
// embeds the BDF text, which is parsed on first use.
//
// What the parser assumes of the text: one keyword per line, lines ended
// by LF (a CR before it is dropped); the font's FONT_ASCENT and
// FONT_DESCENT give the cell; a glyph is STARTCHAR ... ENCODING n ... BBX w
// h x y ... BITMAP, then h lines of hex, then ENDCHAR. Glyphs without an
// encoding (ENCODING -1), wider than 16 columns, or whose bitmap lines are
// not hex are skipped; bitmap pixels outside the cell are dropped.

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace platform {

// One glyph placed in the font's cell: `rows` holds ascent + descent rows,
// top row first; bit 15 of a row is the cell's leftmost column.
struct bitmap_glyph {
  uint32_t code = 0;
  int advance = 0;  // DWIDTH: the cell columns the glyph steps over
  std::vector<uint16_t> rows;

  bool pixel(int x, int y) const {
    return y >= 0 && y < static_cast<int>(rows.size()) && x >= 0 && x < 16 && (rows[y] & (0x8000u >> x)) != 0;
  }
};

class bitmap_font {
 public:
  // Parses BDF text into this font (replacing what it held). False, and
  // the font left empty, when the text has no FONT_ASCENT/FONT_DESCENT
  // pair or no glyph at all.
  [[nodiscard]] bool parse(std::string_view bdf);

  // The glyph of a Unicode code point; null when the font has none.
  const bitmap_glyph* find(uint32_t code) const;

  int ascent() const { return ascent_; }
  int descent() const { return descent_; }
  int height() const { return ascent_ + descent_; }
  int glyph_count() const { return static_cast<int>(glyphs_.size()); }

 private:
  int ascent_ = 0;
  int descent_ = 0;
  std::map<uint32_t, bitmap_glyph> glyphs_;
};

// A misc-fixed font by its file name ("6x10", "5x7", "5x8", "8x16");
// null when the build had no such font to convert. Parsed once, kept
// until release_builtin_fonts.
const bitmap_font* builtin_font(std::string_view name);
// Drops the parsed fonts (a later builtin_font parses again): their glyphs
// are needed only while the display's font images are made.
void release_builtin_fonts();

}  // namespace platform
