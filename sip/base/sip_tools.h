#pragma once
// The SIP stack's log macro and the stateless tools on SIP texts (which
// live in core/sip_text.h, for the folders below the stack too).

#include "core/log.h"
#include "core/sip_text.h"

// Logs one line at `level` (module 0) when the global level allows it.
#define SIP_LOG(level, ...)                                   \
  do {                                                        \
    if (log_get_level(0) >= (level)) log_printf((level), 0, __VA_ARGS__); \
  } while (0)
