// Provisioning by URL.

#include "gui/provisioning.h"

#include "core/pending.h"
#include "gui/gui_object.h"

void provisioning_fetch_settings(gui_object&, const WebUri&, bool) { PENDING("gui_object::FetchSettingsFromUrl"); }
void provisioning_software_update(gui_object&, const str&) { PENDING("gui_object::SoftwareUpdate"); }
