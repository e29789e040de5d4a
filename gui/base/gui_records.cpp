// The GUI's small records.

#include "gui/base/gui_records.h"

#include "core/clock.h"

gui_time gui_time::now() {
  int64_t ms = clock_now_ms();
  return gui_time{ms / 1000, (ms % 1000) * 1000};
}
