#include <gtest/gtest.h>

#include "core/lpcp.h"

TEST(LpcpWriter, RequestWithHeadersAndBody) {
  lpcp_writer w(str("TUNNEL UDP PDU"));
  EXPECT_TRUE(w.header("CSeq", 7));
  EXPECT_TRUE(w.header("Name", str("SIP-1")));
  w.body(str("a\0b", 3));
  str m = w.finish();
  const char expected[] = "TUNNEL UDP PDU LPCP/1.1\r\nCSeq: 7\r\nName: SIP-1\r\nContent-Length: 3\r\n\r\na\0b";
  EXPECT_TRUE(m.equals(expected, sizeof(expected) - 1, true));
}

TEST(LpcpWriter, RequestWithoutBodyEndsWithEmptyLine) {
  lpcp_writer w(str("KEEPALIVE"));
  w.header("CSeq", str("1"));
  EXPECT_STREQ(w.finish().c_str(), "KEEPALIVE LPCP/1.1\r\nCSeq: 1\r\n\r\n");
}

TEST(LpcpWriter, Reply) {
  lpcp_writer w = lpcp_writer::reply(200, str("Ok"));
  w.header("CSeq", str("12"));
  EXPECT_STREQ(w.finish().c_str(), "LPCP/1.1 200 Ok\r\nCSeq: 12\r\n\r\n");
}

TEST(LpcpWriter, RefusesValuesThatWouldSplitTheMessage) {
  const char* bad[] = {"x\r\nQUIT LPCP/1.1", "a\nb", "a\rb"};
  for (const char* v : bad) {
    lpcp_writer w(str("STATE"));
    EXPECT_FALSE(w.header("Value", str(v))) << v;
    EXPECT_TRUE(w.finish().empty()) << v;
  }
  lpcp_writer nul(str("STATE"));
  EXPECT_FALSE(nul.header("Value", str("a\0b", 3)));
  EXPECT_TRUE(nul.finish().empty());
  lpcp_writer badname(str("STATE"));
  EXPECT_FALSE(badname.header("Na:me", str("v")));
  lpcp_writer badline(str("STATE\r\nQUIT"));
  EXPECT_TRUE(badline.finish().empty());
}
