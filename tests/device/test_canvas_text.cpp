// Fonts, text measuring and drawing, shortening, and the BMP loader.

#include <gtest/gtest.h>

#include "core/log.h"
#include "device/canvas.h"
#include "support/logged.h"
#include "support/pbm_fixture.h"

namespace {

class text : public ::testing::Test {
 protected:
  void SetUp() override {
    Canvas::LoadFonts();
    log_set_stderr(false);
    log_set_level(9);
    log_clear();
  }
  // Columns with a dark pixel in rows y .. y + h - 1.
  static int dark_columns(const Canvas& c, int y, int h) {
    int n = 0;
    for (int x = 0; x < 128; ++x) {
      bool any = false;
      for (int r = y; r < y + h; ++r) any = any || c.GetPixel(x, r);
      if (any) ++n;
    }
    return n;
  }
};

str u8(unsigned code) { return str::utf16_from_codepoint(code); }

}  // namespace

TEST_F(text, FontsHaveTheirSizes) {
  struct {
    int font, width, height, glyphs;
  } fonts[] = {{0, 1957, 16, 256}, {7, 901, 10, 256}, {8, 1395, 13, 256},
               {9, 1337, 10, 256}, {10, 6482, 10, 1024}, {11, 100, 11, 27}};
  for (const auto& f : fonts) {
    const Image* img = font_image(f.font);
    ASSERT_NE(img, nullptr) << f.font;
    EXPECT_EQ(img->width, f.width) << f.font;
    EXPECT_EQ(img->height, f.height) << f.font;
    EXPECT_EQ(font_glyph_count(f.font), f.glyphs) << f.font;
  }
  EXPECT_EQ(font_image(3), nullptr);
  EXPECT_EQ(font_glyph_width(11, 25), 6);
  EXPECT_EQ(font_glyph_width(8, 44), 31);
}

TEST_F(text, Widths) {
  struct {
    int font;
    str text;
    int width;
  } cases[] = {
      {0, "", 0},
      {0, "A", 9},
      {0, "AA", 19},
      {0, "W", 13},
      {0, "i", 1},
      {0, "0", 6},
      {0, "-", 7},
      {0, "_", 7},  // drawn with the "-" glyph
      {9, "A", 6},
      {9, "W", 7},
      {9, "i", 1},
      {9, "0", 5},
      {9, "-", 3},
      {0, " ", 5},
      {9, " ", 7},
      {0, str("x") + u8(0x2610) + "yz", 7},
      {0, str("A") + u8(0x500) + "A", 19},  // a code no font holds is skipped
      {3, "A", 9},                          // no such font: font 0
  };
  for (const auto& c : cases) EXPECT_EQ(Canvas::TextWidth(c.font, c.text), c.width) << c.font << " '" << c.text.c_str() << "'";
}

TEST_F(text, DrawingAdvancesAndRecords) {
  Canvas c;
  c.DrawText(3, 4, 9, "A A", false, false, -1);
  ASSERT_EQ(c.screen_texts.count(), 1);
  EXPECT_EQ(*c.screen_texts.at(0), "3 4 A A");
  // Font 9 draws a space as 3 light columns: "A", its gap, the space, "A".
  Canvas one;
  one.DrawText(0, 0, 9, "A", false, false, -1);
  Canvas two;
  two.DrawText(0, 0, 9, "A A", false, false, -1);
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 10; ++y) EXPECT_EQ(two.GetPixel(x + 6 + 1 + 3, y), one.GetPixel(x, y)) << x << "," << y;

  // "_" is the "-" picture three rows lower.
  Canvas dash;
  dash.DrawText(0, 0, 0, "-", false, false, -1);
  Canvas under;
  under.DrawText(0, 0, 0, "_", false, false, -1);
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 13; ++y) EXPECT_EQ(under.GetPixel(x, y + 3), dash.GetPixel(x, y)) << x << "," << y;

  // Nothing after a code that no font holds is drawn.
  Canvas cut;
  cut.DrawText(0, 0, 9, str("A") + u8(0x500) + "WWW", false, false, -1);
  EXPECT_EQ(memcmp(cut.frame, one.frame, sizeof(one.frame)), 0);
}

// A text wider than its clip ends with the last letter that fits whole;
// no part of the next one shows. An inverted band still fills to its end.
TEST_F(text, TextIsCutAtAWholeLetter) {
  // "WWWWWWW" in font 9: 7-pixel letters and a gap, so each starts 8 further.
  for (bool invert : {false, true}) {
    Canvas c;
    c.SetClip(0, 0, 30, 64);  // three whole letters (0..22) and 6 columns of a fourth
    c.DrawText(0, 0, 9, "WWWWWWW", invert, false, invert ? 30 : -1);
    Canvas three;
    three.SetClip(0, 0, 30, 64);
    three.DrawText(0, 0, 9, "WWW", invert, false, invert ? 30 : -1);
    EXPECT_EQ(memcmp(c.frame, three.frame, sizeof(c.frame)), 0) << invert;
    for (int x = 25 + (invert ? 1 : 0); x < 30; ++x)
      for (int y = 0; y < 10; ++y) EXPECT_EQ(c.GetPixel(x, y), invert) << x << "," << y << " " << invert;
  }
  // The whole screen is a clip as well: a name running past x 127.
  Canvas screen;
  const str name = "Wolfeschlegelsteinhausenbergerdorff";
  screen.DrawText(0, 0, 9, name, false, false, -1);
  const str fits = Canvas::TruncateText(name, 128, 9);
  Canvas head;
  head.DrawText(0, 0, 9, fits, false, false, -1);
  EXPECT_LT(fits.length(), name.length());
  EXPECT_EQ(memcmp(screen.frame, head.frame, sizeof(head.frame)), 0);
}

TEST_F(text, InvertedTextFillsItsBand) {
  Canvas c;
  c.DrawText(10, 20, 9, "i", true, false, 128);
  // Dark from x = 10 to the right edge over the font's height; nothing
  // left of the text or below the band.
  for (int x = 11; x < 128; ++x) EXPECT_TRUE(c.GetPixel(x, 20) || c.GetPixel(x, 21)) << x;
  EXPECT_TRUE(c.GetPixel(127, 29));
  EXPECT_FALSE(c.GetPixel(9, 25));
  EXPECT_FALSE(c.GetPixel(50, 30));
  EXPECT_GE(dark_columns(c, 20, 10), 117);
}

TEST_F(text, AlignmentAndShortening) {
  Canvas c;
  str twenty = "AAAA";  // font 9: 4 x 6 + 3 gaps = 27; use font 0 "AA" = 19
  EXPECT_EQ(Canvas::TextWidth(9, twenty), 27);
  c.DrawTextCentered(64, 0, 9, twenty, false, false, -1);
  EXPECT_EQ(*c.screen_texts.at(0), "51 0 AAAA");
  str wide(static_cast<char>('W'), 20);  // 20 x 7 + 19 = 159 > 128
  c.DrawTextCentered(64, 10, 9, wide, false, false, -1);
  EXPECT_TRUE(c.screen_texts.at(1)->starts_with("0 10 "));
  c.DrawTextRight(2, 20, 9, "AA", false, false, -1);
  EXPECT_EQ(*c.screen_texts.at(2), "113 20 AA");  // 128 - 13 - 2
  c.DrawTextRight(0, 30, 9, wide, false, false, -1);
  EXPECT_TRUE(c.screen_texts.at(3)->starts_with("0 30 "));

  EXPECT_EQ(Canvas::TruncateText("AA", 100, 9), "AA");
  EXPECT_EQ(Canvas::TruncateText("AA", 0, 9), "");
  EXPECT_EQ(Canvas::TruncateText("AAAA", 13, 9), "AA");
  EXPECT_EQ(Canvas::TruncateTextFront("WAA", 13, 9), "AA");
  // Never a broken multi-byte character.
  str greek = u8(0x3A9) + u8(0x3A9) + u8(0x3A9);
  for (int w = 0; w < 30; ++w) {
    str t = Canvas::TruncateText(greek, w, 9);
    EXPECT_EQ(t.length() % 2, 0) << w;
    EXPECT_LE(Canvas::TextWidth(9, t), w) << w;
  }
}

TEST_F(text, UnknownFontFallsBackToFontZero) {
  Canvas a;
  a.DrawText(0, 0, 0, "A", false, false, -1);
  Canvas b;
  b.DrawText(0, 0, 42, "A", false, false, -1);
  EXPECT_EQ(memcmp(a.frame, b.frame, sizeof(a.frame)), 0);
}

TEST_F(text, BmpLoaderRefusesBadData) {
  Image small(str('B', 10));
  EXPECT_EQ(small.width, 0);
  EXPECT_TRUE(logged("Cannot load image"));

  // A valid 8 x 2 file: row 1 (bottom) first; bit 0 is dark.
  str bmp = "BM";
  auto u32 = [&bmp](unsigned v) {
    for (int i = 0; i < 4; ++i) bmp.append(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  u32(70);
  u32(0);
  u32(62);
  u32(40);
  u32(8);
  u32(2);
  bmp.append(str('\0', 40 - 12));  // planes ... important colours
  bmp.append(str("\x00\x00\x00\x00\xff\xff\xff\x00", 8));
  bmp.append(str("\x7f\xff\xff\xff", 4));  // bottom row: pixel 0 dark
  bmp.append(str("\xff\xff\xff\xfe", 4));  // top row: nothing dark in 0..7
  Image ok(bmp);
  ASSERT_EQ(ok.width, 8);
  ASSERT_EQ(ok.height, 2);
  EXPECT_TRUE(ok.pixel(0, 1));
  EXPECT_FALSE(ok.pixel(0, 0));
  EXPECT_FALSE(ok.pixel(7, 0));

  // Cut short: the missing top row keeps the 0x55 fill.
  Image cut(bmp.left(bmp.length() - 4));
  ASSERT_EQ(cut.height, 2);
  EXPECT_EQ(cut.word(0, 0), 0x55555555u);
  EXPECT_TRUE(cut.pixel(0, 1));

  str tall = bmp;
  tall.set_at(22, 101);
  log_clear();
  Image refused(tall);
  EXPECT_EQ(refused.height, 0);
  EXPECT_TRUE(logged("Cannot load image with size 8/101 and length 40"));
}

TEST_F(text, NamesInOtherScriptsDrawTheirLetters) {
  // Latin with diacritics, Cyrillic, Greek and Hebrew in the text font, and
  // Latin in the large font: no box where a letter should be.
  Canvas c;
  c.DrawText(0, 0, 9, "M\xc3\xbcller Jos\xc3\xa9 \xc3\x85sa", false, false, -1);
  c.DrawText(0, 11, 9, "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1", false, false, -1);
  c.DrawText(0, 22, 9, "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 42", false, false, -1);
  c.DrawText(0, 34, 0, "Wi-Fi 0", false, false, -1);
  EXPECT_TRUE(frame_matches_pbm(c.frame, PHONE_TEST_SOURCE_ROOT "/tests/device/pictures/scripts.pbm"));
}

// Each glyph lands as its picture columns plus one gap column (dark in
// inverted text), opaque over what was there, cut by the clip: the same
// frame as drawing the glyphs one by one with DrawImage and DrawVLine, at
// every bit offset inside and across the frame's 32-pixel words, up to
// the first glyph that would pass the clip's right edge.
TEST_F(text, GlyphsAreTheirPicturesAndAGapColumnInsideTheClip) {
  struct clip {
    int x, y, w, h;
  } clips[] = {{0, 0, 128, 64}, {10, 2, 50, 6}, {33, 0, 62, 64}};
  struct {
    int font;
    str text;
  } texts[] = {{0, "AbgW|-.,Mi0"}, {9, "WAVE ily 0-9"}, {8, str("\x01\x02\x0a\x2c", 4)}};
  auto pattern = [](Canvas& c) {
    for (int k = 0; k < Canvas::kWords; ++k) c.frame[k] = k % 2 == 0 ? 0xa5a5a5a5u : 0x3c3c0ff0u;
  };
  for (const auto& t : texts) {
    const Image& image = *font_image(t.font);
    const int h = image.height;
    const int space = t.font == 0 ? 5 : 3;
    for (const clip& cl : clips)
      for (int x : {0, 5, 27, 31, 32, 61, 100, 120})
        for (int y : {0, 3, 58})
          for (bool invert : {false, true})
            for (bool corner : {false, true}) {
              Canvas got;
              pattern(got);
              got.SetClip(cl.x, cl.y, cl.w, cl.h);
              got.DrawText(x, y, t.font, t.text, invert, corner, 128);
              Canvas want;
              pattern(want);
              want.SetClip(cl.x, cl.y, cl.w, cl.h);
              int at = x;
              if (invert) {
                want.DrawVLine(at, corner ? y + 1 : y, corner ? h - 2 : h, true);
                ++at;
              }
              for (int i = 0; i < t.text.length(); ++i) {
                const int code = static_cast<unsigned char>(t.text[i]);
                if (code <= 32 && t.font != 8) {
                  want.FillRect(at, y, space, h, invert);
                  at += space;
                  continue;
                }
                const int start = font_glyph_start(t.font, code);
                const int w = font_glyph_width(t.font, code);
                if (at + w > cl.x + cl.w) break;
                want.DrawImage(at, y, image, start, start + w, invert, true);
                at += w;
                const bool last = i == t.text.length() - 1;
                want.DrawVLine(at, corner && last ? y + 1 : y, corner && last ? h - 2 : h, invert);
                ++at;
              }
              if (invert && at < 128) want.FillRect(at, y, 128 - at, h, true);
              ASSERT_EQ(memcmp(got.frame, want.frame, sizeof(got.frame)), 0)
                  << "font " << t.font << " x " << x << " y " << y << " clip " << cl.x << "," << cl.w
                  << " invert " << invert << " corner " << corner;
            }
  }
}
