// The Wizard state's members left on gui_object. Its pages, lists, keys
// and timers are gui_screens' (gui/screens/); the forwarding states it
// writes back when it ends are the call features'.

#include "gui/gui_object.h"

void gui_object::refresh_forwarding_states() { features_.refresh_forwarding_states(); }

