#pragma once
// How a stream of header-block messages is cut: the cases that phoneapp's
// and lid's LPCP readers and the shared framer must all agree on.

#include <string>
#include <vector>

struct framer_case {
  const char* name;
  std::string stream;
  std::vector<std::string> messages;  // taken in order
  std::string rest;                   // what stays buffered
};

inline const std::vector<framer_case>& framer_cases() {
  static const std::vector<framer_case> cases = {
      {"LF only", "LPCP/1.1 200 Ok\nCSeq: 1\n\nrest", {"LPCP/1.1 200 Ok\nCSeq: 1\n\n"}, "rest"},
      {"CR LF", "LPCP/1.1 200 Ok\r\nCSeq: 2\r\n\r\n", {"LPCP/1.1 200 Ok\r\nCSeq: 2\r\n\r\n"}, ""},
      {"CR CR", "LPCP/1.1 200 Ok\rl: 1\r\rxy", {"LPCP/1.1 200 Ok\rl: 1\r\rx"}, "y"},
      {"CR LF then LF ends the block", "LPCP/1.1 200 Ok\r\nCSeq: 3\r\n\nX", {"LPCP/1.1 200 Ok\r\nCSeq: 3\r\n\n"}, "X"},
      {"LF CR LF does not", "LPCP/1.1 200 Ok\n\r\nl: 1\r\n\r\nxy", {"LPCP/1.1 200 Ok\n\r\nl: 1\r\n\r\nx"}, "y"},
      {"the first empty line ends the block", "LPCP/1.1 200 Ok\nl: 4\n\nbody\r\n\r\ntail",
       {"LPCP/1.1 200 Ok\nl: 4\n\nbody"}, "\r\n\r\ntail"},
      {"a leading CR LF is no part of the message", "\r\nLPCP/1.1 200 Ok\r\nl: 2\r\n\r\nabc",
       {"LPCP/1.1 200 Ok\r\nl: 2\r\n\r\nab"}, "c"},
      {"length larger than the data", "LPCP/1.1 200 Ok\r\nContent-Length: 10\r\n\r\nabc", {},
       "LPCP/1.1 200 Ok\r\nContent-Length: 10\r\n\r\nabc"},
      {"length smaller than the data", "LPCP/1.1 200 Ok\r\nContent-Length: 1\r\n\r\nabc",
       {"LPCP/1.1 200 Ok\r\nContent-Length: 1\r\n\r\na"}, "bc"},
      {"two messages", "LPCP/1.1 200 Ok\r\nl: 1\r\n\r\n1LPCP/1.1 200 Ok\r\nl: 1\r\n\r\n2",
       {"LPCP/1.1 200 Ok\r\nl: 1\r\n\r\n1", "LPCP/1.1 200 Ok\r\nl: 1\r\n\r\n2"}, ""},
      {"no empty line yet", "LPCP/1.1 200 Ok\r\nCSeq: 4\r\n", {}, "LPCP/1.1 200 Ok\r\nCSeq: 4\r\n"},
  };
  return cases;
}
