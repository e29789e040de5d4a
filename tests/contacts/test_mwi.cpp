// Message waiting: message summaries per identity with their alert, and the
// received text messages.

#include <gtest/gtest.h>

#include "contacts/mwi.h"

namespace {

struct summary_step {
  const char* waiting;
  const char* voice;
  bool has;
  int new_count;
  int old_count;
  int alert;  // after the step; the idle screen clears it after each step
  bool counts_missing;
};

void run_steps(Mwi& mwi, int identity, const summary_step* steps, int count) {
  for (int n = 0; n < count; ++n) {
    const summary_step& s = steps[n];
    mwi.ParseMessageSummary(identity, "sip:vm@pbx", s.waiting, s.voice);
    EXPECT_EQ(mwi.HasAccount(identity), s.has) << "step " << n;
    EXPECT_EQ(mwi.GetNewCount(identity), s.new_count) << "step " << n;
    EXPECT_EQ(mwi.GetOldCount(identity), s.old_count) << "step " << n;
    EXPECT_EQ(mwi.GetAlert(identity), s.alert) << "step " << n;
    EXPECT_EQ(mwi.CountsMissing(), s.counts_missing) << "step " << n;
    mwi.SetAlert(identity, 0);
  }
}

}  // namespace

TEST(mwi_summary, CountsAndAlertFollowTheSummaries) {
  const summary_step steps[] = {
      {"yes", "2/8 (0/2)", true, 2, 8, 1, false},
      {"yes", "2/8 (0/2)", true, 2, 8, 0, false},  // nothing new: no second alert
      {"yes", "3/8", true, 3, 8, 1, false},
      {"yes", "1/10", true, 1, 10, 0, false},
      {"no", "0/11", false, 0, 0, 0, false},
      {"no", "", false, 0, 0, 0, false},           // no data: nothing happens
      {"yes", "5", true, 5, 0, 1, false},          // without "/": old count 0
      {"", "5/1", false, 0, 0, 0, false},          // no waiting line: as "no"
      {"yes", "", true, 1, 0, 1, true},            // counts not given
      {"yes", "2/0", true, 2, 0, 1, true},         // counts_missing stays
      {"no", "", false, 0, 0, 0, false},
      {"yes", "x/y", true, 0, 0, 1, false},        // counts without digits are 0
  };
  Mwi mwi;
  run_steps(mwi, 0, steps, sizeof steps / sizeof steps[0]);
}

TEST(mwi_summary, AccountOfTheFirstSummaryIsKept) {
  Mwi mwi;
  EXPECT_EQ(mwi.GetAccount(4), str());
  mwi.ParseMessageSummary(4, "sip:vm@pbx", "yes", "1/0");
  mwi.ParseMessageSummary(4, "sip:other@pbx", "yes", "2/0");
  EXPECT_EQ(mwi.GetAccount(4), str("sip:vm@pbx"));
  mwi.ParseMessageSummary(4, "sip:vm@pbx", "yes", "0/3");
  EXPECT_EQ(mwi.GetNewCount(4), 0);
  EXPECT_TRUE(mwi.HasAccount(4));
  mwi.RemoveAccount(4);
  EXPECT_FALSE(mwi.HasAccount(4));
}

// A summary of one identity neither raises nor clears another's alert.
TEST(mwi_summary, AlertIsPerIdentity) {
  Mwi mwi;
  mwi.ParseMessageSummary(0, str(), "yes", "1/0");
  mwi.ParseMessageSummary(2, str(), "yes", "1/0");
  mwi.SetAlert(2, 0);
  mwi.ParseMessageSummary(2, str(), "no", str());
  EXPECT_EQ(mwi.GetAlert(0), 1);
  EXPECT_EQ(mwi.GetAlert(2), 0);
  mwi.ParseMessageSummary(5, str(), "yes", "3/0");
  EXPECT_EQ(mwi.GetAlert(1), 0);
  EXPECT_EQ(mwi.GetAlert(5), 1);
}

// Indices outside 0..11 are refused instead of keeping data no identity
// ever reads.
TEST(mwi_summary, IdentityIndexOutsideTheRangeIsRefused) {
  Mwi mwi;
  for (int i : {-2, -1, 12, 1000}) {
    mwi.ParseMessageSummary(i, "sip:vm@pbx", "yes", "2/8");
    mwi.AddMessage(i, "sip:a@b", "text");
    mwi.SetAlert(i, 1);
    EXPECT_FALSE(mwi.HasAccount(i)) << i;
    EXPECT_EQ(mwi.GetNewCount(i), 0) << i;
    EXPECT_EQ(mwi.GetAlert(i), 0) << i;
    EXPECT_FALSE(mwi.HasMessage(i)) << i;
  }
  EXPECT_EQ(mwi.GetMessageCount(), 0);
  for (int i = 0; i < Mwi::kIdentities; ++i) EXPECT_FALSE(mwi.HasAccount(i)) << i;
}

TEST(mwi_messages, KeptWithTheSenderPerIdentityOldestFirst) {
  Mwi mwi;
  mwi.AddMessage(0, "sip:alice@pbx", "first");
  mwi.AddMessage(3, "sip:bob@elsewhere", "to three");
  mwi.AddMessage(0, "sip:carol@pbx", "second");
  struct {
    int identity;
    bool has;
    const char* sender;
    const char* text;
  } cases[] = {{0, true, "sip:alice@pbx", "first"}, {3, true, "sip:bob@elsewhere", "to three"},
               {1, false, "", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(mwi.HasMessage(c.identity), c.has) << c.identity;
    EXPECT_EQ(mwi.GetMessage(c.identity).sender, str(c.sender)) << c.identity;
    EXPECT_EQ(mwi.GetMessageText(c.identity), str(c.text)) << c.identity;
  }
  mwi.RemoveMessage(0);
  EXPECT_EQ(mwi.GetMessage(0).sender, str("sip:carol@pbx"));
  mwi.RemoveMessage(5);
  EXPECT_EQ(mwi.GetMessageCount(), 2);
  // Text messages do not raise the voice-message alert.
  EXPECT_EQ(mwi.GetAlert(0), 0);
}

// A full store keeps the messages it holds and drops the new one; once
// one is removed, the next is stored.
TEST(mwi_messages, FullStoreKeepsWhatItHolds) {
  Mwi mwi;
  for (int i = 0; i < Mwi::kMaxMessages; ++i) mwi.AddMessage(1, "sip:a@b", str(i, 0));
  mwi.AddMessage(2, "sip:late@b", "late");
  EXPECT_EQ(mwi.GetMessageCount(), Mwi::kMaxMessages);
  EXPECT_FALSE(mwi.HasMessage(2));
  EXPECT_EQ(mwi.GetMessageText(1), str("0"));
  mwi.RemoveMessage(1);
  mwi.AddMessage(2, "sip:later@b", "later");
  EXPECT_EQ(mwi.GetMessageCount(), Mwi::kMaxMessages);
  EXPECT_EQ(mwi.GetMessageText(2), str("later"));
  EXPECT_EQ(mwi.GetMessageText(1), str("1"));
}
