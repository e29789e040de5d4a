#pragma once
// Settings read by their number, as settings texts and function keys name
// them: ids out of range read empty instead of reaching the store.

#include "core/str.h"

class settings;

namespace gui_settings {

// A negative index reads scalar `id` (0..548 by number), else indexed `id`
// (0..140) at `index`; the empty text outside that or without a store.
str setting_or_empty(settings* store, int id, int index);
// The same within the store's own ranges; false outside them.
bool setting_bool(settings* store, int id, int index);
// The element name of scalar `id` (negative index) or of indexed `id` at
// `index`, as the Edit state stores it; empty outside the store's ranges
// or without a store.
str element_name(settings* store, int id, int index);

}  // namespace gui_settings
