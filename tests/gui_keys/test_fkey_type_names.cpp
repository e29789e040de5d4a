// The type words of function-key settings and the reader that strips one.

#include <gtest/gtest.h>

#include "gui/keys/fkey_type_names.h"

TEST(fkey_type_names, HoldsTheTypeWordsWhateverTheirCase) {
  // The exact count fails as soon as a word is added or dropped, so this number changes with the
  // set.
  EXPECT_EQ(fkey_type_names.count(), 23);
  for (const char* word : {"dest", "BLF", "Multicast", "auto_answer", "xml", "none", "p2t"})
    EXPECT_TRUE(fkey_type_names.contains(str(word))) << word;
  // Lookup takes whole words: neither "des" nor "destination" passes for "dest".
  for (const char* word : {"", "destination", "des", "bossadmin", "auto answer"})
    EXPECT_FALSE(fkey_type_names.contains(str(word))) << word;
}

// Only one space goes with the word, so "speed  5" keeps " 5"; a leading space prevents the match
// and leaves the text whole.
TEST(fkey_type_names, RemoveCmdStripsOnlyAWholeTypeWord) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"dest 123", "123"},
      {"BLF 200", "200"},
      {"foo 123", "foo 123"},
      {"destination 123", "destination 123"},
      {"none", ""},
      {"", ""},
      {"speed  5", " 5"},
      {"url http://h/a b", "http://h/a b"},
      {" dest 1", " dest 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(mb_remove_cmd(str(c.in)), str(c.out)) << "'" << c.in << "'";
}
