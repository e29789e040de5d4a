// The software update at lid's start: download, verification of the whole
// image, erase and write of each block, the RAM root around a firmware
// write, and the outcome in config.xml.
//
// The outcome is kept on flash at every point: before the first erase the
// update is recorded as failed and its trigger (update_host_f) cleared, so
// an update cut short never starts again; after the last write it is
// recorded as done. An update that keeps dying before that point is given
// up after kMaxUpdateAttempts starts.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/files.h"
#include "lid/devices.h"
#include "lid/lidutil.h"
#include "lid/prompts.h"
#include "lid/settings_files.h"
#include "lid/update.h"
#include "lid/watchdog.h"
#include "platform/flash.h"
#include "platform/host_devices.h"
#include "platform/platform.h"

namespace {

constexpr int kReserve = 1572864;
constexpr int kPiece = 8192;
constexpr int kWriteAttempts = 5;

const char* const kCarried[] = {"config.xml", "defaults.xml", "dialplan.xml", "firmware.xml",
                                "fkeys.xml",  "tbook.xml",    "param_map.xml", "extra.xml"};
const char* const kAttempts = "/qeltconfig/swupd_attempts";

struct flash_block {
  image_block block;
  str target;
  bool last = false;
};

void sync3() {
  sync();
  sync();
  sync();
}

int rc_of(int r) { return r < 0 ? -1 : 0; }

// Shows the step, runs it (0 or -errno) and shows its result, with a key
// wait on failure.
template <typename F>
int run_step(const str& text, F step) {
  show_step(text);
  int rc = step();
  show_flash_result(rc_of(rc), -rc, text, true);
  return rc;
}

int make_dir(const char* path, mode_t mode) {
  if (mkdir(platform_path(path).c_str(), mode) != 0 && errno != EEXIST) return -errno;
  return 0;
}

void cancel(const char* text, const char* key_line, const char* canceled) {
  lid_log(3, "Update: %s\n", text);
  lcd_clear();
  lcd_draw_text(0, 2, text);
  lcd_draw_text(0, 4, key_line);
  lcd_flush();
  wait_any_key();
  lcd_clear();
  lcd_draw_text(0, 2, canceled);
  lcd_flush();
}

const char* target_of(uint32_t type) {
  if (type == kImageFirmware || type == kImageFactory) return "/dev/mtd2";
  if (type == kImageBoot) return "/dev/mtd0";
  return nullptr;
}

// The size of a flash partition; a failing MEMGETINFO is an error (0).
uint32_t partition_size(const str& target) {
  int fd = platform::device_open(target.c_str(), O_RDWR);
  if (fd < 0) return 0;
  platform::mtd_geometry info;
  int rc = platform::mtd_get_info(fd, info);
  close(fd);
  return rc == 0 ? info.size : 0;
}

// Every block of the image checked, before anything is erased.
bool plan_blocks(const image_file& image, int start, list<flash_block>& plan) {
  int offset = start;
  int size = image.size() - start;
  for (;;) {
    flash_block f;
    int remaining = 0;
    if (!image_block_header(image, offset, size, f.block, remaining)) {
      cancel("wrong image - aborted", "    Press any key", "Canceled...");
      return false;
    }
    const char* target = target_of(f.block.type);
    if (target == nullptr) {
      cancel("wrong image - aborted", "    press any key", "Canceled...");
      return false;
    }
    if (!image_block_checksum_ok(image, f.block, remaining)) {
      cancel(" CRC error - aborted.", "    Press any key", "Canceled ...");
      return false;
    }
    f.target = target;
    uint32_t room = partition_size(f.target);
    if (room == 0 || f.block.length > room) {
      lid_log(3, "Update: block of %u bytes for %s (%u bytes) refused\n", f.block.length, target, room);
      cancel("image too large - aborted", "    Press any key", "Canceled...");
      return false;
    }
    f.last = f.block.length == static_cast<uint32_t>(remaining);
    plan.push_back(f);
    if (f.last) return true;
    offset = f.block.offset + static_cast<int>(f.block.length);
    size = remaining - static_cast<int>(f.block.length);
  }
}

void prepare_ram_root() {
  struct {
    const char* text;
    const char* path;
  } dirs[] = {{"mkdir /root", "/tmp/root"},      {"mkdir /root/mnt", "/tmp/root/mnt"},
              {"mkdir /root/tmp", "/tmp/root/tmp"}, {"mkdir /root/dev", "/tmp/root/dev"},
              {"mkdir /root/etc", "/tmp/root/etc"}, {"mkdir qeltconfig", "/tmp/root/qeltconfig"}};
  for (const auto& d : dirs) run_step(d.text, [&] { return make_dir(d.path, 0755); });
  struct {
    const char* name;
    const char* path;
    bool block;
    int major;
    int minor;
  } nodes[] = {{"mtdblock3", "/tmp/root/dev/mtdblock3", true, 31, 3},
               {"mtd2", "/tmp/root/dev/mtd2", false, 90, 4},
               {"dev-null", "/tmp/root/dev/null", false, 1, 3}};
  for (const auto& n : nodes) {
    run_step(str("mknod ") + n.name, [&] { return platform::make_device_node(n.path, n.block, n.major, n.minor, 0644); });
    run_step(str("chmod ") + n.name, [&] {
      return chmod(platform_path(n.path).c_str(), 0644) == 0 ? 0 : -errno;
    });
  }
  show_step("save settings");
  for (const char* f : kCarried) {
    int rc = copy_file(str("/qeltconfig/") + f, str("/tmp/root/qeltconfig/") + f, false, true);
    if (rc != 0) show_flash_result(-1, rc, str("save ") + f, true);
  }
  make_dir("/tmp/root/bin", 0700);
  run_step("save certs", [] { return -copy_tree("/qeltconfig/certificates", "/tmp/root/qeltconfig", true, true); });
  sync3();
  run_step("remnt rootfs ro", [] { return platform::remount_readonly("/dev/mtdblock3", "/", "jffs2"); });
  run_step("chroot", [] { return platform::change_root("/tmp/root"); });
}

bool erase_and_write(const image_file& image, const flash_block& f) {
  const bool boot = f.block.type == kImageBoot;
  str error;
  for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
    error = str();
    lcd_clear();
    lcd_draw_text(0, 1, boot ? "Erasing bootimage..." : "Erasing firmware ...");
    lcd_draw_text(0, 2, "     DO NOT TURN    ");
    lcd_draw_text(0, 3, "    OFF THE POWER!  ");
    lcd_draw_text(0, 5, "Erasing...");
    lcd_flush();
    int fd = platform::device_open(f.target.c_str(), O_RDWR);
    if (fd < 0) {
      error = "open failed:" + str(errno, 0);
      continue;
    }
    int rc = mtd_erase(fd, 0, -1, 0);
    if (rc < 0) error = "erase failed:" + str(-rc, 0);
    if (error.empty() && lseek(fd, 0, SEEK_SET) != 0) error = "lseek failed:" + str(errno, 0);
    if (error.empty()) {
      lcd_clear();
      lcd_draw_text(0, 2, boot ? "Writing bootimage" : "Writing firmware");
      lcd_draw_text(0, 4, "Update: 0%");
      lcd_flush();
      int shown = 0;
      uint32_t length = f.block.length;
      char buffer[kPiece];
      for (uint32_t done = 0, piece = 0; done < length; done += kPiece, ++piece) {
        uint32_t n = length - done < static_cast<uint32_t>(kPiece) ? length - done : kPiece;
        if (!image.read(f.block.offset + static_cast<int>(done), buffer, static_cast<int>(n))) {
          if (error.empty()) error = "read failed:" + str(EIO, 0);
          continue;
        }
        ssize_t w = write(fd, buffer, n);
        if (w != static_cast<ssize_t>(n)) {
          if (error.empty()) error = "write failed:" + str(w < 0 ? errno : EIO, 0);
          continue;
        }
        int percent = static_cast<int>(static_cast<uint64_t>(piece) * 819200 / length);
        if (percent != shown) {
          shown = percent;
          lcd_draw_text(8, 4, str(percent, 0) + "%");
          lcd_flush();
        }
      }
    }
    close(fd);
    if (error.empty()) return true;
    lid_log(3, "Update: %s on %s, attempt %d\n", error.c_str(), f.target.c_str(), attempt + 1);
  }
  // The block could not be written: the update ends as failed.
  show_step(error);
  wait_any_key();
  return false;
}

void after_firmware() {
  run_step("mount partition", [] { return platform::mount_filesystem("/dev/mtdblock3", "/mnt", "jffs2"); });
  show_step("copy settings");
  for (const char* f : kCarried) {
    int rc = copy_file(str("/qeltconfig/") + f, str("/mnt/qeltconfig/") + f, false, true);
    if (rc != 0) show_flash_result(-1, rc, str("copy ") + f, true);
  }
  run_step("copy certs", [] { return -copy_tree("/qeltconfig/certificates", "/mnt/qeltconfig", true, false); });
  sync3();
}

bool after_factory() {
  int rc = run_step("setup boot envs", [] {
    bool ok = utils::write_env("jffs2args", "setenv bootargs root=/dev/mtdblock3 rw rootfstype=jffs2") &&
              utils::write_env("flash_jffs2", "run factory_system");
    return ok ? 0 : -1;
  });
  return rc == 0;
}

int attempts_made() { return file_read(kAttempts).trim().to_int(0); }
void forget_attempts() { unlink(platform_path(kAttempts).c_str()); }

}  // namespace

bool flash_image(const str& url, const str& server, int reserve) {
  image_file image;
  if (!fetch_file(url, server, true, reserve, image)) return false;
  str version, error;
  int start = image_check_signature(image, version, error);
  if (start < 0) {
    str text = error + " - aborted";
    cancel(text.c_str(), "    Press any key", "Canceled...");
    return false;
  }
  list<flash_block> plan;
  if (!plan_blocks(image, start, plan)) return false;
  record_update_result(false);
  forget_attempts();
  for (const flash_block& f : plan) {
    if (f.block.type == kImageFirmware) prepare_ram_root();
    if (!erase_and_write(image, f)) return false;
    if (!f.last) continue;
    if (f.block.type == kImageFactory && !after_factory()) return false;
    record_update_result(true);
    if (f.block.type == kImageFirmware) after_firmware();
    lid_log(5, "Update: version %s written\n", version.c_str());
    return true;
  }
  return false;
}

void check_update() {
  lcd_clear();
  lcd_draw_text(0, 2, "Check update");
  lcd_flush();
  str server = get_setting("update_host_f");
  str firmware = get_setting("firmware");
  if (server.empty() || firmware.empty()) return;
  int attempts = attempts_made();
  if (attempts >= kMaxUpdateAttempts) {
    lid_log(3, "Update: %d starts without an outcome, the update is given up\n", attempts);
    record_update_result(false);
    forget_attempts();
    return;
  }
  make_parent_dirs(kAttempts);
  file_write_all(kAttempts, str(attempts + 1, 0));
  bool ok = flash_image(firmware, server, kReserve);
  if (ok) {
    lcd_clear();
    lcd_draw_text(0, 1, "Update Successful");
    lcd_draw_text(0, 2, "Restarting...");
    lcd_flush();
    lid_sleep(1);
  } else {
    record_update_result(false);
  }
  forget_attempts();
  sync3();
  restart_board();
}
