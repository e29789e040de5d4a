#pragma once
// The phone's own settings files on flash at start-up: reading them so that
// a damaged file keeps what it still holds, and clearing away the
// temporary files of stores that a kill or power loss cut short.

class settings;

// Reads one stored settings file (config.xml, fkeys.xml, ...) into `set`
// with the loading flag. A well-formed file is read as it stands. A damaged
// one gives every setting that is well-formed on its own; where reading
// stopped is logged and the file is copied to "<path>.bad", so what the
// next store leaves out stays on flash. A file larger than a store may
// write (write_file_limit) is not read: it is moved to "<path>.bad" with
// an error line. False when nothing was read (no file, empty, refused).
bool read_stored_settings_file(settings& set, const char* path, int loading);

// Removes the temporary files that write_file leaves in /qeltconfig when
// it is cut short ("<name>.tmp<pid>-<n>"), except those of a process that
// still runs. Returns how many were removed.
int remove_stale_settings_temp_files();
