// Device requests: what is answered, and what reaches the devices.

#include "lid_fixture.h"

namespace {

class DeviceRequestTest : public LidTest {
 protected:
  void SetUp() override {
    LidTest::SetUp();
    connect();
  }
  // The replies (first lines) to a run of requests.
  std::vector<std::string> replies(int wait_for) {
    if (wait_for > 0) {
      EXPECT_TRUE(wait_message("LPCP/1.1", wait_for));
    }
    pump(30);
    std::vector<std::string> out;
    for (const std::string& m : fake.starting_with("LPCP/1.1")) out.push_back(fake_phoneapp::first_line(m));
    fake.clear();
    return out;
  }
};

TEST_F(DeviceRequestTest, OnlyFailuresAreAnswered) {
  fake.send_request("DISPLAY CLEAR_LID");
  fake.send_request("DISPLAY BACKLIGHT");
  fake.send_request("SPEAKER MIXER", {"Value: SYNTH-RTP"});
  fake.send_request("SPEAKER MIXER", {"Value: FIFO"});
  fake.send_request("MIC SOURCE", {"Value: SPEAKER"});
  fake.send_request("MIC GAIN", {"Value: 3"});
  fake.send_request("KEYS CLICK", {"Value: off"});
  fake.send_request("KEYS CLICK", {"Value: ON"});
  fake.send_request("AUDIO DEFAULT_DESTINATION", {"Value: RINGER"});
  fake.send_request("AUDIO DEFAULT_DESTINATION", {"Value: SPEAKER HEADSET"});
  fake.send_request("FILE DELETE", {"Name: none"});
  fake.send_request("CLOCK OFFSET", {"Offset: 0"});
  EXPECT_EQ(replies(5), (std::vector<std::string>{"LPCP/1.1 500 Bad Request", "LPCP/1.1 500 Bad Request",
                                                  "LPCP/1.1 404 Not Found", "LPCP/1.1 500 Bad Request",
                                                  "LPCP/1.1 503 Not implemented", "LPCP/1.1 404 Not found"}));
  EXPECT_EQ(default_audio_destination, 6);
  default_audio_destination = 0;

  // The mixer source IDLE, which phoneapp sends with the stop script, is
  // taken without a reply and changes nothing.
  mixer_mode = 1;
  fake.send_request("SPEAKER MIXER", {"Value: IDLE"});
  fake.send_request("SPEAKER MIXER", {"Value: MAX"});
  EXPECT_EQ(replies(1), (std::vector<std::string>{"LPCP/1.1 500 Bad Request"}));
  EXPECT_EQ(mixer_mode, 1);
  mixer_mode = 0;
}

TEST_F(DeviceRequestTest, SpeakerDestinationWords) {
  struct word_case {
    const char* value;
    int kind;
  };
  const word_case cases[] = {{"SPEAKER HANDSET", 5}, {"HEADSET SPEAKER", 6}, {"RINGER SPEAKER", 8},
                             {"RINGER", 7},          {"EXTERNAL", 1},        {"NONE", 3},
                             {"handset", 0},         {"SPEAKER", 2}};
  for (const word_case& c : cases) {
    dsp_set_audio_device(4, 0);
    fake.send_request("SPEAKER DESTINATION", {std::string("Value: ") + c.value});
    pump(20);
    EXPECT_EQ(dsp_audio_device(), c.kind) << c.value;
  }
  dsp_set_audio_device(4, 0);
  fake.send_request("SPEAKER DESTINATION", {"Value: HANDSFREE_NO_AEC"});
  fake.send_request("SPEAKER DESTINATION", {"Value: LOUD"});
  EXPECT_EQ(replies(1), (std::vector<std::string>{"LPCP/1.1 500 Bad Request"}));
  EXPECT_EQ(dsp_audio_device(), 4);
}

TEST_F(DeviceRequestTest, BitmapsAreDrawnOnlyWhenTheyFit) {
  std::string rows(32, '\0');
  rows[0] = static_cast<char>(0x80);  // top-left pixel of the block
  fake.send_request("DISPLAY BITMAP", {"Pos: 96 56", "Size: 32 8"}, rows);
  fake.send_request("DISPLAY BITMAP", {"Pos: 100 0", "Size: 32 8"}, rows);
  pump(50);
  EXPECT_TRUE(lcd_pixel(96, 56));
  EXPECT_FALSE(lcd_pixel(100, 0));
  std::string pbm = read_host_file("/tmp/display.pbm");
  ASSERT_EQ(pbm.size(), 10u + 64 * 16);
  EXPECT_EQ(pbm.substr(0, 10), "P4\n128 64\n");
  EXPECT_EQ(static_cast<unsigned char>(pbm[10 + 56 * 16 + 12]), 0x80);
}

TEST_F(DeviceRequestTest, StoredFilesAndTheSampleFifo) {
  fake.send_request("FILE STORE", {"Name: ring"}, "abc");
  fake.send_request("FILE STORE", {"Name: RING"}, "def");
  fake.send_request("FILE GET", {"Name: ring", "CSeq: 4"});
  fake.send_request("FILE GET", {"Name: other", "CSeq: 5"});
  ASSERT_TRUE(wait_message("LPCP/1.1", 2));
  auto r = fake.starting_with("LPCP/1.1");
  EXPECT_EQ(r[0], "LPCP/1.1 200 Ok\r\nCSeq: 4\r\nName: ring\r\nContent-Length: 6\r\n\r\nabcdef");
  EXPECT_EQ(r[1], "LPCP/1.1 404 Not found\r\nCSeq: 5\r\n\r\n");
  fake.clear();
  fake.send_request("FILE FIFO", {"Reset: true", "H-Size: 1000"}, std::string(600, 's'));
  fake.send_request("FILE FIFO", {}, std::string(600, 's'));
  fake.send_request("FILE FIFO", {}, std::string(600, 's'));
  ASSERT_TRUE(wait_message("FILE FIFO"));
  pump(30);
  ASSERT_EQ(fake.count("FILE FIFO"), 1);
  EXPECT_EQ(fake_phoneapp::header(fake.starting_with("FILE FIFO")[0], "Size"), "1200");
  fake.send_request("FILE FIFO", {"Reset: true"});
  fake.send_request("WIRELESS_HS_IDLE_TIMER", {"Value: -5"});
  fake.send_request("PLAY_LOCAL_DTMF", {"Value: on", "Volume: 20"});
  fake.send_request("INFO", {"CSeq: 77"});
  ASSERT_TRUE(wait_message("LPCP/1.1 200"));
  EXPECT_EQ(headset_resend_period, 700);
  EXPECT_EQ(local_dtmf_volume, 15);
  stored_files_clear();
}

}  // namespace
