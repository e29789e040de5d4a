// BDF parsing and the built-in misc-fixed fonts.

#include <gtest/gtest.h>

#include <string>

#include "platform/bitmap_font.h"

namespace {

// A two-glyph font: "A" as a 3x3 box sitting on the baseline, and a 2x1
// bar below it (yoff -1).
const char kSmall[] =
    "STARTFONT 2.1\n"
    "FONTBOUNDINGBOX 4 5 0 -1\n"
    "STARTPROPERTIES 2\n"
    "FONT_ASCENT 4\n"
    "FONT_DESCENT 1\n"
    "ENDPROPERTIES\n"
    "CHARS 3\n"
    "STARTCHAR A\n"
    "ENCODING 65\n"
    "DWIDTH 4 0\n"
    "BBX 3 3 1 0\n"
    "BITMAP\n"
    "E0\n"
    "A0\n"
    "E0\n"
    "ENDCHAR\n"
    "STARTCHAR bar\r\n"
    "ENCODING 95\r\n"
    "DWIDTH 4 0\r\n"
    "BBX 2 1 0 -1\r\n"
    "BITMAP\r\n"
    "C0\r\n"
    "ENDCHAR\r\n"
    "STARTCHAR unencoded\n"
    "ENCODING -1\n"
    "BBX 1 1 0 0\n"
    "BITMAP\n"
    "80\n"
    "ENDCHAR\n"
    "ENDFONT\n";

std::string picture(const platform::bitmap_glyph& g, int width) {
  std::string out;
  for (size_t y = 0; y < g.rows.size(); ++y) {
    for (int x = 0; x < width; ++x) out += g.pixel(x, static_cast<int>(y)) ? '#' : '.';
    out += '\n';
  }
  return out;
}

}  // namespace

TEST(bitmap_font, GlyphsLandInTheCell) {
  platform::bitmap_font f;
  ASSERT_TRUE(f.parse(kSmall));
  EXPECT_EQ(f.ascent(), 4);
  EXPECT_EQ(f.height(), 5);
  EXPECT_EQ(f.glyph_count(), 2);  // the unencoded glyph is skipped
  const platform::bitmap_glyph* a = f.find('A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->advance, 4);
  EXPECT_EQ(picture(*a, 4), "....\n.###\n.#.#\n.###\n....\n");
  const platform::bitmap_glyph* bar = f.find('_');
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(picture(*bar, 4), "....\n....\n....\n....\n##..\n");  // CR LF lines read alike
  EXPECT_EQ(f.find('B'), nullptr);
}

TEST(bitmap_font, RefusesWhatIsNotAFont) {
  const char* bad[] = {
      "",
      "hello\nworld\n",
      // No ascent and descent.
      "STARTCHAR A\nENCODING 65\nBBX 1 1 0 0\nBITMAP\n80\nENDCHAR\n",
      // Metrics but no glyph that survives: one too wide, one with bad hex.
      ("FONT_ASCENT 4\nFONT_DESCENT 1\nSTARTCHAR w\nENCODING 65\nBBX 17 1 0 0\nBITMAP\nFFFFFF\nENDCHAR\n"
       "STARTCHAR x\nENCODING 66\nBBX 4 1 0 0\nBITMAP\nZZ\nENDCHAR\n"),
  };
  for (const char* text : bad) {
    platform::bitmap_font f;
    EXPECT_FALSE(f.parse(text)) << text;
    EXPECT_EQ(f.glyph_count(), 0);
    EXPECT_EQ(f.find('A'), nullptr);
  }
  // A bitmap cut short keeps what was read; pixels outside the cell go.
  platform::bitmap_font f;
  ASSERT_TRUE(f.parse("FONT_ASCENT 2\nFONT_DESCENT 0\nSTARTCHAR t\nENCODING 84\nBBX 2 4 0 0\nBITMAP\n40\n80\n"));
  ASSERT_NE(f.find('T'), nullptr);
  EXPECT_EQ(picture(*f.find('T'), 2), "..\n..\n");
}

TEST(bitmap_font, BuiltInFontsCoverLatinGreekCyrillicAndHebrew) {
  struct {
    const char* name;
    int height;
    uint32_t codes[4];
  } fonts[] = {
      {"6x10", 10, {'A', 0xFC /* u with diaeresis */, 0x3A9 /* Omega */, 0x418 /* I */}},
      {"5x7", 7, {'A', 0xFC, 0x3A9, 0x418}},
      {"5x8", 8, {'A', 0x5D0 /* alef */, 0x5EA /* tav */, 0x418}},
      {"8x16", 16, {'A', 0xFC, 'W', '0'}},
  };
  for (const auto& f : fonts) {
    const platform::bitmap_font* font = platform::builtin_font(f.name);
    ASSERT_NE(font, nullptr) << f.name;
    EXPECT_EQ(font->height(), f.height) << f.name;
    for (uint32_t code : f.codes) {
      const platform::bitmap_glyph* g = font->find(code);
      ASSERT_NE(g, nullptr) << f.name << " " << code;
      bool ink = false;
      for (uint16_t row : g->rows) ink = ink || row != 0;
      EXPECT_TRUE(ink) << f.name << " " << code;
    }
  }
  EXPECT_EQ(platform::builtin_font("9x99"), nullptr);
}
