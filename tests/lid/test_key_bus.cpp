// Key events: KEYS notifications, the hook switch, the delayed replay of a
// first dial key, the key FIFO of the host and the local key sequences.

#include <fcntl.h>
#include <termios.h>

#include "lid_fixture.h"
#include "platform/host_devices.h"

namespace {

class KeysTest : public LidTest {
 protected:
  void SetUp() override {
    LidTest::SetUp();
    clock_set_manual(true);
    boot_delay_over = 1;
    dsp_set_audio_device(0, 0);  // handset: no loudspeaker switch
    connect();
  }
  // First line and Key header of each KEYS message, in arrival order.
  std::vector<std::string> keys() {
    pump(20);
    std::vector<std::string> out;
    for (const std::string& m : fake.starting_with("KEYS")) {
      std::string key = fake_phoneapp::header(m, "Key");
      out.push_back(fake_phoneapp::first_line(m).substr(5) + (key.empty() ? "" : " " + key));
    }
    return out;
  }
  int cseq(int index) { return std::stoi(fake_phoneapp::header(fake.starting_with("KEYS")[index], "CSeq")); }
};

TEST_F(KeysTest, PressesAndReleasesBecomeKeysEvents) {
  roda456_handle_kb(0x80 | '5');  // the very first press: no stray UP
  roda456_handle_kb('5');
  roda456_handle_kb(0x80 | '5');
  roda456_handle_kb(0x80 | 'a');  // a press without release in between
  roda456_handle_kb(0x80 | 'y');  // hook lifted (reported as y)
  roda456_handle_kb(0x80 | 'z');
  roda456_handle_kb(0x80 | '|');  // not a key
  EXPECT_EQ(keys(), (std::vector<std::string>{"DOWN LPCP/1.1 5", "UP LPCP/1.1 5", "DOWN LPCP/1.1 5",
                                              "UP LPCP/1.1 5", "DOWN LPCP/1.1 F1", "OFFHOOK LPCP/1.1",
                                              "ONHOOK LPCP/1.1"}));
  // CSeqs follow the order on the wire.
  for (int i = 1; i < 7; ++i) EXPECT_GT(cseq(i), cseq(i - 1));  // LOG lines take numbers between
  EXPECT_STREQ(phoneapp_last_key.c_str(), "F1");
}

TEST_F(KeysTest, FirstDialKeyIsReplayedLateWithItsSpacing) {
  dsp_set_audio_device(3, 0);  // no audio device: a dial key switches on the speaker
  roda456_handle_kb(0x80 | '5');
  EXPECT_EQ(dsp_audio_device(), 2);
  clock_advance_ms(80);
  roda456_handle_kb('5');
  EXPECT_TRUE(keys().empty());
  clock_advance_ms(130);  // 210 ms after the press
  EXPECT_EQ(keys(), (std::vector<std::string>{"DOWN LPCP/1.1 5"}));
  clock_advance_ms(80);
  EXPECT_EQ(keys(), (std::vector<std::string>{"DOWN LPCP/1.1 5", "UP LPCP/1.1 5"}));
  EXPECT_EQ(key_queue_count(), 0);
}

TEST_F(KeysTest, KeyFifoLinesArePressedAndReleased) {
  key_fifo_fd = platform::key_fifo_open();
  ASSERT_GE(key_fifo_fd, 0);
  int w = open(path("/dev/keys").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(w, 0);
  std::string lines = "OFFHOOK\n5\nP12\nBOGUS\nENTER DOWN\n";
  ASSERT_EQ(write(w, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  close(w);
  keypad_poll_start();
  clock_advance_ms(60);
  EXPECT_EQ(keys(), (std::vector<std::string>{"OFFHOOK LPCP/1.1", "DOWN LPCP/1.1 5", "UP LPCP/1.1 5",
                                              "DOWN LPCP/1.1 P12", "UP LPCP/1.1 P12", "DOWN LPCP/1.1 ENTER"}));
  // From then on the loop reads the FIFO when a line comes, with no timer
  // (the manual clock stands still).
  fake.clear();
  w = open(path("/dev/keys").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(w, 0);
  ASSERT_EQ(write(w, "7\n", 2), 2);
  close(w);
  EXPECT_EQ(keys(), (std::vector<std::string>{"UP LPCP/1.1 ENTER", "DOWN LPCP/1.1 7", "UP LPCP/1.1 7"}));
  // Stopped, the keypad is not read.
  keypad_poll_stop();
  fake.clear();
  w = open(path("/dev/keys").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(w, 0);
  ASSERT_EQ(write(w, "8\n", 2), 2);
  close(w);
  EXPECT_TRUE(keys().empty());
  close(key_fifo_fd);
  key_fifo_fd = -1;
}

TEST_F(KeysTest, LocalKeySequences) {
  struct sequence_case {
    const char* keys;
    bool reboots;
  };
  const sequence_case cases[] = {
      {"**#*", true},
      {"*+*-#", true},  // reset and reboot (the reset itself belongs to the network code)
      {"**+*-#", false},
      {"*#*", false},
  };
  for (const sequence_case& c : cases) {
    lid_clear_reboot_request();
    key_sequences_reset();
    for (const char* k = c.keys; *k; ++k) {
      roda456_handle_kb(0x80 | *k);
      roda456_handle_kb(*k);
    }
    EXPECT_EQ(lid_reboot_requested(), c.reboots) << c.keys;
  }
  lid_clear_reboot_request();
}

TEST_F(KeysTest, LedWordFollowsTheLedTable) {
  set_local_led(0, true);  // the backlight: a set bit lights it
  EXPECT_EQ(led_word() & 0x8000, 0x8000);
  set_local_led(1, true);  // key LEDs: a cleared bit lights them
  EXPECT_EQ(led_word() & 0x0001, 0);
  set_local_led(13, true);
  EXPECT_EQ(led_word() & (1 << 9), 0);
  set_local_led(13, false);
  EXPECT_EQ(led_word() & (1 << 9), 1 << 9);
  EXPECT_NE(read_host_file("/tmp/leds.txt").find("local1 on"), std::string::npos);
}

}  // namespace

namespace {

class SerialTest : public LidTest {
 protected:
  void SetUp() override {
    LidTest::SetUp();
    ASSERT_GT(open_serial_line(), 0);
    std::string name = read_host_file("/dev/ttyS0.name");
    ASSERT_FALSE(name.empty());
    name.pop_back();
    peer_ = open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(peer_, 0);
    struct termios t;
    tcgetattr(peer_, &t);
    cfmakeraw(&t);
    tcsetattr(peer_, TCSANOW, &t);
    connect();
  }
  void TearDown() override {
    close(peer_);
    close(serial_fd);
    serial_fd = -1;
    LidTest::TearDown();
  }
  std::string from_lid() {
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(peer_, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }
  int peer_ = -1;
};

TEST_F(SerialTest, HeadsetAndExpansionModuleBytes) {
  ASSERT_EQ(write(peer_, "xxDTGOFFH", 9), 9);
  ASSERT_TRUE(wait_message("WIRELESS_HS"));
  EXPECT_EQ(fake_phoneapp::header(fake.starting_with("WIRELESS_HS")[0], "Value"), "Offhook");
  pump(50);
  EXPECT_EQ(from_lid(), "DTGOFFH");  // written back once
  ASSERT_EQ(write(peer_, "EXT", 3), 3);
  pump(100);
  EXPECT_EQ(from_lid(), "DONE");
  // phoneapp's own command waits for the resend period to end.
  fake.send_request("WIRELESS_HS", {"Value: Ringing"});
  pump(100);
  EXPECT_EQ(from_lid(), "");
}

}  // namespace
