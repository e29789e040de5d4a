#pragma once
// The flash devices and the system calls of a software update.
//
// On the phone an MTD is a character device (MEMGETINFO, MEMERASE), and
// mount, mknod and chroot are the system calls. In host mode (PHONE_ROOT
// set) the flash is file-backed:
// - an MTD is a plain file (device_open creates it); its size is the
//   file's size, or the partition's default size while the file is still
//   empty (/dev/mtd0 1 MiB, /dev/mtd1 64 KiB, /dev/mtd2 4 MiB, others
//   1 MiB); erasing writes 0xFF bytes;
// - a device node made with make_device_node is a symbolic link to the
//   host file of the device it names (90,2n /dev/mtdN; 31,n /dev/mtdblockN;
//   1,3 /dev/null);
// - mounting /dev/mtdblock3 (the root file system) puts a link to the root
//   folder the process started with in place of the empty target folder;
//   remounting read-only is skipped;
// - change_root moves the root folder of platform_path() into the new root.
// Every function returns 0 or a negative errno value.

#include <cstdint>
#include <string>

namespace platform {

struct mtd_geometry {
  uint32_t size = 0;
  uint32_t erase_size = 0;
};

int mtd_get_info(int fd, mtd_geometry& out);
// Erases `length` bytes from `start` (both multiples of the erase size).
int mtd_erase_range(int fd, uint32_t start, uint32_t length);

int make_device_node(const std::string& path, bool block, int major, int minor, int mode);
int mount_filesystem(const std::string& source, const std::string& target, const std::string& type);
int remount_readonly(const std::string& source, const std::string& target, const std::string& type);
int change_root(const std::string& path);

}  // namespace platform
