// phoneapp's start-up, the LPCP listener and the kernel-log watcher.

#include "phone/startup.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/klog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Common/eventloop/eventloop.h"
#include "Common/eventloop/line_reader.h"
#include "Common/eventloop/route_watch.h"
#include "Common/eventloop/timer.h"
#include "Common/eventloop/tpladdress.h"
#include "Common/eventloop/tplsocket.h"
#include "core/heap_pages.h"
#include "core/log.h"
#include "core/timeutil.h"
#include "core/uri.h"
#include "device/canvas.h"
#include "device/media_interface.h"
#include "phone/phone.h"

str html_dir = "html/";
TplSocket* lpcp_listener = nullptr;

namespace {

constexpr const char* kDebugFile = "debug.log";
constexpr long kDebugFileLimit = 15360;
constexpr int kSyslogActionSizeUnread = 9;

// The accepted connection that has not reached the connected state yet; a
// second peer is refused meanwhile as well.
TplSocket* lpcp_pending = nullptr;

// Changes of the routes, watched while the loop runs; each phone's SIP
// stack is handed the watch.
route_watch routes;

// A phone whose connection dropped, deleted from the
// next loop pass.
phone* doomed_phone = nullptr;
timeout doomed_phone_timer;

void delete_doomed_phone(void*, void*) {
  if (doomed_phone == nullptr) return;
  if (doomed_phone->busy > 0) {
    TIMEOUT_START(doomed_phone_timer, 0, delete_doomed_phone, 0, nullptr, nullptr);
    return;
  }
  phone* gone = doomed_phone;
  doomed_phone = nullptr;
  delete gone;
}

// A port that cannot be bound (another program holds it) is tried again
// at this pace, for as long as it takes.
constexpr int kListenRetryMs = 3000;
int listen_port = 0;
timeout listen_retry_timer;

void retry_lpcp_listener(void*, void*) {
  if (lpcp_listener == nullptr) keep_lpcp_listener(listen_port);
}

int dsp_device_seen = 0;
int bus_error_count = 0;
int bus_error_reported = 0;

void usage(const char* arg) {
  log_printf(LOG_FATAL, LOG_MOD_PHN, "Error parsing %s\n", arg);
  log_printf(LOG_FATAL, LOG_MOD_PHN, "Usage:\n");
  log_printf(LOG_FATAL, LOG_MOD_PHN, "--html-dir <dir>: html server root directory\n");
  log_printf(LOG_FATAL, LOG_MOD_PHN, "--server-port <n>: LPCP server port (default: 1298)\n");
}

void kmsg_line(const str& line, void*) { kmsg_process_line(line); }

// The quiet check every 5 s, taken up to half a second late in a wake-up
// that a repeating timer makes anyway.
constexpr int kQuietCheckSlackMs = 500;

void start_quiet_check(void* check, void*) {
  timeout::startBeside(*static_cast<timeout*>(check), __FILE__, __LINE__, __func__, kQuietCheckMs,
                       kQuietCheckSlackMs,
                       [](void* t, void*) {
                         release_after_busy_spell();
                         start_quiet_check(t, nullptr);
                       },
                       check, nullptr);
}

}  // namespace

int parse_phoneapp_options(int argc, char** argv, phoneapp_options& out) {
  for (int i = 1; i < argc; ++i) {
    str option = argv[i];
    bool known = option.equals("--html-dir", 10, true) || option.equals("--server-port", 13, true) ||
                 option.equals("--log", 5, true) || option.equals("--media-addr", 12, true);
    if (!known || i + 1 >= argc) {
      usage(argv[i]);
      return 3;
    }
    str value = argv[++i];
    if (option.equals("--html-dir", 10, true)) {
      out.html_dir = value;
    } else if (option.equals("--server-port", 13, true)) {
      out.server_port = value.to_int(0) & 0xffff;
    } else if (option.equals("--log", 5, true)) {
      out.log_level = value.to_int(0);
    } else {
      TplAddress address;
      if (!address.setByKey(value)) {
        log_printf(LOG_FATAL, LOG_MOD_PHN, "Invalid media server address\n");
        return -1;
      }
      out.media_address = address.key();
      log_printf(LOG_FATAL, LOG_MOD_PHN, "Media Server Address: %s\n", out.media_address.c_str());
    }
  }
  return 0;
}

bool open_lpcp_listener(int port) {
  TplAddress local(TplAddress::kIPv4);
  local.setTransport(TplAddress::kTcp);
  local.setLoopback();
  local.setPort(port);
  auto* s = new TplSocket(on_lpcp_message, on_lpcp_socket_event);
  lpcp_listener = s;
  if (!s->listen(local)) {
    log_printf(LOG_FATAL, LOG_MOD_PHN, "FATAL: Could not open TCP port %u\n", static_cast<unsigned>(port));
    // The failed listen may have reported the listener gone already, which
    // forgot it and let it go.
    if (lpcp_listener == s) {
      lpcp_listener = nullptr;
      s->disconnect(true);
    }
    if (!s->deletePending()) s->deleteLater();
    return false;
  }
  return true;
}

void keep_lpcp_listener(int port) {
  listen_port = port;
  if (open_lpcp_listener(port)) return;
  log_printf(LOG_ERROR, LOG_MOD_PHN, "LPCP: port %d cannot be bound, trying again in %d s\n", port,
             kListenRetryMs / 1000);
  TIMEOUT_START(listen_retry_timer, kListenRetryMs, retry_lpcp_listener, 0, nullptr, nullptr);
}

int on_lpcp_socket_event(TplSocket* socket, const TplAddress* peer) {
  switch (socket->state()) {
    case kTplWaiting:
      if (peer == nullptr) return 1;
      if (!peer->isLoopback()) {
        log_printf(LOG_ERROR, LOG_MOD_PHN, "LPCP: refused peer %s\n", peer->key().c_str());
        return 0;
      }
      return the_phone == nullptr && lpcp_pending == nullptr && doomed_phone == nullptr ? 1 : 0;
    case kTplAccepted:
      lpcp_pending = socket;
      return 1;
    case kTplConnected:
      if (socket == lpcp_pending) lpcp_pending = nullptr;
      if (the_phone != nullptr) {
        socket->disconnect(true);
        return 1;
      }
      the_phone = new phone(socket, &routes);
      the_phone->init();
      return 1;
    case kTplDisconnected:
      if (socket == lpcp_listener) {
        log_printf(LOG_FATAL, LOG_MOD_PHN, "LPCP: %d listener went down!\n", socket->id());
        lpcp_listener = nullptr;
        socket->deleteLater();
        // Opened again from the loop, not from inside this socket's call.
        if (listen_port != 0 && !listen_retry_timer.armed())
          TIMEOUT_START(listen_retry_timer, kListenRetryMs, retry_lpcp_listener, 0, nullptr, nullptr);
        return 1;
      }
      log_printf(LOG_FATAL, LOG_MOD_PHN, "LPCP: %d disconnected\n", socket->id());
      if (socket == lpcp_pending) lpcp_pending = nullptr;
      if (the_phone != nullptr && the_phone->lpcp == socket) {
        phone* gone = the_phone;
        the_phone = nullptr;
        timeout::unblockAll();
        // The link may break inside any of the phone's own work (a send
        // that failed in init, the dispatcher, a timer or another socket's
        // callback), whose callers still use the phone: delete it once that
        // has returned.
        if (doomed_phone != nullptr) delete_doomed_phone(nullptr, nullptr);
        doomed_phone = gone;
        TIMEOUT_START(doomed_phone_timer, 0, delete_doomed_phone, 0, nullptr, nullptr);
      } else if (!socket->deletePending()) {
        socket->deleteLater();
      }
      return 1;
    default:
      return 1;
  }
}

void on_lpcp_message(TplSocket* socket, str* received) {
  if (the_phone != nullptr && the_phone->lpcp == socket) the_phone->handle_lpcp(*received, -1);
  received->release();
  received->init();
}

void kmsg_reset() {
  dsp_device_seen = 0;
  bus_error_count = 0;
  bus_error_reported = 0;
}

int kmsg_bus_error_count() { return bus_error_count; }

void kmsg_process_line(const str& line) {
  if (line.empty()) return;
  if (log_get_level(LOG_MOD_PHN) >= LOG_DEBUG2) log_printf(LOG_DEBUG2, LOG_MOD_PHN, "KMSG: %s", line.c_str());
  if (line.length() < 4) return;
  // The text after the "<n>" priority prefix.
  str text = line.substr(3);
  if (dsp_device_seen == 0) {
    if (text.starts_with("RODA_OAK_DEV", true)) dsp_device_seen = 1;
    return;
  }
  if (!text.starts_with("Bus handler", true)) return;
  ++bus_error_count;
  if (bus_error_reported == 0 || bus_error_count == 2 * bus_error_reported) {
    bus_error_reported = bus_error_count;
    debug_log("[%s] (%d) %s", now_time_text(true), bus_error_count, line.c_str());
  }
}

void debug_log(const char* format, ...) {
  FILE* f = nullptr;
  FILE* size_probe = std::fopen(kDebugFile, "r");
  if (size_probe != nullptr) {
    long size = -1;
    if (std::fseek(size_probe, 0, SEEK_END) == 0) size = std::ftell(size_probe);
    std::fclose(size_probe);
    if (size > kDebugFileLimit) std::remove(kDebugFile);
  }
  f = std::fopen(kDebugFile, "a");
  if (f == nullptr) {
    std::fprintf(stderr, "failed to open %s: %s\n", kDebugFile, strerror(errno));
    return;
  }
  va_list args;
  va_start(args, format);
  std::vfprintf(f, format, args);
  va_end(args);
  std::fclose(f);
}

int phoneapp_main(int argc, char** argv) {
  install_crash_handlers("PHA", kDebugFile);
  log_set_debug_file(kDebugFile);

  // The kernel log is read on a thread of its own: a read of /proc/kmsg
  // waits for the next message when another reader took the one poll saw.
  LineReader kmsg;
  int kmsg_fd = open("/proc/kmsg", O_RDONLY | O_CLOEXEC);
  if (kmsg_fd < 0) {
    log_printf(LOG_ALERT, LOG_MOD_PHN, "Could not open /proc/kmsg!\n");
  } else if (klogctl(kSyslogActionSizeUnread, nullptr, 0) < 0) {
    log_printf(LOG_ALERT, LOG_MOD_PHN, "KMSG: klogctl not available (%s), watcher off\n", strerror(errno));
    close(kmsg_fd);
  } else if (!kmsg.start(kmsg_fd, kmsg_line, nullptr, "kmsg")) {
    log_printf(LOG_ALERT, LOG_MOD_PHN, "KMSG: no reader thread, watcher off\n");
  }

  phoneapp_options options;
  int parsed = parse_phoneapp_options(argc, argv, options);
  if (parsed == 3) std::exit(3);
  int result = -1;
  if (parsed == 0) {
    html_dir = options.html_dir;
    // file: URLs (the minibrowser's built-in screens) resolve below it.
    set_file_uri_base_dir(html_dir);
    if (options.log_level >= 0) log_set_level(options.log_level);
    Canvas::LoadFonts();
    log_printf(LOG_ALERT, LOG_MOD_PHN, "Starting up\n");
    log_printf(LOG_ALERT, LOG_MOD_PHN, "Starting up 2\n");
    keep_lpcp_listener(options.server_port);
    log_printf(LOG_ALERT, LOG_MOD_PHN, "Starting up 3\n");
    // The code and constants only start-up used leave the resident set
    // once the phone has run a while; so do those of each busy spell after.
    timeout started, quiet_check;
    // The check wakes the program only while a busy spell waits to be
    // seen over; else it runs in the passes the program takes anyway.
    quiet_check.setRestful([](void*) { return busy_spell_pending(); }, nullptr, timeout::rest_rule::until_due);
    timeout::start(
        started, __FILE__, __LINE__, __func__, kStartUpMs,
        [](void* check, void*) {
          release_clean_file_pages();
          start_quiet_check(check, nullptr);
        },
        0, &quiet_check, nullptr);
    // The SIP stack's source addresses hold until the routes change.
    routes.start();
    int stop = 0;
    EventLoop::run(&stop);
    routes.stop();
    log_printf(LOG_ALERT, LOG_MOD_PHN, "Starting up 4\n");
    listen_retry_timer.stop();
    if (lpcp_listener != nullptr) lpcp_listener->disconnect(true);
    SObject::deletePendingNow();
    result = 0;
  }
  kmsg.stop();
  return result;
}
