// LEDs, backlight and contrast as phoneapp sets them, in leds.txt, and
// the LEDs of the expansion modules on the serial line.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>

#include "lid_fixture.h"

namespace {

class LedTest : public LidTest {
 protected:
  void SetUp() override {
    LidTest::SetUp();
    clock_set_manual(true);
    connect();
  }
  void TearDown() override {
    for (int n = 1; n <= 14; ++n) lcd_set_led(str(n, 0), "off", 0);
    LidTest::TearDown();
  }
  // phoneapp's form: the LED lines are the body.
  void led(const std::string& lines) {
    fake.send_request("DISPLAY LED", {"CSeq: 3"}, lines);
    pump(30);
  }
  bool has_line(const std::string& line) {
    std::string text = "\n" + read_host_file("/tmp/leds.txt");
    return text.find("\n" + line + "\n") != std::string::npos;
  }
};

TEST_F(LedTest, OnOffAndBlinkReachTheLedFile) {
  led("Led: 3\r\nState: On\r\nColor: red\r\n");
  EXPECT_TRUE(has_line("led3 on red"));
  EXPECT_TRUE(has_line("local3 on"));
  EXPECT_EQ(led_word() & (1 << 8), 0);  // LED 3 is bit 8, lit by a 0
  led("Led: 3\r\nState: Bogus\r\n");
  EXPECT_TRUE(has_line("led3 on red"));  // other states change nothing
  led("Led: 3\r\nState: OFF\r\n");
  EXPECT_TRUE(has_line("local3 off"));
  EXPECT_TRUE(has_line("led3 off"));

  // Blinking toggles every Freq/2 ms.
  led("Led: 13\r\nFreq: 500\r\nState: Blink\r\nColor: orange\r\n");
  EXPECT_TRUE(has_line("local13 on"));
  EXPECT_TRUE(has_line("led13 blink 500 lit orange"));
  clock_advance_ms(250);
  pump(20);
  EXPECT_TRUE(has_line("local13 off"));
  clock_advance_ms(250);
  pump(20);
  EXPECT_TRUE(has_line("local13 on"));
  led("Led: 13\r\nState: Off\r\n");
  clock_advance_ms(1000);
  pump(20);
  EXPECT_TRUE(has_line("local13 off"));
  EXPECT_TRUE(fake.starting_with("LPCP/1.1").empty());
}

// The colour of each request shows, a change of colour alone included; a
// request without one, or with one that is no plain name, shows none.
TEST_F(LedTest, ColoursReachTheLedFile) {
  const std::pair<const char*, const char*> cases[] = {
      {"Led: 2\r\nState: On\r\nColor: green\r\n", "led2 on green"},
      {"Led: 2\r\nState: On\r\nColor: Red\r\n", "led2 on red"},
      {"Led: 2\r\nFreq: 2000\r\nState: Blink\r\nColor: green_orange\r\n", "led2 blink 2000 lit green_orange"},
      {"Led: 2\r\nState: On\r\n", "led2 on"},
      {"Led: 2\r\nState: On\r\nColor: red led3 on\r\n", "led2 on"},
      {"Led: 2\r\nState: Off\r\nColor: green\r\n", "led2 off"},
  };
  for (const auto& c : cases) {
    led(c.first);
    EXPECT_TRUE(has_line(c.second)) << c.second << "\n" << read_host_file("/tmp/leds.txt");
  }
}

TEST_F(LedTest, BlinkPeriods) {
  struct blink_case {
    int freq;
    int toggle_after;  // ms; 0: never toggles
  };
  // Freq 2: 1 ms, raised to one clock tick.
  const int tick = 1000 / lid::TickTime::ticks_per_second;
  const blink_case cases[] = {{0, 125}, {1000, 500}, {2, tick}, {9998, 4999}, {10000, 0}, {1, 0}};
  for (const blink_case& c : cases) {
    lcd_set_led("5", "blink", c.freq);
    ASSERT_TRUE(has_line("local5 on")) << c.freq;
    int wait = c.toggle_after > 0 ? c.toggle_after : 6000;
    // The timers count whole clock ticks.
    if (wait > 3 * tick) {
      clock_advance_ms(wait - 3 * tick);
      lid_loop_pass(dhcp, 0);
      EXPECT_TRUE(has_line("local5 on")) << c.freq;
    }
    clock_advance_ms(wait > 3 * tick ? 4 * tick : wait + tick);
    lid_loop_pass(dhcp, 0);
    EXPECT_EQ(has_line("local5 off"), c.toggle_after > 0) << c.freq;
    lcd_set_led("5", "off", 0);
  }
}

TEST_F(LedTest, BacklightAndContrast) {
  fake.send_request("DISPLAY ON");
  pump(30);
  EXPECT_TRUE(has_line("backlight on"));
  EXPECT_TRUE(has_line("local0 on"));
  fake.send_request("DISPLAY OFF");
  pump(30);
  EXPECT_TRUE(has_line("backlight off"));
  EXPECT_TRUE(has_line("local0 off"));

  const std::pair<const char*, int> cases[] = {{"11", 11}, {"40", 31}, {"-3", 0}, {"x", 0}, {"31", 31}};
  for (const auto& c : cases) {
    fake.send_request("DISPLAY CONTRAST", {std::string("Value: ") + c.first});
    pump(30);
    EXPECT_EQ(lcd_contrast(), c.second) << c.first;
    EXPECT_TRUE(has_line("contrast " + std::to_string(c.second))) << c.first;
  }
  EXPECT_TRUE(fake.starting_with("LPCP/1.1").empty());

  // Displays of the later serial numbers (from ethaddr) take a contrast two lower.
  struct serial_case {
    const char* ethaddr;
    int value;
    int contrast;
  };
  const serial_case serials[] = {{"00:11:22:23:67:83", 11, 11},  // serial 2320259
                                 {"00:11:22:23:67:84", 11, 9},
                                 {"00:11:22:23:67:84", 1, 0}};
  for (const serial_case& c : serials) {
    std::string block(kEnvBlockSize, '\0');
    std::string entry = std::string("ethaddr=") + c.ethaddr;
    block.replace(4, entry.size(), entry);
    write_host_file("/dev/mtd1", block);
    lcd_set_contrast(c.value);
    EXPECT_EQ(lcd_contrast(), c.contrast) << c.ethaddr << " " << c.value;
  }
}

TEST_F(LedTest, ModuleLedsGoOutOnTheSerialLine) {
  ASSERT_GT(open_serial_line(), 0);
  int slave = open(ptsname(serial_fd), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  led("Led: 14\r\nState: On\r\n");                  // module 0, key 0
  led("Led: " + std::to_string(14 + 42 + 5) + "\r\nState: On\r\n");  // module 1, key 5
  led("Led: 14\r\nState: Off\r\n");
  led("Led: 400\r\nState: On\r\n");  // no such LED
  std::string got;
  pollfd p = {slave, POLLIN, 0};
  while (poll(&p, 1, 100) > 0) {
    char b[64];
    ssize_t n = read(slave, b, sizeof b);
    if (n <= 0) break;
    got.append(b, static_cast<size_t>(n));
  }
  EXPECT_EQ(got, std::string("  1LED!%1LED  0LED"));
  EXPECT_TRUE(has_line("led61 on"));
  close(slave);
  close(serial_fd);
  serial_fd = -1;
}

}  // namespace
