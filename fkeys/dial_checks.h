#pragma once
// Checks of the SIP texts a key action builds from notification content
// before a call is placed with them: they must not carry line ends or NUL
// (which would start headers of their own) and must be SIP syntax.

#include "core/str.h"

// A Replaces header value (RFC 3891, section 6.1): callid *(";" param),
// callid = word ["@" word], param = token ["=" (token / host /
// quoted-string)], blanks and tabs allowed around ";" and "=".
[[nodiscard]] bool is_replaces_value(const str& value);

// A request URI: a SIP or SIPS URI with a host, or a tel URI, without
// blanks, control characters, angle brackets or double quotes.
[[nodiscard]] bool is_request_uri(const str& uri);
