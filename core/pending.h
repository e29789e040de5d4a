#pragma once
// PENDING("owner::function"): the body of a function whose subsystem is not
// built yet. Logs the name once per call site and returns.

#include "core/log.h"

void pending_report(const char* name, const char* file, int line);

#define PENDING(name)                                  \
  do {                                                 \
    static bool pending_reported_ = false;             \
    if (!pending_reported_) {                          \
      pending_reported_ = true;                        \
      pending_report((name), __FILE__, __LINE__);      \
    }                                                  \
  } while (0)
