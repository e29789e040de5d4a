// The Info state: the Ethernet packet counters of /proc/net/dev, refreshed
// every second; any confirming or cancelling key returns to Settings.

#include "core/files.h"
#include "gui/screens/screens.h"

namespace {

constexpr int kRefreshMs = 1000;

// Field n (from 0) of the "eth0" line, fields split at blanks, tabs, CR
// and LF; empty when missing.
str eth0_field(const str& dev, int n) {
  int at = dev.find("eth0:");
  if (at < 0) return str();
  int end = dev.find("\n", at);
  str values = dev.substr(at + 5, end < 0 ? dev.length() - at - 5 : end - at - 5);
  list<str> fields = values.tokenize(" \t\r\n", str(), true);
  const str* f = fields.at(n);
  return f != nullptr ? *f : str();
}

}  // namespace

str gui_screens::net_dev_field(const str& dev, int n) { return eth0_field(dev, n); }

void gui_screens::build_info_page() {
  SelectionListCtx& selection_list = selection_list_;
  selection_list.clear();
  str dev = file_read("/proc/net/dev");
  list<str> items{str("Net Info (packets) eth0"), "Rx: " + eth0_field(dev, 1), "Tx: " + eth0_field(dev, 9)};
  selection_list.setup(0, 0, 128, 52, 9, items, list<str>(), 0, false, false, 0, true);
}

void gui_screens::enter_info() {
  build_info_page();
  TIMEOUT_START(clock_timer, kRefreshMs, refresh_info_display, 0, this, nullptr);
}

void gui_screens::refresh_info_display(void* screens, void*) {
  gui_screens* s = static_cast<gui_screens*>(screens);
  s->build_info_page();
  s->display_info(false);
  TIMEOUT_START(s->clock_timer, kRefreshMs, refresh_info_display, 0, s, nullptr);
}

void gui_screens::display_info(bool full) {
  display_.set_softkeys(list<int>{2, 0, 0, 1}, full);
  selection_list_.draw();
}

bool gui_screens::key_on_info(const str& key) {
  if (key == "CANCEL" || key == "F_CANCEL" || key == "CLEAR" || key == "ENTER" || key == "F_OK") {
    machine_.goto_state(gui_state::settings);
    return false;
  }
  return false;
}

void gui_screens::leave_info() { clock_timer.stop(); }
