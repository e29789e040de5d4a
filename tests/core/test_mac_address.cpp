// MacAddress: texts and the eth0 lookup order.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "core/mac_address.h"
#include "core/str.h"

namespace {

TEST(MacAddress, Texts) {
  struct Case {
    const char* text;
    bool ok;
    const char* plain;
  };
  const Case cases[] = {
      {"00:1a:2B:3c:4D:5e", true, "001A2B3C4D5E"}, {"00-1A-2B-3C-4D-5E", true, "001A2B3C4D5E"},
      {"001a2b3c4d5e", true, "001A2B3C4D5E"},      {" 0:1:2:3:4:5 ", true, "000102030405"},
      {"00:1a:2b:3c:4d", false, ""},               {"00:1a:2b:3c:4d:5e:6f", false, ""},
      {"00::1a:2b:3c:4d:5e", false, ""},           {"001a2b3c4d5", false, ""},
      {"00:1a:2b:3c:4d:xx", false, ""},            {"", false, ""},
  };
  for (const Case& c : cases) {
    unsigned char b[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(MacAddress::Parse(c.text, b), c.ok) << c.text;
    if (c.ok) EXPECT_STREQ(MacAddress::ToText(b, false).c_str(), c.plain);
    else EXPECT_EQ(b[0], 9);  // untouched on failure
  }
  const unsigned char b[6] = {0, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
  EXPECT_STREQ(MacAddress::ToText(b, true).c_str(), "00:1A:2B:3C:4D:5E");

  struct Strip {
    const char* in;
    const char* out;
  };
  const Strip strips[] = {
      {"00:1a:2b:3c:4d:5e", "001a2b3c4d5e"},
      {"00:1a:2b:3c:4d:5e:77:88", "001a2b3c4d5e"},
      {"000:1a:2b:3c:4d:5e", "0001a2b3c4d5"},  // cut to 12 characters
      {"001a2b3c4d5e", "001a2b3c4d5e"},
      {"", ""},
  };
  for (const Strip& s : strips) EXPECT_STREQ(MacAddress::RemoveColons(s.in).c_str(), s.out) << s.in;

  const unsigned char zero[6] = {0, 0, 0, 0, 0, 0};
  const unsigned char group[6] = {1, 0, 0x5e, 0, 0, 1};
  const unsigned char bcast[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  EXPECT_FALSE(MacAddress::IsValid(zero));
  EXPECT_FALSE(MacAddress::IsValid(group));
  EXPECT_FALSE(MacAddress::IsValid(bcast));
  EXPECT_TRUE(MacAddress::IsValid(b));
}

str g_boot_env_text;
int g_boot_env_calls = 0;
str boot_env() {
  ++g_boot_env_calls;
  return g_boot_env_text;
}

class MacLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mac_cmdline_XXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = tmpl;
    MacAddress::SetBootParamsFile(path_.c_str());
    MacAddress::SetBootEnvHook(boot_env);
    MacAddress::ClearCache();
    g_boot_env_calls = 0;
    g_boot_env_text = str();
  }
  void TearDown() override {
    std::remove(path_.c_str());
    MacAddress::SetBootParamsFile("/proc/cmdline");
    MacAddress::SetBootEnvHook(nullptr);
    MacAddress::ClearCache();
  }
  void write_cmdline(const char* text) {
    FILE* f = std::fopen(path_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  }
  std::string path_;
};

TEST_F(MacLookup, BootParametersFirstThenCached) {
  write_cmdline("console=ttyS0 ethaddr=00:0b:82:01:02:03 root=/dev/mtdblock2\n");
  g_boot_env_text = "000B82FFFFFF";
  EXPECT_STREQ(MacAddress::GetEth0().c_str(), "000B82010203");
  EXPECT_EQ(g_boot_env_calls, 0);
  // Cached: a changed file is not read again.
  write_cmdline("ethaddr=00:0b:82:09:09:09");
  EXPECT_STREQ(MacAddress::GetEth0().c_str(), "000B82010203");
}

TEST_F(MacLookup, BootEnvironmentWhenBootParametersFail) {
  struct Case {
    const char* cmdline;
    const char* env;
    const char* mac;
  };
  const Case cases[] = {
      {"console=ttyS0", "000B82AABBCC", "000B82AABBCC"},
      {"ethaddr=00:00:00:00:00:00", "000b82aabbcc", "000B82AABBCC"},
      {"ethaddr=garbage", "000B82AABBCC", "000B82AABBCC"},
      {"xethaddr=00:0b:82:01:02:03", "000B82AABBCC", "000B82AABBCC"},
  };
  for (const Case& c : cases) {
    MacAddress::ClearCache();
    write_cmdline(c.cmdline);
    g_boot_env_text = c.env;
    EXPECT_STREQ(MacAddress::GetEth0().c_str(), c.mac) << c.cmdline;
  }
}

TEST_F(MacLookup, OtherDevices) {
  unsigned char b[6];
  // Loopback has the all-zero address: no valid MAC.
  EXPECT_FALSE(MacAddress::Get("lo", b));
  EXPECT_FALSE(MacAddress::Get("no-such-dev0", b));
  EXPECT_FALSE(MacAddress::Get("a-device-name-far-too-long-for-the-kernel", b));
  EXPECT_EQ(g_boot_env_calls, 0);
}

}  // namespace
