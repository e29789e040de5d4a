// Three-part callback keys: equal and ordered without regard to ASCII case,
// so that a map finds a key whatever the case of its letters.

#include <gtest/gtest.h>

#include "core/records.h"
#include "core/smap.h"

// Parts are compared from first to third, and a later part counts only when the earlier ones are
// equal: "c" against "b" decides before "" against "z". They compare as text, so "7" is not less
// than "12".
TEST(composed_id, OrderAgreesWithCaseBlindEquality) {
  struct {
    ComposedId a, b;
    bool equal, less;
  } cases[] = {
      {{"Sip", "aoc", ""}, {"SIP", "AOC", ""}, true, false},
      {{"a", "b", "c"}, {"a", "b", "d"}, false, true},
      {{"a", "c", ""}, {"a", "b", "z"}, false, false},
      {{"a", "", ""}, {"ab", "", ""}, false, true},
      {{"", "", ""}, {"", "", ""}, true, false},
      {{"ContactUtils", "Ldap", "7"}, {"contactutils", "LDAP", "12"}, false, false},
  };
  for (const auto& c : cases) {
    const str name = c.a.GetFirst() + "/" + c.a.GetSecond() + "/" + c.a.GetThird();
    EXPECT_EQ(c.a == c.b, c.equal) << name.c_str();
    EXPECT_EQ(c.a < c.b, c.less) << name.c_str();
    // Equal keys must be unordered both ways and unequal ones ordered in exactly one direction;
    // otherwise a sorted map could miss or double a key.
    if (c.equal) EXPECT_FALSE(c.b < c.a) << name.c_str();
    else EXPECT_NE(c.a < c.b, c.b < c.a) << name.c_str();
  }
}

TEST(composed_id, MapFindsTheKeyInAnyCase) {
  smap<ComposedId, int> map;
  map.insert(ComposedId("Sip", "aoc", ""), 1);
  map.insert(ComposedId("StatusMessage", "FirmwareUpdateFailed", ""), 2);
  map.insert(ComposedId("ContactUtils", "Ldap", "3"), 3);
  ASSERT_NE(map.find(ComposedId("sIP", "AoC", "")), nullptr);
  EXPECT_EQ(*map.find(ComposedId("sIP", "AoC", "")), 1);
  EXPECT_EQ(*map.find(ComposedId("STATUSMESSAGE", "firmwareupdatefailed", "")), 2);
  EXPECT_EQ(*map.find(ComposedId("contactutils", "LDAP", "3")), 3);
  // The third part belongs to the key: an empty one does not stand for "3".
  EXPECT_EQ(map.find(ComposedId("ContactUtils", "Ldap", "")), nullptr);
  map.insert(ComposedId("SIP", "AOC", ""), 4);  // the same key: replaced
  EXPECT_EQ(map.count(), 3);
  EXPECT_EQ(*map.find(ComposedId("Sip", "aoc", "")), 4);
}
