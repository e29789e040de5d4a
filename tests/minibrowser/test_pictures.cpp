// Pictures on the canvas: image documents with the soft-key bar below or
// over them, BMP data checked against its header, and the loading screen.

#include <cstring>

#include "core/encode.h"
#include "device/bmp.h"
#include "fake_host.h"
#include "support/pbm_fixture.h"

using namespace minibrowser;

namespace {

// A 48x30 frame with a cross, white inside.
str picture_bmp() {
  // The row buffers are static, so the pointers passed on below stay valid after the loop, and
  // each call refills the same storage with the same pattern. The 49th column holds the
  // terminating zero.
  static char rows[30][49];
  static const char* pointers[30];
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 48; ++x) {
      bool edge = x == 0 || x == 47 || y == 0 || y == 29;
      // Integer scaling maps 48 columns onto 30 rows: x = 16 gives 16 * 30 / 48 = 10, so the
      // falling stroke crosses row 10 there, and the mirrored stroke crosses it at x = 31.
      bool cross = x * 30 / 48 == y || (47 - x) * 30 / 48 == y;
      rows[y][x] = edge || cross ? '#' : ' ';
    }
    rows[y][48] = 0;
    pointers[y] = rows[y];
  }
  return bmp_from_rows(pointers, 48, 30);
}

class pictures : public mb_test {
 protected:
  ::testing::AssertionResult screen_is(const char* name) {
    return frame_matches_pbm(display.canvas.frame, std::string(PHONE_TEST_SOURCE_ROOT "/tests/minibrowser/pictures/") +
                                                    name + ".pbm");
  }
  // The attributes are pasted unescaped into the opening tag, so they must already be valid XML;
  // an empty string leaves only a space.
  std::string image(const char* attributes, int x, int y, const str& bmp) {
    return std::string("<QeltIPPhoneImage ") + attributes + "><LocationX>" + std::to_string(x) +
           "</LocationX><LocationY>" + std::to_string(y) + "</LocationY><Data encoding='base64'>" +
           base64_encode(bmp).c_str() + "</Data></QeltIPPhoneImage>";
  }
  // The screen holds the error page and nothing drawn after it.
  bool only_error_page() {
    // Repaints the error page over a saved copy of the frame and compares the two. Anything left
    // over from a picture would be wiped by the repaint and show as a difference. The frame itself
    // is overwritten.
    uint32_t shown[sizeof(display.canvas.frame) / sizeof(uint32_t)];
    std::memcpy(shown, display.canvas.frame, sizeof(shown));
    const int no_keys[4] = {0, 0, 0, 0};
    display.draw_text_page(false, "title_error", "bad_xml_response", no_keys);
    return std::memcmp(shown, display.canvas.frame, sizeof(shown)) == 0;
  }
  // Counts set pixels across all 128 columns; end_row is exclusive, so (0, 50) covers rows 0 to
  // 49.
  int dark_pixels(int first_row, int end_row) {
    int n = 0;
    for (int y = first_row; y < end_row; ++y)
      for (int x = 0; x < 128; ++x) n += display.canvas.GetPixel(x, y) ? 1 : 0;
    return n;
  }
};

TEST_F(pictures, ImageCoversTheBarUnlessTheKeysAreInFront) {
  // Thirty rows from y = 30 reach row 59, overlapping the bar that starts at row 50, so the order
  // of drawing decides which of the two is seen.
  open(image("", 8, 30, picture_bmp()).c_str());
  EXPECT_EQ(top().doc_type, mb_doc_image);
  EXPECT_EQ(top().load_state, mb_shown);
  EXPECT_TRUE(screen_is("image_keys_below"));
  open(image("fkeys_in_front='true'", 8, 30, picture_bmp()).c_str());
  EXPECT_TRUE(screen_is("image_keys_over"));
  // ONHOOK closes a picture.
  press("ONHOOK");
  EXPECT_EQ(b->stack_size(), 1);
}

TEST_F(pictures, FetchedImageDrawsTheSame) {
  open("<QeltIPPhoneImageFile><LocationX>8</LocationX><LocationY>30</LocationY>"
       "<URL>http://apps.example/pic.bmp</URL></QeltIPPhoneImageFile>");
  ASSERT_EQ(host.fetched_url(0), "http://apps.example:80/pic.bmp");
  host.answer(200, picture_bmp());
  EXPECT_TRUE(screen_is("image_keys_below"));
}

TEST_F(pictures, ImageOutsideTheScreenDrawsOnlyTheBar) {
  open(image("", 200, 0, picture_bmp()).c_str());
  EXPECT_EQ(dark_pixels(0, 50), 0);
  EXPECT_GT(dark_pixels(50, 64), 0);
}

TEST_F(pictures, BmpSizesAreCheckedAgainstTheData) {
  str bmp = picture_bmp();
  str short_bmp = bmp.left(bmp.length() - 4);
  EXPECT_TRUE(bmp_fits(bmp));
  EXPECT_FALSE(bmp_fits(short_bmp));
  // A header claiming 4000 rows for the data of 30.
  str tall = bmp;
  // The height is stored low byte first from offset 22: 4000 is 0x0FA0, so 0xA0 goes to 22 and
  // 0x0F to 23.
  tall.set_at(22, static_cast<char>(4000 & 0xff));
  tall.set_at(23, static_cast<char>(4000 >> 8));
  EXPECT_FALSE(bmp_fits(tall));
  str eight_bit = bmp;
  // Offset 28 holds the bits per pixel.
  eight_bit.set_at(28, 8);
  EXPECT_FALSE(bmp_fits(eight_bit));

  open(image("", 0, 0, tall).c_str());
  EXPECT_TRUE(page_shown("title_error", "bad_xml_response"));
  EXPECT_TRUE(only_error_page());
  forget();
  open("<QeltIPPhoneImageFile><URL>http://apps.example/pic.bmp</URL></QeltIPPhoneImageFile>");
  host.answer(200, short_bmp);
  EXPECT_TRUE(page_shown("title_error", "bad_xml_response"));
}

TEST_F(pictures, LoadingScreenAfterTwoSeconds) {
  b->MbLoadUrl(WebUri("http://user:pw@apps.example/slow.xml", true, true), true, false);
  // 1990 + 20 ms steps just across the two-second mark, so the first frame is pinned to that
  // delay.
  advance(1990);
  EXPECT_EQ(host.loading_frames, 0);
  advance(20);
  EXPECT_EQ(host.loading_frames, 1);
  EXPECT_TRUE(screen_is("loading"));
  for (const str& item : display.canvas.screen_texts) EXPECT_FALSE(item.contains("pw")) << item.c_str();
  // The dots count up and down again, one frame every 100 ms.
  advance(700);
  // Frames fall at 2000, 2100 and so on up to 2700 ms; the clock stands at 2710, which makes
  // eight.
  EXPECT_EQ(host.loading_frames, 8);
  EXPECT_EQ(top().anim_step, 2);
  host.answer(200, "<QeltIPPhoneText><Text>done</Text></QeltIPPhoneText>");
  // Half a second would add five more frames if the answer had not ended the animation.
  advance(500);
  EXPECT_EQ(host.loading_frames, 8);
  EXPECT_EQ(items(), "done");
}

}  // namespace
