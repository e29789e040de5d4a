#pragma once
// The one writer of LPCP/1.1 messages, used by both programs.
//
// A message is: start line, CR LF; each header as name ": " value CR LF;
// an empty line; then the body, whose length a "Content-Length" header
// gives. A name or value holding CR, LF or NUL is refused, so no value can
// smuggle a second message into the stream: the writer then yields an
// empty text and logs the refused header name.

#include "core/str.h"

class lpcp_writer {
 public:
  // A request: `words` followed by " LPCP/1.1".
  explicit lpcp_writer(const str& words);
  // A reply: "LPCP/1.1 <code> <text>".
  static lpcp_writer reply(int code, const str& text);

  // Appends one header line; false (and the whole message refused) when the
  // name or value is not safe to write.
  bool header(const str& name, const str& value);
  bool header(const str& name, int value);
  // The same for a literal name (no str is made of it).
  bool header(const char* name, const str& value);
  bool header(const char* name, int value);

  // Writes "Content-Length", the empty line and the body; no header may
  // follow.
  void body(const str& bytes);

  bool ok() const { return ok_; }
  // The finished message, or empty when a header was refused.
  str finish();

  // True when the finished text is one whole message by construction: only
  // body() gave a length, and the start line holds no colon (so that no line
  // reads as a length header). A reader needs no second look at it then.
  bool frames_itself() const { return ok_ && !length_unknown_; }
  // True when the text holds no CR, LF or NUL.
  static bool value_is_safe(const str& value);

 private:
  lpcp_writer() = default;
  bool header_bytes(const char* name, int name_length, const str& value);
  bool header_number(const char* name, int name_length, int value);
  str text_;
  bool ok_ = true;
  bool closed_ = false;
  bool length_unknown_ = false;  // a length header, or a colon in the start line
};
