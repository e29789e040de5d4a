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
void clear_settings_files();

// lid's in-memory settings table.
struct setting_entry {
  str name;
  str permission;
  str value;
  int kind = 0;  // 0 network file, 2 debug file
};
list<setting_entry>& settings_table();
str get_setting(const str& name, bool from_table = false);
void set_setting_defaults(const str& name, const str& value, const str& permission, int ignored,
                          int kind);
void set_setting(const str& name, const str& value, const str& permission);

// XML text escaping of values and attribute texts written into the files.
str xml_escape_text(const str& text);
