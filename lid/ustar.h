#pragma once
// Unpacking a ustar archive held in memory into the root file system.

#include "core/str.h"

// Empty when every entry was extracted, else the failure texts. Entries
// stay inside the target folder: absolute names, "..", links and device
// nodes are refused.
str ustar_extract(const str& archive);
// Octal field of n bytes: the first n - 1 bytes, non-digits counting 0.
long octal_field_value(const char* field, int n);
