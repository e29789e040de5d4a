#pragma once
// Giving back the resident pages of read-only data mapped from files.

#include <cstddef>
#include <cstdint>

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

// The mappings of /proc/self/smaps that release_clean_file_pages gives
// back, read a line at a time: each private read-only mapping of a file
// (not of a device) whose "Anonymous:" count is 0.
class clean_mapping_reader {
 public:
  struct mapping {
    std::uintptr_t from = 0, to = 0;
  };
  // One line, without its line end: true, with the mapping, when it
  // completes a clean one.
  bool line(const char* text, int n, mapping& out);
  // Every line read from fd to its end; the count of clean mappings put
  // in out (at most `most`).
  int read_all(int fd, mapping* out, int most);

 private:
  bool read_mapping(const char* text, int n);
  mapping at_;
  bool candidate_ = false;
};
// How long after a program's start it calls release_clean_file_pages: its
// start-up is over by then.
constexpr int kStartUpMs = 10000;

// Tells, from the process's CPU time read at even intervals, when a busy
// spell is over: over() is true once after at least kBusyCpuMs of CPU
// since the last spell ended are followed by an interval that used at most
// kQuietCpuMs (the first reading only starts the count).
class busy_spell {
 public:
  static constexpr long kBusyCpuMs = 100;
  static constexpr long kQuietCpuMs = 20;
  bool over(long cpu_ms);
  // True while a spell long enough has been counted and is not over yet.
  bool pending() const { return busy_ >= kBusyCpuMs; }

 private:
  long last_ = -1;
  long busy_ = 0;
};

// The CPU time this process has used, user and system, in ms.
long process_cpu_ms();

// How often a program asks whether a busy spell is over; once one is, it
// gives back the code pages the spell ran (release_clean_file_pages) and
// its free heap.
constexpr int kQuietCheckMs = 5000;
void release_after_busy_spell();
// True while the program's busy spell waits for its quiet interval: only
// then need the check wake the program; else it rides passes taken anyway.
bool busy_spell_pending();
