#pragma once
// Framing of header-block messages (SIP, HTTP, the daemon's own protocol)
// and the parts of multipart MIME bodies.
//
// A header block ends at the first empty line: CR LF CR LF, CR CR or
// LF LF. White space before a message (tab, LF, CR, blank) is keep-alive
// noise and never part of it.

#include "core/list.h"
#include "core/str.h"

// Number of leading tab, LF, CR and blank bytes.
int skip_whitespace(const str& text);

// The first complete message of `stream` after its leading white space:
// the header block (empty line included) plus as many body bytes as its
// "Content-Length" (compact "l") header gives. Without such a header: the
// header block alone with `need_length`, else everything buffered. `out`
// is empty, and the result false, while the message is incomplete. The
// stream is not changed; the caller removes what it takes.
bool cut_first_message(str& out, const str& stream, bool need_length);
str cut_first_message(const str& stream, bool need_length);

// The header block, from the first non-blank byte up to and including the
// empty line; empty when there is no empty line.
str message_headers(const str& message);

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
