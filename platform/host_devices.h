#pragma once
// Host stand-ins for the phone's devices. On the phone these are device
// nodes; in host mode (PHONE_ROOT set) they are files, a FIFO and a pty
// under the root folder. Nothing here logs: callers log what failed.

#include <cstdint>
#include <string>

namespace platform {

// Opens a device node or its host file (the path goes through
// platform_path). In host mode a plain file that does not exist is created
// empty, as the watchdog, switch and MTD stand-ins are. -1 on failure.
int device_open(const std::string& path, int flags);

// The key FIFO $PHONE_ROOT/dev/keys: created when missing and opened
// non-blocking for reading, with a writer end kept open by this process so
// that a writer closing it does not end the stream. -1 outside host mode or
// on failure.
int key_fifo_open();
// Reads what is waiting on the FIFO and returns the complete lines (without
// line ends) one at a time: true and `line` set while one is there.
bool key_fifo_next_line(int fd, std::string& line);

// The serial line: in host mode a pty master (raw, non-blocking) whose
// slave name is written to $PHONE_ROOT/dev/ttyS0.name. -1 on failure.
int serial_open();

// The 128x64 one-bit display picture, written as a plain PBM (P4) file to
// $PHONE_ROOT/tmp/display.pbm. `pixels` holds 64 rows of 16 bytes, most
// significant bit leftmost, 1 = lit. False when the file could not be
// written.
bool display_write_picture(const uint8_t* pixels);

// The LED states, one "<index> <state>" line each, written to
// $PHONE_ROOT/tmp/leds.txt.
bool leds_write(const std::string& text);

// The watchdog's two ioctls. In host mode the device is a plain file:
// each call appends a line ("timeout <s>" or "keepalive") and succeeds.
int watchdog_set_timeout(int fd, int seconds);
int watchdog_keepalive(int fd);

// What the host stand-in of the watchdog was told: the time-out set last
// (0 before any) and the pings so far, setting the time-out counting as
// one, as it does for the driver. A host has no board that the watchdog
// resets; lid acts in its place from this.
struct watchdog_state {
  int timeout_s = 0;
  unsigned pings = 0;
};
watchdog_state host_watchdog_state();

// Privileged calls that a host cannot make. In host mode they are skipped
// and return false (the caller logs that); on the phone they run and return
// true on success.
bool privileged_reboot();
bool privileged_set_realtime(int pid, bool realtime);
// Remounts the root file system (jffs2 on /dev/mtd2) read-only or
// read-write; true on success. A host has nothing to remount: true.
bool privileged_remount_root(bool read_only);

// The display controller. A tile record is 35 bytes: the tile's first pixel
// column (0, 32, 64 or 96), its page (pixel row / 8, 0 to 7), the count 32,
// then 32 column bytes, bit 0 the top pixel of the page, 1 = lit. On the
// phone it is written to /dev/qeltdisp; in host mode it lands in the host
// controller's picture, which display_commit writes as display.pbm.
bool display_write_tile(const uint8_t* record);
bool display_commit();
// The host controller's picture (64 rows of 16 bytes, as for
// display_write_picture).
const uint8_t* display_host_picture();

// One command text to the switch driver's control file
// /proc/driver/switch_api: on the phone the file is opened, written in one
// write and closed; in host mode the command is appended as a line, so the
// file keeps the sequence.
bool switch_command(const std::string& text);

// Properties of a switch port as the driver gives them.
struct switch_port {
  int link = 0;        // 1 up
  int autoneg = 0;     // 1 auto-negotiation on
  int speed = 0;       // 10 or 100
  int duplex = 0;      // 1 half, 2 full
  int properties = 0;  // the driver's properties word
};
// Reads port 0 (network) or 1 (PC) from the switch device `fd`. In host
// mode from $PHONE_ROOT/dev/switch-port<N> ("link 1", "speed 100",
// "duplex 2", "autoneg 1", "properties 0", "interface <name>": link, speed
// and duplex of that host interface, from /sys/class/net or, for the link
// only, /proc/net/dev); without the file port 0 is up at 100 full with
// auto-negotiation, port 1 down.
bool switch_get_port(int fd, int port, switch_port& out);
// Sets a port's auto-negotiation, speed and duplex. In host mode a line
// "port <p> autoneg <a> speed <s> duplex <d>" is appended to the device file.
bool switch_set_port(int fd, int port, const switch_port& in);

}  // namespace platform
