// Status message names and their walk.

#include <gtest/gtest.h>

#include "gui/gui_constants.h"
#include "gui/base/status_message_id.h"

// Each row is checked in both directions and in the qualified form. The identity names lie in two
// runs of twelve, 10 to 21 and 45 to 56, so identity 12 is 10 + 11 = 21 in the first.
// MaxStatusMessageId is itself a value with a name, which makes 57 the last one and 58 the first
// without.
TEST(status_message_id, NamesBothWays) {
  struct {
    int value;
    const char* name;
  } cases[] = {
      {0, "PhoneHasFirmwareUpdate"},     {9, "CurrentIdentityIsNotRegistered"},
      {10, "Identity01IsNotRegistered"}, {21, "Identity12IsNotRegistered"},
      {38, "PhoneHasMissedCalls"},       {40, "DfksFailed"},
      {45, "Identity01ExtendedRegInfo"}, {56, "Identity12ExtendedRegInfo"},
      {57, "MaxStatusMessageId"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StatusMessageId::ToString(c.value), c.name) << c.value;
    EXPECT_EQ(StatusMessageId::FromString(c.name), c.value) << c.name;
    EXPECT_EQ(StatusMessageId::FromQualifiedString(str("StatusMessageId::") + c.name), c.value) << c.name;
  }
  EXPECT_EQ(StatusMessageId::ToQualifiedString(57), "StatusMessageId::MaxStatusMessageId");
  for (int v : {58, -1, 100}) {
    EXPECT_EQ(StatusMessageId::ToString(v), "") << v;
    EXPECT_EQ(StatusMessageId::ToQualifiedString(v), "") << v;
  }
  // Case is ignored; the plain and the qualified forms do not mix.
  EXPECT_EQ(StatusMessageId::FromString("DFKSFAILED"), 40);
  // A failed lookup answers 58, the same number as End(), so it can be told from every real value,
  // 0 included.
  EXPECT_EQ(StatusMessageId::FromString(""), 58);
  EXPECT_EQ(StatusMessageId::FromString("StatusMessageId::DfksFailed"), 58);
  EXPECT_EQ(StatusMessageId::FromQualifiedString("DfksFailed"), 58);
  EXPECT_EQ(StatusMessageId::FromQualifiedString(""), 58);
  EXPECT_EQ(StatusMessageId::Separator(), "::");
  EXPECT_EQ(StatusMessageId::TypeName(), "StatusMessageId");
  // The same as the plain type name because the namespace is empty.
  EXPECT_EQ(StatusMessageId::QualifiedTypeName(), "StatusMessageId");
  EXPECT_EQ(StatusMessageId::Namespace(), "");
}

TEST(status_message_id, WalkVisitsEveryValueOnce) {
  EXPECT_EQ(StatusMessageId::First(), 0);
  EXPECT_EQ(StatusMessageId::Last(), 57);
  EXPECT_EQ(StatusMessageId::End(), 58);
  EXPECT_EQ(StatusMessageId::Next(57), 58);
  EXPECT_EQ(StatusMessageId::Next(58), 0);
  // A value below the range goes to End(), not to First(), so a walk begun there stops at once.
  // Going backwards, 100 leads to the last value.
  EXPECT_EQ(StatusMessageId::Next(-3), 58);
  EXPECT_EQ(StatusMessageId::Previous(0), 58);
  EXPECT_EQ(StatusMessageId::Previous(100), 57);
  EXPECT_EQ(StatusMessageId::Previous(58), 57);
  int visited = 0;
  // The loop has to stop at End() itself: the walk is a ring, and Next(58) would start again at 0.
  for (int v = StatusMessageId::First(); v != StatusMessageId::End(); v = StatusMessageId::Next(v)) {
    EXPECT_EQ(v, visited);
    EXPECT_TRUE(StatusMessageId::IsValid(v));
    EXPECT_FALSE(StatusMessageId::ToString(v).empty());
    ++visited;
  }
  // Values 0 to 57, MaxStatusMessageId included.
  EXPECT_EQ(visited, 58);
  EXPECT_FALSE(StatusMessageId::IsValid(58));
  EXPECT_FALSE(StatusMessageId::IsValid(-1));
}

TEST(gui_constants, WordsCompareWithoutCase) {
  EXPECT_EQ(kDialogIdle, "IDLE");
  EXPECT_TRUE(kDialogConfirmed.equals(str("confirmed"), true));
  EXPECT_EQ(kTbookFilterDeny.field, 4);
  EXPECT_EQ(kTbookFilterTrue.flag, 1);
  EXPECT_EQ(kTbookFilterMemberAlias.value, kMemberAlias);
}
