// LineReader: lines of a blocking source read on a thread, delivered by
// the loop.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Common/eventloop/line_reader.h"
#include "support/spin.h"

namespace {

struct Lines {
  std::vector<std::string> got;
  static void add(const str& line, void* arg) {
    static_cast<Lines*>(arg)->got.emplace_back(line.data(), static_cast<size_t>(line.length()));
  }
};

void put(int fd, const char* text) { ASSERT_EQ(write(fd, text, strlen(text)), static_cast<ssize_t>(strlen(text))); }

// A pipe as the blocking source: p[0] goes to the reader, p[1] is written.
struct PipeSource : ::testing::Test {
  int p[2] = {-1, -1};
  Lines lines;
  void SetUp() override { ASSERT_EQ(pipe(p), 0); }
};

TEST_F(PipeSource, JoinsSplitLinesAndEndsWithTheSource) {
  LineReader reader;
  ASSERT_TRUE(reader.start(p[0], Lines::add, &lines, "test"));
  // Nothing written yet: the loop passes without waiting on the source.
  for (int i = 0; i < 3; ++i) EventLoop::pass(0);
  EXPECT_TRUE(lines.got.empty());

  put(p[1], "<6>one\n<3>tw");
  ASSERT_TRUE(spin([&] { return lines.got.size() == 1; }, 20000));
  put(p[1], "o\n\nthree");
  ASSERT_TRUE(spin([&] { return lines.got.size() == 3; }, 20000));
  close(p[1]);  // the partial last line comes with the end
  ASSERT_TRUE(spin([&] { return !reader.running(); }, 20000));
  EXPECT_EQ(lines.got, (std::vector<std::string>{"<6>one\n", "<3>two\n", "\n", "three"}));
}

TEST_F(PipeSource, StopWhileTheThreadWaitsDeliversNothingMore) {
  {
    LineReader reader;
    ASSERT_TRUE(reader.start(p[0], Lines::add, &lines, "test"));
    put(p[1], "first\n");
    ASSERT_TRUE(spin([&] { return lines.got.size() == 1; }, 20000));
    reader.stop();
    EXPECT_FALSE(reader.running());
  }
  // The thread, still waiting on the source, takes these bytes and ends
  // as nobody listens any more.
  put(p[1], "late\n");
  for (int i = 0; i < 5; ++i) EventLoop::pass(0);
  close(p[1]);
  EXPECT_EQ(lines.got, std::vector<std::string>{"first\n"});
}

}  // namespace
