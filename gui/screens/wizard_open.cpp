// The wizard opened when provisioning is done with the settings.

#include "gui/screens/screens.h"

void gui_screens::open_wizard() {
  // Until the setup wizard's screens ask anything, an idle GUI stays idle;
  // its screen is drawn now that the settings are in (the start-up
  // picture would stay otherwise).
  if (machine_.state != gui_state::idle) machine_.goto_state(gui_state::wizard);
  else machine_.DisplayState(false, false);
}
