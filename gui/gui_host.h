#pragma once
// The running GUI's registration. What the GUI is handed at construction
// (gui_services, with gui_host) is in gui/base/services.h.

#include "gui/base/services.h"
#include "provisioning/provisioning_host.h"

class gui_object;

// The phone's GUI, for the callbacks whose interfaces carry no context:
// the phone book's presence changes (the callback it is handed at
// construction), the time event (EventMonitor subscriptions) and
// the minibrowser's multicast text function (a plain function pointer).
// Null while none is registered; the phone registers its GUI for the GUI's
// lifetime.
gui_object* running_gui();

class running_gui_registration {
 public:
  explicit running_gui_registration(gui_object* gui);
  ~running_gui_registration();
  running_gui_registration(const running_gui_registration&) = delete;
  running_gui_registration& operator=(const running_gui_registration&) = delete;

 private:
  gui_object* gui_;
  gui_object* previous_;
};
