/*
 * Runs the file helpers of core/files.h on real files in a temporary directory, then checks the
 * memory and uptime texts. The fixture points PHONE_ROOT at a new directory for each test, so a
 * path like /data/f given to a helper lands below it, while the tests prepare and inspect the same
 * file through real(). Failures are also checked by the log, which SetUp clears and logged()
 * searches. Root, log output, umask, file size limit and clock mode belong to the whole process,
 * so whatever changes them puts them back.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/clock.h"
#include "core/files.h"
#include "core/log.h"
#include "platform/platform.h"

namespace {

// A fresh PHONE_ROOT for each test.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be an array and not a pointer to a
    // literal.
    char dir[] = "/tmp/files-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    root_ = dir;
    setenv("PHONE_ROOT", dir, 1);
    platform::reload_root();
    std::filesystem::create_directories(root_ + "/qeltconfig");
    std::filesystem::create_directories(root_ + "/data");
    log_set_stderr(false);
    log_clear();
  }
  void TearDown() override {
    unsetenv("PHONE_ROOT");
    platform::reload_root();
    log_set_stderr(true);
    // A test may leave a locked directory, such as /ro with mode 0500. Entries cannot be removed
    // from a directory without write permission, so the owner's rights come back from the root
    // downwards before remove_all.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all);
    std::error_code ec;
    for (auto& e : std::filesystem::recursive_directory_iterator(root_, ec))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(root_);
  }

  std::string real(const char* path) const { return root_ + path; }
  // Keeps zero bytes. A missing file reads as "" too, so an empty result does not prove that the
  // file exists.
  std::string read_real(const char* path) const {
    std::ifstream in(real(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A missing file gives 0, as st starts zeroed, and so matches none of the expected modes.
  mode_t mode_of(const char* path) const {
    struct stat st {};
    stat(real(path).c_str(), &st);
    return st.st_mode & 0777;
  }
  // Shows a replaced file: one written beside the old file and renamed over it has another number.
  ino_t inode_of(const char* path) const {
    struct stat st {};
    stat(real(path).c_str(), &st);
    return st.st_ino;
  }
  // Names in a directory that are not the given ones (temporary leftovers).
  int entries_in(const char* dir) const {
    // Counts files and directories alike, without . and .., so a leftover temporary file shows as
    // one entry too many.
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(real(dir))) {
      (void)e;
      ++n;
    }
    return n;
  }
  // Searches all lines since the last log_clear(), so a test that repeats a message for several
  // cases must clear in between.
  static bool logged(const char* part) {
    for (int i = 0; i < log_line_count(); ++i)
      if (log_get_line(i).contains(str(part), true)) return true;
    return false;
  }

  std::string root_;
};

}  // namespace

TEST_F(Files, LimitsPerPath) {
  struct { const char* path; int limit; } cases[] = {
      {"/qeltconfig/config.xml", 524288},  {"/qeltconfig/defaults.xml", 524288},
      {"/qeltconfig/fkeys.xml", 153600},   {"/qeltconfig/tbook.xml", 102400},
      {"/qeltconfig/dialplan.xml", 10240}, {"/data/gui_lang_de.xml", 102400},
      {"/data/web_lang_fr.txt", 133120},   {"/data/other.xml", 524288},
      {"/qeltconfig/sub/config.xml", 524288},
  };
  for (const auto& c : cases) EXPECT_EQ(write_file_limit(str(c.path)), c.limit) << c.path;
  // A path already rooted gets the same limit.
  EXPECT_EQ(write_file_limit(str(real("/qeltconfig/dialplan.xml").c_str())), 10240);
}

TEST_F(Files, WriteFileAcceptsTheLimitAndRefusesOneMore) {
  str at_limit('x', 10240);
  EXPECT_TRUE(write_file(str("/qeltconfig/dialplan.xml"), at_limit));
  EXPECT_EQ(read_real("/qeltconfig/dialplan.xml").size(), 10240u);
  EXPECT_TRUE(logged("Going to write file /qeltconfig/dialplan.xml. "));

  // Another letter than before, so that even a cut-off overwrite would show when the old content
  // is compared.
  EXPECT_FALSE(write_file(str("/qeltconfig/dialplan.xml"), str('y', 10241)));
  EXPECT_TRUE(logged("write_file: File /qeltconfig/dialplan.xml is too long for writing!"));
  EXPECT_EQ(read_real("/qeltconfig/dialplan.xml"), std::string(10240, 'x'));  // old file kept
}

TEST_F(Files, WriteFileReplacesWholeFileWithModeByDirectory) {
  // Makes the expected modes independent of the mask the tests are started with: 0666 under 022
  // gives 0644. Files in /qeltconfig must stay closed to group and others.
  mode_t old_mask = umask(022);
  EXPECT_TRUE(write_file(str("/qeltconfig/config.xml"), str("<secret/>")));
  EXPECT_TRUE(write_file(str("/data/list.txt"), str("long old content")));
  // Shorter than the old content: writing in place without truncating would leave "newg old
  // content".
  EXPECT_TRUE(write_file(str("/data/list.txt"), str("new")));
  umask(old_mask);

  EXPECT_EQ(read_real("/qeltconfig/config.xml"), "<secret/>");
  EXPECT_EQ(mode_of("/qeltconfig/config.xml"), 0600u);
  EXPECT_EQ(read_real("/data/list.txt"), "new");
  EXPECT_EQ(mode_of("/data/list.txt"), 0644u);
  EXPECT_EQ(entries_in("/qeltconfig"), 1);  // no temporary files left
  EXPECT_EQ(entries_in("/data"), 1);

  // Zero bytes and an empty content are written as they are.
  EXPECT_TRUE(write_file(str("/data/bin"), str("a\0b", 3)));
  EXPECT_EQ(read_real("/data/bin"), std::string("a\0b", 3));
  EXPECT_TRUE(write_file(str("/data/bin"), str()));
  EXPECT_EQ(read_real("/data/bin"), "");
}

TEST_F(Files, WriteFileFailures) {
  std::ofstream(real("/data/plain")) << "x";
  // Opening fails where the parent is missing or is a plain file, since write_file makes no
  // directories; a directory as the target fails later, on saving, with a message of its own.
  struct { const char* path; const char* log; } cases[] = {
      {"/missing/dir/file.xml", "write_file: Can't open file /missing/dir/file.xml for writing! errno: "},
      {"/data/plain/file.xml", "write_file: Can't open file /data/plain/file.xml for writing! errno: "},
      {"/data", "write_file: Can't save file /data! errno: "},  // a directory
  };
  for (const auto& c : cases) {
    log_clear();
    EXPECT_FALSE(write_file(str(c.path), str("content"))) << c.path;
    EXPECT_TRUE(logged(c.log)) << c.path;
  }
  EXPECT_FALSE(write_file(str(), str("x")));
  // The one entry is /data/plain; the failed attempts left nothing beside it.
  EXPECT_EQ(entries_in("/data"), 1);
}

TEST_F(Files, WriteFileIntoReadOnlyDirectory) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores directory permissions";
  std::filesystem::create_directories(real("/ro"));
  chmod(real("/ro").c_str(), 0500);
  EXPECT_FALSE(write_file(str("/ro/file"), str("x")));
  EXPECT_FALSE(file_write(str("/ro/file"), str("x")));
  EXPECT_TRUE(logged("Could not open /ro/file for writing"));
}

TEST_F(Files, ShortWriteFailsAndKeepsTheOldFile) {
  ASSERT_TRUE(write_file(str("/data/big"), str("old")));
  struct rlimit old_limit {};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  struct rlimit small = old_limit;
  // Lowers just the soft limit, so the old value can be set again without privileges.
  small.rlim_cur = 1000;
  // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it leaves a
  // short or failed write to be handled, so this must come before setrlimit.
  sighandler_t old_handler = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  // Results are kept and checked after the limit is lifted, as it would also hold for test output
  // that goes to a file.
  bool written = write_file(str("/data/big"), str('z', 5000));
  bool rewritten = file_write(str("/data/big"), str('z', 5000));
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(written);
  // 1000 of the 5000 bytes fit, so the write call itself succeeds; the short count has to be taken
  // as the failure.
  EXPECT_TRUE(logged("write_file: No output written (ret=1000 len=5000) ! errno: "));
  EXPECT_FALSE(rewritten);
  EXPECT_TRUE(logged("Could not write /data/big"));
  EXPECT_EQ(read_real("/data/big"), "old");
  EXPECT_EQ(entries_in("/data"), 1);
}

TEST_F(Files, FileWriteCreatesDirectoriesAndSkipsSameContent) {
  EXPECT_TRUE(file_write(str("/data/a/b/c.txt"), str("one")));
  EXPECT_EQ(read_real("/data/a/b/c.txt"), "one");
  ino_t first = inode_of("/data/a/b/c.txt");
  EXPECT_TRUE(file_write(str("/data/a/b/c.txt"), str("one")));
  EXPECT_EQ(inode_of("/data/a/b/c.txt"), first);  // nothing written
  EXPECT_TRUE(file_write(str("/data/a/b/c.txt"), str("ONE")));  // same length, other bytes
  EXPECT_EQ(read_real("/data/a/b/c.txt"), "ONE");
  EXPECT_TRUE(file_write(str("/data/a/empty"), str()));
  // Checked by itself, because read_real() would return "" for a missing file as well.
  EXPECT_TRUE(std::filesystem::exists(real("/data/a/empty")));
  EXPECT_TRUE(file_write(str("/qeltconfig/new/pw.txt"), str("pw")));
  EXPECT_EQ(mode_of("/qeltconfig/new/pw.txt"), 0600u);

  std::ofstream(real("/data/plain")) << "x";
  // A plain file stands where a directory would have to be created.
  EXPECT_FALSE(file_write(str("/data/plain/sub/f"), str("x")));
  EXPECT_TRUE(logged("Could not open /data/plain/sub/f for writing"));
  EXPECT_FALSE(file_write(str("/qeltconfig/dialplan.xml"), str('x', 10241)));
}

TEST_F(Files, ReadSizeAndRemove) {
  std::ofstream(real("/data/f"), std::ios::binary) << std::string("ab\0cd", 5);
  EXPECT_TRUE(file_read(str("/data/f")).equals(str("ab\0cd", 5), true));
  EXPECT_TRUE(file_read(str()).empty());
  EXPECT_TRUE(file_read(str("/data/none")).empty());
  EXPECT_TRUE(file_read(str("/data")).empty());
  EXPECT_EQ(file_size(str("/data/f")), 5);
  // -1 marks a missing file but an empty path gives 0, so a result of 0 does not prove that a file
  // exists.
  EXPECT_EQ(file_size(str("/data/none")), -1);
  EXPECT_EQ(file_size(str()), 0);

  file_remove(str("/data/f"));
  EXPECT_FALSE(std::filesystem::exists(real("/data/f")));
  file_remove(str("/data/f"));
  EXPECT_TRUE(logged("Cannot remove file /data/f"));
}

TEST_F(Files, ProcFilesAreTheHostsAndReadToTheirEnd) {
  str maps = file_read(str("/proc/self/maps"));  // size 0, longer than one chunk
  EXPECT_GT(maps.length(), 2048);
  // On Linux this entry stands near the end of the list, so finding it shows that reading went on
  // past the first chunk.
  EXPECT_TRUE(maps.contains(str("[stack]"), true));
  EXPECT_FALSE(file_read(str("/proc/uptime")).empty());
}

TEST_F(Files, DirectoryListings) {
  for (const char* name : {"/data/ring1.wav", "/data/ring2.wav", "/data/tone.wav"})
    std::ofstream(real(name)) << "x";
  str listing = dir_list(str("/data"));
  // A line must match at the start of the listing or after a line end; otherwise ".\r\n" would
  // also be found inside "..\r\n".
  for (const char* line : {".\r\n", "..\r\n", "ring1.wav\r\n", "ring2.wav\r\n", "tone.wav\r\n"})
    EXPECT_TRUE(listing.starts_with(str(line), true) || listing.contains(str("\n") + line, true)) << line;
  EXPECT_EQ(listing.count_char('\n'), 5);
  EXPECT_TRUE(dir_list(str("/nowhere")).empty());

  list<str> names;
  // The list is filled afresh by each call, giving 2 names and then 3, without . and .. here. No
  // match gives false just as a missing directory does.
  EXPECT_TRUE(list_directory(str("/data"), str("ring"), names));
  EXPECT_EQ(names.count(), 2);
  EXPECT_TRUE(list_directory(str("/data"), str(), names));
  EXPECT_EQ(names.count(), 3);
  EXPECT_FALSE(list_directory(str("/data"), str("Ring"), names));  // prefix is exact
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(list_directory(str("/nowhere"), str(), names));
}

TEST(SystemFigures, MemoryAndUptimeTexts) {
  EXPECT_GT(free_memory_bytes(), 0u);
  str kb = free_memory_kb_text();
  EXPECT_TRUE(kb.is_number()) << kb.c_str();
  EXPECT_GT(kb.to_long(), 0);

  EXPECT_EQ(duration_text(0).view(), "0 days, 0 hours, 0 minutes");
  // The 59 seconds left over are dropped, not rounded up to a fifth minute.
  EXPECT_EQ(duration_text(2 * 86400 + 3 * 3600 + 4 * 60 + 59).view(), "2 days, 3 hours, 4 minutes");
  EXPECT_TRUE(uptime_text().contains(str(" days, "), true));

  clock_set_manual(true);
  // Pins the start to the stopped clock, so the uptime is exactly what is advanced next: 86400 +
  // 7200 + 180 seconds make 1 day, 2 hours and 3 minutes, and the 999 ms are dropped.
  phone_set_start_time(clock_now_ms());
  clock_advance_ms((86400 + 7200 + 180) * 1000LL + 999);
  EXPECT_EQ(phone_uptime_text().view(), "1 days, 2 hours, 3 minutes");
  clock_set_manual(false);
}

// Checks the field names and not the figures, which change from run to run.
TEST(MemoryInfo, TextHasEveryField) {
  str text = memory_info_text();
  EXPECT_TRUE(text.matches_at(str("used: "), 0, true)) << text.c_str();
  for (const char* f : {" free: ", " cached: ", " lid: ", " pha: "})
    EXPECT_GE(text.find(str(f), true), 0) << f;
}
