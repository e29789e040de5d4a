// Key remapping, generated DTMF and the local key tone.

#include <fcntl.h>

#include "lid/media/dsp.h"
#include "lid_fixture.h"
#include "platform/host_devices.h"

namespace {

class RemapTest : public LidTest {
 protected:
  void TearDown() override {
    file_write_all("/qeltconfig/config.xml", str());
    load_key_remapping();
    LidTest::TearDown();
  }
};

TEST_F(RemapTest, TableLookups) {
  load_key_remapping();  // no settings: the identity
  EXPECT_EQ(remap_key('a'), 'a');
  EXPECT_EQ(remap_key(0xe0), -32);  // entries above 127 read as signed bytes
  set_key_remap('a', 'b');
  EXPECT_EQ(remap_key('a'), 'b');
  EXPECT_EQ(remap_key('b'), 'b');
  EXPECT_EQ(remap_key(0x161), 'b');  // the low 8 bits index the table
}

TEST_F(RemapTest, SettingsRemapKeysBeforePhoneappSeesThem) {
  write_config_setting("key_f1_remapped", "f2", "R");
  write_config_setting("key_vol_up_remapped", "Volume Down", "R");
  write_config_setting("key_hold_remapped", "dnd", "R");
  write_config_setting("key_5_remapped", "nonsense", "R");
  load_key_remapping();
  EXPECT_EQ(remap_key('a'), 'b');
  EXPECT_EQ(remap_key('+'), '-');
  EXPECT_EQ(remap_key('~'), 's');
  EXPECT_EQ(remap_key('5'), '5');  // an unknown name leaves the key
  EXPECT_EQ(remap_key('b'), 'b');

  // A key from the key FIFO reaches phoneapp with its new meaning.
  clock_set_manual(true);
  boot_delay_over = 1;
  dsp_set_audio_device(0, 0);
  connect();
  key_fifo_fd = platform::key_fifo_open();
  ASSERT_GE(key_fifo_fd, 0);
  int w = open(path("/dev/keys").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(w, 0);
  ASSERT_EQ(write(w, "F1 DOWN\n", 8), 8);
  close(w);
  keypad_poll_start();
  clock_advance_ms(60);
  pump(30);
  std::vector<std::string> downs = fake.starting_with("KEYS DOWN");
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(fake_phoneapp::header(downs[0], "Key"), "F2");
  keypad_poll_stop();

  // The waits outside the main loop read keys one at a time, remapped too.
  w = open(path("/dev/keys").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(w, 0);
  const std::string lines = "BOGUS\nF1 UP\nONHOOK\nF1\n9\n";
  ASSERT_EQ(write(w, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  close(w);
  int scan = 0, key = 0;
  ASSERT_TRUE(keypad_read_key(scan, key));
  EXPECT_EQ(scan, 'a');
  EXPECT_EQ(key, 'b');
  ASSERT_TRUE(keypad_read_key(scan, key));
  EXPECT_EQ(key, '9');
  EXPECT_FALSE(keypad_read_key(scan, key));
  close(key_fifo_fd);
  key_fifo_fd = -1;
}

using DtmfTest = LidTest;

TEST_F(DtmfTest, GeneratedDtmfPlaysEachKeyForATenthOfASecond) {
  clock_set_manual(true);
  connect();
  host_dsp& dsp = media_dsp();
  dsp_set_audio_device(0, 0);
  fake.send_request("KEYS GENERATE", {"Value: 1a2B^3"});
  pump(30);
  // 1, 2 and B (sent as X): 100 ms on, 100 ms off; ^ a pause; then 3.
  const bool expected[] = {true, false, true, false, true, false, false, true, false, false};
  for (int step = 0; step < 10; ++step) {
    EXPECT_EQ(dsp.local_dtmf_active(), expected[step]) << step * 100 << " ms";
    clock_advance_ms(100);
    lid_loop_pass(dhcp, 0);
  }
  EXPECT_FALSE(dtmf_sequence_active());

  // A new string replaces the one that plays; without an audio device no tone sounds.
  dtmf_play_sequence("123");
  EXPECT_TRUE(dsp.local_dtmf_active());
  dtmf_play_sequence("9");
  clock_advance_ms(100);
  lid_loop_pass(dhcp, 0);
  clock_advance_ms(100);
  lid_loop_pass(dhcp, 0);
  EXPECT_FALSE(dtmf_sequence_active());
  mixer_mode = 2;
  dsp_set_audio_device(3, 0);
  EXPECT_EQ(mixer_mode, 0);
  EXPECT_EQ(dsp_audio_mode(), 0);
  dsp_dtmf_key(true, '5');
  EXPECT_FALSE(dsp.local_dtmf_active());
  dsp_set_audio_device(2, 0);
  // Not dial keys: a function key, the hook switch lifted and put down.
  for (char key : {'p', 'a', 'y', 'z'}) {
    dsp_dtmf_key(true, key);
    EXPECT_FALSE(dsp.local_dtmf_active()) << key;
  }
  dsp_dtmf_key(true, '#');
  EXPECT_TRUE(dsp.local_dtmf_active());
  dsp_dtmf_key(false, '#');
  EXPECT_FALSE(dsp.local_dtmf_active());
}

TEST_F(DtmfTest, LocalKeyToneDuringACall) {
  host_dsp& dsp = media_dsp();
  dsp_set_audio_device(0, 0);
  struct tone_case {
    int dtmf_type;  // of the running stream: 0 none, 1 in band, 2 RTP events
    int local_dtmf;
    bool sounds;
  };
  const tone_case cases[] = {{0, 0, false}, {0, 1, true}, {1, 0, true}, {2, 0, true}};
  for (const tone_case& c : cases) {
    media_config config;
    config.dtmf_type = c.dtmf_type;
    str error;
    ASSERT_TRUE(media_record(0).media.start(config, error)) << error.c_str();
    local_dtmf_enabled = c.local_dtmf;
    dsp_dtmf_key(true, '7');
    EXPECT_EQ(dsp.local_dtmf_active(), c.sounds) << c.dtmf_type << " " << c.local_dtmf;
    dsp_dtmf_key(false, '7');
    media_record(0).media.stop();
  }
  local_dtmf_enabled = 0;
}

}  // namespace
