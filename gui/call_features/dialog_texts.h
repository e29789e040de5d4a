#pragma once
// The Dialog screen's texts that need nothing of the GUI: the header
// fields a pickup target may add to its INVITE, the state codes of the
// monitored dialogs, the key names put in front of equal entries, and the
// list's entries (a text and a block of "monitor_*" headers each).

#include "core/list.h"
#include "core/str.h"
#include "gui/base/monitor_state.h"

namespace dialog_texts {

// Header lines ("Name: value" CR LF) of the allowed fields of a URI's
// header part; fields with other names or control characters are left out.
str pickup_header_lines(const str& header_part);
// No control byte at all: a header value holds neither CR, LF nor NUL.
bool clean_header_text(const str& text);
// The state a dialog state text names: "ringing", "talking" and
// "proceeding" their own, any other text idle.
monitor_state dialog_state_code(const str& state_text);
// Entries with equal texts get the names of their keys ("monitor_pkey"
// of their blocks) in front; a second entry of the same key goes.
void prefix_dialog_key_names(list<str>& items, list<str>& values);

// The two marks between the parties: ringing, and any other state.
str ring_mark();
str call_mark();
// A header of an entry's block, and whether the block names it.
str block_value(const str& block, const char* key);
bool block_has(const str& block, const char* key);

// Walks the entries whose text equals `text` (no case); `judge` says of
// each block: 0 erase it, 1 keep it and go on, 2 the new entry is a
// duplicate. True when it is.
template <typename Judge>
bool is_duplicate_entry(list<str>& items, list<str>& values, const str& text, Judge judge) {
  auto item = items.begin();
  auto value = values.begin();
  while (item.valid() && value.valid()) {
    if (!item->equals(text, false)) {
      ++item;
      ++value;
      continue;
    }
    int verdict = judge(*value);
    if (verdict == 2) return true;
    if (verdict == 0) {
      item = items.erase(item);
      value = values.erase(value);
      continue;
    }
    ++item;
    ++value;
  }
  return false;
}

// Puts an entry at the front (ringing) or the end of both lists.
void add_entry(list<str>& items, list<str>& values, const str& text, const str& block, bool front);

}  // namespace dialog_texts
