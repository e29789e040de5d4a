// The serial line over the host pty: expansion module detection and the
// factory test mode.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>

#include <thread>

#include "lid/dev_serial.h"
#include "lid_fixture.h"
#include "platform/host_devices.h"

namespace {

class SerialDeviceTest : public LidTest {
 protected:
  void SetUp() override {
    LidTest::SetUp();
    clock_set_manual(true);
    connect();
    ASSERT_GT(open_serial_line(), 0);
    slave_ = open(ptsname(serial_fd), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
  }
  void TearDown() override {
    if (slave_ >= 0) close(slave_);
    close(serial_fd);
    serial_fd = -1;
    LidTest::TearDown();
  }
  // What arrives on the slave side within `ms`.
  static std::string read_all(int fd, int ms) {
    std::string got;
    pollfd p = {fd, POLLIN, 0};
    while (poll(&p, 1, ms) > 0) {
      char b[256];
      ssize_t n = read(fd, b, sizeof b);
      if (n <= 0) break;
      got.append(b, static_cast<size_t>(n));
    }
    return got;
  }
  void write_slave(const std::string& bytes) {
    ASSERT_EQ(write(slave_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    pump(40 + 10 * static_cast<int>(bytes.size()));  // lid's loop reads a byte a pass
  }
  void step(int ms) {
    clock_advance_ms(ms);
    pump(30);
  }
  int slave_ = -1;
};

TEST_F(SerialDeviceTest, ExpansionModulesAreDetectedAndReported) {
  struct module_case {
    std::string reports;  // <version + 32> "VER" per module
    const char* version;  // empty: nothing is sent
    const char* keypads;
  };
  const module_case cases[] = {
      {"#VER\"VER", "1.2", "2"},  // the last version reported counts
      {"#VER", "2.0", "1"},
      {"(VER(VER(VER(VER(VER(VER(VER(VER(VER", "2.5", "7"},  // at most 7 modules
      {"", "", ""},
  };
  for (const module_case& c : cases) {
    fake.clear();
    ext_module_init();
    EXPECT_EQ(read_all(slave_, 50), "DET");
    if (!c.reports.empty()) {
      write_slave(c.reports);
      // Each "VER" counts one module while the detection runs.
      int reported = static_cast<int>(c.reports.size() / 4);
      ASSERT_TRUE(fake.wait_for([&] { return expansion_module_count() == reported; }, 10000,
                                [this] { lid_loop_pass(dhcp, 2); }))
          << c.reports;
    }
    step(900);
    EXPECT_EQ(fake.count("RODA_EK_VER"), 0);
    step(200);
    std::vector<std::string> sent = fake.starting_with("RODA_EK_VER");
    if (c.version[0] == '\0') {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u) << c.reports;
    EXPECT_EQ(fake_phoneapp::header(sent[0], "Version"), c.version);
    EXPECT_EQ(fake_phoneapp::header(sent[0], "Keypads"), c.keypads);
  }
  // A version report after the detection changes nothing.
  int count = expansion_module_count();
  write_slave("#VER");
  EXPECT_EQ(expansion_module_count(), count);
}

TEST_F(SerialDeviceTest, FactoryTestAnswersCommands) {
  set_runtime_setting("mac", "02A3C5000001", "", 0);
  key_fifo_fd = platform::key_fifo_open();
  ASSERT_GE(key_fifo_fd, 0);
  std::vector<std::string> answers;
  std::string keys = path("/dev/keys");
  int slave = slave_;
  std::thread station([&answers, keys, slave] {
    auto expect_line = [&](void) {
      std::string line;
      pollfd p = {slave, POLLIN, 0};
      while (poll(&p, 1, 3000) > 0) {
        char c;
        if (read(slave, &c, 1) != 1) break;
        if (c == '\n') break;
        if (c != '\r') line += c;
      }
      answers.push_back(line);
    };
    auto send = [&](const std::string& text) {
      if (write(slave, text.data(), text.size()) < 0) answers.push_back("write failed");
    };
    expect_line();  // greeting
    const char* commands[] = {"MAC\r", "led on\n", "DISPLAY ON\r\n", "bogus\r"};
    for (const char* c : commands) {
      send(c);
      expect_line();
    }
    int w = open(keys.c_str(), O_WRONLY | O_NONBLOCK);
    if (w >= 0 && write(w, "5\n", 2) == 2) expect_line();
    if (w >= 0) close(w);
    send("EXIT\r");
    expect_line();
  });
  // "Trn" on the serial line enters the test; it returns when the test ends.
  serial_input('T');
  serial_input('r');
  serial_input('n');
  station.join();
  EXPECT_EQ(answers, (std::vector<std::string>{"TEST READY", "OK 02A3C5000001", "OK", "OK",
                                                "ERROR unknown command bogus", "KEY 5", "OK"}));
  EXPECT_TRUE(lcd_pixel(0, 0) && lcd_pixel(127, 63));
  EXPECT_NE(read_host_file("/tmp/leds.txt").find("word 32768\n"), std::string::npos);
  close(key_fifo_fd);
  key_fifo_fd = -1;
}

TEST_F(SerialDeviceTest, WritesDoNotStallWhenNobodyReads) {
  for (int i = 0; i < 5000; ++i) expansion_module_led(0, i % 42, i % 2 == 0);  // ~30 KB
  EXPECT_FALSE(read_all(slave_, 10).empty());
}

TEST_F(SerialDeviceTest, FactoryTestEndsWhenTheLineCloses) {
  close(slave_);
  slave_ = -1;
  fake.clear();
  // Nobody on the line: the test mode shows itself, says why it ends and
  // returns (instead of waiting for a station that never comes).
  factory_test_mode();
  EXPECT_STREQ(lcd_row_text(0).c_str(), "Factory test");
  ASSERT_TRUE(wait_message("LOG"));
  bool said = false;
  for (const std::string& m : fake.starting_with("LOG"))
    said = said || m.find("factory test mode ended: serial line closed") != std::string::npos;
  EXPECT_TRUE(said);
}

}  // namespace
