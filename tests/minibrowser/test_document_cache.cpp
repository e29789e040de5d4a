// The kept screen files and parsed documents: a file changed on disk is
// read again, a kept screen that a link now leads out of the page folder is
// refused, and texts that differ only in case are not taken for one
// another.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/clock.h"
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

// What the links resolve to is kept with the text; a change that leads out
// of the page folder must still be refused, even where the file outside
// has the same size and time as the one kept.
TEST_F(document_cache_test, ScreenLinkedOutOfThePagesIsRefused) {
  const std::string pages = dir_ + "/pages/";
  const str base(pages.c_str());
  std::filesystem::create_directories(platform_path(pages + "sub"));
  std::filesystem::create_directories(platform_path(dir_ + "/outside"));
  write(pages + "screen.xml", "<A>in</A>", 1000);
  write(pages + "sub/s.xml", "<A>in</A>", 1000);
  write(dir_ + "/outside/screen.xml", "<A>ou</A>", 1000);
  write(dir_ + "/outside/s.xml", "<A>ou</A>", 1000);
  auto screen = [&](const char* uri) { return std::string(cache_.screen_text(WebUri(uri, false, false), base).c_str()); };
  auto link = [&](const std::string& target, const std::string& at) {
    std::filesystem::remove_all(platform_path(at));
    ASSERT_EQ(symlink(target.c_str(), platform_path(at).c_str()), 0);
  };

  for (int look = 0; look < 2; ++look) {
    EXPECT_EQ(screen("file:///screen.xml"), "<A>in</A>");
    EXPECT_EQ(screen("file:///sub/s.xml"), "<A>in</A>");
  }
  // The file itself, then a folder on its way, now a link out.
  link("../outside/screen.xml", pages + "screen.xml");
  link("../outside", pages + "sub");
  for (int look = 0; look < 2; ++look) {
    EXPECT_EQ(screen("file:///screen.xml"), "") << look;
    EXPECT_EQ(screen("file:///sub/s.xml"), "") << look;
  }
  // A link that stays inside is followed; the same file read as a plain
  // file_text is no check of where it lies.
  link("sub2/s.xml", pages + "screen.xml");
  std::filesystem::create_directories(platform_path(pages + "sub2"));
  write(pages + "sub2/s.xml", "<A>i2</A>", 1000);
  EXPECT_EQ(screen("file:///screen.xml"), "<A>i2</A>");
  EXPECT_STREQ(cache_.file_text(str((pages + "sub/s.xml").c_str())).c_str(), "<A>ou</A>");
  EXPECT_EQ(screen("file:///sub/s.xml"), "");
  EXPECT_EQ(screen("file:///../outside/s.xml"), "");
}

// A screen's path is kept with the folder it was asked in: the same path
// in another page folder names another file.
TEST_F(document_cache_test, ScreenPathsFollowTheirPageFolder) {
  const std::string first = dir_ + "/first/", second = dir_ + "/second/";
  for (const std::string& pages : {first, second}) std::filesystem::create_directories(platform_path(pages + "xml"));
  write(first + "xml/screen.xml", "<A>first</A>", 1000);
  write(second + "xml/screen.xml", "<A>second</A>", 1000);
  const struct {
    const std::string* pages;
    const char* path;
    const char* text;
  } looks[] = {{&first, "xml/screen.xml", "<A>first</A>"},   {&second, "xml/screen.xml", "<A>second</A>"},
               {&first, "xml/screen.xml", "<A>first</A>"},   {&first, "xml/Screen.xml", ""},
               {&second, "/xml/screen.xml", "<A>second</A>"}, {&second, "xml/none.xml", ""}};
  for (const auto& l : looks) {
    WebUri uri;
    EXPECT_STREQ(cache_.screen_text(str(l.path), str(l.pages->c_str()), uri).c_str(), l.text) << l.path;
    EXPECT_TRUE(uri == file_uri_of_path(str(l.path))) << l.path;
  }
}

// A screen opened again within kRecheckMs is the kept text; after that a
// change to the file, a link out of the pages or its removal shows.
TEST_F(document_cache_test, ScreenChangesShowOnceTheRecheckTimeHasPassed) {
  const std::string pages = dir_ + "/pages/";
  std::filesystem::create_directories(platform_path(pages + "xml"));
  std::filesystem::create_directories(platform_path(dir_ + "/outside"));
  write(pages + "xml/screen.xml", "<A>one</A>", 1000);
  write(dir_ + "/outside/screen.xml", "<A>out</A>", 1000);
  clock_set_manual(true);
  clock_set_ms(50000);
  auto screen = [&] {
    WebUri uri;
    return std::string(cache_.screen_text(str("xml/screen.xml"), str(pages.c_str()), uri).c_str());
  };
  EXPECT_EQ(screen(), "<A>one</A>");
  // Without a kept text (after the link) the file is read at once.
  const struct {
    const char* change;
    const char* within;
    const char* seen;
  } steps[] = {{"rewrite", "<A>one</A>", "<A>two!</A>"},
               {"link", "<A>two!</A>", ""},
               {"rewrite", "<A>two!</A>", "<A>two!</A>"},
               {"remove", "<A>two!</A>", ""}};
  for (const auto& step : steps) {
    const std::string at = pages + "xml/screen.xml";
    std::filesystem::remove(platform_path(at));
    if (std::string(step.change) == "rewrite") write(at, "<A>two!</A>", 2000);
    if (std::string(step.change) == "link") {
      ASSERT_EQ(symlink("../../outside/screen.xml", platform_path(at).c_str()), 0);
    }
    clock_advance_ms(document_cache::kRecheckMs - 1);
    EXPECT_EQ(screen(), step.within) << step.change;
    clock_advance_ms(1);
    EXPECT_EQ(screen(), step.seen) << step.change;
    clock_advance_ms(document_cache::kRecheckMs);
    EXPECT_EQ(screen(), step.seen) << step.change;
  }
  clock_set_manual(false);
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

TEST_F(document_cache_test, KeptUrisAreThoseOfTheirOwnText) {
  const char* texts[] = {"http://h/A?x=1#sub=Exit", "http://h/a?x=1#sub=Exit", "file:///xml/gui/message.xml",
                         "http://h/b", "http://h/c", "http://h/A?x=1#sub=Exit"};
  for (int round = 0; round < 2; ++round)
    for (const char* text : texts)
      EXPECT_STREQ(cache_.uri(str(text)).ToString().c_str(), WebUri(str(text), true, true).ToString().c_str())
          << "round " << round;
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
