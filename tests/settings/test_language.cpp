// Language texts: key lookup, installing texts and the fixed answers.

#include <gtest/gtest.h>

#include "core/log.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

struct LanguageTest : ::testing::Test {
  void SetUp() override {
    log_set_stderr(false);
    log_set_level(LOG_DEBUG2);
    log_clear();
  }
  void TearDown() override { log_set_stderr(true); }
};

}  // namespace

// The prefix is accepted in either case but the key itself is exact: url and URL are two ids, and
// lang_YES finds nothing. A prefix with no key after it is unknown too.
TEST_F(LanguageTest, KeyLookup) {
  struct {
    const char* key;
    int id;
  } cases[] = {{"yes", lang_yes},      {"LANG_yes", lang_yes}, {"lang_yes", lang_yes},
               {"lang_YES", lang_no_item}, {"lang_", lang_no_item}, {"url", lang_url},
               {"URL", lang_URL},      {"123", lang_123},      {"wish_barge_in", 1272}};
  for (const auto& c : cases) EXPECT_EQ(get_lang_id(c.key), c.id) << c.key;
  EXPECT_EQ(get_wlang_id("WLANG_iso_code"), 0);
  EXPECT_EQ(get_wlang_id("sip_force_sendrecv_no_sdp"), 1247);
  EXPECT_EQ(get_wlang_id("nosuch"), wlang_no_item);
  // The failed nosuch lookup just above was the last to log, so its message is the newest line.
  EXPECT_EQ(log_get_line(log_line_count() - 1).contains("Unknown item nosuch", true), true);
}

TEST_F(LanguageTest, TextsAndFixedAnswers) {
  EXPECT_TRUE(get_text(lang_tbook).empty());  // nothing installed yet
  // Ids outside the table answer "..." while a known id without a text answers empty, so the two
  // cases can be told apart.
  EXPECT_EQ(get_text(1273), str("..."));
  EXPECT_EQ(get_text(-1), str("..."));
  EXPECT_EQ(get_web_text(wlang_no_item), str("..."));
  EXPECT_TRUE(get_text_by_key(nullptr, str()).empty());
  EXPECT_EQ(get_text_by_key(nullptr, "nosuch"), str("..."));

  set_text(list<str>{"back", "Zurueck", "clear"});  // odd: refused whole
  EXPECT_TRUE(get_text(lang_back).empty());
  // Texts come in pairs of key and text: the unknown key is skipped with its text without shifting
  // the pairs after it, and the second back replaces the first.
  set_text(list<str>{"back", "Zurueck", "nosuch", "x", "back", "Retour", "clear", "C"});
  EXPECT_EQ(get_text(lang_back), str("Retour"));
  EXPECT_EQ(get_text(lang_clear), str("C"));
  set_text(list<str>{"clear", "Effacer"});
  EXPECT_EQ(get_text(lang_back), str("Retour"));  // items not named keep their text
  EXPECT_EQ(get_text_by_key(nullptr, "lang_clear"), str("Effacer"));

  set_web_text(list<str>{"wlang_adr_name", "Name"});
  EXPECT_EQ(get_web_text(wlang_adr_name), str("Name"));
  EXPECT_EQ(get_web_text_by_key(nullptr, "adr_name"), str("Name"));
}

TEST_F(LanguageTest, LanguageNamesWithoutPhone) {
  settings store;
  EXPECT_TRUE(get_language(store, 0).empty());
  EXPECT_TRUE(get_web_language(store, -1).empty());
  EXPECT_FALSE(language_is_rtl(store));
}
