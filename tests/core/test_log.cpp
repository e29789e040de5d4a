/*
 * Exercises the in-memory log: a line printed at or below the current level goes into a ring of
 * 200 and to an optional sink, and is read back by index with the oldest first. The log state is
 * shared by the whole process, so the fixture resets level, lines, sink and stderr output around
 * each test. Comparisons first strip the changing time prefix. The size-limited debug file is a
 * separate path, fed directly and not by log_printf.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/str.h"

namespace {

std::string S(const str& s) { return std::string(s.view()); }

// The text after the date and time prefix.
std::string body(const str& line) {
  const std::string s = S(line);
  // Finds the blank before the level bracket and keeps the bracket itself. A line without one is
  // returned whole, so a malformed line shows up in the failure message.
  const size_t p = s.find(" [");
  return p == std::string::npos ? s : s.substr(p + 1);
}

class Log : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    log_set_level(9);
    log_clear();
  }
  void TearDown() override {
    // The sink goes first, because its argument may point to a local of the test body, which is
    // gone by now.
    log_set_sink(nullptr, nullptr);
    log_set_level(9);
    log_clear();
    log_set_stderr(true);
  }
};

TEST_F(Log, LineHasTimeLevelAndTag) {
  // Level names are padded to six characters. Module 3 and LOG_MOD_SETTINGS print no tag, and the
  // newline that ends the text is not stored.
  struct {
    int level;
    int module;
    const char* expect;
  } cases[] = {
      {LOG_FATAL, LOG_MOD_PHN, "[FATAL ] PHN: x 1"},  {LOG_ALERT, LOG_MOD_GUI, "[ALERT ] GUI: x 1"},
      {LOG_CRITIC, LOG_MOD_SIP, "[CRITIC] SIP: x 1"}, {LOG_ERROR, LOG_MOD_TOOLS, "[ERROR ] TOOLS: x 1"},
      {LOG_WARN, LOG_MOD_CSTA, "[WARN  ] CSTA: x 1"}, {LOG_NOTICE, LOG_MOD_LID, "[NOTICE] LID: x 1"},
      {LOG_INFO, LOG_MOD_LDAP, "[INFO  ] LDAP: x 1"}, {LOG_DEBUG0, LOG_MOD_TR69, "[DEBUG0] TR69: x 1"},
      {LOG_DEBUG1, 3, "[DEBUG1] x 1"},                {LOG_DEBUG2, LOG_MOD_SETTINGS, "[DEBUG2] x 1"},
  };
  for (const auto& c : cases) {
    log_clear();
    log_printf(c.level, c.module, "x %d\n", 1);
    ASSERT_EQ(log_line_count(), 1);
    EXPECT_EQ(body(log_get_line(0)), c.expect);
  }
  // "YYYY-MM-DD HH:MM:SS.mmm " in front
  const std::string line = S(log_get_line(0));
  // Guards the fixed indexes below: 10 characters of date, a blank, 8 of time, a dot, 3 of
  // milliseconds and a blank make 24.
  ASSERT_GE(line.size(), 24u);
  EXPECT_EQ(line[4], '-');
  EXPECT_EQ(line[10], ' ');
  EXPECT_EQ(line[19], '.');
  EXPECT_EQ(line[23], ' ');
}

TEST_F(Log, RingKeepsTheLast200InOrder) {
  for (int i = 0; i < 250; ++i) log_printf(LOG_INFO, LOG_MOD_PHN, "line %d", i);
  ASSERT_EQ(log_line_count(), 200);
  EXPECT_EQ(body(log_get_line(0)), "[INFO  ] PHN: line 50");
  EXPECT_EQ(body(log_get_line(199)), "[INFO  ] PHN: line 249");
  EXPECT_TRUE(log_get_line(200).empty());
  EXPECT_TRUE(log_get_line(-1).empty());
  log_clear();
  EXPECT_EQ(log_line_count(), 0);
}

TEST_F(Log, LoweringTheLevelDropsLinesAboveIt) {
  // Wrap the ring first so the kept lines must be compacted across its end.
  for (int i = 0; i < 190; ++i) log_printf(LOG_DEBUG2, LOG_MOD_PHN, "filler");
  // Levels repeat 0 to 9, three lines for each. Together with the filler that is 220 lines, so the
  // 20 oldest fillers are overwritten.
  for (int i = 0; i < 30; ++i) log_printf(i % 10, LOG_MOD_PHN, "L%d", i);
  ASSERT_EQ(log_line_count(), 200);
  log_set_level(LOG_WARN);
  EXPECT_EQ(log_get_level(7), LOG_WARN);
  ASSERT_EQ(log_line_count(), 15);
  for (int i = 0; i < 15; ++i) {
    // Levels 0 to 4 survive from each block of ten. For i = 7 this gives 1 * 10 + 2, so L12 is
    // expected.
    const int n = (i / 5) * 10 + i % 5;
    EXPECT_NE(body(log_get_line(i)).find(": L" + std::to_string(n)), std::string::npos) << i;
  }
  // Raising it keeps everything; lines above the level are not stored.
  log_printf(LOG_INFO, LOG_MOD_PHN, "too detailed");
  log_set_level(0);
  log_printf(LOG_ERROR, LOG_MOD_PHN, "dropped");
  log_printf(LOG_FATAL, LOG_MOD_PHN, "always");
  ASSERT_EQ(log_line_count(), 4);  // L0, L10, L20 and the new level-0 line
  EXPECT_EQ(body(log_get_line(2)), "[FATAL ] PHN: L20");
  EXPECT_EQ(body(log_get_line(3)), "[FATAL ] PHN: always");
}

TEST_F(Log, EmptyTextIsIgnoredAndLongTextIsCut) {
  log_printf(LOG_INFO, LOG_MOD_PHN, "%s", "");
  // A lone newline counts as empty text.
  log_printf(LOG_INFO, LOG_MOD_PHN, "\n");
  EXPECT_EQ(log_line_count(), 0);
  const std::string big(10000, 'z');
  log_printf(LOG_INFO, LOG_MOD_PHN, "%s", big.c_str());
  ASSERT_EQ(log_line_count(), 1);
  // The limit of 8191 applies to the message alone; level and tag come on top.
  EXPECT_EQ(body(log_get_line(0)).size(), std::string("[INFO  ] PHN: ").size() + 8191);
}

TEST_F(Log, SinkGetsEveryStoredLine) {
  std::vector<std::pair<int, std::string>> got;
  // The lambda captures nothing and reaches the vector through the arg pointer.
  log_set_sink([](int level, const str& line, void* arg) {
    static_cast<std::vector<std::pair<int, std::string>>*>(arg)->emplace_back(level, body(line));
  }, &got);
  log_printf(LOG_NOTICE, LOG_MOD_SIP, "to syslog");
  log_set_level(LOG_WARN);
  // A line dropped by the level must not reach the sink either.
  log_printf(LOG_NOTICE, LOG_MOD_SIP, "gated");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, LOG_NOTICE);
  EXPECT_EQ(got[0].second, "[NOTICE] SIP: to syslog");
}

TEST_F(Log, DebugFileIsDeletedBeforeItPassesTheLimit) {
  // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
  char dir[] = "/tmp/test_log_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/debug.txt";
  log_set_debug_file(str(path));
  const str chunk('c', 5000);
  log_append_debug_file(chunk);
  log_append_debug_file(chunk);
  log_append_debug_file(chunk);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 15000);
  log_append_debug_file("newest report");  // 15013 bytes: still fits
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 15013);
  // 15,013 + 5,000 is 20,013, so the file is removed before the write and only the new chunk
  // remains.
  log_append_debug_file(chunk);  // would pass 15,360: the old content goes
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 5000);
  // Clears the path before the file and then its directory are removed, as rmdir needs an empty
  // directory.
  log_set_debug_file(str());
  unlink(path.c_str());
  rmdir(dir);
}

}  // namespace
