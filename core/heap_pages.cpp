// Giving back the resident pages of read-only file mappings.

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/heap.h"
#include "core/heap_pages.h"

namespace {

std::uintptr_t page_size() { return static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)); }

struct mapping {
  std::uintptr_t from = 0, to = 0;
};

// A private read-only mapping of a file, from a line of /proc/self/smaps
// that starts a mapping ("from-to perms offset dev inode path").
bool read_only_file_mapping(const char* line, mapping& m) {
  unsigned long from = 0, to = 0;
  char perms[8] = {};
  int path_at = 0;
  if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &from, &to, perms, &path_at) < 3 || path_at == 0) return false;
  if (line[path_at] != '/' || std::strncmp(line + path_at, "/dev/", 5) == 0) return false;
  if (perms[1] != '-' || perms[3] != 'p') return false;
  m.from = from;
  m.to = to;
  return true;
}

}  // namespace

void release_file_pages(const void* data, std::size_t bytes) {
  const std::uintptr_t page = page_size();
  const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
  const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

void release_clean_file_pages() {
  FILE* f = std::fopen("/proc/self/smaps", "r");
  if (f == nullptr) return;
  constexpr int kMost = 1024;
  static mapping clean[kMost];
  int count = 0;
  mapping at;
  bool candidate = false;
  char line[512];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    // A mapping's line starts with its address, its fields with a name.
    if ((line[0] >= '0' && line[0] <= '9') || (line[0] >= 'a' && line[0] <= 'f')) {
      candidate = read_only_file_mapping(line, at);
      continue;
    }
    long anonymous = -1;
    // Written pages (relocations) make the mapping's copy its own.
    if (candidate && std::sscanf(line, "Anonymous: %ld kB", &anonymous) == 1) {
      if (anonymous == 0 && count < kMost) clean[count++] = at;
      candidate = false;
    }
  }
  std::fclose(f);
  for (int i = 0; i < count; ++i)
    madvise(reinterpret_cast<void*>(clean[i].from), clean[i].to - clean[i].from, MADV_DONTNEED);
}

bool busy_spell::over(long cpu_ms) {
  const long used = last_ < 0 ? 0 : cpu_ms - last_;
  last_ = cpu_ms;
  if (used > kQuietCpuMs) {
    busy_ += used;
    return false;
  }
  if (busy_ < kBusyCpuMs) return false;
  busy_ = 0;
  return true;
}

long process_cpu_ms() {
  rusage use{};
  if (getrusage(RUSAGE_SELF, &use) != 0) return 0;
  const auto ms = [](const timeval& t) { return static_cast<long>(t.tv_sec) * 1000 + t.tv_usec / 1000; };
  return ms(use.ru_utime) + ms(use.ru_stime);
}

namespace {
busy_spell program_spell;
}  // namespace

bool busy_spell_pending() { return program_spell.pending(); }

void release_after_busy_spell() {
  if (!program_spell.over(process_cpu_ms())) return;
  release_free_heap();
  release_clean_file_pages();
}
