#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

#include "core/random.h"

TEST(Random, CsprngTextsHaveTheirAlphabetAndDiffer) {
  struct { str (*make)(); const char* alphabet; int length; } cases[] = {
      {[] { return random_alnum(24); }, "0123456789abcdefghijklmnopqrstuvwxyz", 24},
      {[] { return random_hex32(); }, "0123456789abcdef", 32},
      {[] { return random_bytes(16); }, nullptr, 16},
  };
  for (const auto& c : cases) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
      str s = c.make();
      ASSERT_EQ(s.length(), c.length);
      if (c.alphabet) {
        for (char ch : s.view()) EXPECT_NE(std::string(c.alphabet).find(ch), std::string::npos) << ch;
      }
      seen.insert(std::string(s.view()));
    }
    EXPECT_EQ(seen.size(), 50u);
  }
  EXPECT_TRUE(random_bytes(0).empty());
  EXPECT_TRUE(random_alnum(0).empty());
}

TEST(Random, UuidsAreVersionFour) {
  for (int i = 0; i < 20; ++i) {
    std::string plain(random_uuid(false).view());
    ASSERT_EQ(plain.size(), 32u);
    EXPECT_EQ(plain[12], '4');
    EXPECT_NE(std::string("89ab").find(plain[16]), std::string::npos) << plain;
    std::string dashed(random_uuid(true).view());
    ASSERT_EQ(dashed.size(), 36u);
    EXPECT_EQ(dashed[8], '-');
    EXPECT_EQ(dashed[23], '-');
  }
}

TEST(Random, AlnumUsesEveryCharacter) {
  str many = random_alnum(5000);
  std::set<char> used(many.view().begin(), many.view().end());
  EXPECT_EQ(used.size(), 36u);
}

TEST(Random, IntAndMsStayInRangeAndReachTheEnds) {
  srandom(7);
  struct { int a, b; } ranges[] = {{1, 6}, {-5, 5}, {0, 0}, {-3, -1}};
  for (const auto& r : ranges) {
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
      int v = random_int(r.a, r.b);
      ASSERT_GE(v, r.a);
      ASSERT_LE(v, r.b);
      seen.insert(v);
    }
    EXPECT_EQ(static_cast<int>(seen.size()), r.b - r.a + 1) << r.a << ".." << r.b;
  }
  for (int i = 0; i < 2000; ++i) {
    int ms = random_ms(2, 4);
    ASSERT_GE(ms, 2000);
    ASSERT_LT(ms, 4000);
  }
}

TEST(Random, WichmannHillIsSeededAndRepeatable) {
  random_seed(12345);
  double first[5];
  for (double& v : first) {
    v = random_wh();
    EXPECT_GE(v, 0.0);
    EXPECT_LT(v, 1.0);
  }
  random_seed(12345);
  for (double v : first) EXPECT_DOUBLE_EQ(random_wh(), v);
  random_seed(54321);
  EXPECT_NE(random_wh(), first[0]);
}

// Bytes handed out are never handed out again: not in a child of fork(),
// whose first draw differs from the parent's next one.
TEST(Random, AChildOfForkDrawsOtherBytes) {
  str warm = random_bytes(8);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    str mine = random_bytes(16);
    _exit(write(fds[1], mine.data(), 16) == 16 ? 0 : 1);
  }
  str parents = random_bytes(16);
  char buf[16];
  ASSERT_EQ(read(fds[0], buf, sizeof buf), 16);
  int status = 0;
  waitpid(child, &status, 0);
  close(fds[0]);
  close(fds[1]);
  EXPECT_NE(std::string(buf, 16), std::string(parents.view()));
  EXPECT_NE(std::string(warm.view()), std::string(parents.view()).substr(0, 8));
}
