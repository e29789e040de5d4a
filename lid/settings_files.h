#pragma once
// The boot environment block on /dev/mtd1 and lid's XML settings files,
// with lid's in-memory settings table.

#include "core/list.h"
#include "core/str.h"

constexpr int kEnvBlockSize = 65536;

// Value bytes of the first `key` ("name=") match followed by its NUL byte;
// empty when there is none.
str env_get_in_block(const char* block, int size, const str& key);
// Replaces or appends; false when the key and list end are not found or the
// result would not fit in the block.
bool env_set_in_block(char* block, int size, const str& key, const str& value);
str env_read(const str& name);
namespace utils {
bool write_env(const str& name, const str& value);
}

extern int setting_missing;
str read_setting_from_files(const str& name);
void write_config_setting(const str& name, const str& value, const str& permission);
void write_settings_xml(int kind);

// lid's runtime settings: what lid learnt or decided itself, handed to
// phoneapp as /tmp/network.xml (class 0) and /qeltconfig/debug.xml (2).
struct setting_entry {
  str name;        // compared without regard to case
  str permission;  // "R" or "RW"
  str value;
  int kind = 0;    // file class: 0 network file, 2 debug file
};
list<setting_entry>& settings_table();
// At least one character, each an ASCII letter, digit or '_'.
bool is_valid_setting_name(const str& name);
// The newest entry of that name and class; the end position when none.
list<setting_entry>::iterator find_runtime_setting(const str& name, int file_class);
// Creates or updates a runtime setting (looked up in class 0 whatever the
// class given). An entry first set with a writable permission keeps its
// value; "R" or no permission replaces it. Invalid names are ignored.
void set_runtime_setting(const str& name, const str& value, const str& permission, int file_class);
// Replaces the value whatever its permission (a DHCP renewal's new
// gateway, DNS and NTP servers).
void replace_runtime_setting(const str& name, const str& value);
// Trimmed value: of the runtime settings (class 0) or of config.xml.
str get_setting(const str& name, bool from_runtime = false);
// Into config.xml ("RW" when no permission is given).
void set_setting(const str& name, const str& value, const str& permission);
// swupd_failed "" (ok) or "true", then update_host_f "" made read-only.
void record_update_result(bool ok);
// Configuration files and certificates back to the factory state.
void factory_reset_files();
void remove_certificates();

// XML text escaping of values and attribute texts written into the files.
str xml_escape_text(const str& text);
