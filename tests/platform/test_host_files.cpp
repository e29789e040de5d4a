// The host's display and LED files.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/devices.h"
#include "platform/platform.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

ino_t inode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(HostFiles, UnchangedLedsAreNotReplacedAgainButComeBackWhenRemovedOrChanged) {
  char dir[] = "/tmp/host-files-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  setenv("PHONE_ROOT", dir, 1);
  platform::reload_root();
  const std::string leds = std::string(dir) + "/tmp/leds.txt";

  ASSERT_TRUE(platform::leds_write("led1 on\n"));
  const ino_t first = inode_of(leds);
  ASSERT_NE(first, 0u);
  // A new file that takes the old one's place gets a new inode.
  ASSERT_TRUE(platform::leds_write("led1 on\n"));
  EXPECT_EQ(inode_of(leds), first);
  ASSERT_TRUE(platform::leds_write("led1 off\n"));
  EXPECT_EQ(read_file(leds), "led1 off\n");

  // Someone removed it (or wrote it by hand): the same state is written again.
  ::unlink(leds.c_str());
  ASSERT_TRUE(platform::leds_write("led1 off\n"));
  EXPECT_EQ(read_file(leds), "led1 off\n");
  { std::ofstream(leds) << "led1 xx\n"; }  // same size, other bytes
  ASSERT_TRUE(platform::leds_write("led1 off\n"));
  EXPECT_EQ(read_file(leds), "led1 off\n");

  ::unlink(leds.c_str());
  ::rmdir((std::string(dir) + "/tmp").c_str());
  ::rmdir(dir);
  unsetenv("PHONE_ROOT");
  platform::reload_root();
}

}  // namespace
