// The chunked transfer coding: the data of whole bodies, the wait for the
// rest of a cut one and the refusal of malformed ones, whole and fed in
// pieces.

#include <gtest/gtest.h>

#include <string>

#include "core/chunked.h"

namespace {

struct chunked_case {
  const char* name;
  std::string body;
  int max_bytes;
  chunked_status status;
  const char* data;  // when complete
};

TEST(DecodeChunked, Bodies) {
  const chunked_case cases[] = {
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
  for (const chunked_case& c : cases) {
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

// The decoder fed in pieces: every body split at every byte boundary into
// two pieces, and fed one byte at a time, ends as the whole body does,
// with the same data, and hands data on as it arrives.
TEST(ChunkedDecoder, PiecesEndAsTheWholeBody) {
  const chunked_case cases[] = {
      {"chunks, extension, trailers", "4\r\nchun\r\n3;x=1\r\nked\r\n0\r\nT: v\r\n\r\n", 100,
       chunked_status::complete, "chunked"},
      {"bare LF inside a size line", "4\nx\r\nabcd\r\n0\r\n\r\n", 100, chunked_status::malformed, ""},
      {"bad hex", "4\r\nchun\r\n3g\r\nked\r\n0\r\n\r\n", 100, chunked_status::malformed, ""},
      {"CR without LF after a chunk", "4\r\nchun\rX3\r\nked\r\n0\r\n\r\n", 100, chunked_status::malformed,
       ""},
      {"no CR LF after a chunk", "4\r\nchunk\r\n0\r\n\r\n", 100, chunked_status::malformed, ""},
      {"over the cap inside a chunk", "4\r\nchun\r\n8\r\nked and \r\n0\r\n\r\n", 7,
       chunked_status::malformed, ""},
      {"exactly the cap", "4\r\nchun\r\n3\r\nked\r\n0\r\n\r\n", 7, chunked_status::complete, "chunked"},
      {"large hex size", "1a\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n", 100, chunked_status::complete,
       "abcdefghijklmnopqrstuvwxyz"},
      {"no end yet", "4\r\nchun\r\n0\r\nT: v\r\n", 100, chunked_status::incomplete, ""},
  };
  for (const chunked_case& c : cases) {
    str whole_out;
    ASSERT_EQ(static_cast<int>(decode_chunked(str(std::string_view(c.body)), whole_out, c.max_bytes)),
              static_cast<int>(c.status))
        << c.name;
    const int n = static_cast<int>(c.body.size());
    for (int cut = 0; cut <= n; ++cut) {
      chunked_decoder d(c.max_bytes);
      str out;
      d.feed(c.body.data(), cut, out);
      d.feed(c.body.data() + cut, n - cut, out);
      EXPECT_EQ(static_cast<int>(d.status()), static_cast<int>(c.status)) << c.name << " cut at " << cut;
      if (c.status == chunked_status::complete) {
        EXPECT_EQ(out.view(), c.data) << c.name << " cut at " << cut;
      }
    }
    chunked_decoder d(c.max_bytes);
    str handed_on;
    for (int i = 0; i < n; ++i) {
      str out;
      d.feed(c.body.data() + i, 1, out);
      EXPECT_LE(out.length(), 1) << c.name;
      handed_on += out;
    }
    EXPECT_EQ(static_cast<int>(d.status()), static_cast<int>(c.status)) << c.name << " byte by byte";
    if (c.status == chunked_status::complete) {
      EXPECT_EQ(handed_on.view(), c.data) << c.name;
      EXPECT_EQ(d.decoded(), static_cast<int64_t>(handed_on.length()));
    }
  }
}

// Bytes after the end of the body are not the body's: `used` says where it
// ended, and a finished decoder takes nothing more.
TEST(ChunkedDecoder, StopsAtTheEndOfTheBody) {
  const std::string text = "3\r\nabc\r\n0\r\n\r\nHTTP/1.1 200 OK\r\n";
  chunked_decoder d(100);
  str out;
  int used = -1;
  EXPECT_EQ(static_cast<int>(d.feed(text.data(), static_cast<int>(text.size()), out, &used)),
            static_cast<int>(chunked_status::complete));
  EXPECT_EQ(used, 13);
  EXPECT_EQ(out.view(), "abc");
  EXPECT_EQ(static_cast<int>(d.feed("5\r\nmore!\r\n", 10, out, &used)), static_cast<int>(chunked_status::complete));
  EXPECT_EQ(used, 0);
  EXPECT_EQ(out.view(), "abc");
}

}  // namespace
