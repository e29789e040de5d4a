#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/encode.h"
#include "core/message.h"
#include "support/framer_cases.h"

namespace {

TEST(CutFirstMessage, Framing) {
  struct Case {
    const char* name;
    const char* stream;
    bool need_length;
    const char* expected;  // "" while incomplete
  } cases[] = {
      {"length gives the body", "INVITE x\r\nContent-Length: 4\r\n\r\nbodyNEXT", true,
       "INVITE x\r\nContent-Length: 4\r\n\r\nbody"},
      {"compact l", "M\r\nl: 2\r\n\r\nabcd", true, "M\r\nl: 2\r\n\r\nab"},
      {"header name without case", "M\r\ncontent-length:3\r\n\r\nabcd", true,
       "M\r\ncontent-length:3\r\n\r\nabc"},
      {"incomplete header block", "INVITE x\r\nContent-Len", true, ""},
      {"incomplete body", "M\r\nContent-Length: 10\r\n\r\nabc", true, ""},
      {"leading white space skipped", "\r\n\r\n \tM\r\nl: 0\r\n\r\n", true, "M\r\nl: 0\r\n\r\n"},
      {"only keep-alives", "\r\n\r\n\r\n", true, ""},
      {"CR CR ends the block", "M\rl: 1\r\rXY", true, "M\rl: 1\r\rX"},
      {"LF LF ends the block", "M\nContent-Length: 1\n\nXY", true, "M\nContent-Length: 1\n\nX"},
      {"no length, length needed", "M\r\nA: b\r\n\r\nrest", true, "M\r\nA: b\r\n\r\n"},
      {"no length, rest taken", "M\r\nA: b\r\n\r\nrest", false, "M\r\nA: b\r\n\r\nrest"},
      {"length in the body is not read", "M\r\n\r\nContent-Length: 5\r\n\r\nx", true, "M\r\n\r\n"},
      {"first of two messages", "A\r\nl: 1\r\n\r\n1B\r\nl: 1\r\n\r\n2", true, "A\r\nl: 1\r\n\r\n1"},
      {"negative length counts as none", "M\r\nl: -5\r\n\r\nab", true, "M\r\nl: -5\r\n\r\n"},
      {"huge length waits", "M\r\nl: 99999999999\r\n\r\nab", true, ""},
  };
  for (const Case& c : cases) {
    str out("junk");
    bool complete = cut_first_message(out, str(c.stream), c.need_length, length_header::content_length_or_l);
    EXPECT_EQ(out.view(), c.expected) << c.name;
    EXPECT_EQ(complete, *c.expected != '\0') << c.name;
  }
}

TEST(CutFirstMessage, BinaryBodyKept) {
  str stream("M\r\nl: 3\r\n\r\n");
  stream.append("a\0b", 3);
  str out = cut_first_message(stream, true, length_header::content_length_or_l);
  EXPECT_EQ(out.length(), stream.length());
  EXPECT_EQ(out[out.length() - 2], '\0');
}

// HTTP names its body length Content-Length only: a compact "l" is some
// other header there, while SIP and LPCP take it for the length.
TEST(CutFirstMessage, TheCallerNamesTheLengthHeader) {
  struct Case {
    const char* name;
    const char* stream;
    length_header rule;
    const char* expected;  // "" while incomplete
  } cases[] = {
      {"HTTP: l is no length", "HTTP/1.1 200 OK\r\nl: 5\r\n\r\nhelloEXTRA", length_header::content_length,
       "HTTP/1.1 200 OK\r\nl: 5\r\n\r\n"},
      {"HTTP: Content-Length is", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA",
       length_header::content_length, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"},
      {"HTTP: l before Content-Length", "GET / HTTP/1.1\r\nl: 1\r\nContent-Length: 3\r\n\r\nabcd",
       length_header::content_length, "GET / HTTP/1.1\r\nl: 1\r\nContent-Length: 3\r\n\r\nabc"},
      {"HTTP: a large l does not wait", "HTTP/1.1 200 OK\r\nL: 99\r\n\r\nab", length_header::content_length,
       "HTTP/1.1 200 OK\r\nL: 99\r\n\r\n"},
      {"SIP: l is the length", "SIP/2.0 200 OK\r\nl: 5\r\n\r\nhelloEXTRA", length_header::content_length_or_l,
       "SIP/2.0 200 OK\r\nl: 5\r\n\r\nhello"},
      {"SIP: the first of l and Content-Length", "SIP/2.0 200 OK\r\nl: 1\r\nContent-Length: 3\r\n\r\nabcd",
       length_header::content_length_or_l, "SIP/2.0 200 OK\r\nl: 1\r\nContent-Length: 3\r\n\r\na"},
  };
  for (const Case& c : cases) {
    str out("junk");
    bool complete = cut_first_message(out, str(c.stream), true, c.rule);
    EXPECT_EQ(out.view(), c.expected) << c.name;
    EXPECT_EQ(complete, *c.expected != '\0') << c.name;
  }
}

TEST(MessageParts, HeadersAndBody) {
  struct Case {
    const char* message;
    const char* headers;
    const char* body;
  } cases[] = {
      {"\r\nH: v\r\n\r\nbody", "H: v\r\n\r\n", "body"},
      {"H: v\n\nb\n\nc", "H: v\n\n", "b\n\nc"},
      {"H: v\r\r", "H: v\r\r", ""},
      {"no empty line\r\n", "", ""},
      {"\r\n\r\n", "", ""},  // white space before the block is not an empty line
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(message_headers(str(c.message)).view(), c.headers) << c.message;
    EXPECT_EQ(message_body(str(c.message)).view(), c.body) << c.message;
  }
}

// A multipart body: preamble, a text part, a base64 SDP part, a part
// without headers, a line that only begins like a delimiter, the closing
// delimiter and an epilogue that holds a delimiter again.
str multipart_body() {
  return str(
      "preamble\r\n"
      "--b1\r\n"
      "Content-Type: text/plain\r\n"
      "\r\n"
      "hello\r\n"
      "--b1\r\n"
      "c: application/SDP; charset=utf-8\r\n"
      "Content-Transfer-Encoding: base64\r\n"
      "\r\n") +
         base64_encode(str("v=0\r\n")) +
         str("\r\n"
             "--b1  \r\n"
             "\r\n"
             "raw\r\n"
             "--b1x is no delimiter\r\n"
             "--b1--\r\n"
             "epilogue\r\n"
             "--b1\r\n"
             "Content-Type: text/plain\r\n\r\nlate\r\n");
}

TEST(MimeExtractPart, FindsWantedPartAndConsumes) {
  str body = multipart_body();
  str part, type, headers;
  list<str> wanted{str("application/sdp")};
  ASSERT_TRUE(mime_extract_part(part, body, str("boundary=\"b1\"; start=x"), type, wanted, headers));
  EXPECT_EQ(part.view(), "v=0\r\n");
  EXPECT_EQ(type.view(), "application/SDP; charset=utf-8");
  EXPECT_EQ(headers.view(),
            "c: application/SDP; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n");
  EXPECT_TRUE(body.starts_with(str("--b1  \r\n"), true));

  EXPECT_FALSE(mime_extract_part(part, body, str("b1"), type, wanted, headers));
  EXPECT_TRUE(body.empty());
  EXPECT_TRUE(part.empty());
  EXPECT_TRUE(type.empty());
}

TEST(MimeExtractPart, EveryPartInOrderWithEmptyWantedList) {
  str body = multipart_body();
  str part, type, headers;
  list<str> any;
  list<str> parts;
  list<str> types;
  int guard = 0;
  while (mime_extract_part(part, body, str("b1"), type, any, headers) && ++guard < 10) {
    parts.push_back(part);
    types.push_back(type);
  }
  ASSERT_EQ(parts.count(), 3);
  EXPECT_EQ(parts.at(0)->view(), "hello");
  EXPECT_EQ(parts.at(1)->view(), "v=0\r\n");
  EXPECT_EQ(parts.at(2)->view(), "raw\r\n--b1x is no delimiter");
  EXPECT_EQ(types.at(0)->view(), "text/plain");
  EXPECT_TRUE(types.at(2)->empty());
  EXPECT_TRUE(body.empty());
}

TEST(MimeExtractPart, NoBoundaryUsesUpBody) {
  str body = multipart_body();
  str part, type, headers;
  EXPECT_FALSE(mime_extract_part(part, body, str(""), type, list<str>(), headers));
  EXPECT_TRUE(body.empty());
  str plain("just text\r\n");
  EXPECT_FALSE(mime_extract_part(part, plain, str("b1"), type, list<str>(), headers));
  EXPECT_TRUE(plain.empty());
}

TEST(MimeSplitParts, PartsUpToClosingDelimiter) {
  list<str> parts = mime_split_parts(multipart_body(), str("b1"));
  ASSERT_EQ(parts.count(), 3);
  EXPECT_EQ(parts.at(0)->view(), "Content-Type: text/plain\r\n\r\nhello");
  EXPECT_TRUE(parts.at(1)->starts_with(str("c: application/SDP"), true));
  EXPECT_EQ(parts.at(2)->view(), "\r\nraw\r\n--b1x is no delimiter");

  // Without a closing delimiter the last part runs to the end.
  parts = mime_split_parts(str("--q\r\na\r\n--q\r\nb"), str("\"q\""));
  ASSERT_EQ(parts.count(), 2);
  EXPECT_EQ(parts.at(0)->view(), "a");
  EXPECT_EQ(parts.at(1)->view(), "b");

  EXPECT_EQ(mime_split_parts(str("no parts"), str("q")).count(), 0);
  EXPECT_EQ(mime_split_parts(str("--\r\n"), str("")).count(), 0);
}

}  // namespace

TEST(TakeFirstMessage, TheFramerCases) {
  for (const framer_case& c : framer_cases()) {
    str stream(c.stream.data(), static_cast<int>(c.stream.size()));
    std::vector<std::string> taken;
    str message;
    while (take_first_message(stream, message, true, length_header::content_length_or_l))
      taken.emplace_back(message.view());
    EXPECT_EQ(taken, c.messages) << c.name;
    EXPECT_EQ(std::string(stream.view()), c.rest) << c.name;
  }
}

// The body length is read as the header functions read a "Content-Length"
// (or "l") header, whatever the bytes of the block: random blocks of the
// bytes that matter give the same cut as that reading does.
TEST(CutFirstMessage, LengthReadAsTheHeaderFunctionsReadIt) {
  const char alphabet[] = {'C', 'o', 'n', 't', 'e', '-', 'L', 'g', 'h', 'l', 'E', ':', ' ', '\t',
                           '\r', '\n', '1', '2', '0', '-', 'x', '\0'};
  const str pieces[] = {str("Content-Length"), str("content-length"), str("l"), str("L"), str(": "),
                        str(" :"), str("\r\n"), str("\n"), str("\r"), str("\n\r"), str("3"), str(" 12 ")};
  unsigned seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 20000; ++round) {
    str stream("X LPCP/1.1\r\n");
    const int parts = static_cast<int>(next() % 12);
    for (int i = 0; i < parts; ++i) {
      if (next() % 2) stream += pieces[next() % (sizeof pieces / sizeof pieces[0])];
      else stream += str(alphabet[next() % sizeof alphabet], 1);
    }
    stream += "\r\n\r\nbody bytes";
    for (bool need_length : {true, false}) {
      str expected;
      const str rest = stream.substr(skip_whitespace(stream));
      const int end = message_header_end(rest);
      bool complete = end >= 0;
      if (complete) {
        const str length = str::header_value(rest.substr(0, end), "Content-Length", "l");
        long body = length.to_long();
        if (body < 0) body = 0;
        if (length.empty()) expected = need_length ? rest.substr(0, end) : rest;
        else if (rest.length() - end < body) complete = false;
        else expected = rest.substr(0, end + static_cast<int>(body));
      }
      str out;
      ASSERT_EQ(cut_first_message(out, stream, need_length, length_header::content_length_or_l), complete) << round;
      ASSERT_EQ(out.view(), complete ? expected.view() : std::string_view()) << round;
    }
  }
}

// Many keys in one pass give what header_value gives for each: the first
// matching line (key or alternative), whatever the line ends, blanks and
// case, and nothing for an empty key.
TEST(MessageHeaders, ValuesInOnePass) {
  const char* const blocks[] = {
      "GET / HTTP/1.1\r\nHost: a:80\r\nconnection:  close \r\nHost: b\r\nc: text/plain\r\nContent-Type: x\r\n\r\n",
      "POST /x HTTP/1.0\nContent-Length:12\n\tfolded: no\r\rAuthorization : Basic eA==\n\rEmpty:\n",
      " Connection :keep-alive\r\nContent-Type: a;b\r\nc: late\r\nno colon here\r\n:\r\n",
      "",
  };
  const str keys[] = {"Host", "Connection", "Content-Type", "Content-Length", "Authorization",
                      "Empty", "Missing", "", "folded", "HOST"};
  const str alts[] = {"", "", "c", "l", "", "", "", "", "", "x"};
  constexpr int n = sizeof(keys) / sizeof(keys[0]);
  for (const char* text : blocks) {
    const str block(text);
    str values[n];
    header_values(block, keys, alts, values, n);
    str plain[n];
    header_values(block, keys, nullptr, plain, n);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(values[i].view(), str::header_value(block, keys[i], alts[i]).view()) << text << " / " << keys[i].view();
      EXPECT_EQ(plain[i].view(), str::header_value(block, keys[i]).view()) << text << " / " << keys[i].view();
    }
  }
}

// The one-pass index reads a block as the functions that read it a header
// at a time: the same end, the same value and lines for each key, and the
// same length header, whatever the line ends, blanks and case.
TEST(HeaderIndex, ReadsTheBlockAsTheHeaderFunctionsDo) {
  const str pieces[] = {str("Content-Length"), str("l"), str("Key"), str("kEY"), str("x-y"), str(":"), str(": "),
                        str(" \t"), str("\r\n"), str("\n"), str("\r"), str("\n\r"), str("\r\n\r\n"), str("\n\n"),
                        str("\r\r"), str("\r\n\n"), str("\n\r\n"), str("3"), str(" 12 "), str("-1"), str("v w")};
  const char* const keys[] = {"Content-Length", "l", "Key", "x-y", "KEY:"};
  unsigned seed = 4711;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  auto indexed_value = [](const str& text, const header_index& index, const char* key) {
    const str k(key);
    for (int i = 0; i < index.count; ++i) {
      const header_line& l = index.lines[i];
      if (k.equals(text.data() + l.key_begin, l.key_length)) return text.substr(l.value_begin, l.value_length);
    }
    return str();
  };
  for (int round = 0; round < 30000; ++round) {
    str text = round % 3 == 0 ? str("\r\n X LPCP/1.1\r\n") : str("X LPCP/1.1\r\n");
    const int parts = static_cast<int>(next() % 24);
    for (int i = 0; i < parts; ++i) text += pieces[next() % (sizeof pieces / sizeof pieces[0])];
    if (round % 50 == 0)
      for (int i = 0; i < 40; ++i) text += "H: " + str(i, 0) + "\r\n";
    if (next() % 2) text += "Content-Length: 2\r\n\r\nab";
    const int from = skip_whitespace(text);
    for (length_header rule : {length_header::content_length_or_l, length_header::content_length}) {
      header_index index;
      index_headers(text, from, rule, index);
      const int head = message_header_end(text);
      ASSERT_EQ(index.block_end, head) << round;
      const str block = head > 0 ? text.left(head) : text;
      const bool compact = rule == length_header::content_length_or_l;
      const str length = str::header_value(block, "Content-Length", compact ? str("l") : str());
      const str indexed_length =
          index.length_begin < 0 ? str() : text.substr(index.length_begin, index.length_length);
      ASSERT_EQ(indexed_length.view(), length.view()) << round;
      if (index.overflow) continue;
      for (const char* key : keys) {
        ASSERT_EQ(indexed_value(text, index, key).view(), str::header_value(block, key).view()) << round << key;
        str lines;
        for (int i = 0; i < index.count; ++i) {
          const header_line& l = index.lines[i];
          if (!str(key).equals(text.data() + l.key_begin, l.key_length)) continue;
          lines += text.substr(l.begin, l.end - l.begin) + "\r\n";
        }
        ASSERT_EQ(lines.view(), str::header_lines(block, key).view()) << round << key;
      }
    }
  }
}
