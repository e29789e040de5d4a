// The menu and settings screens' side of the resting screens: the
// inactivity timer of menu-like screens, and the counters of the system
// information page as text.

#include <string>

#include "gui/screens/screens.h"

namespace {

constexpr int kInactivityMs = 60000;
constexpr int kLastPage = 8;

}  // namespace

void gui_screens::enter_menu() {
  if (menu_page < 0 || menu_page > kLastPage) {
    host_.menu_exit();
    return;
  }
  host_.build_menu_page();
  restart_inactivity();
}

void gui_screens::leave_menu() {
  inactivity_timer.stop();
  host_.stop_document_loading();
}

void gui_screens::leave_settings() {
  host_.end_matter_code();
  inactivity_timer.stop();
}

void gui_screens::restart_inactivity() {
  TIMEOUT_START(inactivity_timer, kInactivityMs, inactivity_timeout, 0, this, nullptr);
}

void gui_screens::inactivity_timeout(void* screens, void*) {
  gui_screens* s = static_cast<gui_screens*>(screens);
  s->host_.close_idle_channels();
  s->host_.goto_best_state();
}

str gui_screens::packet_count_text(uint64_t count) {
  static const char* const kUnits[] = {"B", "KB", "MB", "GB"};
  // The unit steps up while the exact value is above 10240 of it.
  int unit = 0;
  uint64_t divisor = 1;
  while (unit < 3 && count / 10240 >= divisor && count > 10240 * divisor) {
    divisor *= 1024;
    ++unit;
  }
  return str(std::to_string(count / divisor).c_str()) + kUnits[unit];
}

int gui_screens::nominal_memory_mb(uint64_t total_bytes) {
  const uint64_t mb = 1048576;
  for (int size = 8; size < 1024; size *= 2)
    if (total_bytes < static_cast<uint64_t>(size + 1) * mb) return size;
  return 1024;
}
