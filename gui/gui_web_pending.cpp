// What the web server asks of the GUI, until the GUI's own parts answer
// it: plain answers from the settings.

#include "core/pending.h"
#include "gui/gui_object.h"
#include "provisioning/provisioning.h"
#include "settings/settings.h"

void gui_object::SoftwareUpdate() { provisioning_software_update(*this, firmware_update_uri); }
