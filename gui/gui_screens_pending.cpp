// Entry points of the other GUI screens, the status messages, ringers and
// tone schemes, the phone book, provisioning, languages and time zones,
// whose bodies come with those parts of the GUI.

#include "core/pending.h"
#include "emergency/emergency_calls.h"
#include "gui/gui_object.h"
#include "provisioning/provisioning.h"
#include "gui/status_messages.h"

str gui_object::memory_statistics() {
  PENDING("gui_object::memory_statistics");
  return str();
}



