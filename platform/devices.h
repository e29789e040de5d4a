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

// The serial line: in host mode a pty master whose slave name is written to
// $PHONE_ROOT/dev/ttyS0.name. -1 on failure.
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

// Privileged calls that a host cannot make. In host mode they are skipped
// and return false (the caller logs that); on the phone they run and return
// true on success.
bool privileged_reboot();
bool privileged_set_realtime(int pid, bool realtime);

}  // namespace platform
