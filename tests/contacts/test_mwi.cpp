// Received text messages: kept with their sender, looked up per identity
// oldest first, at most 100 of them.

#include <gtest/gtest.h>

#include "contacts/mwi.h"

TEST(mwi_messages, KeptWithTheSenderPerIdentity) {
  Mwi mwi;
  mwi.AddMessage(0, "sip:alice@pbx", "first");
  mwi.AddMessage(-2, "sip:bob@elsewhere", "to nobody");
  mwi.AddMessage(0, "sip:carol@pbx", "second");
  struct {
    int identity;
    bool has;
    const char* sender;
    const char* text;
  } cases[] = {{0, true, "sip:alice@pbx", "first"}, {-2, true, "sip:bob@elsewhere", "to nobody"},
               {1, false, "", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(mwi.HasMessage(c.identity), c.has) << c.identity;
    EXPECT_EQ(mwi.GetMessage(c.identity).sender, str(c.sender)) << c.identity;
    EXPECT_EQ(mwi.GetMessageText(c.identity), str(c.text)) << c.identity;
  }
  mwi.RemoveMessage(0);
  EXPECT_EQ(mwi.GetMessage(0).sender, str("sip:carol@pbx"));
  EXPECT_EQ(mwi.GetMessageText(-2), str("to nobody"));
  mwi.RemoveMessage(5);
  EXPECT_EQ(mwi.GetMessageCount(), 2);
}

TEST(mwi_messages, FullStoreIgnoresNewMessages) {
  Mwi mwi;
  for (int i = 0; i < Mwi::kMaxMessages; ++i) mwi.AddMessage(1, "sip:a@b", str(i, 0));
  mwi.AddMessage(2, "sip:late@b", "late");
  EXPECT_FALSE(mwi.HasMessage(2));
  EXPECT_EQ(mwi.GetMessageCount(), Mwi::kMaxMessages);
  mwi.RemoveMessage(1);
  mwi.AddMessage(2, "sip:late@b", "late");
  EXPECT_EQ(mwi.GetMessageText(2), str("late"));
  EXPECT_EQ(mwi.GetMessageText(1), str("1"));
}
