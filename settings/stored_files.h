#pragma once
// The phone's own files on flash (config.xml, fkeys.xml, tbook.xml, ...):
// each is written together with a good copy of itself, "<path>.good", so
// that damage to one of the two never takes what they hold; at start-up a
// damaged file is kept as "<path>.bad" and the phone starts from its good
// copy. Stores cut short leave temporary files, cleared here too.

#include "core/str.h"

class settings;

// Writes a stored file as write_file does (temporary file, fsync, rename)
// and then its good copy, which is replaced whole but not waited for on
// disk: one flushed write a store. False when the file itself was not
// written; a copy that fails is logged and written again with the next
// store.
bool write_stored_file(const char* path, const str& text);

// Reads one stored file into `set` with the loading flag (the settings
// files and the phone book alike). A well-formed file is read as it
// stands, and its good copy is brought up to date. A damaged one (not
// well-formed, or larger than a store may write) is kept as "<path>.bad"
// and, when its good copy is well-formed, replaced by it and the copy is
// read. Without such a copy every entry that is well-formed on its own is
// read, also when the damage took the document's start. An empty file was
// emptied on purpose (a reset): nothing is read and its copy goes; so does
// the copy of a file that was removed. False when nothing was read.
bool read_stored_settings_file(settings& set, const char* path, int loading);

// Removes the temporary files that write_file leaves in /qeltconfig when
// it is cut short ("<name>.tmp<pid>-<n>"), except those of a process that
// still runs. Returns how many were removed.
int remove_stale_settings_temp_files();
