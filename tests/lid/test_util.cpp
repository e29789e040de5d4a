// lid's timer queue, framer, text helpers, codec tables, boot environment
// block and settings files.

#include <sys/stat.h>

#include "lid/codec_tables.h"
#include "lid/phoneapp_link.h"
#include "lid_fixture.h"
#include "support/framer_cases.h"

namespace {

int g_order[8];
int g_order_count = 0;
void record_cb(uint32_t user, uint32_t) { g_order[g_order_count++] = static_cast<int>(user); }

class TimerTest : public LidTest {
 protected:
  void SetUp() override {
    LidTest::SetUp();
    clock_set_manual(true);
    clock_set_ms(1000000);
    g_order_count = 0;
  }
};

TEST_F(TimerTest, QueueOrderDueTimesAndDelays) {
  ASSERT_EQ(lid::TickTime::ticks_per_second, 100);
  lid::timeout a, b, c;
  a.start(2, record_cb, 1, 0, 1);  // 2 s: 200 ticks
  b.start(15, record_cb, 2, 0);    // 15 ms: 1 tick
  c.start(15, record_cb, 3, 0);    // same tick: behind b
  lid::timeout d;
  d.start(5, record_cb, 4, 0);     // 5 ms: 0 ticks, due at once
  EXPECT_EQ(lid::timeout::queued_count(), 4);
  timeval tv = lid::timeout::delay();
  EXPECT_EQ(tv.tv_sec, 0);
  EXPECT_EQ(tv.tv_usec, 0);
  b.start(15, record_cb, 2, 0);    // restarted: moves behind c, count unchanged
  EXPECT_EQ(lid::timeout::queued_count(), 4);
  clock_advance_ms(10);
  EXPECT_EQ(a.remaining_ms(), 1990);
  for (int i = 0; i < 3; ++i) lid::timeout::next();
  ASSERT_EQ(g_order_count, 3);
  EXPECT_EQ(g_order[0], 4);
  EXPECT_EQ(g_order[1], 3);
  EXPECT_EQ(g_order[2], 2);
  EXPECT_FALSE(lid::timeout::first_due(lid::TickTime::now()));
  tv = lid::timeout::delay();
  EXPECT_EQ(tv.tv_sec, 1);
  EXPECT_EQ(tv.tv_usec, 990000);
  a.stop();
  a.stop();
  EXPECT_TRUE(lid::timeout::empty());
}

TEST_F(TimerTest, OrderHoldsAcrossTheTickWrapAndForADay) {
  lid::timeout before, after, day;
  // Ticks near 2^32: one due just before the wrap, one 5 ticks after it.
  uint32_t now = lid::TickTime::now().ticks;
  clock_advance_ms(static_cast<int64_t>(0xFFFFFFF0u - now) * 10);
  before.start(0, record_cb, 1, 0);
  after.start(210, record_cb, 2, 0);
  day.start(86400, record_cb, 3, 0, 1);
  EXPECT_LT(lid::TickTime::now().ticks, 0xFFFFFFF8u);
  clock_advance_ms(220);
  lid::TickTime t = lid::TickTime::now();
  EXPECT_LT(t.ticks, 100u);  // wrapped
  while (lid::timeout::first_due(t)) lid::timeout::next();
  ASSERT_EQ(g_order_count, 2);
  EXPECT_EQ(g_order[0], 1);
  EXPECT_EQ(g_order[1], 2);
  EXPECT_GT(lid::timeout::delay().tv_sec, 86000);
  clock_advance_ms(86400LL * 1000);
  EXPECT_TRUE(lid::timeout::first_due(lid::TickTime::now()));
}

lid::timeout g_again;
void restart_cb(uint32_t user, uint32_t) {
  record_cb(user, 0);
  g_again.start_early(5000, 1000, restart_cb, user, 0);
}

// A timer that may run early runs in the pass of a wake up to its early
// time before it is due, never later than due; one that starts itself
// again from its callback does not run twice in one pass.
TEST_F(TimerTest, EarlyTimersRideAPassBeforeTheyAreDue) {
  lid::timeout plain;
  plain.start(4500, record_cb, 1, 0);
  g_again.start_early(5000, 1000, restart_cb, 2, 0);
  clock_advance_ms(3990);
  lid::timeout::run_early(lid::TickTime::now());
  EXPECT_EQ(g_order_count, 0);
  clock_advance_ms(10);  // 4 s: a second before it is due
  lid::timeout::run_early(lid::TickTime::now());
  ASSERT_EQ(g_order_count, 1);
  EXPECT_EQ(g_order[0], 2);
  EXPECT_EQ(g_again.remaining_ms(), 5000);
  clock_advance_ms(600);  // the plain timer is due, not run early
  lid::timeout::run_early(lid::TickTime::now());
  EXPECT_EQ(g_order_count, 1);
  EXPECT_TRUE(lid::timeout::first_due(lid::TickTime::now()));
  lid::timeout::next();
  // Without a pass in its early second it runs when due.
  clock_advance_ms(4400);
  ASSERT_TRUE(lid::timeout::first_due(lid::TickTime::now()));
  lid::timeout::next();
  ASSERT_EQ(g_order_count, 3);
  EXPECT_EQ(g_order[1], 1);
  EXPECT_EQ(g_order[2], 2);
  // A short one is never early at its start.
  g_again.start_early(10, 1000, restart_cb, 3, 0);
  lid::timeout::run_early(lid::TickTime::now());
  EXPECT_EQ(g_order_count, 3);
  g_again.stop();
  EXPECT_TRUE(lid::timeout::empty());
}

// A timer started with its owner's callback: it runs once, may start
// itself again, and a copy runs its own callback into the same owner.
TEST_F(TimerTest, OwnerCallbackRunsOnceAndMayStartAgain) {
  struct owner {
    lid::timeout timer;
    int runs = 0;
    void arm() {
      timer.start(20, [this] {
        if (++runs < 2) arm();
      });
    }
  } o;
  o.arm();
  lid::timeout copy(o.timer);
  EXPECT_EQ(lid::timeout::queued_count(), 2);
  clock_advance_ms(20);
  while (lid::timeout::first_due(lid::TickTime::now())) lid::timeout::next();
  EXPECT_EQ(o.runs, 2);  // the original and the copy; the original's restart waits
  EXPECT_TRUE(o.timer.pending());
  EXPECT_FALSE(copy.pending());
  clock_advance_ms(20);
  while (lid::timeout::first_due(lid::TickTime::now())) lid::timeout::next();
  EXPECT_EQ(o.runs, 3);
  EXPECT_TRUE(lid::timeout::empty());
  o.timer.start(10, lid::timeout_call());  // no callback: as stop
  EXPECT_FALSE(o.timer.pending());
}

TEST(LidFramer, LpcpStreamIsCutLikePhoneappCutsIt) {
  for (const framer_case& c : framer_cases()) {
    lpcp_link link;
    lpcp_receive(link, str(c.stream.data(), static_cast<int>(c.stream.size())));
    EXPECT_EQ(std::string(link.receive_buffer.view()), c.rest) << c.name;
  }
}

TEST(LidText, HostPortsUrlsAndKeys) {
  struct hp_case {
    const char* text;
    const char* host;
    int port;
  };
  const hp_case hps[] = {{"[fe80::1]:5060", "fe80::1", 5060}, {"10.0.0.1:53", "10.0.0.1", 53},
                         {"pbx.example", "pbx.example", 0}, {"h::7", "h", 7}};
  for (const hp_case& c : hps) {
    str host;
    int port = -1;
    split_host_port(c.text, host, port);
    EXPECT_STREQ(host.c_str(), c.host) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
  str hp, p;
  EXPECT_TRUE(parse_url("https://prov.example", hp, p));
  EXPECT_STREQ(hp.c_str(), "prov.example");
  EXPECT_STREQ(p.c_str(), "/");
  EXPECT_FALSE(parse_url("tftp://10.1.1.1/cfg.xml", hp, p));
  EXPECT_STREQ(p.c_str(), "/cfg.xml");
  EXPECT_FALSE(parse_url("ftp://x/y", hp, p));
  EXPECT_TRUE(hp.empty() && p.empty());
  EXPECT_STREQ(dial_key_filter("1a2B^3").c_str(), "12X^3");
  EXPECT_EQ(dtmf_key_code('#'), 11);
  EXPECT_EQ(dtmf_key_code('A'), 1);
  // Every index names the key that gives it back.
  for (int i = 0; i <= 16; ++i) {
    EXPECT_EQ(dtmf_key_code(dtmf_key_char(i, true)), i) << i;
    if (i < 12 || i == 16) {
      EXPECT_EQ(dtmf_key_char(i, false), dtmf_key_char(i, true)) << i;
    }
  }
  const std::string letters = {dtmf_key_char(12, false), dtmf_key_char(15, false), dtmf_key_char(15, true)};
  EXPECT_EQ(letters, "ADZ");
  EXPECT_EQ(dtmf_key_char(17, true), '1');
  EXPECT_EQ(dtmf_key_char(-1, false), '1');
  EXPECT_STREQ(escape_char("a\"b\"", '"', '\\').c_str(), "a\\\"b\\\"");
  EXPECT_STREQ(escape_char("plain", '"', '\\').c_str(), "plain");
  EXPECT_STREQ(escape_char("", '"', '\\').c_str(), "");
  EXPECT_EQ(mac_text_to_number("00:04:13:23:67:84"), 0x236784u);
  EXPECT_STREQ(lpcp_key_name('L').c_str(), "P12");
  EXPECT_STREQ(lpcp_key_name(0x80 | '0').c_str(), "0");
}

TEST(LidCodecTables, MapsBetweenInternalAndPayloadTypes) {
  static codec_tables t;
  codec_tables_reset(t);
  for (int i = 0; i < 128; ++i) {
    EXPECT_EQ(codec_map_external(t, i), i);
    EXPECT_EQ(codec_map_internal(t, i), i);
  }
  const char body1[] = {0, 0, 0, 0, 101, 96, 0, 0};
  codec_tables_parse(t, str(body1, 8));
  EXPECT_EQ(codec_map_external(t, 101), 96);
  EXPECT_EQ(codec_map_internal(t, 96), 101);
  EXPECT_EQ(t.primary_codec, 0);
  EXPECT_EQ(t.comfort_noise_codec, kCodecNone);
  // A later body keeps old rows; bytes of 128 and above are skipped.
  const char body2[] = {13, 13, 0, 0, 8, 8, 0, 0, static_cast<char>(200), 1, 0, 0, 18, 18, 10};
  codec_tables_parse(t, str(body2, 15));
  EXPECT_EQ(t.primary_codec, 8);
  EXPECT_EQ(t.comfort_noise_codec, 18);
  EXPECT_EQ(codec_map_internal(t, 96), 101);
  EXPECT_EQ(codec_map_internal(t, 1), 1);
  // The flag: index the external table by the internal number.
  codec_tables_reset(t);
  const char body3[] = {101, 96, 0, 1};
  codec_tables_parse(t, str(body3, 4));
  EXPECT_EQ(codec_map_external(t, 101), 96);
  EXPECT_EQ(codec_map_internal(t, 101), 101);
  EXPECT_EQ(codec_map_internal(t, 96), 96);
}

TEST(LidEnvBlock, ReplaceAppendAndRefuseWhatDoesNotFit) {
  static char block[64];
  memset(block, 0, sizeof block);
  memcpy(block + 4, "a=1\0bb=22\0$x=$y\0", 16);
  EXPECT_TRUE(env_set_in_block(block, 64, "a=", "1234"));
  EXPECT_STREQ(env_get_in_block(block, 64, "a=").c_str(), "1234");
  EXPECT_STREQ(env_get_in_block(block, 64, "bb=").c_str(), "22");
  EXPECT_TRUE(env_set_in_block(block, 64, "new=", "v"));
  EXPECT_STREQ(env_get_in_block(block, 64, "new=").c_str(), "v");
  EXPECT_EQ(env_get_in_block(block, 64, "b=").length(), 0);  // only whole names match
  EXPECT_FALSE(env_set_in_block(block, 64, "a=", std::string(60, 'z').c_str()));
  EXPECT_FALSE(env_set_in_block(block, 64, "long=", std::string(40, 'z').c_str()));
  EXPECT_STREQ(env_get_in_block(block, 64, "a=").c_str(), "1234");
  EXPECT_STREQ(env_get_in_block(block, 64, "new=").c_str(), "v");
}

TEST_F(LidTest, ConfigSettingsAreReadAndWrittenEscaped) {
  write_config_setting("user_name", "a<b>&\"c\"", "RW");
  write_config_setting("ip_adr", "010.001.002.003", "RW");
  write_config_setting("user_name", "second", "RW");
  std::string xml = read_host_file("/qeltconfig/config.xml");
  EXPECT_EQ(xml.find("<phone-settings e=\"2\">"), xml.find("<phone"));
  EXPECT_NE(xml.find("<user_name perm=\"RW\">second</user_name>\r\n"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("a&lt;b"), std::string::npos);
  EXPECT_STREQ(read_setting_from_files("ip_adr").c_str(), "10.1.2.3");
  EXPECT_EQ(setting_missing, 0);
  EXPECT_EQ(read_setting_from_files("watchdog").length(), 0);
  EXPECT_EQ(setting_missing, 1);
  EXPECT_STREQ(read_setting_from_files("dhcp_options_on_inform").c_str(), "43 120 125");
  write_config_setting("display_name", "x</display_name><admin_pass>y", "RW");
  EXPECT_STREQ(read_setting_from_files("display_name").c_str(), "x</display_name><admin_pass>y");
  EXPECT_EQ(read_host_file("/qeltconfig/config.xml").find("<admin_pass>"), std::string::npos);
  // The table's files: debug records pile up, newest first.
  set_runtime_setting("lastexit", "exit 3", "R", 2);
  set_runtime_setting("lastexit", "term 9", "R", 2);
  set_runtime_setting("sip_port", "5060", "R", 0);
  write_settings_xml(2);
  std::string debug = read_host_file("/qeltconfig/debug.xml");
  EXPECT_EQ(debug, "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<debug-settings>\r\n"
                   "<lastexit perm=\"R\">term 9</lastexit>\r\n<lastexit perm=\"R\">exit 3</lastexit>\r\n"
                   "</debug-settings>");
}

TEST_F(LidTest, StoredFilesAreReplacedWholeAndKeptPrivate) {
  write_config_setting("user_name", "first", "RW");
  std::string real = platform_path("/qeltconfig/config.xml");
  struct stat st {};
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A copy taken before the next store keeps its bytes: the store writes a
  // new file and renames it, never into the old one.
  std::string before = read_host_file("/qeltconfig/config.xml");
  std::string link = real + ".held";
  ASSERT_EQ(::link(real.c_str(), link.c_str()), 0);
  write_config_setting("user_name", "second", "RW");
  std::string held;
  FILE* f = fopen(link.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) held.append(buf, n);
  fclose(f);
  EXPECT_EQ(held, before);
  EXPECT_NE(read_host_file("/qeltconfig/config.xml").find(">second<"), std::string::npos);
  unlink(link.c_str());
  // Nothing but the stored file is left in the folder.
  str names = dir_list("/qeltconfig");
  EXPECT_FALSE(names.contains(str(".tmp"), true)) << names.c_str();
  // Kernel files are still written in place.
  make_parent_dirs("/proc/sys/net/core/rmem_max");
  EXPECT_TRUE(file_write_all("/proc/sys/net/core/rmem_max", "65535"));
  EXPECT_EQ(read_host_file("/proc/sys/net/core/rmem_max"), "65535");
}

TEST_F(LidTest, CopyFileCopiesToTheEnd) {
  std::string big(700000, 'q');
  big[699999] = 'E';
  write_host_file("/src/a.bin", big);
  EXPECT_EQ(copy_file("/src/a.bin", "/dst/sub/a.bin", true, true), 0);
  EXPECT_EQ(read_host_file("/dst/sub/a.bin"), big);
  EXPECT_EQ(copy_file("/src/missing", "/dst/x", true, true), ENOENT);
  EXPECT_EQ(copy_file("/src/missing", "/dst/x", false, true), 0);
  write_host_file("/dst/keep", "old");
  EXPECT_EQ(copy_file("/src/a.bin", "/dst/keep", true, false), 0);
  EXPECT_EQ(read_host_file("/dst/keep"), "old");
  write_host_file("/tree/b/x/y", "1");
  EXPECT_EQ(copy_tree("/tree/b", "/c", true, true), 0);
  EXPECT_EQ(read_host_file("/c/b/x/y"), "1");
  EXPECT_EQ(copy_tree("/tree/b", "/d/", true, true), 0);
  EXPECT_EQ(read_host_file("/d/x/y"), "1");
}

}  // namespace
