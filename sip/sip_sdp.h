#pragma once
// Names and lookups of the SDP of call legs.

#include "core/str.h"

// The display name of the codec table's row for a "pt:ENCODING" item (the
// row with that payload number and encoding name); empty when none.
str codec_display_name(const str& item);
// "active", "passive", "actpass", "holdconn" for 1 to 4; empty otherwise.
const char* media_setup_name(int role);
// "new", "existing" for 1 and 2; empty otherwise.
const char* media_connection_name(int mode);
