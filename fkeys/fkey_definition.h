#pragma once
// A function key's definition built from its XML text.

#include "core/str.h"

class FkeyDefinition {
 public:
  bool Load(const str& text, int identity, int current_identity, bool event_list);
};
