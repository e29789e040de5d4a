#pragma once
// The presence activities and roles the phone offers for publishing; kept
// in the phone settings document.

#include "core/str.h"

struct presence_activity {
  str id;
  str def;
  str available;
  str text;
};

struct presence_role {
  str id;
  str def;
  str text;
};
