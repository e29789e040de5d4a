// The chunked transfer coding: the data of whole bodies, the wait for the
// rest of a cut one and the refusal of malformed ones.

#include <gtest/gtest.h>

#include <string>

#include "core/chunked.h"

namespace {

TEST(DecodeChunked, Bodies) {
  struct Case {
    const char* name;
    std::string body;
    int max_bytes;
    chunked_status status;
    const char* data;  // when complete
  } cases[] = {
      {"two chunks and an extension", "4\r\nchun\r\n3;x=1\r\nked\r\n0\r\n\r\n", 100, chunked_status::complete,
       "chunked"},
      {"upper-case hex", "A\r\n0123456789\r\n0\r\n\r\n", 100, chunked_status::complete, "0123456789"},
      {"trailer lines", "2\r\nab\r\n0\r\nExpires: never\r\nX: y\r\n\r\n", 100, chunked_status::complete, "ab"},
      {"nothing after the last chunk yet", "2\r\nab\r\n0\r\n", 100, chunked_status::incomplete, ""},
      {"inside a chunk", "4\r\nchun\r\n10\r\nshort", 100, chunked_status::incomplete, ""},
      {"inside a size line", "4\r\nchun\r\n1", 100, chunked_status::incomplete, ""},
      {"empty body", "", 100, chunked_status::incomplete, ""},
      {"size that is no number", "5\r\nhello\r\nzz\r\nmore\r\n", 100, chunked_status::malformed, ""},
      {"empty size line", "\r\nabc\r\n", 100, chunked_status::malformed, ""},
      {"only an extension", ";x=1\r\n0\r\n\r\n", 100, chunked_status::malformed, ""},
      {"size of eight digits", "00000001\r\na\r\n0\r\n\r\n", 100, chunked_status::malformed, ""},
      {"chunk without its CR LF", "5\r\nhelloXY0\r\n\r\n", 100, chunked_status::malformed, ""},
      {"data past the limit", "4\r\nchun\r\n4\r\nked!\r\n0\r\n\r\n", 6, chunked_status::malformed, ""},
      {"data up to the limit", "4\r\nchun\r\n3\r\nked\r\n0\r\n\r\n", 7, chunked_status::complete, "chunked"},
  };
  for (const Case& c : cases) {
    str out("junk");
    const chunked_status got = decode_chunked(str(std::string_view(c.body)), out, c.max_bytes);
    EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.status)) << c.name;
    if (c.status == chunked_status::complete) {
      EXPECT_EQ(out.view(), c.data) << c.name;
    }
  }
}

// Every cut of a whole body waits for the rest; none is taken as whole or
// as malformed.
TEST(DecodeChunked, EveryPrefixIsIncomplete) {
  const str whole("4\r\nchun\r\n3;x=1\r\nked\r\n0\r\nT: v\r\n\r\n");
  for (int n = 0; n < whole.length(); ++n) {
    str out;
    EXPECT_EQ(static_cast<int>(decode_chunked(whole.left(n), out, 100)), static_cast<int>(chunked_status::incomplete))
        << n;
  }
  str out;
  EXPECT_EQ(static_cast<int>(decode_chunked(whole, out, 100)), static_cast<int>(chunked_status::complete));
  EXPECT_EQ(out.view(), "chunked");
}

}  // namespace
