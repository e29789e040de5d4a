// The display: bitmaps and text glyphs reach display.pbm through the
// controller tiles; animations and DISPLAY CLEAR.

#include "lid_fixture.h"

namespace {

class DisplayTest : public LidTest {
 protected:
  void SetUp() override {
    LidTest::SetUp();
    clock_set_manual(true);
    connect();
    lcd_flush_items();
    lcd_clear();
  }
  // Pixel (x, y) of the picture file.
  bool pbm_pixel(const std::string& pbm, int x, int y) {
    return (static_cast<unsigned char>(pbm[10 + y * 16 + x / 8]) & (0x80 >> (x % 8))) != 0;
  }
  // The picture file shows exactly lid's frame.
  void expect_picture_is_frame() {
    std::string pbm = read_host_file("/tmp/display.pbm");
    ASSERT_EQ(pbm.size(), 10u + 64 * 16);
    ASSERT_EQ(pbm.substr(0, 10), "P4\n128 64\n");
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 128; ++x)
        if (pbm_pixel(pbm, x, y) != lcd_pixel(x, y)) ++wrong;
    EXPECT_EQ(wrong, 0);
  }
};

TEST_F(DisplayTest, PhoneappBlocksLandInThePictureByteForByte) {
  // phoneapp's form: a 32x8 block, byte 4r + b holding pixels 8b..8b+7 of row r.
  std::string block;
  for (int i = 0; i < 32; ++i) block += static_cast<char>(i * 37 + 1);
  fake.send_request("DISPLAY BITMAP", {"Pos: 64 24", "CSeq: 7", "Size: 32 8"}, block);
  pump(40);
  std::string pbm = read_host_file("/tmp/display.pbm");
  ASSERT_EQ(pbm.size(), 10u + 64 * 16);
  for (int r = 0; r < 8; ++r)
    for (int b = 0; b < 4; ++b)
      EXPECT_EQ(pbm[10 + (24 + r) * 16 + 8 + b], block[4 * r + b]) << r << " " << b;
  EXPECT_TRUE(fake.starting_with("LPCP/1.1").empty());  // drawn, not answered

  // A block that crosses tiles and whose rows are not whole bytes wide.
  lcd_draw_bitmap(27, 5, 12, 6, str("\xff\xf0\x80\x10\xaa\xa0\x55\x50", 8));
  EXPECT_TRUE(lcd_pixel(27, 5) && lcd_pixel(38, 5) && !lcd_pixel(39, 5));
  EXPECT_TRUE(lcd_pixel(27, 6) && !lcd_pixel(28, 6) && lcd_pixel(38, 6));
  EXPECT_FALSE(lcd_pixel(27, 9));  // rows past the body read as 0
  expect_picture_is_frame();
}

// Blocks at any offset and width, over a frame that is partly lit: each
// pixel of the block takes its bit (bytes past the body read as 0), every
// other pixel stays, and the picture shows the frame.
TEST_F(DisplayTest, BlocksSetAndClearExactlyTheirPixels) {
  auto background = [](int x, int y) { return (x * 7 + y * 3) % 5 < 2; };
  auto bits_of = [](const std::string& bytes, int w, int c, int r) {
    const size_t index = static_cast<size_t>(r * ((w + 7) / 8) + c / 8);
    return index < bytes.size() && (static_cast<unsigned char>(bytes[index]) & (0x80 >> (c % 8))) != 0;
  };
  std::string frame(64 * 16, '\0');
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x)
      if (background(x, y)) frame[static_cast<size_t>(y * 16 + x / 8)] |= static_cast<char>(0x80 >> (x % 8));
  struct {
    int x, y, w, h;
    int bytes;  // of the body; fewer than the block needs leave the rest dark
  } cases[] = {
      {0, 0, 128, 64, 1024}, {8, 3, 16, 5, 10}, {16, 8, 33, 9, 45}, {3, 1, 13, 7, 14},  {31, 30, 2, 3, 3},
      {120, 56, 8, 8, 8},    {121, 60, 7, 4, 4}, {0, 63, 128, 1, 16}, {40, 20, 24, 10, 12}, {5, 5, 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    lcd_draw_bitmap(0, 0, 128, 64, str(frame.data(), static_cast<int>(frame.size())));
    std::string body;
    for (int i = 0; i < c.bytes; ++i) body += static_cast<char>((i * 89 + c.x * 13 + 0x5a) & 0xff);
    lcd_draw_bitmap(c.x, c.y, c.w, c.h, str(body.data(), static_cast<int>(body.size())));
    int wrong = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 128; ++x) {
        const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
        const bool want = inside ? bits_of(body, c.w, x - c.x, y - c.y) : background(x, y);
        if (lcd_pixel(x, y) != want) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
    expect_picture_is_frame();
  }
}

TEST_F(DisplayTest, TextIsDrawnInSixByNineCells) {
  lcd_draw_text(1, 2, "A");
  lcd_flush();
  // 'A': a blank top row, then the glyph; column 0 of the glyph spans rows 2 to 7.
  EXPECT_FALSE(lcd_pixel(6, 18));
  EXPECT_FALSE(lcd_pixel(6, 19));
  for (int y = 20; y <= 25; ++y) EXPECT_TRUE(lcd_pixel(6, y)) << y;
  EXPECT_TRUE(lcd_pixel(7, 19));
  EXPECT_FALSE(lcd_pixel(11, 22));  // the sixth column is spacing
  expect_picture_is_frame();

  // Byte 14 switches inverse video on, 15 off; both take a cell undrawn.
  lcd_clear();
  lcd_draw_text(0, 0, "\x0e \x0f" "A");
  lcd_flush();
  bool cell0_dark = true, cell1_lit = true, cell2_dark = true;
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 6; ++x) {
      cell0_dark = cell0_dark && !lcd_pixel(x, y);
      cell1_lit = cell1_lit && lcd_pixel(6 + x, y);
      cell2_dark = cell2_dark && !lcd_pixel(12 + x, y);
    }
  }
  EXPECT_TRUE(cell0_dark && cell1_lit && cell2_dark);
  EXPECT_TRUE(lcd_pixel(18, 2) && !lcd_pixel(18, 1));  // 'A' after 15 is normal again

  // Column 21 is cut at the display edge, column 22 is not drawn; 255 is a block.
  lcd_clear();
  lcd_draw_text(21, 6, "BB");
  lcd_draw_text(0, 5, "\xff");
  lcd_flush();
  EXPECT_TRUE(lcd_pixel(126, 55));
  EXPECT_TRUE(lcd_pixel(0, 46) && lcd_pixel(4, 52) && !lcd_pixel(5, 46) && !lcd_pixel(0, 45));
  expect_picture_is_frame();
}

TEST_F(DisplayTest, ClearWithAnimOnlyRemovesOnlyTheAnimations) {
  lcd_draw_text(0, 0, "X");
  lcd_flush();
  // Two 8x2 frames, shown in turn.
  lcd_animation_start(64, 32, 8, 2, str("\xff\xff\x81\x81", 4), 200);
  EXPECT_TRUE(lcd_pixel(65, 32));
  clock_advance_ms(200);
  pump(20);
  EXPECT_TRUE(lcd_pixel(64, 32));
  EXPECT_FALSE(lcd_pixel(65, 32));
  expect_picture_is_frame();

  fake.send_request("DISPLAY CLEAR", {"AnimOnly: true"});
  pump(40);
  EXPECT_EQ(lcd_animation_count(), 0);
  EXPECT_FALSE(lcd_pixel(64, 32));
  EXPECT_TRUE(lcd_pixel(1, 3));  // the text stays
  clock_advance_ms(400);
  pump(20);
  EXPECT_FALSE(lcd_pixel(64, 32));  // its timer is gone too

  lcd_animation_start(0, 60, 8, 1, "\xff", 100);
  fake.send_request("DISPLAY CLEAR");
  pump(40);
  EXPECT_EQ(lcd_animation_count(), 0);
  EXPECT_FALSE(lcd_pixel(1, 3));
  expect_picture_is_frame();
}

}  // namespace
