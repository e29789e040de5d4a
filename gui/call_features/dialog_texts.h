#pragma once
// The Dialog screen's texts that need nothing of the GUI: the header
// fields a pickup target may add to its INVITE, the state codes of the
// monitored dialogs and the key names put in front of equal entries.

#include "core/list.h"
#include "core/str.h"

namespace dialog_texts {

// Header lines ("Name: value" CR LF) of the allowed fields of a URI's
// header part; fields with other names or control characters are left out.
str pickup_header_lines(const str& header_part);
// No control byte at all: a header value holds neither CR, LF nor NUL.
bool clean_header_text(const str& text);
// 1 ringing, 2 talking, 4 proceeding, 0 for any other state.
int dialog_state_code(const str& state_text);
// Entries with equal texts get the names of their keys ("monitor_pkey"
// of their blocks) in front; a second entry of the same key goes.
void prefix_dialog_key_names(list<str>& items, list<str>& values);

}  // namespace dialog_texts
