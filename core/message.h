#pragma once
// Framing of header-block messages (LPCP in both programs, SIP over
// streams and datagrams, HTTP) and the parts of multipart MIME bodies. This
// is the one place that finds where a header block and its body end.
//
// The rule:
// - White space before a message (tab, LF, CR, blank) is keep-alive noise:
//   it is skipped and never part of the message.
// - The header block ends at its first empty line, found as the first of
//   the byte sequences CR LF CR LF, LF LF and CR CR; the block includes it.
//   So CR LF LF ends a block; LF CR LF does not. The end found does not
//   move when more bytes arrive.
// - The body is as many bytes after the block as the first length header
//   of the block gives; a negative value counts as 0. The caller names the
//   header: Content-Length for HTTP; Content-Length or its compact form
//   "l" for SIP (RFC 3261 section 7.3.3) and LPCP. More than is buffered:
//   the message is incomplete. Without the header, or with an empty value,
//   the message is the block alone when the caller needs a length, else
//   everything buffered.
// - Fewer bytes than one whole message: nothing is cut.

#include "core/list.h"
#include "core/str.h"

// Number of leading tab, LF, CR and blank bytes.
int skip_whitespace(const str& text);
// The first CR or LF of d[at, n) (n when there is none); `colon` the first
// colon before it, -1 when none.
int first_line_end(const char* d, int n, int at, int& colon);

// The header that gives a message's body length.
enum class length_header {
  content_length,       // HTTP (RFC 9112 section 6.3): Content-Length only
  content_length_or_l,  // SIP and LPCP: Content-Length or the compact "l"
};

// The first complete message of `stream` after its leading white space.
// `out` is empty, and the result false, while the message is incomplete.
// The stream is not changed.
bool cut_first_message(str& out, const str& stream, bool need_length, length_header rule);
str cut_first_message(const str& stream, bool need_length, length_header rule);
// Takes the first complete message off the front of `stream`, with the
// white space before it. False, and both unchanged, while incomplete.
bool take_first_message(str& stream, str& message, bool need_length, length_header rule);

// A header line: offsets into the text that was indexed.
struct header_line {
  int begin, end;                 // the line without its line end
  int key_begin, key_length;      // before the first colon, trimmed
  int value_begin, value_length;  // after it, trimmed
};

// A message's header block read in one pass: where it ends (as
// message_header_end gives it), its lines that hold a colon (cut and
// trimmed as str::header_value cuts them: CR, LF, CR LF or LF CR end a
// line; blanks, tabs, CR and LF trimmed) and the value of its first length
// header. Without an empty line the whole text is read as the block.
struct header_index {
  static constexpr int kLines = 32;
  int block_end = -1;
  int count = 0;
  bool overflow = false;  // more lines than kLines: `lines` holds the first ones
  int length_begin = -1;  // the length header's value; -1 when there is none
  int length_length = 0;
  header_line lines[kLines];
};
// `from` is where the search for the empty line starts (the white space
// before a message is skipped by it; lines are cut from the start).
void index_headers(const str& text, int from, length_header rule, header_index& index);
// take_first_message, with the taken message's header index.
bool take_first_message(str& stream, str& message, bool need_length, length_header rule, header_index& index);

// Index just past the empty line that ends the header block, counted from
// the start of `message` (white space before the block included); -1 when
// there is no empty line.
int message_header_end(const str& message);

// The header block, from the first non-blank byte up to and including the
// empty line; empty when there is no empty line.
str message_headers(const str& message);
// str::header_value for n (at most 64) keys in one pass over the block:
// values[i] as str::header_value(block, keys[i], alt_keys ? alt_keys[i] :
// str()) gives it.
void header_values(const str& block, const str* keys, const str* alt_keys, str* values, int n);

// The text after the header block; empty when there is no empty line.
str message_body(const str& message);

// Takes the next part of a multipart text from `body`, which loses what
// was read, and gives the first part whose media type (the Content-Type,
// compact "c", up to ';') is one of `wanted` (case ignored; an empty list
// takes any part). `boundary` is either the boundary itself or a parameter
// text holding "boundary=" and the (possibly quoted) value. `part` is the
// part's body, base64-decoded when its Content-Transfer-Encoding is
// base64; `type` its whole Content-Type value; `headers` its header block.
// False, with `body` used up and the outputs empty, when no wanted part is
// left.
bool mime_extract_part(str& part, str& body, const str& boundary, str& type,
                       const list<str>& wanted, str& headers);

// The texts (headers and body) of the parts of a multipart body, split at
// the lines of "--" and the boundary, ending at the closing "--boundary--"
// line. Text before the first delimiter is skipped.
list<str> mime_split_parts(const str& body, const str& boundary);
