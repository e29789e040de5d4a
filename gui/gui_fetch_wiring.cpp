// The fetches' events answered on this GUI.

#include "gui/gui_fetch_wiring.h"

#include "gui/gui.h"
#include "provisioning/provisioning.h"

// Passes the fetches' events on to the GUI's browser and pop-ups and to provisioning, keeping no
// state beyond the GUI reference and the subscription.
gui_fetch_wiring::gui_fetch_wiring(gui_object& gui) : gui_(gui), registration_(gui.fetch_component().events, *this) {}

void gui_fetch_wiring::tftp_fetch_made() { gui_.links().provisioning.tftp_fetch_made = true; }

void gui_fetch_wiring::minibrowser_exit() {
  // The exit request does nothing unless mb_shows_context() holds.
  if (gui_.mb_shows_context()) gui_.MbClose(false, true);
}

void gui_fetch_wiring::close_message(int id) { gui_.close_message(id, true); }

void gui_fetch_wiring::show_message(const str& title, const str& text, int ms, int id) {
  gui_.show_message(title, text, ms, id);
}

void gui_fetch_wiring::software_update(const str& url) { provisioning_software_update(gui_, url); }
