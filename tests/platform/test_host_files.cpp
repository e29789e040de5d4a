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

#include "platform/host_devices.h"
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
  ::unlink((leds + ".tmp").c_str());
  ::rmdir((std::string(dir) + "/tmp").c_str());
  ::rmdir(dir);
  unsetenv("PHONE_ROOT");
  platform::reload_root();
}

std::string picture(uint8_t fill) {
  std::string pixels(64 * 16, static_cast<char>(fill));
  return pixels;
}

bool show(uint8_t fill) {
  return platform::display_write_picture(reinterpret_cast<const uint8_t*>(picture(fill).data()));
}

// Later pictures swap two kept files instead of making new ones; a reader
// that opened one picture reads it whole however many follow, as the file
// it holds is not written while it is open.
TEST(HostFiles, PicturesSwapTwoKeptFilesAndAnOpenPictureStaysWhole) {
  char dir[] = "/tmp/host-files-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  setenv("PHONE_ROOT", dir, 1);
  platform::reload_root();
  const std::string pbm = std::string(dir) + "/tmp/display.pbm";
  const std::string header = "P4\n128 64\n";

  ASSERT_TRUE(show(1));
  ASSERT_TRUE(show(2));
  const ino_t a = inode_of(pbm), b = inode_of(pbm + ".tmp");
  ASSERT_NE(b, 0u);
  for (uint8_t fill = 3; fill < 7; ++fill) {
    ASSERT_TRUE(show(fill));
    EXPECT_EQ(read_file(pbm), header + picture(fill));
    EXPECT_EQ(inode_of(pbm), fill % 2 == 1 ? b : a);
  }

  FILE* held = std::fopen(pbm.c_str(), "rb");
  ASSERT_NE(held, nullptr);
  for (uint8_t fill = 7; fill < 11; ++fill) {
    ASSERT_TRUE(show(fill));
    EXPECT_EQ(read_file(pbm), header + picture(fill));
  }
  std::string seen(header.size() + 64 * 16 + 1, '\0');
  seen.resize(std::fread(&seen[0], 1, seen.size(), held));
  std::fclose(held);
  EXPECT_EQ(seen, header + picture(6));

  ::unlink(pbm.c_str());
  ::unlink((pbm + ".tmp").c_str());
  ::rmdir((std::string(dir) + "/tmp").c_str());
  ::rmdir(dir);
  unsetenv("PHONE_ROOT");
  platform::reload_root();
}

}  // namespace
