#pragma once
// Logging: one global level gates every line (the module argument of
// log_get_level is not looked at). A line is formatted into an 8192-byte
// buffer, prefixed with the date and time, the level name and the module
// tag, kept in a ring of the last 200 lines, written to stderr and handed
// to the syslog sender when one is installed.

#include "core/str.h"

enum log_level : int {
  LOG_FATAL = 0,
  LOG_ALERT = 1,
  LOG_CRITIC = 2,
  LOG_ERROR = 3,
  LOG_WARN = 4,
  LOG_NOTICE = 5,
  LOG_INFO = 6,
  LOG_DEBUG0 = 7,
  LOG_DEBUG1 = 8,
  LOG_DEBUG2 = 9,
};

// Module numbers with their tags.
enum log_module : int {
  LOG_MOD_PHN = 0,    // "PHN: "
  LOG_MOD_GUI = 1,    // "GUI: "
  LOG_MOD_SIP = 2,    // "SIP: "
  LOG_MOD_SETTINGS = 4,
  LOG_MOD_TOOLS = 5,  // "TOOLS: "
  LOG_MOD_CSTA = 7,   // "CSTA: "
  LOG_MOD_LDAP = 8,   // "LDAP: "
  LOG_MOD_TR69 = 9,   // "TR69: "
  LOG_MOD_LID = 12,   // "LID: "
};

// The global log level (9 at start).
int log_get_level(int module = 0);
// Sets the global level; lowering it drops stored lines above the new level.
void log_set_level(int level);

// Formats (printf rules) and stores one line; level 0 is stored whatever
// the level; nothing happens for an empty text. The level test is the
// caller's (log_get_level() >= level), but lines above the level are
// dropped here too.
void log_printf(int level, int module, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The n-th stored line, oldest first; empty past the last.
str log_get_line(int n);
int log_line_count();
// Empties the ring.
void log_clear();

// "[FATAL ] " ... "[DEBUG2] " for levels 0 to 9.
const char* log_level_name(int level);
// "PHN: ", "GUI: ", ... ; "" for modules without a tag.
const char* log_module_tag(int module);

// Receives every stored line (the syslog client installs one). Null removes it.
using log_sink_fn = void (*)(int level, const str& line, void* arg);
void log_set_sink(log_sink_fn fn, void* arg);
// Writing to stderr can be turned off (tests that count lines).
void log_set_stderr(bool on);

// The debug file that crash reports and kernel messages are appended to;
// it is deleted when it grows past 15,360 bytes.
void log_set_debug_file(const str& path);
void log_append_debug_file(const str& text);
