#pragma once
// What the Xpath files share.

#include "core/str.h"

// The text without blanks, tabs, CR and LF at its ends.
str xpath_trim(const str& text);
// Cuts a name off the front of the text: a letter or "_", then letters,
// digits, ":", "_", "." and "-", stopping in front of "::". Empty (and the
// text left alone) when the first byte cannot start a name.
str xpath_scan_name(str& text);
