#pragma once
// Searches the log lines kept in memory.

#include "core/log.h"

// True when a kept log line contains `part`, in any case.
inline bool logged(const char* part) {
  for (int i = 0; i < log_line_count(); ++i)
    if (log_get_line(i).contains(part)) return true;
  return false;
}
