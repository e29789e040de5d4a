/*
 * Writes one warning line for each pending call that reaches it.
 */
#include "core/pending.h"

void pending_report(const char* name, const char* file, int line) {
  log_printf(LOG_WARN, LOG_MOD_PHN, "PENDING: %s not built yet (%s:%d)\n", name, file, line);
}
