/*
 * Reads, replaces, lists and measures files, and gives memory and uptime figures as text. Paths go
 * through platform_path before they reach the system, except /proc paths on the reading side. New
 * content goes to a temporary file beside the target and is then renamed over it, so whoever opens
 * the target finds the old content or the new, not a part of it. write_replace does this for
 * content held in memory, file_replacement for content that comes in pieces.
 */
#include "core/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/clock.h"
#include "core/file_replacement.h"
#include "core/log.h"
#include "platform/platform.h"

namespace {

std::string real_path(const str& path) { return platform_path(path.view()); }

// Reads keep the host's own /proc.
std::string real_read_path(const str& path) {
  if (path.starts_with(str("/proc/"), true)) return std::string(path.view());
  return real_path(path);
}

bool is_under(const std::string& real, const char* dir) {
  std::string base = platform_path(dir);
  // The size test leaves out the directory itself.
  return real.size() > base.size() && real.compare(0, base.size(), base) == 0;
}

bool read_all(int fd, str& out) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  // Lengths are ints here, so a larger file is refused and not cut.
  if (st.st_size > 0x7fffffff) return false;
  int size = static_cast<int>(st.st_size);
  str result;
  // Files under /proc report size 0 although they have content, so the size cannot be relied on
  // and reading goes on until the end.
  if (size == 0) {
    char chunk[2048];
    for (;;) {
      ssize_t n = read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;
      result.append(chunk, static_cast<int>(n));
    }
  } else {
    str buffer(static_cast<char>(0), size);
    char* p = buffer.data_mut();
    int done = 0;
    while (done < size) {
      ssize_t n = read(fd, p + done, static_cast<size_t>(size - done));
      if (n < 0 && errno == EINTR) continue;
      // An end of file before `size` bytes means the file shrank meanwhile. That counts as a
      // failure, and `out` keeps its old value.
      if (n <= 0) return false;
      done += static_cast<int>(n);
    }
    result = buffer;
  }
  out = result;
  return true;
}

bool read_real(const std::string& real, str& out) {
  int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = read_all(fd, out);
  close(fd);
  return ok;
}

enum class write_step { done, open, write, save };

struct write_result {
  write_step step = write_step::done;
  int error = 0;
  long written = 0;
};

// Files under /tmp live in RAM on the phone: flushing them to a disk buys
// nothing and can hold the caller for seconds on a busy host.
bool kept_in_ram(const std::string& real) { return is_under(real, "/tmp/"); }

// Makes a rename in the folder of `real` durable.
void sync_directory_of(const std::string& real) {
  std::string::size_type slash = real.rfind('/');
  // "/etc/x" gives "/etc", "/x" gives "/" and a bare "x" gives ".".
  std::string dir = slash == std::string::npos ? std::string(".") : real.substr(0, slash == 0 ? 1 : slash);
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
}

// Whether a write waits for its bytes and its rename to reach the disk.
enum class flush { to_disk, left_to_system };

// Writes the bytes to a new file beside `real`, flushes it (unless it is
// kept in RAM or the caller leaves that to the system) and renames it over
// `real`. The temporary file is removed on any failure.
write_result write_replace(const std::string& real, const str& content, mode_t mode, flush how = flush::to_disk) {
  static std::atomic<unsigned> counter{0};
  write_result r;
  // The process id and the counter keep writers in other processes and threads apart. The name
  // stays in the target's directory because rename works only within one file system.
  std::string temp = real + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
  // O_EXCL makes the open fail if the name is already there. The new file gets `mode` less the
  // umask; the mode of the file it replaces is not carried over.
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    r.step = write_step::open;
    r.error = errno;
    return r;
  }
  const char* p = content.data();
  long len = content.length();
  while (r.written < len) {
    ssize_t n = write(fd, p + r.written, static_cast<size_t>(len - r.written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      r.step = write_step::write;
      // A write that returns 0 sets no errno, so a full disk is reported in its place.
      r.error = n < 0 ? errno : ENOSPC;
      break;
    }
    r.written += n;
  }
  const bool durable = how == flush::to_disk && !kept_in_ram(real);
  // The bytes must be on disk before the rename; otherwise a power cut could leave the target's
  // name on a file whose data was never stored.
  if (r.step == write_step::done && durable && fsync(fd) != 0) {
    r.step = write_step::save;
    r.error = errno;
  }
  // The descriptor is closed after a failure as well, but the first error is the one kept.
  if (close(fd) != 0 && r.step == write_step::done) {
    r.step = write_step::save;
    r.error = errno;
  }
  if (r.step == write_step::done && rename(temp.c_str(), real.c_str()) != 0) {
    r.step = write_step::save;
    r.error = errno;
  }
  if (r.step != write_step::done) {
    // r.error is already stored, so it does not matter what unlink does to errno.
    unlink(temp.c_str());
    return r;
  }
  if (durable) sync_directory_of(real);
  return r;
}

// Files under /qeltconfig/ are for their owner alone; others get 0666 less the umask.
mode_t mode_for(const std::string& real) { return is_under(real, "/qeltconfig/") ? 0600 : 0666; }

bool too_long(const str& path, const str& content) {
  // Content of exactly the limit still passes.
  if (content.length() <= write_file_limit(path)) return false;
  log_printf(LOG_ALERT, LOG_MOD_TOOLS, "write_file: File %s is too long for writing!\n", path.c_str());
  return true;
}

// Creates every missing directory above the file.
bool make_parent_dirs(const std::string& real) {
  std::string::size_type slash = real.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;
  std::string dir = real.substr(0, slash);
  // Starting at 1 passes over the root slash. For "/a/b" the loop makes "/a" at position 2 and
  // "/a/b" at position 4, the end.
  for (std::string::size_type pos = 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/') continue;
    std::string part = dir.substr(0, pos);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  // mkdir also reports EEXIST for a plain file of that name, so the last part is checked to be a
  // directory.
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Set when the program loads, and kept until phone_set_start_time replaces it.
std::atomic<int64_t> phone_start_ms{clock_now_ms()};

}  // namespace

str file_read(const str& path) {
  str out;
  if (path.empty()) return out;
  if (!read_real(real_read_path(path), out)) return str();
  return out;
}

// An empty path gives 0, a file that cannot be opened -1, and a size beyond int is capped at
// 0x7fffffff.
int file_size(const str& path) {
  if (path.empty()) return 0;
  int fd = open(real_read_path(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  int size = -1;
  if (fstat(fd, &st) == 0) size = st.st_size > 0x7fffffff ? 0x7fffffff : static_cast<int>(st.st_size);
  close(fd);
  return size;
}

void file_remove(const str& path) {
  if (unlink(real_path(path).c_str()) != 0) log_printf(LOG_CRITIC, LOG_MOD_PHN, "Cannot remove file %s", path.c_str());
}

// realpath follows links and resolves ".." on both sides before they are compared. It needs both
// to exist, so a missing file or directory gives false.
bool file_resolves_under(const str& file, const str& dir) {
  char out[PATH_MAX];
  if (realpath(real_path(dir.empty() ? str(".") : dir).c_str(), out) == nullptr) return false;
  std::string root(out);
  // The closing slash keeps a sibling out: with the root "/data/web", "/data/web2/x" must not
  // match.
  if (root.empty() || root.back() != '/') root += '/';
  if (realpath(real_path(file).c_str(), out) == nullptr) return false;
  return std::string(out).compare(0, root.size(), root) == 0;
}

int write_file_limit(const str& path) {
  struct { const char* path; int limit; } fixed[] = {
      // The settings files are read up to this size too: whatever loads can
      // be stored again.
      {"/qeltconfig/config.xml", 524288}, {"/qeltconfig/defaults.xml", 524288},
      {"/qeltconfig/fkeys.xml", 153600},  {"/qeltconfig/tbook.xml", 102400},
      {"/qeltconfig/dialplan.xml", 10240},
  };
  std::string real = real_path(path);
  // Exact paths are tried before the name patterns below, and the first match decides.
  for (const auto& f : fixed)
    if (real == platform_path(f.path)) return f.limit;
  if (path.contains(str("gui_lang"), true)) return 102400;
  if (path.contains(str("web_lang"), true)) return 133120;
  return 524288;
}

namespace {

bool write_whole_file(const str& path, const str& content, flush how) {
  if (path.empty()) return false;
  std::string real = real_path(path);
  // Tested before anything is opened, so content that is too long leaves the old file as it was.
  if (too_long(path, content)) return false;
  log_printf(LOG_INFO, LOG_MOD_TOOLS, "Going to write file %s. \n", path.c_str());
  write_result r = write_replace(real, content, mode_for(real), how);
  switch (r.step) {
    case write_step::done:
      return true;
    case write_step::open:
      log_printf(LOG_INFO, LOG_MOD_TOOLS, "write_file: Can't open file %s for writing! errno: %d\n", path.c_str(),
                 r.error);
      break;
    case write_step::write:
      log_printf(LOG_INFO, LOG_MOD_TOOLS, "write_file: No output written (ret=%ld len=%d) ! errno: %d\n", r.written,
                 content.length(), r.error);
      break;
    case write_step::save:
      log_printf(LOG_ERROR, LOG_MOD_TOOLS, "write_file: Can't save file %s! errno: %d\n", path.c_str(), r.error);
      break;
  }
  return false;
}

}  // namespace

bool write_file(const str& path, const str& content) { return write_whole_file(path, content, flush::to_disk); }

bool write_file_unflushed(const str& path, const str& content) {
  return write_whole_file(path, content, flush::left_to_system);
}

// Unlike write_file this makes missing directories, and it leaves a file alone that already holds
// the same content.
bool file_write(const str& path, const str& content) {
  if (path.empty()) return false;
  std::string real = real_path(path);
  struct stat st {};
  // The size is compared first, so the old file is read only when it could be equal.
  if (stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == content.length()) {
    str old;
    if (read_real(real, old) && old.equals(content, true)) return true;
  }
  if (too_long(path, content)) return false;
  if (!make_parent_dirs(real)) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "Could not open %s for writing", path.c_str());
    return false;
  }
  write_result r = write_replace(real, content, mode_for(real));
  if (r.step == write_step::open) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "Could not open %s for writing", path.c_str());
    return false;
  }
  if (r.step != write_step::done) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "Could not write %s", path.c_str());
    return false;
  }
  return true;
}

file_replacement::file_replacement(const str& path) {
  // Each early return leaves fd_ at -1, the mark for "nothing open" on which write, commit and
  // discard return at once. The caller learns of it through ok().
  if (path.empty()) return;
  static std::atomic<unsigned> counter{0};
  real_ = real_path(path);
  if (!make_parent_dirs(real_)) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "Could not open %s for writing", path.c_str());
    return;
  }
  // write_replace has a counter of its own, so the different suffix keeps the two kinds of
  // temporary names from meeting.
  temp_ = real_ + ".part" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
  fd_ = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_for(real_));
  if (fd_ < 0) log_printf(LOG_ERROR, LOG_MOD_PHN, "Could not open %s for writing", path.c_str());
}

bool file_replacement::write(const char* bytes, int n) {
  if (fd_ < 0) return false;
  int done = 0;
  while (done < n) {
    // The leading "::" picks the system call over the member function of the same name.
    ssize_t w = ::write(fd_, bytes + done, static_cast<size_t>(n - done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // This sets fd_ to -1, so later writes and the commit fail too, and a caller may check the
      // result of commit() alone.
      discard();
      return false;
    }
    done += static_cast<int>(w);
  }
  written_ += n;
  return true;
}

bool file_replacement::commit() {
  if (fd_ < 0) return false;
  const bool durable = !kept_in_ram(real_);
  bool saved = !durable || fsync(fd_) == 0;
  // close stands on the left of && so that it runs even when fsync failed.
  saved = close(fd_) == 0 && saved;
  // Cleared so that the destructor's discard() neither closes this descriptor number a second time
  // nor touches the files.
  fd_ = -1;
  if (!saved || rename(temp_.c_str(), real_.c_str()) != 0) {
    unlink(temp_.c_str());
    return false;
  }
  if (durable) sync_directory_of(real_);
  return true;
}

void file_replacement::discard() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  unlink(temp_.c_str());
}

// Each entry ends in CR LF, in the order readdir gives them, with "." and ".." included. A
// directory that cannot be opened gives the empty text.
str dir_list(const str& dir) {
  str out;
  DIR* d = opendir(real_read_path(dir).c_str());
  if (d == nullptr) return out;
  while (dirent* e = readdir(d)) {
    out.append(e->d_name);
    out.append("\r\n", 2);
  }
  closedir(d);
  return out;
}

bool list_directory(const str& dir, const str& prefix, list<str>& names) {
  names.clear();
  DIR* d = opendir(real_read_path(dir).c_str());
  if (d == nullptr) return false;
  while (dirent* e = readdir(d)) {
    str name(e->d_name);
    if (name.equals(str("."), true) || name.equals(str(".."), true)) continue;
    if (!prefix.empty() && !name.starts_with(prefix, true)) continue;
    names.push_back(name);
  }
  closedir(d);
  // False also when the directory opened but no name matched, so false does not prove that it is
  // missing.
  return !names.empty();
}

uint64_t free_memory_bytes() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  // sysinfo counts in units of mem_unit bytes. The cast comes first so that the product is formed
  // in 64 bits even where long has 32.
  return static_cast<uint64_t>(info.freeram) * info.mem_unit;
}

str free_memory_kb_text() {
  unsigned long kb = static_cast<unsigned long>(free_memory_bytes() / 1024);
  return str(kb, 0);
}

namespace {

// The value in KB of a "Name:   123 kB" line of a /proc text; 0 when absent.
long proc_kb_field(const str& text, const char* name) {
  return str::header_value(text, str(name)).to_long();
}

// VmSize of the first process whose command name is `comm`.
long process_vmsize_kb(const char* comm) {
  DIR* d = opendir("/proc");
  if (d == nullptr) return 0;
  long kb = 0;
  while (dirent* e = readdir(d)) {
    // Process directories in /proc are named by their number, which does not start with 0; other
    // entries are passed over.
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    std::string base = std::string("/proc/") + e->d_name;
    // The kernel ends the name with a line feed, which has to go before the comparison.
    str name = file_read(str((base + "/comm").c_str())).trim();
    if (!name.equals(comm, static_cast<int>(strlen(comm)), true)) continue;
    kb = proc_kb_field(file_read(str((base + "/status").c_str())), "VmSize");
    break;
  }
  closedir(d);
  return kb;
}

}  // namespace

str memory_info_text() {
  str info = file_read(str("/proc/meminfo"));
  long total = proc_kb_field(info, "MemTotal");
  long free_kb = proc_kb_field(info, "MemFree");
  long cached = proc_kb_field(info, "Cached");
  // "used" is all that is not free, so cached memory counts in it: with 1000 total and 300 free it
  // is 700.
  return str::format("used: %ld free: %ld cached: %ld lid: %ld pha: %ld", total - free_kb, free_kb,
                     cached, process_vmsize_kb("lid"), process_vmsize_kb("phoneapp"));
}

str duration_text(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  // For 93780 seconds this gives 1 day, then 7380 seconds remain: 2 hours and 3 minutes. Seconds
  // left over are dropped.
  long days = static_cast<long>(seconds / 86400);
  int hours = static_cast<int>(seconds % 86400 / 3600);
  int minutes = static_cast<int>(seconds % 3600 / 60);
  return str::format("%ld days, %d hours, %d minutes", days, hours, minutes);
}

str uptime_text() {
  str text;
  // When the file cannot be read the text shows a duration of zero.
  if (!read_real("/proc/uptime", text)) return duration_text(0);
  return duration_text(text.to_long());
}

str phone_uptime_text() { return duration_text((clock_now_ms() - phone_start_ms.load()) / 1000); }

// The value must come from the same clock as clock_now_ms(), because phone_uptime_text subtracts
// one from the other; a start time in the future shows as zero.
void phone_set_start_time(int64_t monotonic_ms) { phone_start_ms.store(monotonic_ms); }
