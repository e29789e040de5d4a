// The phone's own English language files (html/lang/) as the language
// set-up reads them: every keyed item has its text, and the texts fit
// where the GUI draws them.

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "gui_fixture.h"
#include "settings/language.h"
#include "xml/read_xml.h"

namespace {

const char kGuiFile[] = PHONE_TEST_SOURCE_ROOT "/html/lang/gui_lang_English.xml";

// Items whose English text is empty on purpose: item 0 is the label of a
// soft key a document has not named (a text there would stand on every
// key drawn as text), and English needs no font file of its own.
const std::set<std::string> kEmptyOnPurpose = {"none", "font_filename"};

class language_files_test : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    for (int id = 0; id < lang_no_item; ++id) {
      saved_.push_back(str(lang_key_of(id)));
      saved_.push_back(get_text(id));
    }
    for (int id = 0; id < wlang_no_item; ++id) {
      saved_web_.push_back(str(wlang_key_of(id)));
      saved_web_.push_back(get_web_text(id));
    }
  }
  void TearDown() override {
    set_text(saved_);
    set_web_text(saved_web_);
    gui_test::TearDown();
  }
  list<str> saved_, saved_web_;
};

list<str> gui_pairs() { return read_xml(str(kGuiFile), str("phrases"), str("phrase"), str("n"), str("t"), true); }

}  // namespace

TEST_F(language_files_test, GuiFileHasATextForEveryItem) {
  list<str> pairs = gui_pairs();
  ASSERT_FALSE(pairs.empty());
  std::set<int> named;
  for (auto it = pairs.begin(); it.valid(); ++it) {
    const str key = *it;
    ++it;
    int id = get_lang_id(key);
    EXPECT_NE(id, lang_no_item) << "unknown key " << key.c_str();
    EXPECT_TRUE(named.insert(id).second) << "named twice: " << key.c_str();
  }
  set_text(pairs);
  for (int id = 0; id < lang_no_item; ++id) {
    const std::string key = lang_key_of(id);
    EXPECT_EQ(named.count(id), 1u) << "missing: " << key;
    EXPECT_EQ(get_text(id).empty(), kEmptyOnPurpose.count(key) == 1) << key;
  }
  list<str> names = read_xml(str(kGuiFile), str("phrases"), str("language"), str(), str("t"), true);
  ASSERT_EQ(names.count(), 1);
  EXPECT_EQ(names.front(), str("English"));
  EXPECT_EQ(get_text(lang_language_name), str("English"));
}

// The pieces the code fills in: counts go between words, and the markers
// the code replaces are there once.
TEST_F(language_files_test, FilledInTextsKeepTheirMarkers) {
  set_text(gui_pairs());
  str voice = str::format("%u %s %u %s", 2u, get_text(lang_mwi_new).c_str(), 8u, get_text(lang_mwi_old).c_str());
  EXPECT_EQ(voice, str("2 new, 8 old messages"));
  str waiting = get_text(lang_cc_status_waiting_on);
  EXPECT_EQ(waiting.find("%dst"), waiting.rfind(str("%dst")));
  EXPECT_GE(waiting.find("%dst"), 0);
  str digits = get_text(lang_keyb_min_digits);
  EXPECT_GE(digits.find('#'), 0);
  EXPECT_EQ(digits.find('#'), digits.rfind(str("#")));
  // Texts the code runs straight into what follows end with a blank.
  for (int id : {lang_menu100_cc_waiting, lang_menu100_cc_dial}) {
    str text = get_text(id);
    EXPECT_TRUE(text.ends_with(str(" "), true)) << lang_key_of(id);
  }
}

// A soft key shows at most five characters in its 32-pixel frame: every
// label of the soft-key table is whole and inside the frame, but for the
// items that are list titles too, where the title wins and the key shows
// its first five characters.
TEST_F(language_files_test, SoftKeyLabelsFitTheirKeys) {
  set_text(gui_pairs());
  gui->display_component().init_softkey_labels();
  auto is_title = [](const str& label) {
    for (const char* key : {"list_details", "list_missed", "list_taken"})
      if (label == get_text_by_key(nullptr, str(key))) return true;
    return false;
  };
  for (int id = 1; id < gui_display::kSoftkeyIds; ++id) {
    const str& label = gui->display_component().softkey_labels[id].label;
    if (label.empty() || is_title(label)) continue;
    EXPECT_LE(label.utf8_length(), 5) << id << " " << label.c_str();
    EXPECT_LE(Canvas::TextWidth(9, label), 30) << id << " " << label.c_str();
  }
}

namespace {

const char kWebFile[] = PHONE_TEST_SOURCE_ROOT "/html/lang/web_lang_English.xml";

list<str> web_pairs() {
  return read_xml(str(kWebFile), str("w_phrases"), str("w_phrase"), str("n"), str("t"), true);
}

// The keys a page template names for its texts: <?lng key?> and the page
// title <?ssi title key?> (a line page's "$l" read as line 1).
std::set<std::string> page_keys(const std::string& page) {
  std::set<std::string> keys;
  const std::string marks[] = {"<?lng ", "<?ssi title "};
  for (const std::string& mark : marks) {
    for (size_t at = page.find(mark); at != std::string::npos; at = page.find(mark, at + 1)) {
      size_t begin = at + mark.size();
      size_t end = page.find("?>", begin);
      if (end == std::string::npos) break;
      std::string key = str(page.substr(begin, end - begin).c_str()).trim().c_str();
      size_t line = key.find("$l");
      if (line != std::string::npos) key.replace(line, 2, "1");
      keys.insert(key);
    }
  }
  return keys;
}

}  // namespace

// An unknown key in the web file is an alert at every start, and a page
// key without a text shows "..." or nothing.
TEST_F(language_files_test, WebFileCoversThePages) {
  list<str> pairs = web_pairs();
  ASSERT_FALSE(pairs.empty());
  // Key, text, key, text...: each key is checked.
  for (auto it = pairs.begin(); it.valid();) {
    EXPECT_NE(get_wlang_id(*it), wlang_no_item) << "unknown key " << it->c_str();
    ++it;
    if (it.valid()) ++it;
  }
  set_web_text(pairs);
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(PHONE_TEST_SOURCE_ROOT "/html")) {
    if (entry.path().extension() != ".htm") continue;
    ++pages;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string page = entry.path().filename().string();
    for (const std::string& key : page_keys(text.str())) {
      EXPECT_NE(get_wlang_id(key.c_str()), wlang_no_item) << page << ": " << key;
      EXPECT_FALSE(get_web_text_by_key(nullptr, key.c_str()).empty()) << page << ": " << key;
    }
  }
  EXPECT_GT(pages, 0);
}
