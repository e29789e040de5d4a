// The software update of the pending firmware address.

#include "gui/fetch/fetch.h"

void gui_fetch::software_update() { host_.software_update(firmware_update_uri); }
