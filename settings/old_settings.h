#pragma once
// The flat settings file of older configurations.

#include "core/str.h"

class settings;

// Imports the settings and phone-book entries of the file, deletes it and
// asks for a reboot. False when the file is absent or holds an illegal
// record length (the file then stays).
bool read_old_settings(settings& set, const str& path, bool import_firmware_version);
