#pragma once
// Provisioning: settings files fetched at start-up and on request, the
// software update, and their decisions on the screen.

#include "core/str.h"
#include "core/uri.h"

class gui_object;

void show_swupd_failed_message();
void show_swupd_available_message();
void show_swupd_boot_message();

// Fetches one settings file now (from_acs: asked for by the management
// server).
void provisioning_fetch_settings(gui_object& gui, const WebUri& url, bool from_acs);
// Starts a software update from the URL.
void provisioning_software_update(gui_object& gui, const str& url);
