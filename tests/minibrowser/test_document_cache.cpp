// The kept screen files and parsed documents: a file changed on disk is
// read again, and texts that differ only in case are not taken for one
// another.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "gui/minibrowser/document_cache.h"
#include "platform/platform.h"

using minibrowser::document_cache;

namespace {

class document_cache_test : public ::testing::Test {
 protected:
  // A folder of the test's own: the cases of this suite run side by side.
  void SetUp() override {
    dir_ = std::string("document_cache_test_") +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
           std::to_string(getpid());
    std::filesystem::create_directories(platform_path(dir_));
    path_ = dir_ + "/screen.xml";
  }
  void TearDown() override { std::filesystem::remove_all(platform_path(dir_)); }

  void write(const std::string& file, const std::string& text, int mtime_s) {
    std::string real = platform_path(file);
    {
      std::ofstream out(real, std::ios::binary | std::ios::trunc);
      out << text;
    }
    struct timespec times[2] = {{mtime_s, 0}, {mtime_s, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, real.c_str(), times, 0), 0);
  }

  std::string dir_;
  std::string path_;
  document_cache cache_;
};

// Each step changes the file in one way only; the text read must follow.
TEST_F(document_cache_test, ChangedFileIsReadAgain) {
  write(path_, "<A>one</A>", 1000);
  EXPECT_STREQ(cache_.file_text(str(path_.c_str())).c_str(), "<A>one</A>");

  // Same size, new time.
  write(path_, "<A>two</A>", 2000);
  EXPECT_STREQ(cache_.file_text(str(path_.c_str())).c_str(), "<A>two</A>");

  // Same time, new size.
  write(path_, "<A>three</A>", 2000);
  EXPECT_STREQ(cache_.file_text(str(path_.c_str())).c_str(), "<A>three</A>");

  // Same size and time, another file moved over it.
  std::string other = dir_ + "/other.xml";
  write(other, "<A>four!</A>", 2000);
  ASSERT_EQ(std::rename(platform_path(other).c_str(), platform_path(path_).c_str()), 0);
  EXPECT_STREQ(cache_.file_text(str(path_.c_str())).c_str(), "<A>four!</A>");

  // Gone.
  std::filesystem::remove(platform_path(path_));
  EXPECT_TRUE(cache_.file_text(str(path_.c_str())).empty());
  write(path_, "<A>back</A>", 2000);
  EXPECT_STREQ(cache_.file_text(str(path_.c_str())).c_str(), "<A>back</A>");
}

TEST_F(document_cache_test, TextsDifferingInCaseParseApart) {
  xml_tree upper = cache_.parsed("<Text>Call</Text>");
  xml_tree lower = cache_.parsed("<text>call</text>");
  ASSERT_EQ(upper.ChildCount(), 1);
  ASSERT_EQ(lower.ChildCount(), 1);
  EXPECT_STREQ(upper.GetChildList().front().GetTagName().c_str(), "Text");
  EXPECT_STREQ(lower.GetChildList().front().GetTagName().c_str(), "text");
  EXPECT_STREQ(lower.GetChildList().front().GetText().c_str(), "call");
}

// The browser changes its tree (repeats, conditions): the kept one stays
// as parsed.
TEST_F(document_cache_test, ChangesToAParsedTreeAreNotKept) {
  const str text("<Menu><Item>a</Item></Menu>");
  xml_tree first = cache_.parsed(text);
  first.GetChildList().front().AddChild(xml_tree("Item", "b"));
  xml_tree again = cache_.parsed(text);
  EXPECT_EQ(again.GetChildList().front().ChildCount(), 1);
  xml_tree fresh;
  fresh.SetInnerXml(text);
  EXPECT_STREQ(again.GetInnerXml().c_str(), fresh.GetInnerXml().c_str());
}

}  // namespace
