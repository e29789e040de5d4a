// The frame buffer: clipping, lines, spans, images and the screenshot.

#include <gtest/gtest.h>

#include "device/canvas.h"

namespace {

// Sets one dark pixel and keeps the others. Rows consist of 4-byte words, and the highest bit of a
// byte is its leftmost pixel. With one word per row, x 8 and y 2 give byte (2 * 1 + 0) * 4 + 1 = 9
// and mask 0x80. Nothing checks the range, so the data must already be large enough.
void set_image_pixel(Image& img, int x, int y) {
  char* p = img.data.data_mut();
  int at = (y * img.words_per_row + x / 32) * 4 + (x % 32) / 8;
  p[at] = static_cast<char>(static_cast<unsigned char>(p[at]) | (0x80u >> (x % 8)));
}

}  // namespace

TEST(canvas, ClipAndClearing) {
  Canvas c;
  // Each row has the requested clip and then the expected one. The size is cut at the far edges:
  // 128 - 120 = 8 and 64 - 60 = 4. A negative origin moves to 0 but keeps the full size of 10, and
  // an origin beyond the right edge leaves width 0.
  struct {
    int x, y, w, h;
    int cx, cy, cw, ch;
  } clips[] = {{120, 60, 20, 10, 120, 60, 8, 4}, {-5, -5, 10, 10, 0, 0, 10, 10}, {200, 10, 5, 5, 200, 10, 0, 5}};
  for (const auto& k : clips) {
    c.SetClip(k.x, k.y, k.w, k.h);
    EXPECT_EQ(c.clip_x, k.cx);
    EXPECT_EQ(c.clip_y, k.cy);
    EXPECT_EQ(c.clip_w, k.cw);
    EXPECT_EQ(c.clip_h, k.ch);
  }
  c.ResetClip();

  for (int y = 0; y < 64; ++y) c.DrawHLine(0, y, 128, true);
  // Recorded texts begin with their x and y. Clearing an area drops those that start inside it, so
  // the one at 100 goes and the one at 99 stays.
  c.screen_texts.push_back("100 10 in");
  c.screen_texts.push_back("99 10 out");
  c.ClearArea(100, 10, 20, 5);
  EXPECT_FALSE(c.GetPixel(100, 10));
  EXPECT_FALSE(c.GetPixel(119, 14));
  EXPECT_TRUE(c.GetPixel(99, 10));
  EXPECT_TRUE(c.GetPixel(120, 10));
  EXPECT_TRUE(c.GetPixel(100, 15));
  ASSERT_EQ(c.screen_texts.count(), 1);
  EXPECT_EQ(*c.screen_texts.at(0), "99 10 out");

  // The whole frame is 128 * 64 / 32 = 256 words.
  uint32_t copy[256];
  memcpy(copy, c.frame, sizeof(copy));
  // Column 128 is just past the screen, and clearing there must not wrap round into the next row.
  c.ClearArea(128, 0, 10, 10);
  EXPECT_EQ(memcmp(copy, c.frame, sizeof(copy)), 0);

  // Rows outside the screen are clamped, not written.
  c.ClearRows(10, 60);
  EXPECT_FALSE(c.GetPixel(5, 63));
  EXPECT_TRUE(c.GetPixel(5, 59));
  // The count comes first and the top row second: rows -3 to 1 are meant, so rows 0 and 1 are
  // cleared and row 2 stays dark.
  c.ClearRows(5, -3);
  EXPECT_FALSE(c.GetPixel(5, 1));
  EXPECT_TRUE(c.GetPixel(5, 2));
}

TEST(canvas, LinesObeyTheClip) {
  Canvas c;
  // The clip covers columns and rows 10 to 29, so the checks below look at the last pixel inside
  // and the first one outside.
  c.SetClip(10, 10, 20, 20);
  c.DrawHLine(0, 5, 128, true);  // row outside the clip
  c.DrawHLine(0, 15, 128, true);
  c.DrawVLine(12, 0, 64, true);
  for (int x = 0; x < 128; ++x) EXPECT_FALSE(c.GetPixel(x, 5));
  EXPECT_FALSE(c.GetPixel(9, 15));
  EXPECT_TRUE(c.GetPixel(10, 15));
  EXPECT_TRUE(c.GetPixel(29, 15));
  EXPECT_FALSE(c.GetPixel(30, 15));
  EXPECT_FALSE(c.GetPixel(12, 9));
  EXPECT_TRUE(c.GetPixel(12, 29));
  EXPECT_FALSE(c.GetPixel(12, 30));
  c.ClearPixel(12, 20);
  EXPECT_FALSE(c.GetPixel(12, 20));
}

// Spans are filled a word at a time: each rectangle and row copy must
// match a pixel-by-pixel drawing inside the clip, across word edges.
TEST(canvas, FilledSpansAndRowCopiesMatchPixels) {
  // The second clip spans x 31 to 64 and so touches three frame words. The third is a single
  // column at the start of a word, and the last is empty.
  struct {
    int x, y, w, h;
  } clips[] = {{0, 0, 128, 64}, {31, 3, 34, 20}, {64, 0, 1, 64}, {5, 5, 0, 5}};
  // These include a single column at the end of a word, one exact word, rectangles that pass the
  // screen edges, and an empty and a negative size that must draw nothing.
  struct {
    int x, y, w, h;
  } rects[] = {{0, 0, 128, 64}, {30, 2, 3, 4}, {31, 0, 1, 10}, {32, 7, 32, 1}, {-4, -2, 40, 5},
               {90, 60, 50, 10}, {63, 1, 66, 2}, {10, 10, 0, 4}, {10, 10, 4, -1}};
  for (const auto& clip : clips) {
    for (const auto& r : rects) {
      for (bool set : {true, false}) {
        Canvas fast;
        Canvas slow;
        // A striped background, so that clearing shows too.
        for (int y = 0; y < 64; y += 2) {
          fast.DrawHLine(0, y, 128, true);
          slow.DrawHLine(0, y, 128, true);
        }
        fast.SetClip(clip.x, clip.y, clip.w, clip.h);
        slow.SetClip(clip.x, clip.y, clip.w, clip.h);
        fast.FillRect(r.x, r.y, r.w, r.h, set);
        // The slow canvas is the reference. It relies on SetPixel to ignore points outside the
        // clip or the screen, as some rectangles reach negative coordinates.
        for (int y = r.y; y < r.y + r.h; ++y)
          for (int x = r.x; x < r.x + r.w; ++x) slow.SetPixel(x, y, set);
        // The target row comes first and the source second. For a rectangle at y 7, row 9 is
        // copied to row 8; the source -1 then makes row 7 light. Neighbouring rows differ in the
        // stripes, so a missing copy shows.
        fast.CopyRow(r.y + 1, r.y + 2);
        fast.CopyRow(r.y, -1);
        for (int x = 0; x < 128; ++x) {
          slow.SetPixel(x, r.y + 1, slow.GetPixel(x, r.y + 2));
          slow.SetPixel(x, r.y, false);
        }
        // Comparing whole frames also catches pixels changed outside the clip.
        ASSERT_EQ(memcmp(fast.frame, slow.frame, sizeof(fast.frame)), 0)
            << "clip " << clip.x << "," << clip.y << " " << clip.w << "x" << clip.h << " rect " << r.x << ","
            << r.y << " " << r.w << "x" << r.h << " set " << set;
      }
    }
  }
  Canvas c;
  EXPECT_FALSE(c.RowDark(0));
  // A row counts as dark only when all 128 pixels are, so 127 are not enough.
  c.DrawHLine(0, 0, 127, true);
  EXPECT_FALSE(c.RowDark(0));
  c.SetPixel(127, 0, true);
  EXPECT_TRUE(c.RowDark(0));
  EXPECT_FALSE(c.RowDark(64));
}

TEST(canvas, ImagesAreClippedShiftedAndMerged) {
  // A 9 x 6 image whose column k is dark in row k % 6 only.
  Image img;
  img.width = 9;
  img.height = 6;
  // One 32-pixel word holds the 9 columns, which makes 4 bytes for each of the 6 rows.
  img.words_per_row = 1;
  img.data = str('\0', 6 * 4);
  for (int k = 0; k < 9; ++k) set_image_pixel(img, k, k % 6);
  Canvas c;
  // Columns 0 to 2 fall off the left edge and column k lands at x = k - 3; column 8, dark in row
  // 2, ends up at (5, 2).
  c.DrawImage(-3, 0, img, 0, 9, false, true);
  for (int k = 3; k < 9; ++k) EXPECT_TRUE(c.GetPixel(k - 3, k % 6)) << k;
  EXPECT_FALSE(c.GetPixel(6, 0));

  Canvas low;
  low.DrawImage(30, 60, img, 0, 9, false, true);  // across a word edge, cut at the bottom
  // Column 3 lands at (33, 63), the last row. Column 4 would be dark at (34, 64), below the
  // screen.
  EXPECT_TRUE(low.GetPixel(30, 60));
  EXPECT_TRUE(low.GetPixel(33, 63));
  EXPECT_FALSE(low.GetPixel(34, 63));

  // Transparent drawing keeps a dark background; opaque drawing clears it.
  Canvas dark;
  for (int y = 0; y < 64; ++y) dark.DrawHLine(0, y, 128, true);
  dark.DrawImage(0, 0, img, 0, 9, false, false);
  EXPECT_TRUE(dark.GetPixel(1, 0));
  dark.DrawImage(0, 0, img, 0, 9, false, true);
  // Column 1 of the image is light in row 0, so only opaque drawing changes this pixel. Column 9
  // lies right of the image and keeps its background.
  EXPECT_FALSE(dark.GetPixel(1, 0));
  EXPECT_TRUE(dark.GetPixel(1, 1));
  EXPECT_TRUE(dark.GetPixel(9, 0));
}

TEST(canvas, ScreenshotIsAOneBitBmp) {
  Canvas c;
  str bmp = display_screenshot_bmp(c);
  // The headers and the two palette entries take 14 + 40 + 8 = 62 bytes, and 64 rows of 16 bytes
  // add 1024. A row of 16 bytes needs no padding, as it is already a multiple of four.
  ASSERT_EQ(bmp.length(), 1086);
  // Reads a little-endian number. The bytes are made unsigned first, or one from 0x80 up could
  // spread its sign over the higher bits.
  auto u32 = [&](int at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bmp[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 3])) << 24;
  };
  auto u16 = [&](int at) { return u32(at) & 0xffff; };
  EXPECT_EQ(bmp.left(2), "BM");
  EXPECT_EQ(u32(2), 1086u);
  EXPECT_EQ(u32(10), 62u);
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u32(18), 128u);
  EXPECT_EQ(u32(22), 64u);
  EXPECT_EQ(u16(26), 1u);
  EXPECT_EQ(u16(28), 1u);
  EXPECT_EQ(u32(30), 0u);
  EXPECT_EQ(u32(34), 1024u);
  // Palette entry 0 is black and entry 1 white, so a light pixel is a 1 bit and an empty screen
  // gives only 0xff bytes.
  EXPECT_EQ(u32(54), 0x00000000u);
  EXPECT_EQ(u32(58), 0x00ffffffu);
  for (int i = 62; i < 1086; ++i) ASSERT_EQ(static_cast<unsigned char>(bmp[i]), 0xff) << i;

  c.SetPixel(0, 0, true);
  str dot = display_screenshot_bmp(c);
  // A positive height means the rows are stored bottom up, so the top row starts at 62 + 63 * 16 =
  // 1070. Its leftmost pixel is the highest bit, and clearing that turns 0xff into 0x7f.
  EXPECT_EQ(static_cast<unsigned char>(dot[1070]), 0x7f);
  // The picture reads back as the frame through the image loader.
  Image back(dot);
  ASSERT_EQ(back.width, 128);
  ASSERT_EQ(back.height, 64);
  EXPECT_TRUE(back.pixel(0, 0));
  EXPECT_FALSE(back.pixel(1, 0));
}
