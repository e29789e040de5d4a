// Giving back the resident pages of read-only file mappings.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/heap.h"
#include "core/heap_pages.h"

namespace {

std::uintptr_t page_size() { return static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)); }

bool blank(char c) { return c == ' ' || c == '\t'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A hexadecimal number at text[i]; false when there is no digit.
bool read_hex(const char* text, int n, int& i, std::uintptr_t& value) {
  const int first = i;
  value = 0;
  for (int d = 0; i < n && (d = hex_digit(text[i])) >= 0; ++i) value = value * 16 + static_cast<std::uintptr_t>(d);
  return i > first;
}

// Past the blanks and then the word at text[i]; false when there is no word.
bool skip_word(const char* text, int n, int& i) {
  while (i < n && blank(text[i])) ++i;
  const int first = i;
  while (i < n && !blank(text[i])) ++i;
  return i > first;
}

}  // namespace

// A line that starts a mapping: "from-to perms offset dev inode path".
bool clean_mapping_reader::read_mapping(const char* text, int n) {
  int i = 0;
  if (!read_hex(text, n, i, at_.from) || i >= n || text[i] != '-') return false;
  ++i;
  if (!read_hex(text, n, i, at_.to)) return false;
  while (i < n && blank(text[i])) ++i;
  const int perms = i;
  if (!skip_word(text, n, i)) return false;
  const bool private_read_only = i - perms >= 4 && text[perms + 1] == '-' && text[perms + 3] == 'p';
  for (int field = 0; field < 3; ++field)
    if (!skip_word(text, n, i)) return false;  // offset, dev, inode
  while (i < n && blank(text[i])) ++i;
  if (i >= n || text[i] != '/' || (n - i >= 5 && std::memcmp(text + i, "/dev/", 5) == 0)) return false;
  return private_read_only;
}

bool clean_mapping_reader::line(const char* text, int n, mapping& out) {
  if (n <= 0) return false;
  // A mapping's line starts with its address, its fields with a name.
  const char first = text[0];
  if ((first >= '0' && first <= '9') || (first >= 'a' && first <= 'f')) {
    candidate_ = read_mapping(text, n);
    return false;
  }
  static constexpr char kAnonymous[] = "Anonymous:";
  constexpr int kLength = sizeof kAnonymous - 1;
  if (!candidate_ || n <= kLength || std::memcmp(text, kAnonymous, kLength) != 0) return false;
  int i = kLength;
  while (i < n && blank(text[i])) ++i;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  if (i >= n || text[i] < '0' || text[i] > '9') return false;
  candidate_ = false;
  // Written pages (relocations) make the mapping's copy its own.
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
    if (text[i] != '0') return false;
  out = at_;
  return true;
}

void release_file_pages(const void* data, std::size_t bytes) {
  const std::uintptr_t page = page_size();
  const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
  const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

int clean_mapping_reader::read_all(int fd, mapping* out, int most) {
  int count = 0;
  auto take = [&](const char* text, int n) {
    mapping m;
    if (line(text, n, m) && count < most) out[count++] = m;
  };
  // Read in blocks, a line at a time; of a line longer than the buffer
  // only its start is read, which holds all that is looked at.
  char buffer[8192];
  constexpr int kRoom = static_cast<int>(sizeof buffer);
  int held = 0;
  bool skipping = false;  // the rest of such a line
  for (;;) {
    const ssize_t got = read(fd, buffer + held, static_cast<size_t>(kRoom - held));
    if (got < 0 && errno == EINTR) continue;
    const bool end = got <= 0;
    const int n = held + (end ? 0 : static_cast<int>(got));
    int at = 0;
    while (const void* lf = std::memchr(buffer + at, '\n', static_cast<size_t>(n - at))) {
      const int line_end = static_cast<int>(static_cast<const char*>(lf) - buffer);
      if (!skipping) take(buffer + at, line_end - at);
      skipping = false;
      at = line_end + 1;
    }
    if (end || (at == 0 && n == kRoom)) {
      if (!skipping) take(buffer + at, n - at);
      if (end) return count;
      skipping = true;
      held = 0;
      continue;
    }
    held = n - at;
    std::memmove(buffer, buffer + at, static_cast<size_t>(held));
  }
}

void release_clean_file_pages() {
  const int fd = open("/proc/self/smaps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  constexpr int kMost = 1024;
  static clean_mapping_reader::mapping clean[kMost];
  const int count = clean_mapping_reader().read_all(fd, clean, kMost);
  close(fd);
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
