#pragma once
// Byte and text encodings: hex, base64, URL (percent) escapes, ROT13 and
// the escaping of SIP display names.

#include "core/str.h"

// Two hex digits a byte, lower case unless `upper`.
void hex_encode(str& out, const str& bytes, bool upper = false);
str hex_encode(const str& bytes, bool upper = false);
// Pairs of hex digits (either case) to bytes; any other byte, or a lone last
// digit, gives the empty result.
str hex_decode(const str& text);
// Upper-case hex digits of a value, no leading zeros; with width > 0
// zero-padded to width digits, or cut to the last width digits.
void hex_of_uint(str& out, unsigned value, int width = 0);
str hex_of_uint(unsigned value, int width = 0);
// Value of a hex text (either case); 0 when any byte is not a hex digit.
unsigned hex_to_int(const str& text);

// Standard alphabet with "=" padding; with `wrap` a CR LF follows every 72
// output characters.
void base64_encode(str& out, const str& in, bool wrap = false);
str base64_encode(const str& in, bool wrap = false);
// Bytes outside the alphabet are skipped; decoding stops at the first "=".
// Input without padding decodes to the same bytes.
void base64_decode(str& out, const str& in);
str base64_decode(const str& in);

// Letters, digits, "-", "." and "_" stay, "/" stays unless escape_slash;
// every other byte becomes "%" and two lower-case hex digits.
void url_encode(str& out, const str& in, bool escape_slash = false);
str url_encode(const str& in, bool escape_slash = false);
// "%" and two hex digits become that byte (a "%" without them stays). In
// form mode also "+" becomes a blank, "&" a line feed and "=" a ":", so each
// form field becomes a "name:value" line.
void url_decode(str& out, const str& in, bool form = false);
// %xx escapes decoded, every other byte unchanged.
str url_unescape(const str& text);
str percent_decode(const str& text);

// ASCII letters rotated by 13 places, other bytes unchanged.
str rot13(const str& text);

// With `enabled` (the caller's setting), control bytes, double quotes,
// backslashes and bytes of 127 and above become "%" and two upper-case hex
// digits; "%" itself is kept, so existing %xx escapes stay as they are.
// Without it the text comes back unchanged.
str encode_display_name(const str& text, bool enabled);

// Text for HTML: CR and LF (a pair counting once) become "<br>\n", "+"
// becomes "%2b" with encode_plus, printable ASCII other than "%", "&", "<"
// and ">" stays, every other byte becomes "&#" decimal ";".
str html_escape(const str& text, bool encode_plus);
