// The tests read the log ring, not stderr: the XPath engine logs each step
// at the debug levels.

#include "core/log.h"

namespace {

const bool quiet = [] {
  log_set_stderr(false);
  return true;
}();

}  // namespace
