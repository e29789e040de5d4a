// The sent-packets table: found by id and by Call-ID in sending order, with
// nothing left behind by erase, a new Call-ID or clear.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/heap.h"
#include "sip/packets/sent_packets.h"
#include "tests/sip/sip_test_util.h"

namespace {

pending_packet& sent(sent_packets& table, int id, const std::string& call_id, const char* gui_call = "") {
  pending_packet& p = table.add(id);
  p.whole_message().call_id = str(call_id.c_str());
  p.whole_message().gui_call_id = str(gui_call);
  table.index(p);
  return p;
}

std::vector<int> ids(const sent_packets& table, const char* call_id) {
  std::vector<int> out;
  const str key(call_id);
  for (int id : table.ids_with_call_id(hashed_key(key))) out.push_back(id);
  return out;
}

std::vector<int> of_call(const sent_packets& table, const char* gui_call) {
  std::vector<int> out;
  for (const pending_packet* p : table.with_gui_call_id(str(gui_call)))
    if (p->gui_call_id() == str(gui_call)) out.push_back(p->id);
  return out;
}

std::vector<int> order(const sent_packets& table) {
  std::vector<int> out;
  for (const pending_packet& p : table) out.push_back(p.id);
  return out;
}

}  // namespace

TEST(SentPackets, FoundByIdAndByCallIdInSendingOrder) {
  sent_packets table;
  // Enough packets for the buckets to grow several times over.
  for (int i = 0; i < 10000; ++i) sent(table, 1000000 + i, "call-" + std::to_string(i % 1000));
  EXPECT_EQ(table.count(), 10000);
  ASSERT_NE(table.find(1004242), nullptr);
  EXPECT_EQ(std::string(table.find(1004242)->call_id().c_str()), "call-242");
  EXPECT_EQ(table.find(999), nullptr);
  EXPECT_EQ(table.find(1010000), nullptr);
  // Call-IDs compare without regard to case, as the messages do.
  EXPECT_EQ(ids(table, "CALL-7"), (std::vector<int>{1000007, 1001007, 1002007, 1003007, 1004007, 1005007, 1006007,
                                                    1007007, 1008007, 1009007}));
  EXPECT_TRUE(ids(table, "call-1000").empty());
  EXPECT_EQ(table.front().id, 1000000);
}

TEST(SentPackets, EraseNewCallIdAndClearLeaveNothingBehind) {
  sent_packets table;
  sent(table, 1, "x", "-1");
  sent(table, 2, "x", "-1");
  sent(table, 3, "y", "5");
  table.erase(2);
  table.erase(2);     // gone already: nothing happens
  table.erase(4097);  // same bucket as 1, never added
  EXPECT_EQ(table.find(2), nullptr);
  EXPECT_EQ(ids(table, "x"), std::vector<int>{1});
  for (const pending_packet* p : table.with_call_id(str("x"))) EXPECT_NE(p->id, 2);
  EXPECT_EQ(order(table), (std::vector<int>{1, 3}));
  EXPECT_EQ(of_call(table, "-1"), std::vector<int>{1});

  // Filed again under the Call-ID its message carries now.
  pending_packet& moved = *table.find(3);
  moved.whole_message().call_id = str("x");
  moved.whole_message().gui_call_id = str("-1");
  table.index(moved);
  EXPECT_EQ(ids(table, "x"), (std::vector<int>{1, 3}));
  EXPECT_TRUE(ids(table, "y").empty());
  EXPECT_EQ(of_call(table, "-1"), (std::vector<int>{1, 3}));
  EXPECT_TRUE(of_call(table, "5").empty());
  // An empty key leaves it unfiled there; erasing it then touches no chain.
  moved.whole_message().gui_call_id = str();
  table.index(moved);
  EXPECT_EQ(of_call(table, "-1"), std::vector<int>{1});
  table.erase(3);
  EXPECT_EQ(ids(table, "x"), std::vector<int>{1});
  EXPECT_EQ(of_call(table, "-1"), std::vector<int>{1});

  table.clear();
  EXPECT_EQ(table.count(), 0);
  EXPECT_EQ(table.find(1), nullptr);
  EXPECT_TRUE(table.with_call_id(str("x")).empty());
  EXPECT_TRUE(table.with_gui_call_id(str("-1")).empty());
  sent(table, 1, "x");
  EXPECT_EQ(ids(table, "x"), std::vector<int>{1});
}

// A Call-ID hashed once before filing lands where the table itself would
// put it: found by plain look-ups in either case, through the buckets'
// growth, and unfiled cleanly when erased.
TEST(SentPackets, CallIdHashedBeforehandIsFiledAsThePlainOne) {
  sent_packets table;
  for (int i = 0; i < 300; ++i) {
    pending_packet& p = table.add(i);
    const std::string text = (i % 2 == 0 ? "Call-" : "cALL-") + std::to_string(i % 3);
    const str call_id(text.c_str());
    p.whole_message().call_id = call_id;
    if (i % 4 < 2) table.index(p, hashed_key(call_id));
    else table.index(p);
  }
  for (int i = 0; i < 300; i += 2) table.erase(i);
  std::vector<int> want;
  for (int i = 1; i < 300; i += 2)
    if (i % 3 == 1) want.push_back(i);
  EXPECT_EQ(ids(table, "call-1"), want);
  const str key("CALL-1");
  std::vector<int> found;
  for (const pending_packet* p : table.with_call_id(hashed_key(key))) found.push_back(p->id);
  EXPECT_EQ(found, want);
  for (int i = 1; i < 300; i += 2) table.erase(i);
  EXPECT_TRUE(ids(table, "call-1").empty());
  EXPECT_TRUE(table.empty());
}

// An entry that keeps only its marks is found as before and reads them
// back, in the zone in a slot of its own size; a whole message made of them
// again carries them, and a message set anew ends the marks.
TEST(SentPackets, EntryWithOnlyItsMarksIsFoundAndReadsThem) {
  sent_packets table;
  zone_scope scope;
  pending_packet& p = sent(table, 7, "reg-1", "-1");
  sip_message& m = p.whole_message();
  m.is_request = 1;
  m.identity = 3;
  m.method = sip_names::REGISTER;
  m.cseq_number = str("12");
  m.cseq_method = sip_names::REGISTER;
  m.from.tag = str("ft");
  m.branch = str(";branch=z9hG4bK-1");
  m.via.push_back(str("SIP/2.0/UDP h;branch=z9hG4bK-1"));
  m.add_header(str("Contact"), str("m"), str("<sip:a@h>"));
  p.submitted.make(m);
  p.wire_text = str("REGISTER ...");
  // A retransmission still queued when the answer comes never fires.
  clock_set_manual(true);
  static int resent = 0;
  resent = 0;
  TIMEOUT_START(p.retransmit_timer, 500, [](void*, void*) { ++resent; }, 0, nullptr, nullptr);
  const int blocks = zone_blocks_in_use();
  keep_request_marks(p);
  EXPECT_FALSE(p.retransmit_timer.armed());
  clock_advance_ms(1000);
  timeout::runDue();
  EXPECT_EQ(resent, 0);
  clock_set_manual(false);
  EXPECT_TRUE(p.keeps_only_marks());
  EXPECT_FALSE(p.submitted);
  EXPECT_TRUE(p.wire_text.empty());
  EXPECT_LE(zone_blocks_in_use(), blocks + 1);  // the marks' slots only
  EXPECT_TRUE(p.message().via.empty());
  EXPECT_TRUE(p.message().headers.empty());
  EXPECT_EQ(p.message().status, 0);
  const pending_packet& k = p;
  EXPECT_EQ(k.is_request(), 1);
  EXPECT_EQ(k.identity(), 3);
  EXPECT_EQ(S(k.method()), "REGISTER");
  EXPECT_EQ(S(k.call_id()), "reg-1");
  EXPECT_EQ(S(k.cseq_number()), "12");
  EXPECT_EQ(S(k.cseq_method()), "REGISTER");
  EXPECT_EQ(S(k.from_tag()), "ft");
  EXPECT_EQ(S(k.branch()), ";branch=z9hG4bK-1");
  EXPECT_EQ(S(k.gui_call_id()), "-1");
  EXPECT_EQ(ids(table, "REG-1"), std::vector<int>{7});
  EXPECT_EQ(of_call(table, "-1"), std::vector<int>{7});

  sip_message& again = p.whole_message();
  EXPECT_FALSE(p.keeps_only_marks());
  EXPECT_EQ(again.is_request, 1);
  EXPECT_EQ(again.identity, 3);
  EXPECT_EQ(S(again.call_id), "reg-1");
  EXPECT_EQ(S(again.from.tag), "ft");
  EXPECT_EQ(S(again.branch), ";branch=z9hG4bK-1");
  EXPECT_TRUE(again.via.empty());
  keep_request_marks(p);
  p.set_message(sip_message());
  EXPECT_FALSE(p.keeps_only_marks());
  EXPECT_TRUE(p.call_id().empty());
  table.clear();
}

// The buckets follow the count: a table drained after a burst gives back
// its large bucket arrays, and the records left, those of a burst refiled
// while the buckets change, are still found in their order.
TEST(SentPackets, BucketsGrowWithABurstAndShrinkAsItDrains) {
  sent_packets table;
  for (int i = 0; i < 20000; ++i) {
    sent(table, i, "call-" + std::to_string(i % 50), std::to_string(i % 7).c_str());
    if (i >= 5000) table.erase(i - 5000);  // the oldest expire as new ones come
  }
  EXPECT_EQ(table.count(), 5000);
  EXPECT_GE(table.bucket_count(), 5000);
  EXPECT_LE(table.bucket_count(), 4 * 5000);
  for (int i = 15000; i < 19990; ++i) table.erase(i);
  EXPECT_EQ(order(table), (std::vector<int>{19990, 19991, 19992, 19993, 19994, 19995, 19996, 19997, 19998, 19999}));
  EXPECT_LE(table.bucket_count(), 64);
  EXPECT_EQ(ids(table, "call-41"), (std::vector<int>{19991}));
  EXPECT_EQ(of_call(table, "0"), (std::vector<int>{19992, 19999}));
  ASSERT_NE(table.find(19995), nullptr);
  EXPECT_EQ(table.find(15000), nullptr);
}

namespace {

// Keys that differ only in the case of letters hash alike at every length
// (whole eight-byte steps and the bytes after them), so a Call-ID is found
// whatever the case it is asked in.
TEST(SentPackets, KeysOfAnyCaseHashAlikeAndAreFound) {
  const std::string lower = "a3f9-call-id@host.example.org;x";
  for (size_t n = 0; n <= lower.size(); ++n) {
    std::string a = lower.substr(0, n), b = a;
    for (size_t i = 0; i < b.size(); i += 2) b[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(b[i])));
    EXPECT_EQ(nocase_hash(str(a.c_str())), nocase_hash(str(b.c_str()))) << a;
  }
  EXPECT_NE(nocase_hash(str("call-1@h")), nocase_hash(str("call-2@h")));
  sent_packets table;
  sent(table, 1, "Mixed-Case-Call-Id@Host.Example", "G1");
  sent(table, 2, "other-call@host", "g2");
  EXPECT_EQ(ids(table, "mixed-case-call-id@host.example"), std::vector<int>({1}));
  EXPECT_EQ(ids(table, "MIXED-CASE-CALL-ID@HOST.EXAMPLE"), std::vector<int>({1}));
  EXPECT_EQ(of_call(table, "g1"), std::vector<int>({1}));
  EXPECT_EQ(of_call(table, "G2"), std::vector<int>({2}));
}

}  // namespace
