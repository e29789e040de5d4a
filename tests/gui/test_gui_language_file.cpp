// The language name of a language file: by the quick scan, over several
// pieces, and by the XML reader when the scan finds nothing.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "gui_fixture.h"

namespace {

class language_file : public gui_test {
 protected:
  std::string write(const std::string& text) {
    char path[] = "/tmp/gui-language-XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    files.push_back(path);
    return path;
  }
  void TearDown() override {
    for (const std::string& f : files) unlink(f.c_str());
    gui_test::TearDown();
  }
  std::vector<std::string> files;
};

}  // namespace

TEST_F(language_file, NameByScanAndByParser) {
  std::string first = write("<phrases e=\"2\"><language t=\"Fran&#231;ais\"/>\n<phrase n=\"a\" t=\"b\"/></phrases>\n");
  EXPECT_EQ(gui_screens::read_language_name(first.c_str(), false), "Français");
  EXPECT_TRUE(logged("successful."));
  // A name whose closing quote comes in a later piece.
  std::string spread = write("<phrases>" + std::string(110, ' ') + "<language t=\"" + std::string(120, 'x') +
                             "\"/></phrases>\n");
  EXPECT_EQ(gui_screens::read_language_name(spread.c_str(), false), str(std::string(120, 'x').c_str()));
  // No marker (another attribute order): the XML reader, by the root tag.
  log_clear();
  std::string other = write("<w_phrases>\n<language x=\"1\" t=\"Deutsch\"/>\n</w_phrases>\n");
  EXPECT_EQ(gui_screens::read_language_name(other.c_str(), true), "Deutsch");
  EXPECT_TRUE(logged("unsuccessful, trying XML parser"));
  EXPECT_EQ(gui_screens::read_language_name(other.c_str(), false), "");
  // A marker cut by the end of a piece is lost to the scan; the reader finds it.
  log_clear();
  std::string cut = write("<phrases>" + std::string(112, ' ') + "<language t=\"Polski\"/></phrases>\n");
  EXPECT_EQ(gui_screens::read_language_name(cut.c_str(), false), "Polski");
  EXPECT_TRUE(logged("unsuccessful, trying XML parser"));
  EXPECT_EQ(gui_screens::read_language_name("/tmp/no-such-language-file", false), "");
  EXPECT_TRUE(logged("Could not open language file /tmp/no-such-language-file"));
}

TEST_F(language_file, ClearingTheDialPlanKeepsIdentities) {
  gui->dialing_component().dialplan[0].match = "0[1-9]";
  gui->dialing_component().dialplan[0].identity = 3;
  gui->dialing_component().dialplan[99].rewrite = "x";
  gui->dialing_component().clear_dialplan();
  EXPECT_TRUE(gui->dialing_component().dialplan[0].match.empty());
  EXPECT_TRUE(gui->dialing_component().dialplan[99].rewrite.empty());
  EXPECT_EQ(gui->dialing_component().dialplan[0].identity, 3);
}
