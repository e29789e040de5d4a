#pragma once
// The NTP client lives with the utilities; this name is kept for its users.

#include "utils/ntp.h"
