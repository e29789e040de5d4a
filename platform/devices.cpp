#include "platform/devices.h"

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <linux/watchdog.h>
#include <sys/ioctl.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>

#include "platform/platform.h"

namespace platform {
namespace {

std::string rooted(const char* path) { return platform_path(path); }

// Makes the parent folders only: "/a/b/c" gives /a, then /a/b. Results of mkdir() are ignored
// since existing folders are normal; a real failure shows when the caller opens the file.
void make_dirs_for(const std::string& path) {
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0777);
  }
}

// Partial lines read from each FIFO descriptor.
std::map<int, std::string>& fifo_buffers() {
  static std::map<int, std::string> buffers;
  return buffers;
}

bool write_whole(const std::string& path, const void* data, size_t n) {
  make_dirs_for(path);
  // The temporary file sits in the same folder, so rename() swaps it in at once and a reader sees
  // no half-written content.
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd, p + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<size_t>(w);
  }
  ::close(fd);
  return ::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

int device_open(const std::string& path, int flags) {
  std::string p = platform_path(path);
  if (host_mode()) {
    make_dirs_for(p);
    return ::open(p.c_str(), flags | O_CREAT | O_CLOEXEC, 0644);
  }
  return ::open(p.c_str(), flags | O_CLOEXEC);
}

int key_fifo_open() {
  if (!host_mode()) return -1;
  std::string p = rooted("/dev/keys");
  make_dirs_for(p);
  struct stat st;
  if (::stat(p.c_str(), &st) == 0 && !S_ISFIFO(st.st_mode)) ::unlink(p.c_str());
  if (::mkfifo(p.c_str(), 0666) != 0 && errno != EEXIST) return -1;
  // The read end must come first: a non-blocking open for writing fails with ENXIO while the FIFO
  // has no reader.
  int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  // Our own writer end keeps the FIFO from reporting end-of-file after
  // every `echo`; it is never written to.
  static int keep_writer = -1;
  if (keep_writer < 0) keep_writer = ::open(p.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  // Descriptor numbers are reused, so a partial line left under this one must go.
  fifo_buffers()[fd].clear();
  return fd;
}

// Drains the FIFO, then takes out one line, so callers repeat it until false. With "1\r\n2"
// waiting, the first call gives "1"; the next returns false and keeps "2" until its newline
// arrives.
bool key_fifo_next_line(int fd, std::string& line) {
  std::string& buf = fifo_buffers()[fd];
  char chunk[512];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    buf.append(chunk, static_cast<size_t>(n));
    if (buf.size() > 65536) buf.erase(0, buf.size() - 65536);  // a runaway writer
  }
  size_t nl = buf.find('\n');
  if (nl == std::string::npos) return false;
  line = buf.substr(0, nl);
  buf.erase(0, nl + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

int serial_open() {
  if (!host_mode()) return ::open("/dev/ttyS0", O_RDWR | O_NOCTTY | O_CLOEXEC);
  int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0) {
    ::close(fd);
    return -1;
  }
  const char* name = ::ptsname(fd);
  if (name != nullptr) {
    std::string text = std::string(name) + "\n";
    write_whole(rooted("/dev/ttyS0.name"), text.data(), text.size());
  }
  return fd;
}

bool display_write_picture(const uint8_t* pixels) {
  std::string out = "P4\n128 64\n";
  // PBM packs pixels just as `pixels` does, so the rows follow the 10-byte header unconverted,
  // 1034 bytes in all.
  out.append(reinterpret_cast<const char*>(pixels), 64 * 16);
  return write_whole(rooted("/tmp/display.pbm"), out.data(), out.size());
}

bool leds_write(const std::string& text) {
  return write_whole(rooted("/tmp/leds.txt"), text.data(), text.size());
}

namespace {
int host_watchdog_line(int fd, const std::string& line) {
  std::string text = line + "\n";
  return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : -1;
}
}  // namespace

int watchdog_set_timeout(int fd, int seconds) {
  if (host_mode()) return host_watchdog_line(fd, "timeout " + std::to_string(seconds));
  return ::ioctl(fd, WDIOC_SETTIMEOUT, &seconds);
}

int watchdog_keepalive(int fd) {
  if (host_mode()) return host_watchdog_line(fd, "keepalive");
  int dummy = 0;
  return ::ioctl(fd, WDIOC_KEEPALIVE, &dummy);
}

bool privileged_reboot() {
  if (host_mode()) return false;
  // reboot() does not flush file systems itself, so unwritten data would be lost without this.
  sync();
  return ::reboot(RB_AUTOBOOT) == 0;
}

bool privileged_set_realtime(int pid, bool realtime) {
  if (host_mode()) return false;
  struct sched_param param = {};
  // SCHED_OTHER accepts only priority 0, while SCHED_RR needs 1 to 99 on Linux.
  param.sched_priority = realtime ? 90 : 0;
  return ::sched_setscheduler(pid, realtime ? SCHED_RR : SCHED_OTHER, &param) == 0;
}

}  // namespace platform
