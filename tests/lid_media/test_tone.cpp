#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lid/media/tone.h"
#include "media_test_util.h"

namespace {

using pcm = std::basic_string<int16_t>;

pcm render(tone_player& p, int samples) {
  pcm out(static_cast<size_t>(samples), 0);
  p.fill(out.data(), samples);
  return out;
}

bool has_tone(const pcm& s, size_t from, size_t n, double freq) {
  double on = goertzel(s, from, n, freq);
  // Compared with a frequency no test signal holds.
  return on > 1e5 && on > 50 * goertzel(s, from, n, 300);
}

TEST(ToneScript, ParseTable) {
  struct {
    const char* body;
    int ok;
    int commands;
  } cases[] = {
      {"PLAY 100 20 400\nPLAY 100 0 0\nLOOP 2 2 0\n", 1, 3},
      {"play 50 20 523 20 880\r\nding 300 30 660\n", 1, 2},
      {"FILE RINGER\nPLAY 1000 0 0\nLOOP 2 0 0\n", 1, 3},
      {"FIFO\n", 1, 1},
      {"", 0, 0},
      {"\n\n", 0, 0},
      {"PLAY 100 20 400\nBEEP 100\n", 0, 0},
  };
  for (const auto& c : cases) {
    tone_script s;
    EXPECT_EQ(s.parse(c.body), c.ok) << c.body;
    EXPECT_EQ(s.commands().size(), c.commands) << c.body;
  }
}

// What each line becomes: blanks, tabs and CR around a line and runs of
// blanks between fields do not count.
TEST(ToneScript, FieldsOfEachLine) {
  // Each command as text: kind, duration, tones (level/frequency), loop
  // fields or file name.
  auto text = [](const tone_command& c) {
    std::string t = std::to_string(c.kind) + ":" + std::to_string(c.duration_ms);
    for (int i = 0; i < c.tone_count; ++i) t += " " + std::to_string(c.levels[i]) + "/" + std::to_string(c.frequencies[i]);
    if (c.kind == tone_command::loop)
      t += " " + std::to_string(c.loop_lines) + "," + std::to_string(c.loop_count) + "," + std::to_string(c.loop_counter);
    if (c.kind == tone_command::file) t += " [" + std::string(c.file_name.c_str()) + "]";
    return t;
  };
  struct script_case {
    const char* body;
    int result;
    const char* commands;
  } cases[] = {
      {"PLAY 0 0 0\n", 1, "0:0 0/0;"},
      {" \tPLAY  225 40   400 \r\n\n\r\nLOOP 2 3 12\nDING 5 1 2 3 4 5 6 7 8 9 10", 1,
       "0:225 40/400;2:0 2,3,0;1:5 1/2 3/4 5/6 7/8;"},
      {"PLAY 100 20\nPLAY\n", 1, "0:100 20/0;0:0;"},
      {"FILE  my ringer \t\nFIFO extra\nFILE\n", 1, "3:0 [my ringer];4:0;3:0 [];"},
      {"play 1 2 3\n", 1, "0:1 2/3;"},
      {"PLAY 1 2 3\nBEEP 1 2 3\n", 0, ""},
      {"PLAY\tx 1\n", 0, ""},
      {"", 0, ""},
      {"\n \r\n", 0, ""},
  };
  for (const script_case& c : cases) {
    tone_script script;
    script.parse("PLAY 9 9 9\n");
    EXPECT_EQ(script.parse(c.body), c.result) << c.body;
    std::string got;
    for (const tone_command& command : script.commands()) got += text(command) + ";";
    EXPECT_EQ(got, c.commands) << c.body;
  }
}

// A two-tone PLAY, then silence, repeated by a LOOP: the Goertzel filter
// finds both frequencies in the tone parts and nothing in the gaps.
TEST(TonePlayer, FrequenciesDurationsAndLoops) {
  tone_script s;
  ASSERT_EQ(s.parse("PLAY 100 20 440 20 1000\nPLAY 50 0 0\nLOOP 2 2 0\nPLAY 100 30 2000\nLOOP 0 0 0\n"), 1);
  tone_player p;
  p.start(s);
  // Three passes of 150 ms (the first and two jumps back), then 100 ms of
  // 2000 Hz, then the script ends.
  pcm out = render(p, 8000);
  for (int pass = 0; pass < 3; ++pass) {
    size_t base = pass * 1200;
    EXPECT_TRUE(has_tone(out, base + 80, 640, 440)) << pass;
    EXPECT_TRUE(has_tone(out, base + 80, 640, 1000)) << pass;
    EXPECT_LT(goertzel(out, base + 820, 320, 440), 1) << pass;
  }
  EXPECT_TRUE(has_tone(out, 3600 + 80, 640, 2000));
  EXPECT_FALSE(has_tone(out, 3600 + 80, 640, 440));
  EXPECT_FALSE(p.playing());
  EXPECT_EQ(out[4500], 0);
}

// Nested loops: the inner counter starts afresh on each outer pass.
TEST(TonePlayer, NestedLoopsAndEndlessPlay) {
  tone_script s;
  ASSERT_EQ(s.parse("PLAY 10 20 400\nLOOP 1 2 0\nPLAY 10 0 0\nLOOP 3 1 1\n"), 1);
  tone_player p;
  p.start(s);
  pcm out = render(p, 2000);
  // (3 x 10 ms tone + 10 ms gap) twice = 80 ms = 640 samples, then the end.
  EXPECT_TRUE(has_tone(out, 0, 240, 400));
  EXPECT_TRUE(has_tone(out, 320, 240, 400));
  EXPECT_FALSE(p.playing());
  ASSERT_EQ(s.parse("PLAY 0 20 400\n"), 1);
  p.start(s);
  render(p, 80000);
  EXPECT_TRUE(p.playing());
  ASSERT_EQ(s.parse("PLAY 0 0 0\n"), 1);  // the stop script: silence without end
  p.start(s);
  pcm silent = render(p, 800);
  EXPECT_EQ(silent, pcm(800, 0));
}

TEST(TonePlayer, DingDiesAway) {
  tone_script s;
  ASSERT_EQ(s.parse("DING 500 40 800\n"), 1);
  tone_player p;
  p.start(s);
  pcm out = render(p, 4000);
  EXPECT_TRUE(has_tone(out, 0, 400, 800));
  EXPECT_GT(goertzel(out, 0, 400, 800), 20 * goertzel(out, 3400, 400, 800));
}

TEST(TonePlayer, StoredFilesAndFifo) {
  clear_stored_files();
  stored_file& f = add_stored_file("RINGER");
  f.data = str("\x12\x34\xff\xfe\x00\x01", 6);  // big-endian samples
  add_stored_file("other");
  EXPECT_EQ(stored_files().begin()->name, str("other"));  // newest first
  EXPECT_EQ(find_stored_file("ringer"), &f);
  tone_script s;
  ASSERT_EQ(s.parse("FILE ringer\nFILE missing\nFIFO\n"), 1);
  sample_fifo& fifo = media_sample_fifo();
  str buffer("\x01\x02\x03\x04\x05", 5);  // little-endian samples and one odd byte
  int low_mark = 4;
  fifo.buffer = &buffer;
  fifo.low_mark = &low_mark;
  static list<int> levels;
  levels.clear();
  fifo.on_low = [](int level, void*) { levels.push_back(level); };
  tone_player p;
  p.start(s);
  pcm out = render(p, 6);
  EXPECT_EQ(out, (pcm{0x1234, -2, 1, 0x0201, 0x0403, 0}));
  // Only the step from 5 (at the mark or above) to 3 bytes is notified.
  ASSERT_EQ(levels.size(), 1);
  EXPECT_EQ(*levels.begin(), 3);
  EXPECT_EQ(buffer.length(), 1);  // the odd byte stays
  EXPECT_TRUE(delete_stored_file("RINGER"));
  EXPECT_FALSE(delete_stored_file("RINGER"));
  fifo = sample_fifo();
  clear_stored_files();
}

// A file that goes or is stored anew while it plays: the player reads on
// in what the name holds then.
TEST(TonePlayer, StoredFileChangedWhilePlaying) {
  enum class change { none, deleted, replaced, cleared, other_added };
  struct change_case {
    change what;
    pcm after;  // the samples after the first two
  } cases[] = {
      {change::none, {3, 4, 0}},
      {change::deleted, {0, 0, 0}},
      {change::replaced, {0x33, 0x44, 0}},
      {change::cleared, {0, 0, 0}},
      {change::other_added, {3, 4, 0}},
  };
  for (const change_case& c : cases) {
    clear_stored_files();
    add_stored_file("RINGER").data = str("\x00\x01\x00\x02\x00\x03\x00\x04", 8);
    tone_script s;
    ASSERT_EQ(s.parse("FILE RINGER\n"), 1);
    tone_player p;
    p.start(s);
    EXPECT_EQ(render(p, 2), (pcm{1, 2}));
    switch (c.what) {
      case change::none: break;
      case change::deleted: EXPECT_TRUE(delete_stored_file("ringer")); break;
      case change::replaced:
        ASSERT_TRUE(delete_stored_file("RINGER"));
        add_stored_file("Ringer").data = str("\x00\x11\x00\x22\x00\x33\x00\x44", 8);
        break;
      case change::cleared: clear_stored_files(); break;
      case change::other_added: add_stored_file("other").data = str("\x00\x09", 2); break;
    }
    EXPECT_EQ(render(p, 3), c.after) << static_cast<int>(c.what);
  }
  clear_stored_files();
}

TEST(Dtmf, TonesHaveTheirTwoFrequencies) {
  struct {
    char key;
    int low;
    int high;
  } cases[] = {{'1', 697, 1209}, {'5', 770, 1336}, {'9', 852, 1477}, {'*', 941, 1209},
               {'#', 941, 1477}, {'0', 941, 1336}, {'W', 697, 1633}, {'D', 941, 1633}};
  for (const auto& c : cases) {
    int low = 0, high = 0;
    ASSERT_TRUE(dtmf_frequencies(c.key, low, high)) << c.key;
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
    dtmf_tone t;
    ASSERT_TRUE(t.start(c.key, 8));
    pcm out;
    for (int i = 0; i < 800; ++i) out.push_back(t.next_sample());
    EXPECT_TRUE(has_tone(out, 0, 800, c.low)) << c.key;
    EXPECT_TRUE(has_tone(out, 0, 800, c.high)) << c.key;
  }
  int low, high;
  EXPECT_FALSE(dtmf_frequencies('E', low, high));
  dtmf_tone muted;
  ASSERT_TRUE(muted.start('1', 0));
  EXPECT_EQ(muted.next_sample(), 0);
}

TEST(Dtmf, SequenceTimingAndFilter) {
  EXPECT_EQ(dtmf_filter_keys("1a2B^3"), str("12X^3"));
  EXPECT_EQ(dtmf_filter_keys(str("\xb1#!E", 4)), str("1#!"));
  dtmf_sequence seq;
  str log;
  auto record = [&](bool press, char key) { log += str::format("%c%c ", press ? '+' : '-', key); };
  seq.start("12X^3", 1000);
  for (int64_t t = 1000; t <= 2000; t += 10) {
    seq.tick(t, [&](bool press, char key) {
      record(press, key);
      log += str::format("@%d ", static_cast<int>(t - 1000));
    });
  }
  EXPECT_EQ(log, str("+1 @0 -1 @100 +2 @200 -2 @300 +X @400 -X @500 +3 @700 -3 @800 "));
  EXPECT_FALSE(seq.active());
  // A new sequence replaces the one being played.
  log = str();
  seq.start("11", 0);
  seq.tick(0, record);
  seq.start("9", 50);
  seq.tick(250, record);
  EXPECT_EQ(log, str("+1 +9 -9 "));
}

TEST(CadenceTone, KnockingOnAndOff) {
  cadence_tone k;
  k.start(440, 200, 0, 100);
  pcm out;
  for (int i = 0; i < 4800; ++i) out.push_back(k.next_sample());
  EXPECT_TRUE(has_tone(out, 100, 1400, 440));
  EXPECT_LT(goertzel(out, 1650, 700, 440), 1);
  EXPECT_TRUE(has_tone(out, 2500, 1400, 440));
  k.stop();
  EXPECT_EQ(k.next_sample(), 0);
}

}  // namespace
