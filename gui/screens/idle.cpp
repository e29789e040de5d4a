// The idle screen's side of the resting screens: the clock's tick, the
// reboot and log-off timers, the date and title texts and the clocks drawn
// on the idle screen and in title bars.

#include "gui/screens/screens.h"

gui_screens::gui_screens(gui_screens_host& host) : host_(host) {}
