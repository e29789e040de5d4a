#pragma once
// Giving back the resident pages of read-only data mapped from files.

#include <cstddef>

// Drops from the resident set the pages wholly inside [data, data + bytes)
// of read-only data mapped from the program's file (text read once, such
// as a table parsed at start-up): a later read maps them from the file
// again. Never for memory that was written.
void release_file_pages(const void* data, std::size_t bytes);

// The same for every private read-only mapping of a file that holds no
// page written (the program's and the libraries' code and constants, not
// their relocated parts): what start-up alone ran and read leaves the
// resident set, what runs later is mapped again as it is touched.
void release_clean_file_pages();
// How long after a program's start it calls release_clean_file_pages: its
// start-up is over by then.
constexpr int kStartUpMs = 10000;
