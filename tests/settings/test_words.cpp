// Whole-word replacement with its pattern cache.

#include <gtest/gtest.h>

#include "settings/adapters.h"

TEST(ReplaceWord, WholeWordsOnly) {
  struct {
    const char* value;
    const char* word;
    const char* out;
  } cases[] = {
      {"keyevent F_UP", "F_UP", "keyevent F_PREV_ID"},
      {"F_UP", "F_UP", "F_UP"},  // needs a non-word character before it
      {"keyevent F_UPPER", "F_UP", "keyevent F_UPPER"},
      {"a F_UP b F_UP", "F_UP", "a F_UP b F_PREV_ID"},  // the last one only
      {"keyevent f_up", "F_UP", "keyevent f_up"},       // needs one exact occurrence
      {"x F_UP,y", "F_UP", "x F_PREV_ID,y"},
      {"", "F_UP", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(replace_word(c.value, c.word, "F_PREV_ID"), str(c.out)) << c.value;
}

TEST(ReplaceWord, CacheIsEmptiedAtEightWords) {
  int next = 0;
  auto fresh = [&next]() {
    str word = str("W") + str(next++, 0);
    EXPECT_EQ(replace_word(str("x ") + word, word, "Z"), str("x Z"));
  };
  // Whatever the cache held before, fill it until it is emptied once.
  int before = replace_word_cache_size();
  for (int i = 0; i < 9 && replace_word_cache_size() >= before; ++i) {
    before = replace_word_cache_size();
    fresh();
  }
  EXPECT_EQ(replace_word_cache_size(), 1);
  for (int i = 0; i < 7; ++i) fresh();
  EXPECT_EQ(replace_word_cache_size(), 8);
  fresh();  // the ninth word empties it before it is added
  EXPECT_EQ(replace_word_cache_size(), 1);
}
