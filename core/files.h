#pragma once
// File and directory helpers. Absolute paths go through platform_path();
// reads of /proc stay on the host's own /proc.

#include <cstdint>

#include "core/list.h"
#include "core/str.h"

// The whole content; empty for an empty path, a file that cannot be opened
// or a short read. A file that reports size 0 (as /proc files do) is read
// in 2048-byte pieces to its end.
str file_read(const str& path);
// Size in bytes; -1 when the file cannot be opened; 0 for an empty path.
int file_size(const str& path);
// Unlinks the file; a failure is only logged ("Cannot remove file %s").
void file_remove(const str& path);

// Whether the file exists and, with every link in it and in `dir`
// resolved, lies inside the folder `dir` (both through platform_path): a
// link that leads out of a folder served or read from is not followed.
bool file_resolves_under(const str& file, const str& dir);

// The most bytes write_file and file_write accept for a path.
int write_file_limit(const str& path);

// Writes the content as the whole file, refusing content over the path's
// limit. The bytes go to a temporary file in the same directory, which is
// flushed to disk and renamed over the path, so a failed write leaves the
// old file whole. Files under /qeltconfig are created 0600 (they hold
// secrets), others 0666 less the umask. True only when everything worked.
bool write_file(const str& path, const str& content);
// As write_file, but neither the bytes nor the rename are waited for on
// disk: the file is still replaced whole, yet after a power cut soon after
// it may hold its old bytes or, on some file systems, none. For a second
// copy of bytes that were just written with write_file.
bool write_file_unflushed(const str& path, const str& content);

// As write_file, but writes nothing when the file already holds exactly
// these bytes (that counts as success) and creates the missing directories
// of the path first. Logs "Could not open %s for writing" or "Could not
// write %s" on failure.
bool file_write(const str& path, const str& content);

// The names of the directory's entries ("." and ".." included), each
// followed by CR LF; empty when the directory cannot be opened.
str dir_list(const str& dir);
// The entry names other than "." and ".." that begin with `prefix` (all for
// an empty prefix), in listing order; true when there is any.
bool list_directory(const str& dir, const str& prefix, list<str>& names);

// Free RAM in bytes (the kernel's free RAM times its memory unit) and in KB
// as decimal text.
uint64_t free_memory_bytes();
str free_memory_kb_text();
// "used: %d free: %d cached: %d lid: %d pha: %d": RAM in use, free and
// cached (KB, /proc/meminfo) and the VmSize (KB) of the lid and phoneapp
// processes (0 when not running).
str memory_info_text();

// "<d> days, <h> hours, <m> minutes" of a number of seconds.
str duration_text(int64_t seconds);
// The system uptime from /proc/uptime in that form.
str uptime_text();
// The time since the phone application started, in that form. The start is
// when the program was loaded unless phone_set_start_time() moves it (a
// value of clock_now_ms()).
str phone_uptime_text();
void phone_set_start_time(int64_t monotonic_ms);
