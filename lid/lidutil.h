#pragma once
// lid's utilities: its log, time stamps, file and
// directory helpers, dial-key and DTMF tables, host/port/URL splitting and
// number conversions.

#include <cstdint>

#include "core/list.h"
#include "core/str.h"

// printf-style log line sent to phoneapp as a LOG message (8 KB buffer).
void lid_log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Sleeps of the start-up and display paths; tests switch them off.
void lid_sleep(int seconds);
void lid_set_sleep_enabled(bool on);
void lid_sleep_ms(int ms);

namespace lid {

// Local time "%Y%m%d%H%M%S", with two digits of tenths and hundredths when
// `with_fraction` is set.
str timestamp_text(bool with_fraction);

}  // namespace lid

// Local time of time() + offset: "YYYY-MM-DD hh:mm:ss.mmm".
str local_time_text(int offset);

// The whole data as the file; true when all was written. Files under /proc,
// /dev and /sys are written in place, every other file through a temporary
// file that is flushed and renamed over it (0600 under /qeltconfig).
bool file_write_all(const str& path, const str& data);
bool file_write_bytes(const str& path, const char* bytes, int n);
void make_parent_dirs(const str& path);
// 0 on success, else an errno value.
int copy_file(const str& source, const str& destination, bool report_missing, bool overwrite);
bool file_list_tree(const str& directory, const str& prefix, bool with_dirs, list<str>& out);
int copy_tree(const str& source, const str& destination, bool report, bool overwrite);
str dir_part(const str& path);

bool is_dial_key(int c, bool allow_caret);
str dial_key_filter(const str& text);
int dtmf_key_code(int c);
// The key of a DTMF index (the inverse of dtmf_key_code): 0-9, *, #, then
// W-Z with `letters` or A-D without, and ! for 16; '1' (logged) for any
// other index.
char dtmf_key_char(int index, bool letters);
// The text with `escape` put before every `c`.
str escape_char(const str& text, char c, char escape);

// "[v6]:port" or "host:port"; port 0 when there is none.
void split_host_port(const str& text, str& host, int& port);
bool parse_url(const str& url, str& host_port, str& path);
uint32_t bytes_to_uint(const str& bytes);
uint32_t mac_text_to_number(const str& text);

// The text padded/cut to 40 characters at column 0 of a display row, flushed.
void show_line(int row, const str& text);
