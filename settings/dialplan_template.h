#pragma once
// One template of the dial plan (dialplan.xml).

#include "core/str.h"

struct dialplan_template {
  str match;
  str timeout;
  str scheme;
  str user;
  str rewrite;
  int identity = -1;
};

// The slots of the dial plan; templates past the last are dropped.
constexpr int kDialplanTemplateSlots = 100;
