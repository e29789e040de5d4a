// The software update of the pending firmware address.

#include "gui/fetch/fetch.h"

void gui_fetch::software_update() { events.raise(&fetch_events::software_update, firmware_update_uri); }
