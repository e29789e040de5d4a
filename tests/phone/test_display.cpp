// The display device's block transfer over the phone's link.

#include "device/display_device.h"
#include "phone_fixture.h"

namespace {

// Every request carries a CSeq from the phone's own counter, because link_ forwards to the_phone;
// the tests read that counter first and predict the numbers from it.
class display_link : public phone_link {
 protected:
  void SetUp() override {
    phone_link::SetUp();
    connect_and_start();
    // The phone's own timers (start-up tones, the first screens) would send
    // in between; these tests count what the display device sends.
    timeout::stopAll();
    // Drops the start-up traffic, so message(0) is the first request the test itself causes.
    lid_.clear();
  }
  // Waits until `n` requests arrived (and a little longer for extra ones).
  void expect_requests(int n) {
    // Waiting for at least n and comparing exactly after settling also catches surplus requests
    // that arrive late.
    ASSERT_TRUE(until([&] { return lid_.count() >= n; }));
    settle();
    EXPECT_EQ(lid_.count(), n);
  }
  current_phone_link link_;
  DisplayDeviceLid device_{link_};
  // 64 rows of four 32-bit words: pixel (x, y) is in word 4 * y + x / 32.
  uint32_t new_[256] = {};
  uint32_t old_[256] = {};
};

// The leftmost pixel is the top bit: bit(40) is 0x00800000, bit(127) is 1.
uint32_t bit(int x) { return 0x80000000u >> (x & 31); }

}  // namespace

TEST_F(display_link, OnlyChangedBlocksTravel) {
  int before = the_phone->cseq;
  device_.DrawBitmap(new_, old_);
  settle();
  EXPECT_EQ(lid_.count(), 0);
  EXPECT_EQ(the_phone->cseq, before);

  new_[0] = bit(0);                  // (0, 0)
  new_[4 * 63 + 3] = bit(127);       // (127, 63)
  // Rows 7 and 8 touch but fall into different 8-row bands, so these two pixels cost two requests,
  // at 32 0 and 32 8.
  new_[4 * 7 + 1] = bit(40);         // row 7, block column 1
  new_[4 * 8 + 1] = bit(40);         // row 8, same column, next band
  device_.DrawBitmap(new_, old_);
  expect_requests(4);
  // Drawing also brings old_ up to date, which is what the next comparison starts from.
  EXPECT_EQ(memcmp(new_, old_, sizeof(new_)), 0);
  struct {
    const char* pos;
  } order[] = {{"0 0"}, {"32 0"}, {"32 8"}, {"96 56"}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(fake_lid::header(lid_.message(i), "Pos"), order[i].pos) << i;

  str first = lid_.message(0);
  str head = str::format("DISPLAY BITMAP LPCP/1.1\r\nPos: 0 0\r\nCSeq: %d\r\nSize: 32 8\r\nContent-Length: 32\r\n\r\n",
                         before);
  ASSERT_TRUE(first.starts_with(head, true));
  str body = message_body(first);
  // 32 by 8 pixels at one bit each make 32 bytes, four per row; pixel (127, 63) is therefore the
  // lowest bit of byte 31 in its block.
  ASSERT_EQ(body.length(), 32);
  EXPECT_EQ(static_cast<unsigned char>(body[0]), 0x80);
  str last = message_body(lid_.message(3));
  EXPECT_EQ(static_cast<unsigned char>(last[31]), 0x01);
}

TEST_F(display_link, NewCanvasFlushSendsEveryBlockThenNothing) {
  Canvas canvas;
  canvas.Flush(the_phone->gui, false);
  // 128 by 64 pixels make 4 by 8 blocks; a new canvas sends them all, even blank.
  expect_requests(32);
  lid_.clear();
  canvas.Flush(the_phone->gui, false);
  settle();
  EXPECT_EQ(lid_.count(), 0);
  canvas.DrawText(0, 0, 9, "Hi", false, false, -1);
  canvas.Flush(the_phone->gui, false);
  expect_requests(1);
  EXPECT_EQ(canvas.shown_texts.count(), 1);
  EXPECT_EQ(*canvas.shown_texts.at(0), "0 0 Hi");
}

TEST_F(display_link, ContrastAndSwitching) {
  int c = the_phone->cseq;
  device_.SetContrast(11);
  device_.On();
  device_.Off();
  expect_requests(3);
  EXPECT_EQ(lid_.message(0), str::format("DISPLAY CONTRAST LPCP/1.1\r\nValue: 11\r\nCSeq: %d\r\n\r\n", c));
  EXPECT_EQ(lid_.message(1), str::format("DISPLAY ON LPCP/1.1\r\nCSeq: %d\r\n\r\n", c + 1));
  EXPECT_EQ(lid_.message(2), str::format("DISPLAY OFF LPCP/1.1\r\nCSeq: %d\r\n\r\n", c + 2));
}

TEST_F(display_link, AudioDeviceIndicatorOnFlush) {
  phone& ph = *the_phone;
  ph.set.set_value(sid::audio_device_indicator, "on", true);
  gui_object& gui = ph.gui;
  gui.state_machine().state = gui_state::idle;
  struct {
    int device;
    bool drawn;
  } cases[] = {{1, true}, {2, false}};
  for (const auto& c : cases) {
    // Without clearing, the indicator drawn for device 1 would still be found for device 2.
    gui.display_component().canvas.Clear();
    gui.audio_component().audio_device = c.device;
    gui.display_component().canvas.Flush(gui, true);
    bool any = false;
    // The indicator's box is x 121 to 127, y 42 to 48; its middle row, 45, must stay blank to the
    // left.
    for (int y = 42; y < 49; ++y)
      for (int x = 121; x < 128; ++x) any = any || gui.display_component().canvas.GetPixel(x, y);
    EXPECT_EQ(any, c.drawn) << c.device;
    for (int x = 0; x < 121; ++x) EXPECT_FALSE(gui.display_component().canvas.GetPixel(x, 45)) << c.device;
  }
}
