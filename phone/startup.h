#pragma once
// phoneapp's start-up: the command line, the LPCP listener and its
// callbacks, the kernel-log watcher and the crash handler.

#include <csignal>
#include <cstdint>

#include "core/str.h"

class TplSocket;
class TplAddress;
class Pollset;

struct phoneapp_options {
  str html_dir = "html/";
  int server_port = 1298;
  int log_level = -1;  // -1: the logging default
  str media_address = "tcp:127.0.0.1:1299";
};

// 0 when the options were read; 3 after the usage text (bad option or an
// option without its value); -1 for a media address that does not parse.
int parse_phoneapp_options(int argc, char** argv, phoneapp_options& out);

// The program; returns main's result (exits with status 3 on a bad
// command line).
int phoneapp_main(int argc, char** argv);

// The web server's root directory (option --html-dir).
extern str html_dir;
// The listening LPCP socket; null after it failed.
extern TplSocket* lpcp_listener;

// Opens the LPCP listener on 127.0.0.1:port; false when the port cannot be
// opened.
bool open_lpcp_listener(int port);
// Opens it, and while the port cannot be bound (or the listener goes down
// later) logs that and tries again every few seconds from the loop.
void keep_lpcp_listener(int port);
// Event callback of the listener and of each accepted connection. Only
// loopback peers are accepted, and only while no phone object exists.
int on_lpcp_socket_event(TplSocket* socket, const TplAddress* peer);
void on_lpcp_message(TplSocket* socket, str* received);

// Kernel log watcher: one line of /proc/kmsg. Bus errors are written to
// the debug file at the 1st, 2nd, 4th, 8th ... occurrence once the DSP
// driver has announced itself.
void kmsg_process_line(const str& line);
void kmsg_reset();
int kmsg_bus_error_count();

// Crash handler for SIGBUS, SIGSEGV, SIGFPE and SIGILL: one report to the
// debug file (opened here, so the handler itself only writes), then the
// default action. `program` names the process in the report ("PHA").
void install_crash_handlers(const char* program = "PHA", const char* debug_file = "debug.log");
// Writes the report of a signal to a descriptor; the handler's body.
void write_crash_report(int fd, int signal, const siginfo_t* info, const void* context);
// Up to max return addresses, the context's program counter first; -22
// for a null array, a negative max or a null context.
int stack_backtrace(void** out, int max, const void* context);
// Appends one formatted text to the debug file.
void debug_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
