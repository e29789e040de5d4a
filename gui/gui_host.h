#pragma once
// The running GUI's registration. What the GUI is handed at construction
// (gui_services, with gui_host) is in gui/base/services.h.

#include "gui/base/services.h"
#include "provisioning/provisioning_host.h"

class gui_object;

// The phone's GUI, for the callbacks that come without a context (the web
// client's and the directory's answers, presence and time events, the
// minibrowser's text functions); null while none is registered. The phone
// registers its GUI for the GUI's lifetime; it is also the host whose
// values provisioning URLs take.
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
  provisioning_host_registration provisioning_;
};
