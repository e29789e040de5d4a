#include "platform/host_devices.h"

#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <stdlib.h>
#include <linux/watchdog.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/platform.h"

namespace platform {
namespace {

std::string rooted(const char* path) { return platform_path(path); }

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

// True when the file holds exactly these bytes.
bool holds(const std::string& path, const char* data, size_t n) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string have(n + 1, '\0');
  size_t got = 0;
  while (got < have.size()) {
    ssize_t r = ::read(fd, &have[got], have.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  return got == n && std::memcmp(have.data(), data, n) == 0;
}

// Replaces the file whole (new file, rename), unless it already holds the
// bytes: each replacement costs the file system a flush, and the display
// and the LEDs are mostly redrawn unchanged.
// What this process last put in each file it replaces whole. Bytes other
// than those are written without reading the file first: it holds them
// only if another program wrote just them, and then they are written again.
std::map<std::string, std::string>& last_written() {
  static auto* written = new std::map<std::string, std::string>;
  return *written;
}

bool pwrite_all(int fd, const char* p, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::pwrite(fd, p + done, n - done, static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

// Writes the bytes into the kept file `tmp` and swaps it with `path`, so no
// file is made or deleted (the file system's costly part). `tmp` holds the
// picture before last, which a reader may still hold open: it is written
// only under a write lease, which the kernel grants only while nobody else
// has the file open and which makes an open wait until it is given back.
// False when that cannot be done.
bool swap_in(const std::string& path, const std::string& tmp, const char* data, size_t n) {
  int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  // An open that breaks the lease signals SIGURG (ignored) instead of SIGIO.
  bool ok = ::fcntl(fd, F_SETSIG, SIGURG) == 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
  if (ok) {
    ok = pwrite_all(fd, data, n) && ::ftruncate(fd, static_cast<off_t>(n)) == 0;
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
  }
  ::close(fd);
  return ok && ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0;
}

bool write_whole(const std::string& path, const void* data, size_t n) {
  std::map<std::string, std::string>& last = last_written();
  auto known = last.find(path);
  const bool other_bytes =
      known != last.end() && !(known->second.size() == n && std::memcmp(known->second.data(), data, n) == 0);
  if (!other_bytes && holds(path, static_cast<const char*>(data), n)) return true;
  const bool was_ours = known != last.end();
  last.erase(path);
  std::string tmp = path + ".tmp";
  // The swap once this process wrote the file; else, or when a reader holds
  // the kept file, a new file replaces it.
  if (was_ours && swap_in(path, tmp, static_cast<const char*>(data), n)) {
    last[path].assign(static_cast<const char*>(data), n);
    return true;
  }
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 && errno == ENOENT) {
    // The folders are made on first use only.
    make_dirs_for(path);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (fd < 0) return false;
  if (!pwrite_all(fd, static_cast<const char*>(data), n)) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  }
  ::close(fd);
  if (::rename(tmp.c_str(), path.c_str()) != 0) return false;
  last[path].assign(static_cast<const char*>(data), n);
  return true;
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
  int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  // Our own writer end keeps the FIFO from reporting end-of-file after
  // every `echo`; it is never written to.
  static int keep_writer = -1;
  if (keep_writer < 0) keep_writer = ::open(p.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  fifo_buffers()[fd].clear();
  return fd;
}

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
  // Non-blocking: with nobody on the line, writes must not stall lid once
  // the pty's buffer is full.
  int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0) {
    ::close(fd);
    return -1;
  }
  // Raw bytes both ways: no echo of what lid writes, no line editing.
  struct termios tio;
  if (::tcgetattr(fd, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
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
  out.append(reinterpret_cast<const char*>(pixels), 64 * 16);
  return write_whole(rooted("/tmp/display.pbm"), out.data(), out.size());
}

bool leds_write(const std::string& text) {
  return write_whole(rooted("/tmp/leds.txt"), text.data(), text.size());
}

namespace {
watchdog_state g_host_watchdog;

int host_watchdog_line(int fd, const std::string& line) {
  std::string text = line + "\n";
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return -1;
  ++g_host_watchdog.pings;
  return 0;
}
}  // namespace

int watchdog_set_timeout(int fd, int seconds) {
  if (host_mode()) {
    int r = host_watchdog_line(fd, "timeout " + std::to_string(seconds));
    if (r == 0) g_host_watchdog.timeout_s = seconds;
    return r;
  }
  return ::ioctl(fd, WDIOC_SETTIMEOUT, &seconds);
}

int watchdog_keepalive(int fd) {
  if (host_mode()) return host_watchdog_line(fd, "keepalive");
  int dummy = 0;
  return ::ioctl(fd, WDIOC_KEEPALIVE, &dummy);
}

watchdog_state host_watchdog_state() { return g_host_watchdog; }

bool privileged_reboot() {
  if (host_mode()) return false;
  sync();
  return ::reboot(RB_AUTOBOOT) == 0;
}

bool privileged_set_realtime(int pid, bool realtime) {
  if (host_mode()) return false;
  struct sched_param param = {};
  param.sched_priority = realtime ? 90 : 0;
  return ::sched_setscheduler(pid, realtime ? SCHED_RR : SCHED_OTHER, &param) == 0;
}

bool privileged_remount_root(bool read_only) {
  if (host_mode()) return true;
  unsigned long flags = MS_REMOUNT | (read_only ? MS_RDONLY : 0);
  return ::mount("/dev/mtd2", "/", "jffs2", flags, nullptr) == 0;
}

namespace {

uint8_t g_host_controller[64 * 16] = {};

// Driver records and requests of the switch device.
struct switch_record {
  uint32_t port;
  int32_t link;
  int32_t autoneg;
  int32_t speed;
  int32_t duplex;
  int32_t properties;
};
constexpr unsigned long kSwitchGetProperties = _IOWR('r', 0x41, switch_record);
constexpr unsigned long kSwitchSetProperties = _IOW('r', 0x42, switch_record);

std::string read_small_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::string();
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool host_interface_link(const std::string& name, switch_port& out) {
  if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') return false;
  std::string base = "/sys/class/net/" + name + "/";
  std::string carrier = read_small_file(base + "carrier");
  if (!carrier.empty()) {
    out.link = carrier[0] == '1' ? 1 : 0;
    int speed = std::atoi(read_small_file(base + "speed").c_str());
    if (speed > 0) out.speed = speed;
    std::string duplex = read_small_file(base + "duplex");
    if (duplex.compare(0, 4, "full") == 0) out.duplex = 2;
    if (duplex.compare(0, 4, "half") == 0) out.duplex = 1;
    return true;
  }
  // No sysfs: an interface listed in /proc/net/dev counts as up.
  std::istringstream dev(read_small_file("/proc/net/dev"));
  std::string line;
  out.link = 0;
  while (std::getline(dev, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    size_t start = line.find_first_not_of(' ');
    if (line.substr(start, colon - start) == name) out.link = 1;
  }
  return true;
}

}  // namespace

bool display_write_tile(const uint8_t* record) {
  int column = record[0];
  int page = record[1];
  int count = record[2];
  if (column > 127 || page > 7 || count > 32 || column + count > 128) return false;
  if (!host_mode()) {
    static int fd = -1;
    if (fd < 0) fd = ::open("/dev/qeltdisp", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    return ::write(fd, record, 3 + static_cast<size_t>(count)) == 3 + count;
  }
  for (int c = 0; c < count; ++c) {
    int x = column + c;
    for (int bit = 0; bit < 8; ++bit) {
      uint8_t& b = g_host_controller[(page * 8 + bit) * 16 + x / 8];
      uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
      if (record[3 + c] & (1 << bit)) {
        b |= mask;
      } else {
        b &= static_cast<uint8_t>(~mask);
      }
    }
  }
  return true;
}

bool display_commit() {
  if (!host_mode()) return true;
  return display_write_picture(g_host_controller);
}

const uint8_t* display_host_picture() { return g_host_controller; }

bool switch_command(const std::string& text) {
  std::string p = rooted("/proc/driver/switch_api");
  if (!host_mode()) {
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
  }
  make_dirs_for(p);
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::string line = text + "\n";
  bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  return ok;
}

bool switch_get_port(int fd, int port, switch_port& out) {
  out = switch_port();
  if (!host_mode()) {
    switch_record r = {};
    r.port = static_cast<uint32_t>(port);
    if (fd < 0 || ::ioctl(fd, kSwitchGetProperties, &r) != 0) return false;
    out.link = r.link;
    out.autoneg = r.autoneg;
    out.speed = r.speed;
    out.duplex = r.duplex;
    out.properties = r.properties;
    return true;
  }
  std::string text = read_small_file(rooted(("/dev/switch-port" + std::to_string(port)).c_str()));
  if (text.empty()) {
    if (port == 0) {
      out.link = 1;
      out.autoneg = 1;
      out.speed = 100;
      out.duplex = 2;
    }
    return true;
  }
  std::istringstream words(text);
  std::string key, value;
  while (words >> key >> value) {
    int n = std::atoi(value.c_str());
    if (key == "link") out.link = n;
    if (key == "autoneg") out.autoneg = n;
    if (key == "speed") out.speed = n;
    if (key == "duplex") out.duplex = n;
    if (key == "properties") out.properties = n;
    if (key == "interface") host_interface_link(value, out);
  }
  return true;
}

bool switch_set_port(int fd, int port, const switch_port& in) {
  if (fd < 0) return false;
  if (!host_mode()) {
    switch_record r = {};
    r.port = static_cast<uint32_t>(port);
    r.autoneg = in.autoneg;
    r.speed = in.speed;
    r.duplex = in.duplex;
    return ::ioctl(fd, kSwitchSetProperties, &r) == 0;
  }
  std::string line = "port " + std::to_string(port) + " autoneg " + std::to_string(in.autoneg) + " speed " +
                     std::to_string(in.speed) + " duplex " + std::to_string(in.duplex) + "\n";
  return ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

}  // namespace platform
