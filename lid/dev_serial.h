#pragma once
// The serial line's devices: the key expansion modules and the factory
// test mode.
//
// Expansion module frames end in a three-letter tag, with the numbers
// before it sent as the number plus 32. lid sends "DET" to start the
// detection, which every module answers with <version>"VER"; a module LED
// is set with <module><key><'1' lit | '0' dark>"LED". The modules send
// <module><key | 0x80>"KBD" for a key and "EXT", which lid answers "DONE".
//
// Factory test: commands are lines (CR or LF), answers "OK ..." or
// "ERROR ..." lines ending in CR LF; key presses are sent as "KEY <name>".

#include "core/str.h"

// The expansion modules seen by the last detection, and their version.
int expansion_module_count();
int expansion_module_version();
// Sets LED `key` (0 to 41) of module `module` (0 to 6).
void expansion_module_led(int module, int key, bool lit);
// Ends a detection that runs and reports the modules (RODA_EK_VER).
void ext_module_report_version();

// One factory test command; false for the command that ends the test.
bool factory_test_command(const str& line, str& answer);
