// Key labels read from a key's variables, with their name fallbacks.

#include <gtest/gtest.h>

#include "fkeys/variable_store.h"
#include "gui/base/key_label.h"

TEST(key_label, DefaultsByTypeAndNameFallbacks) {
  VariableStore store;
  store.SetVariable("label", "Line 1");
  key_label prism;
  key_label::parse(prism, store, Type::prism, 0, Version::End());
  EXPECT_EQ(prism.text, "Line 1");
  EXPECT_EQ(prism.width, 80);
  EXPECT_EQ(prism.alignment, Alignment::center);
  EXPECT_EQ(prism.height, 0);
  EXPECT_EQ(prism.alpha, 255);

  store.SetVariable("springboard_label_when_left", "Left");
  store.SetVariable("label_align", "RIGHT");
  store.SetVariable("label_rgba", "255  0 0");
  store.SetVariable("label_x", "12");
  key_label board;
  key_label::parse(board, store, Type::springboard, 0, Version::when_left);
  EXPECT_EQ(board.text, "Left");
  EXPECT_EQ(board.alignment, Alignment::right);
  EXPECT_EQ(board.width, 70);
  EXPECT_EQ(board.height, 25);
  EXPECT_EQ(board.x, 12);
  EXPECT_EQ(board.red, 255);
  EXPECT_EQ(board.green, 0);
  EXPECT_EQ(board.alpha, 255);
  store.SetVariable("label_align", "middle");
  key_label::parse(board, store, Type::vkey, 0, Version::End());
  EXPECT_EQ(board.alignment, Alignment::center);
  EXPECT_EQ(board.width, 90);

  // Context keys take only the text; an index reads the arrays, and one
  // past their end gives an empty text and nothing else.
  store.SetArray("label", list<str>{"a", "b"});
  key_label context;
  context.width = 5;
  key_label::parse(context, store, Type::context_key, 0, Version::End());
  EXPECT_EQ(context.text, "Line 1");  // the variable wins at index 0
  EXPECT_EQ(context.width, 5);
  key_label::parse(context, store, Type::prism, 1, Version::End());
  EXPECT_EQ(context.text, "b");
  key_label late;
  key_label::parse(late, store, Type::prism, 5, Version::End());
  EXPECT_EQ(late.text, "");
  EXPECT_EQ(late.width, 0);
}

TEST(key_label, EnumerationNames) {
  EXPECT_EQ(Version::Next(Version::when_right), Version::End());
  EXPECT_EQ(Version::Next(Version::End()), Version::when_left);
  EXPECT_EQ(Type::Previous(Type::prism), Type::End());
  EXPECT_EQ(Type::Previous(Type::End()), Type::vkey);
  EXPECT_EQ(Type::ToQualifiedString(Type::lil), "Type::lil");
  EXPECT_EQ(Type::FromQualifiedString("type::LIL"), Type::lil);
  EXPECT_EQ(Type::FromString(""), Type::End());
  EXPECT_EQ(Alignment::ToString(3), "");
  EXPECT_FALSE(Alignment::IsValid(3));
}
