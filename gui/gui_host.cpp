// The registration of the phone's GUI.

#include "gui/gui_host.h"

#include "gui/gui_object.h"

namespace {

// Registrations nest: each saves the pointer it replaces and restores it on destruction, provided
// its own GUI is still the registered one.
gui_object* g_running = nullptr;

}  // namespace

gui_object* running_gui() { return g_running; }

running_gui_registration::running_gui_registration(gui_object* gui)
    : gui_(gui), previous_(g_running) {
  g_running = gui;
}

running_gui_registration::~running_gui_registration() {
  if (g_running == gui_) g_running = previous_;
}
