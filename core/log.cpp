// Logging: the global level, the ring of the last lines, stderr, the sink
// and the debug file.

#include "core/log.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kRingSize = 200;
constexpr int kFormatBuffer = 8192;
constexpr long kDebugFileLimit = 15360;

struct ring_line {
  int level = 0;
  str text;
};

struct log_state {
  int level = 9;
  ring_line ring[kRingSize];
  int first = 0;  // oldest line
  int count = 0;
  bool to_stderr = true;
  log_sink_fn sink = nullptr;
  void* sink_arg = nullptr;
  str debug_file;
};

// Built on first use, so lines logged during static initialisation of
// other files are kept; never destroyed, so lines logged during exit too.
log_state& state() {
  static log_state* s = new log_state();
  return *s;
}

void store(int level, const str& line) {
  log_state& s = state();
  if (s.count < kRingSize) {
    s.ring[(s.first + s.count) % kRingSize] = ring_line{level, line};
    ++s.count;
  } else {
    s.ring[s.first] = ring_line{level, line};
    s.first = (s.first + 1) % kRingSize;
  }
}

// "2026-12-26 10:57:42.123 "
void time_prefix(char* out, size_t size) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm tm;
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &tm);
  std::snprintf(out, size, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(tv.tv_usec / 1000));
}

}  // namespace

int log_get_level(int /*module*/) { return state().level; }

void log_set_level(int level) {
  log_state& s = state();
  const bool lower = level < s.level;
  s.level = level;
  if (!lower) return;
  // Keep the lines at or below the new level (level 0 always), in order.
  int kept = 0;
  for (int i = 0; i < s.count; ++i) {
    ring_line& l = s.ring[(s.first + i) % kRingSize];
    if (l.level <= level || l.level == 0) {
      if (kept != i) s.ring[(s.first + kept) % kRingSize] = l;
      ++kept;
    }
  }
  for (int i = kept; i < s.count; ++i) s.ring[(s.first + i) % kRingSize] = ring_line{};
  s.count = kept;
}

const char* log_level_name(int level) {
  static const char* const kNames[] = {"[FATAL ] ", "[ALERT ] ", "[CRITIC] ", "[ERROR ] ", "[WARN  ] ",
                                       "[NOTICE] ", "[INFO  ] ", "[DEBUG0] ", "[DEBUG1] ", "[DEBUG2] "};
  if (level < 0) level = 0;
  if (level > 9) level = 9;
  return kNames[level];
}

const char* log_module_tag(int module) {
  switch (module) {
    case LOG_MOD_PHN: return "PHN: ";
    case LOG_MOD_GUI: return "GUI: ";
    case LOG_MOD_SIP: return "SIP: ";
    case LOG_MOD_TOOLS: return "TOOLS: ";
    case LOG_MOD_CSTA: return "CSTA: ";
    case LOG_MOD_LDAP: return "LDAP: ";
    case LOG_MOD_TR69: return "TR69: ";
    case LOG_MOD_LID: return "LID: ";
    default: return "";
  }
}

void log_printf(int level, int module, const char* format, ...) {
  log_state& s = state();
  if (format == nullptr || *format == 0) return;
  if (level != 0 && level > s.level) return;
  char text[kFormatBuffer];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(text, sizeof(text), format, ap);
  va_end(ap);
  if (n <= 0) return;
  if (n >= kFormatBuffer) n = kFormatBuffer - 1;  // cut at the buffer's end
  // The stored line has no line end of its own.
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) --n;
  if (n == 0) return;

  char when[96];
  time_prefix(when, sizeof(when));
  str line(when);
  line.append(log_level_name(level));
  line.append(log_module_tag(module));
  line.append(text, n);
  store(level, line);
  if (s.to_stderr) {
    std::fwrite(line.data(), 1, static_cast<size_t>(line.length()), stderr);
    std::fputc('\n', stderr);
  }
  if (s.sink != nullptr) s.sink(level, line, s.sink_arg);
}

str log_get_line(int n) {
  log_state& s = state();
  if (n < 0 || n >= s.count) return str();
  return s.ring[(s.first + n) % kRingSize].text;
}

int log_line_count() { return state().count; }

void log_clear() {
  log_state& s = state();
  for (int i = 0; i < kRingSize; ++i) s.ring[i] = ring_line{};
  s.first = 0;
  s.count = 0;
}

void log_set_sink(log_sink_fn fn, void* arg) {
  state().sink = fn;
  state().sink_arg = arg;
}

void log_set_stderr(bool on) { state().to_stderr = on; }

void log_set_debug_file(const str& path) { state().debug_file = path; }

// The file is deleted before an append would take it past the limit, so
// the newest report is kept.
void log_append_debug_file(const str& text) {
  const str& path = state().debug_file;
  if (path.empty() || text.empty()) return;
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && st.st_size + text.length() > kDebugFileLimit) unlink(path.c_str());
  FILE* f = std::fopen(path.c_str(), "a");
  if (f == nullptr) return;
  std::fwrite(text.data(), 1, static_cast<size_t>(text.length()), f);
  std::fclose(f);
}
