// The firmware check and the software update.

#include "core/pending.h"
#include "gui/gui_object.h"
#include "gui/provisioning.h"

void provisioning_check_firmware(gui_object&) { PENDING("gui_object::CheckFirmware"); }
void provisioning_software_update(gui_object&, const str&) { PENDING("gui_object::SoftwareUpdate"); }
bool decrypt_provisioned_file(gui_object&, str&) { return true; }
