/*
 * Handles flash geometry, erasing, node making, mounting and root changes by system call or, in
 * host mode, with plain files and symbolic links. The host erase checks its range against the
 * geometry that mtd_get_info() reports, as both use host_info(). Host nodes and mounts point into
 * flash_root(), which can differ from the folder platform_path() uses once change_root() has run.
 */
#include "platform/flash.h"

#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"

namespace platform {
namespace {

constexpr uint32_t kHostEraseSize = 64 * 1024;

// The root folder the process started with: the host's flash file system.
const std::string& flash_root() { return start_root(); }

// readlink() adds no terminating zero, so the returned length bounds the string. Failure gives an
// empty path, for which default_size() falls through to 1 MiB.
std::string fd_path(int fd) {
  char link[64];
  char target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return {};
  return std::string(target, static_cast<size_t>(n));
}

uint32_t default_size(const std::string& path) {
  std::string name = path.substr(path.rfind('/') + 1);
  if (name == "mtd0") return 1024 * 1024;
  if (name == "mtd1") return 64 * 1024;
  if (name == "mtd2") return 4 * 1024 * 1024;
  return 1024 * 1024;
}

int host_info(int fd, mtd_geometry& out) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -errno;
  if (!S_ISREG(st.st_mode)) return -ENOTTY;
  // A partition has its size; the file may hold fewer bytes of it.
  uint32_t size = default_size(fd_path(fd));
  // The larger size wins: an mtd1 file of 100 bytes still reports 65536, one of 70000 bytes
  // reports 70000.
  out.size = st.st_size > size ? static_cast<uint32_t>(st.st_size) : size;
  out.erase_size = kHostEraseSize;
  return 0;
}

int host_erase(int fd, uint32_t start, uint32_t length) {
  mtd_geometry g;
  int rc = host_info(fd, g);
  if (rc != 0) return rc;
  // Subtracting avoids the 32-bit wrap that start + length could have. With size 65536 and start
  // 61440, 4096 bytes remain, so a length of 8192 gives -EINVAL.
  if (start > g.size || length > g.size - start) return -EINVAL;
  char ones[8192];
  memset(ones, 0xff, sizeof ones);
  uint32_t done = 0;
  while (done < length) {
    size_t n = length - done < sizeof ones ? length - done : sizeof ones;
    ssize_t w = pwrite(fd, ones, n, static_cast<off_t>(start + done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return w < 0 ? -errno : -EIO;
    done += static_cast<uint32_t>(w);
  }
  return 0;
}

std::string host_device_of(bool block, int major, int minor) {
  if (block && major == 31) return "/dev/mtdblock" + std::to_string(minor);
  // Each MTD has two character minors, the odd one read-only on Linux: 4 and 5 both give
  // /dev/mtd2.
  if (!block && major == 90) return "/dev/mtd" + std::to_string(minor / 2);
  if (!block && major == 1 && minor == 3) return "/dev/null";
  return {};
}

}  // namespace

int mtd_get_info(int fd, mtd_geometry& out) {
  if (host_mode()) return host_info(fd, out);
  mtd_info_t info;
  if (ioctl(fd, MEMGETINFO, &info) != 0) return -errno;
  out.size = info.size;
  out.erase_size = info.erasesize;
  return 0;
}

int mtd_erase_range(int fd, uint32_t start, uint32_t length) {
  if (host_mode()) return host_erase(fd, start, length);
  erase_info_t erase;
  erase.start = start;
  erase.length = length;
  if (ioctl(fd, MEMERASE, &erase) != 0) return -errno;
  return 0;
}

int make_device_node(const std::string& path, bool block, int major, int minor, int mode) {
  std::string p = platform_path(path);
  if (!host_mode()) {
    mode_t kind = block ? S_IFBLK : S_IFCHR;
    if (mknod(p.c_str(), kind | static_cast<mode_t>(mode), makedev(major, minor)) != 0) return -errno;
    return 0;
  }
  std::string device = host_device_of(block, major, minor);
  if (device.empty()) return -ENODEV;
  // The host files of the root folder, made when missing; never the
  // host's own devices.
  std::string target = flash_root() + device;
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -errno;
  ::close(fd);
  // symlink() fails with EEXIST on a taken name, so an old file or link goes first.
  unlink(p.c_str());
  if (symlink(target.c_str(), p.c_str()) != 0) return -errno;
  return 0;
}

int mount_filesystem(const std::string& source, const std::string& target, const std::string& type) {
  std::string t = platform_path(target);
  if (!host_mode()) {
    if (mount(source.c_str(), t.c_str(), type.c_str(), 0, nullptr) != 0) return -errno;
    return 0;
  }
  if (source != "/dev/mtdblock3") return -ENODEV;
  // rmdir() removes only an empty folder, so a target with content fails here and keeps its files.
  // A missing target is fine, but a link from an earlier mount gives -ENOTDIR.
  if (rmdir(t.c_str()) != 0 && errno != ENOENT) return -errno;
  if (symlink(flash_root().c_str(), t.c_str()) != 0) return -errno;
  return 0;
}

int remount_readonly(const std::string& source, const std::string& target, const std::string& type) {
  if (host_mode()) return 0;
  if (mount(source.c_str(), target.c_str(), type.c_str(), MS_REMOUNT | MS_RDONLY, nullptr) != 0) return -errno;
  return 0;
}

int change_root(const std::string& path) {
  std::string p = platform_path(path);
  if (!host_mode()) {
    if (chroot(p.c_str()) != 0) return -errno;
    // chroot() leaves the working directory where it was; without this, relative paths would still
    // resolve outside the new root.
    if (chdir("/") != 0) return -errno;
    return 0;
  }
  struct stat st;
  // stat() follows links, so the link that mount_filesystem() leaves at its target passes as a
  // folder.
  if (stat(p.c_str(), &st) != 0) return -errno;
  if (!S_ISDIR(st.st_mode)) return -ENOTDIR;
  set_root(p);
  return 0;
}

}  // namespace platform
